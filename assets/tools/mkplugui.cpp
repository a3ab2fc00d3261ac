// Draws the plug-in window's pictures: the panel and dialog backgrounds, the chat buttons,
// the text and close buttons and the ninety emotion faces. Run by hand when they change; its
// output is kept in assets/images/plugin/.
//   mkplugui <assets folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

// Paints each picture of the plug-in window with QPainter onto a transparent canvas and writes it
// as a PNG under images/plugin/ in the folder given on the command line, which is held in g_root.
// main sets g_root first. It then calls panel twice for the two backgrounds and buttonStrip six
// times, each time with a glyph function that draws the symbol on every state cell. Last it calls
// emotions once for the face sheet. Every drawing routine ends in save.
QString g_root;

// The path is built from g_root, so main must set it before any drawing call. mkpath creates
// missing folders. A failed write is only printed to stderr, and the run goes on and still exits
// with status 0.
void save(const QImage& image, const QString& name) {
    const QString path = g_root + QStringLiteral("/images/plugin/") + name;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The transparent fill is needed because a new QImage's pixels are not initialised. It is also
// what keeps rounded corners and the gaps between button states see-through.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A rounded panel with a title band: nine-sliced at its middle.
void panel(const QString& name, int w, int h, int title, QColor top, QColor body) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient spans only the title band, from y 0 to y title. Below that the band colour
    // stays flat at top.
    QLinearGradient g(0, 0, 0, title);
    g.setColorAt(0, top.lighter(130));
    g.setColorAt(1, top);
    QPainterPath outline;
    // The half-pixel offset puts the 1-pixel outline on pixel centres, so the antialiased edge
    // stays crisp. The size w - 1 by h - 1 keeps the stroke inside the canvas.
    outline.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);
    p.setPen(QPen(top.darker(140), 1));
    p.setBrush(body);
    p.drawPath(outline);
    // Clipping to the rounded outline keeps the square title fill from poking out past the rounded
    // top corners.
    p.setClipPath(outline);
    p.fillRect(QRectF(0, 0, w, title), g);
    p.setPen(QPen(top.darker(120), 1));
    // The line sits at title + 0.5, so it covers exactly pixel row title. For chatback.png, with a
    // title of 2, that is row 2.
    p.drawLine(QPointF(0, title + 0.5), QPointF(w, title + 0.5));
    save(img, name);
}

