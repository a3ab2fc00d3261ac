// Draws the tables page's pictures: the card table seen from above, idle ("desk_b.jpg") and in
// play ("desk.jpg"), the empty seat ("nouser.png") and the ready/playing member pictures
// ("face2/N.png", the member's face in a gold ring with a card). Run by hand when the pictures
// change; its output is kept in assets/.
//   mktables <assets folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// Paints the pictures of the tables page with QPainter and writes them into the assets folder
// given on the command line, which is held in g_root. It makes two desk JPEGs, an empty-seat PNG,
// and face2 pictures that are built by reading the existing face pictures from the same folder.
// The card helper draws a rotated playing card, which desk uses for the table in play. main forces
// the offscreen platform, sets g_root, and then draws each picture in turn, skipping any face that
// cannot be read.
QString g_root;

// A quality of -1 keeps Qt's default; desk passes 90 for its JPEGs. The null format lets Qt pick
// the file type from the suffix.
void save(const QImage& image, const QString& name, int quality = -1) {
    const QString path = g_root + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, nullptr, quality))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void card(QPainter& p, QPointF centre, double angle, const QString& rank, bool red) {
    // save and restore keep the translation and rotation from carrying over to the next card. The
    // rectangle is centred on the origin, so the card turns about its own centre.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    const QRectF r(-13, -18, 26, 36);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(252, 252, 246));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(red ? QColor(200, 30, 40) : QColor(25, 25, 25));
    QFont f(QStringLiteral("DejaVu Sans"), 9, QFont::Bold);
    p.setFont(f);
    // The rank sits in the top-left corner, inset 3 pixels from the left and 1 from the top. The
    // suit symbol is centred on the card.
    p.drawText(r.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, rank);
    p.drawText(r, Qt::AlignCenter, red ? QStringLiteral("♥") : QStringLiteral("♠"));
    p.restore();
}

// 236 × 200: the floor of the card room, a round table with a wooden rim and green felt.
void desk(bool playing) {
    // The image has no alpha channel, which suits JPEG. No fill is needed because the floor
    // gradient paints every pixel.
    QImage img(236, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient floor(0, 0, 0, 200);
    floor.setColorAt(0, QColor(74, 46, 30));
    floor.setColorAt(1, QColor(52, 32, 22));
    p.fillRect(img.rect(), floor);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    // These are faint floorboard lines every 24 pixels from y = 12: rows 12, 36 and so on to 180,
    // eight lines in all.
    for (int y = 12; y < 200; y += 24) p.drawLine(0, y, 236, y);
    const QRectF rim(28, 34, 180, 132);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    // This is a shadow: the same ellipse 5 pixels lower. It is drawn before the rim, so only its
    // lower edge shows.
    p.drawEllipse(rim.translated(0, 5));
    QLinearGradient wood(rim.topLeft(), rim.bottomLeft());
    wood.setColorAt(0, QColor(150, 92, 48));
    wood.setColorAt(1, QColor(96, 56, 28));
    p.setBrush(wood);
    p.drawEllipse(rim);
    // The felt is the rim inset 10 pixels, (38, 44, 160, 112), centred at (118, 100). The radial
    // gradient radius is 160 / 1.6 = 100.
    const QRectF felt = rim.adjusted(10, 10, -10, -10);
    QRadialGradient cloth(felt.center(), felt.width() / 1.6);
    cloth.setColorAt(0, playing ? QColor(46, 160, 86) : QColor(34, 112, 66));
    cloth.setColorAt(1, playing ? QColor(22, 104, 52) : QColor(20, 74, 44));
    p.setBrush(cloth);
    p.drawEllipse(felt);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
    p.setBrush(Qt::NoBrush);
    // A faint light ring is drawn 8 pixels inside the edge of the felt.
    p.drawEllipse(felt.adjusted(8, 8, -8, -8));
    if (playing) {
        // Three cards are fanned around the centre: ±22 pixels sideways and ±14° of turn, with the
        // middle card raised 2 pixels.
        card(p, felt.center() + QPointF(-22, 2), -14, QStringLiteral("A"), true);
        card(p, felt.center() + QPointF(0, -2), 0, QStringLiteral("K"), false);
        card(p, felt.center() + QPointF(22, 2), 14, QStringLiteral("2"), true);
    } else {
        // A squared deck waiting in the middle.
        p.setPen(QPen(QColor(30, 40, 90), 1));
        // The backs are drawn from i = 3 down to 0, each shifted i pixels right and up. The last
        // one drawn sits exactly at the centre, and the earlier ones show at its top-right edge.
        for (int i = 3; i >= 0; --i) {
            p.setBrush(QColor(52, 72, 150));
            p.drawRoundedRect(
                QRectF(felt.center().x() - 13 + i, felt.center().y() - 18 - i, 26, 36), 3, 3);
        }
    }
    // Painting is ended before the image is saved.
    p.end();
    save(img,
         playing ? QStringLiteral("desktop/images/desk.jpg")
                 : QStringLiteral("desktop/images/desk_b.jpg"),
         90);
}

// 48 × 48: an empty chair seen from above.
void emptySeat() {
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 36, 20), 2));
    p.setBrush(QColor(128, 84, 50));
    // This is the chair back, a narrow bar at the top; the cushion below it is the larger red
    // rectangle.
    p.drawRoundedRect(QRectF(8, 4, 32, 10), 4, 4);
    p.setBrush(QColor(170, 40, 46));
    p.drawRoundedRect(QRectF(6, 16, 36, 28), 8, 8);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.setBrush(Qt::NoBrush);
    // This is a faint highlight ring inside the cushion.
    p.drawRoundedRect(QRectF(11, 21, 26, 18), 5, 5);
    p.end();
    save(img, QStringLiteral("desktop/images/nouser.png"));
}

// The member's face, ringed in gold, with a card in the corner: ready or playing.
void readyFace(int number) {
    // Reads face/N.png from g_root. A missing or unreadable file gives a null image, and that
    // number is then skipped silently, with no face2 output for it.
    const QImage face(g_root + QStringLiteral("/face/%1.png").arg(number));
    if (face.isNull()) return;
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The face is scaled smoothly into 56 × 56, inset 4 pixels.
    p.drawImage(QRectF(4, 4, 56, 56), face);
    p.setPen(QPen(QColor(240, 190, 40), 4));
    p.setBrush(Qt::NoBrush);
    // The 4-pixel ring is centred on a rectangle from 2 to 62. Its stroke therefore spans 0 to 4
    // on each side and meets the edge of the face.
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(252, 252, 246));
    // A small card with a heart is drawn in the bottom-right corner, over the ring.
    p.drawRoundedRect(QRectF(44, 40, 16, 22), 2, 2);
    p.setPen(QColor(200, 30, 40));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold));
    p.drawText(QRectF(44, 40, 16, 22), Qt::AlignCenter, QStringLiteral("♥"));
    p.end();
    save(img, QStringLiteral("face2/%1.png").arg(number));
}

}  // namespace

int main(int argc, char** argv) {
    // This must be set before QGuiApplication is created, so that the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mktables <assets folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    desk(false);
    desk(true);
    emptySeat();
    // This handles the 31 face numbers, 0 to 30 inclusive.
    for (int n = 0; n <= 30; ++n) readyFace(n);
    return 0;
}