// Four states side by side: normal, hover, down, disabled.
void buttonStrip(const QString& name, QSize cell, QColor base,
                 const std::function<void(QPainter&, QRectF, QColor)>& glyph) {
    // The strip is four cells wide. A 22 × 22 cell gives an 88 × 22 image, and state s starts at x
    // = s × cell width.
    QImage img = canvas(cell.width() * 4, cell.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The order of these colours fixes the order of the states in the strip. The disabled state
    // uses a fixed grey whatever the base colour is.
    const QColor states[] = {base, base.lighter(125), base.darker(125), QColor(170, 170, 170)};
    for (int s = 0; s < 4; ++s) {
        // The down state (s == 2) is moved one pixel lower and made one pixel shorter so that it
        // looks pressed. For a 22-pixel cell its rectangle runs from y 1.5 with height 20, instead
        // of y 0.5 with height 21.
        const QRectF r(s * cell.width() + 0.5, 0.5 + (s == 2 ? 1 : 0), cell.width() - 1.0,
                       cell.height() - 1.0 - (s == 2 ? 1 : 0));
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, states[s].lighter(140));
        g.setColorAt(1, states[s]);
        p.setPen(QPen(states[s].darker(150), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
        // A null glyph, as btn_text.png passes, leaves a plain button. The disabled state gets a
        // light grey glyph instead of white.
        if (glyph) glyph(p, r, s == 3 ? QColor(230, 230, 230) : QColor(Qt::white));
    }
    save(img, name);
}

void smiley(QPainter& p, QRectF r, QColor c) {
    // The face circle takes the middle 60% of the cell. For a 21 × 21 rectangle that leaves
    // margins of 4.2 pixels on each side.
    const QRectF f =
        r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.setPen(QPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(f);
    // Qt arc angles are in sixteenths of a degree, counted anticlockwise from three o'clock.
    // Starting at 200° and sweeping 140° covers the bottom of the ellipse, which draws a smile.
    p.drawArc(f.adjusted(f.width() * 0.25, f.height() * 0.3, -f.width() * 0.25, -f.height() * 0.2),
              200 * 16, 140 * 16);
}

void camera(QPainter& p, QRectF r, QColor c) {
    // The camera body is a rectangle inset within the cell. The lens is a circle at its centre
    // with a radius of 30% of the body height.
    const QRectF b =
        r.adjusted(r.width() * 0.2, r.height() * 0.32, -r.width() * 0.2, -r.height() * 0.25);
    p.setPen(QPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(b, 2, 2);
    p.drawEllipse(b.center(), b.height() * 0.3, b.height() * 0.3);
}

void horn(QPainter& p, QRectF r, QColor c) {
    QPainterPath path;
    // All points are fractions of the cell, so the horn scales with any cell size. The narrow end
    // is on the left and the flare widens to the right at 0.75 of the width.
    const double x = r.left(), y = r.top(), w = r.width(), h = r.height();
    path.moveTo(x + w * 0.25, y + h * 0.4);
    path.lineTo(x + w * 0.45, y + h * 0.4);
    path.lineTo(x + w * 0.75, y + h * 0.2);
    path.lineTo(x + w * 0.75, y + h * 0.8);
    path.lineTo(x + w * 0.45, y + h * 0.6);
    path.lineTo(x + w * 0.25, y + h * 0.6);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

void cross(QPainter& p, QRectF r, QColor c) {
    p.setPen(QPen(c, 2));
    // The cross fills the middle 40% of the cell. For a 17-pixel cell each arm spans 6.8 pixels.
    const QRectF x =
        r.adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.3);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

void sayText(QPainter& p, QRectF r, QColor c) {
    p.setPen(c);
    // If this font family is not installed, Qt substitutes another one. The pixel size is
    // truncated: for a 21-pixel-high cell, 21 × 0.55 = 11.55 becomes 11.
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(int(r.height() * 0.55));
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("发送"));
}

// Ninety small faces in a 15 x 6 grid of 24-pixel cells, each different in colour and mood.
void emotions() {
    const int cell = 24;
    // Fifteen columns by six rows of 24-pixel cells give a 360 × 144 sheet.
    QImage img = canvas(cell * 15, cell * 6);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 90; ++i) {
        // Face i goes in column i % 15 and row i / 15, inset 2 pixels on each side, so each face
        // is 20 × 20. For example, i = 17 lands at column 2, row 1, at (50, 26).
        const QRectF r((i % 15) * cell + 2, (i / 15) * cell + 2, cell - 4, cell - 4);
        // Hue steps 23° per face, modulo 360, and saturation cycles through 120 to 220 with i % 5.
        // For i = 17 this gives hue (40 + 391) % 360 = 71 and saturation 170.
        const QColor face = QColor::fromHsv((40 + i * 23) % 360, 120 + (i % 5) * 25, 250);
        p.setPen(QPen(face.darker(160), 1));
        p.setBrush(face);
        p.drawEllipse(r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 30, 30));
        // The eye radius cycles through 1.5, 2.0 and 2.5 with i % 3.
        const double eye = 1.5 + (i % 3) * 0.5;
        p.drawEllipse(QPointF(r.left() + r.width() * 0.33, r.top() + r.height() * 0.4), eye, eye);
        p.drawEllipse(QPointF(r.left() + r.width() * 0.67, r.top() + r.height() * 0.4), eye, eye);
        p.setPen(QPen(QColor(120, 30, 30), 1.4));
        p.setBrush(Qt::NoBrush);
        const QRectF mouth(r.left() + r.width() * 0.28, r.top() + r.height() * 0.5,
                           r.width() * 0.44, r.height() * 0.3);
        // The mood cycles with i % 4. The frown uses the top half of the same mouth box, moved 4
        // pixels down so it does not reach the eyes. The last case is a flat line across the
        // middle of the box.
        const int mood = i % 4;
        if (mood == 0)
            p.drawArc(mouth, 200 * 16, 140 * 16);  // smile
        else if (mood == 1)
            p.drawArc(mouth.translated(0, 4), 20 * 16, 140 * 16);  // frown
        else if (mood == 2)
            p.drawEllipse(mouth.center(), 2.5, 2.0);  // surprise
        else
            p.drawLine(mouth.left(), mouth.center().y(), mouth.right(), mouth.center().y());
    }
    save(img, QStringLiteral("emotions.png"));
}

}  // namespace

// The GUI application object is needed for fonts and text drawing. A missing folder argument ends
// the run with status 2 before anything is drawn.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkplugui <assets folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    panel(QStringLiteral("dialog.png"), 64, 64, 26, QColor(0x3A, 0x6E, 0xC0),
          QColor(0xEE, 0xF4, 0xFC));
    panel(QStringLiteral("chatback.png"), 32, 32, 2, QColor(0x6C, 0x9A, 0xD8),
          QColor(0xD8, 0xE6, 0xF8));
    buttonStrip(QStringLiteral("btn_emotion.png"), QSize(22, 22), QColor(0x4C, 0x8C, 0xD8), smiley);
    buttonStrip(QStringLiteral("btn_screen.png"), QSize(22, 22), QColor(0x4C, 0x8C, 0xD8), camera);
    buttonStrip(QStringLiteral("btn_shout.png"), QSize(22, 22), QColor(0xE0, 0x8A, 0x30), horn);
    buttonStrip(QStringLiteral("btn_say.png"), QSize(40, 22), QColor(0x3C, 0xA0, 0x50), sayText);
    buttonStrip(QStringLiteral("btn_text.png"), QSize(72, 24), QColor(0x3A, 0x6E, 0xC0), nullptr);
    buttonStrip(QStringLiteral("btn_close.png"), QSize(18, 18), QColor(0xC0, 0x50, 0x40), cross);
    emotions();
    return 0;
}
