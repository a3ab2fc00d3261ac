// Draws the hall's pictures (faces, level icons, splitter arrows, the program icon) and its
// prop animations (GIF). Run by hand when the pictures change; its output is kept in assets/.
//   mkassets <assets folder> [chatfaces]
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "gifwriter.h"

namespace {

// Output folder from the command line; every picture path is built under it.
QString g_root;

// Creates any missing subfolder, then lets QImage choose the format from the file ending. A failed
// write is reported on stderr and the run goes on.
void save(const QImage& image, const QString& name) {
    const QString path = g_root + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Premultiplied ARGB cleared to full transparency, so unpainted pixels stay see-through in a PNG
// and map to index 0 in a GIF.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws member face number as a 64 × 64 PNG. Every colour is derived from the number, so reruns
// give identical pictures. Example: number 10 gets background hue 10 × 37 mod 360 = 10 and hair
// value 90 + 2 × 30 = 150.
void face(int number) {
    QImage img = canvas(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bg = QColor::fromHsv((number * 37) % 360, 90, 235);
    p.setBrush(bg);
    p.setPen(QPen(bg.darker(130), 2));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // Every third number gets the slightly darker skin tone.
    const QColor skin = number % 3 == 0 ? QColor(240, 205, 170) : QColor(250, 220, 190);
    p.setPen(Qt::NoPen);
    // hair, head, shoulders
    const QColor hair = QColor::fromHsv((number * 71) % 360, 120, 90 + (number % 4) * 30);
    p.setBrush(hair.darker(110));
    p.drawEllipse(QRectF(40, 42, 0, 0));
    p.setBrush(QColor::fromHsv((number * 53 + 120) % 360, 150, 200));
    p.drawRoundedRect(QRectF(14, 46, 36, 22), 12, 12);
    p.setBrush(skin);
    p.drawEllipse(QRectF(18, 14, 28, 32));
    p.setBrush(hair);
    QPainterPath top;
    top.moveTo(17, 28);
    top.cubicTo(16, 8, 48, 8, 47, 28);
    top.cubicTo(40, 20, 26, 20, 17, 28);
    p.drawPath(top);
    p.setBrush(QColor(50, 40, 40));
    p.drawEllipse(QRectF(25, 29, 4, 4));
    p.drawEllipse(QRectF(35, 29, 4, 4));
    p.setPen(QPen(QColor(190, 80, 80), 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: the mouth starts at 200° and sweeps 140°
    // through the bottom.
    p.drawArc(QRectF(27, 33, 10, 7), 200 * 16, 140 * 16);
    p.end();
    save(img, QStringLiteral("face/%1.png").arg(number));
}

// Builds a closed star with 2 × points vertices alternating outer and inner radius. It starts
// straight above the centre and steps π / points, so with 4 points the vertices lie 45° apart.
QPainterPath star(QPointF c, double outer, double inner, int points) {
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / points;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        // The first vertex starts the path; each later one is joined to it by a line.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Level 1 gets a four-pointed star, levels 2 and 3 five points, and level 3 a thinner inner
// radius. Each icon is 16 × 16 and shades from a lighter top.
void levelIcons() {
    const QColor colors[] = {QColor(120, 190, 90), QColor(70, 140, 220), QColor(235, 170, 40)};
    for (int level = 1; level <= 3; ++level) {
        QImage img = canvas(16, 16);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, colors[level - 1].lighter(140));
        g.setColorAt(1, colors[level - 1]);
        p.setBrush(g);
        p.setPen(QPen(colors[level - 1].darker(150), 1));
        p.drawPath(star(QPointF(8, 8.5), 7.5, level == 3 ? 3.2 : 3.6, level == 1 ? 4 : 5));
        p.end();
        save(img, QStringLiteral("images/level%1.png").arg(level));
    }
}

// Two 8 × 48 splitter handles. The white triangle's tip is at x = 2 for the left arrow and x = 6
// for the right one.
void splitArrows() {
    for (int dir = 0; dir < 2; ++dir) {
        QImage img = canvas(8, 48);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(44, 96, 160));
        p.drawRoundedRect(QRectF(0.5, 0.5, 7, 47), 3, 3);
        p.setBrush(Qt::white);
        QPolygonF tri;
        if (dir == 0)
            tri << QPointF(5.5, 19) << QPointF(2, 24) << QPointF(5.5, 29);
        else
            tri << QPointF(2.5, 19) << QPointF(6, 24) << QPointF(2.5, 29);
        p.drawPolygon(tri);
        p.end();
        save(img, dir == 0 ? QStringLiteral("images/skin/btntoleft.png")
                           : QStringLiteral("images/skin/btntoright.png"));
    }
}

void programIcon() {
    QImage img = canvas(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(60, 130, 200));
    g.setColorAt(1, QColor(25, 70, 130));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    // two fanned cards
    for (int i = 0; i < 2; ++i) {
        // save and restore keep each card's rotation about (32, 36) from adding to the next. Card
        // 0 leans −12° and carries a dark five-pointed star; card 1 leans +12° and carries a red
        // four-pointed one.
        p.save();
        p.translate(32, 36);
        p.rotate(i ? 12 : -12);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(200, 200, 210), 1));
        p.drawRoundedRect(QRectF(-12, -18, 24, 34), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(i ? QColor(210, 40, 50) : QColor(30, 30, 40));
        p.drawPath(star(QPointF(0, -1), 7, 3, i ? 4 : 5));
        p.restore();
    }
    p.end();
    save(img, QStringLiteral("images/velmora.png"));
}

// Two 4-pixel-wide vertical gradient strips: the tab at 24 px high and the toolbar background at
// 63.
void skinPictures() {
    QImage tab = canvas(4, 24);
    {
        // Each painter lives in its own block, so it finishes painting before its image is saved.
        QPainter p(&tab);
        QLinearGradient g(0, 0, 0, 24);
        g.setColorAt(0, QColor(250, 252, 255));
        g.setColorAt(1, QColor(214, 228, 245));
        p.fillRect(tab.rect(), g);
    }
    save(tab, QStringLiteral("skins/tab.png"));
    QImage banner = canvas(4, 63);
    {
        QPainter p(&banner);
        QLinearGradient g(0, 0, 0, 63);
        g.setColorAt(0, QColor(52, 118, 190));
        g.setColorAt(1, QColor(28, 74, 138));
        p.fillRect(banner.rect(), g);
    }
    save(banner, QStringLiteral("images/skin/toolbar_bg.png"));
}

// Palette for the prop GIFs. Index 0 is the transparent slot; indices 1–216 are 24 hues every 15°
// × 3 values × 3 saturations. White is at 217 and near-black at 218, with black padding up to 256
// entries.
std::vector<QRgb> propPalette() {
    std::vector<QRgb> pal{qRgb(255, 255, 255)};
    for (int h = 0; h < 360; h += 15)
        for (int v : {255, 200, 140})
            for (int s : {255, 150, 60}) pal.push_back(QColor::fromHsv(h, s, v).rgb());
    pal.push_back(qRgb(255, 255, 255));
    pal.push_back(qRgb(30, 30, 30));
    pal.resize(256, qRgb(0, 0, 0));
    return pal;
}

void roseAnimation() {
    const int w = 240, h = 240, frames = 24;
    GifWriter gif(w, h);
    gif.setPalette(propPalette());
    for (int f = 0; f < frames; ++f) {
        QImage img = canvas(w, h);
        QPainter p(&img);
        // Antialiasing off keeps edges hard, so pixels are either opaque or untouched rather than
        // half-covered, which a single GIF transparent index cannot show.
        p.setRenderHint(QPainter::Antialiasing, false);
        const double t = f / double(frames);
        // The scale grows from 0.55 at frame 0 to 1.0 at frame 12 (t = 0.5), then shrinks again.
        const double scale = 0.55 + 0.45 * std::sin(t * M_PI);
        p.translate(w / 2, h / 2);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 150, 60));
        p.drawRect(QRectF(-4, 10, 8, 90));
        p.drawEllipse(QRectF(4, 40, 36, 16));
        for (int k = 0; k < 12; ++k) {
            p.save();
            // Twelve petals 30° apart, the whole ring turning 6° per frame.
            p.rotate(k * 30 + f * 6);
            p.setBrush(QColor::fromHsv(350, 220, 255 - (k % 3) * 40));
            p.drawEllipse(QRectF(-16, -64, 32, 56));
            p.restore();
        }
        p.setBrush(QColor::fromHsv(350, 255, 150));
        p.drawEllipse(QRectF(-18, -18, 36, 36));
        // sparkles
        for (int k = 0; k < 6; ++k) {
            // Six sparkles 60° apart on a radius of 95 make one full turn over the 24 frames.
            const double a = k * M_PI / 3 + t * 2 * M_PI;
            p.setBrush(QColor(250, 210, 60));
            p.drawPath(star(QPointF(95 * std::cos(a), 95 * std::sin(a)), 10, 4, 4));
        }
        p.end();
        // At 8 hundredths of a second per frame, one pass of 24 frames takes about 1.9 seconds.
        gif.addFrame(img, 8);
    }
    gif.write(g_root + QStringLiteral("/images/props/rose.gif"));
}

void heartAnimation() {
    const int w = 240, h = 240, frames = 20;
    GifWriter gif(w, h);
    gif.setPalette(propPalette());
    for (int f = 0; f < frames; ++f) {
        QImage img = canvas(w, h);
        QPainter p(&img);
        const double t = f / double(frames);
        // The absolute sine peaks twice per loop: the scale is 1.0 at frames 5 and 15, and 0.7 at
        // frames 0 and 10.
        const double s = 0.7 + 0.3 * std::abs(std::sin(t * 2 * M_PI));
        p.translate(w / 2, h / 2 + 10);
        p.scale(s, s);
        QPainterPath heart;
        heart.moveTo(0, 70);
        heart.cubicTo(-110, -10, -60, -100, 0, -40);
        heart.cubicTo(60, -100, 110, -10, 0, 70);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(225, 40, 80));
        p.drawPath(heart);
        p.setBrush(QColor(250, 140, 160));
        p.drawEllipse(QRectF(-50, -50, 24, 16));
        p.end();
        gif.addFrame(img, 8);
    }
    gif.write(g_root + QStringLiteral("/images/props/heart.gif"));
}

// ---- chat faces (desktop/chatface/<name>.gif, 24 × 24, two frames) and the default member
// pictures (desktop/m.png, desktop/f.png).
enum class Mouth { Smile, Laugh, Sad, Open, Flat, Kiss };
// Look of one chat face; the flags choose the eyes, extras and mouth that drawChatFace paints.
struct ChatFace {
    const char* name;
    QColor skin;
    Mouth mouth;
    bool winkLeft;
    bool tear;
    bool brows;  // angry brows
    bool glasses;
    bool hearts;  // heart eyes
};

// Paints one 24 × 24 frame: frame 0 is the resting pose and frame 1 the short variant (blink,
// lower tear, moving mouth). Antialiasing is off so each pixel keeps one of the exact colours
// chatFaces puts in the palette.
void drawChatFace(QPainter& p, const ChatFace& f, int frame) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(120, 80, 20));
    p.setBrush(f.skin);
    p.drawEllipse(QRectF(1, 1, 21, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 30, 20));
    // Faces with glasses or heart eyes never blink, since their eyes are not drawn with eye.
    const bool blink = frame == 1 && !f.glasses && !f.hearts;
    auto eye = [&](double x, bool shut) {
        if (shut)
            p.drawRect(QRectF(x - 2, 9, 4, 1));
        else
            p.drawEllipse(QRectF(x - 1.5, 7, 3, 4));
    };
    if (f.hearts) {
        p.setBrush(QColor(220, 30, 60));
        for (double x : {8.0, 15.0}) {
            QPainterPath h;
            h.moveTo(x, 11.5);
            h.cubicTo(x - 4, 8, x - 2, 5, x, 7.5);
            h.cubicTo(x + 2, 5, x + 4, 8, x, 11.5);
            p.drawPath(h);
        }
    } else if (f.glasses) {
        p.setBrush(QColor(20, 20, 30));
        p.drawRect(QRectF(4, 7, 6, 4));
        p.drawRect(QRectF(13, 7, 6, 4));
        p.drawRect(QRectF(9, 8, 5, 1));
    } else {
        // A wink keeps the left eye shut in both frames.
        eye(8, blink || f.winkLeft);
        eye(15, blink);
    }
    if (f.brows) {
        p.setPen(QPen(QColor(40, 30, 20), 1.5));
        p.drawLine(QPointF(5, 5), QPointF(10, 7));
        p.drawLine(QPointF(18, 5), QPointF(13, 7));
        p.setPen(Qt::NoPen);
    }
    if (f.tear) {
        p.setBrush(QColor(80, 160, 240));
        // The tear sits 2 px lower in frame 1.
        p.drawEllipse(QRectF(4, 11 + frame * 2, 3, 4));
    }
    p.setPen(QPen(QColor(120, 30, 20), 1.5));
    p.setBrush(Qt::NoBrush);
    // In frame 1 the laughing mouth moves 1 px down, the open mouth shrinks to 4 px high and the
    // kiss widens to 4 px.
    switch (f.mouth) {
        case Mouth::Smile:
            p.drawArc(QRectF(6, 9, 11, 8), 200 * 16, 140 * 16);
            break;
        case Mouth::Laugh:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(150, 30, 30));
            p.drawChord(QRectF(6, 9 + frame, 11, 9), 180 * 16, 180 * 16);
            break;
        case Mouth::Sad:
            p.drawArc(QRectF(7, 15, 9, 6), 20 * 16, 140 * 16);
            break;
        case Mouth::Open:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 30, 20));
            p.drawEllipse(QRectF(9, 14, 5, 5 - frame));
            break;
        case Mouth::Flat:
            p.drawLine(QPointF(8, 17), QPointF(15, 17));
            break;
        case Mouth::Kiss:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 40, 70));
            p.drawEllipse(QRectF(10, 15, 3 + frame, 3));
            break;
    }
}

// Writes one two-frame GIF per entry as desktop/chatface/<name>.gif, then the two default member
// pictures.
void chatFaces() {
    const QColor yellow(255, 214, 70);
    const ChatFace faces[] = {
        {"smile", yellow, Mouth::Smile, false, false, false, false, false},
        {"laugh", yellow, Mouth::Laugh, false, false, false, false, false},
        {"wink", yellow, Mouth::Smile, true, false, false, false, false},
        {"sad", QColor(250, 220, 120), Mouth::Sad, false, false, false, false, false},
        {"cry", QColor(250, 220, 120), Mouth::Sad, false, true, false, false, false},
        {"angry", QColor(250, 120, 80), Mouth::Flat, false, false, true, false, false},
        {"shock", yellow, Mouth::Open, false, false, false, false, false},
        {"cool", yellow, Mouth::Smile, false, false, false, true, false},
        {"love", yellow, Mouth::Smile, false, false, false, false, true},
        {"kiss", yellow, Mouth::Kiss, false, false, false, false, false},
    };
    std::vector<QRgb> pal = propPalette();
    // Indices 1–11 are replaced by the exact colours drawChatFace uses, so those pixels match at
    // distance 0 instead of snapping to a hue-grid colour; index 0 stays the transparent slot.
    pal[1] = yellow.rgb();
    pal[2] = QColor(250, 220, 120).rgb();
    pal[3] = QColor(250, 120, 80).rgb();
    pal[4] = QColor(120, 80, 20).rgb();
    pal[5] = QColor(40, 30, 20).rgb();
    pal[6] = QColor(120, 30, 20).rgb();
    pal[7] = QColor(150, 30, 30).rgb();
    pal[8] = QColor(80, 160, 240).rgb();
    pal[9] = QColor(220, 30, 60).rgb();
    pal[10] = QColor(20, 20, 30).rgb();
    pal[11] = QColor(220, 40, 70).rgb();
    for (const ChatFace& f : faces) {
        GifWriter gif(24, 24);
        gif.setPalette(pal);
        for (int frame = 0; frame < 2; ++frame) {
            QImage img = canvas(24, 24);
            QPainter p(&img);
            drawChatFace(p, f, frame);
            p.end();
            // The resting frame shows for 1.8 seconds and the variant for 0.2.
            gif.addFrame(img, frame == 0 ? 180 : 20);
        }
        gif.write(g_root + QStringLiteral("/desktop/chatface/") + QLatin1String(f.name) +
                  QStringLiteral(".gif"));
    }
    // Default member pictures: a head and shoulders on a tinted ground.
    for (const auto& [name, ground, body] :
         {std::tuple{"m.png", QColor(200, 220, 245), QColor(60, 110, 190)},
          std::tuple{"f.png", QColor(248, 212, 226), QColor(200, 70, 120)}}) {
        // Opaque 48 × 48 picture filled with the ground colour; the body ellipse runs past the
        // bottom edge and is cut off there.
        QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
        img.fill(ground);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(QRectF(8, 30, 32, 30));
        p.setBrush(QColor(250, 225, 195));
        p.drawEllipse(QRectF(15, 8, 18, 20));
        p.end();
        save(img, QStringLiteral("desktop/") + QLatin1String(name));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QGuiApplication start without a display; it must be set before
    // the application object is created.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // With no folder given, prints the usage line and exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkassets <assets folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // "mkassets <folder> chatfaces": only the chat faces and the default member pictures.
    chatFaces();
    if (argc > 2 && QByteArray(argv[2]) == "chatfaces") return 0;
    // Member faces 0 to 30, 31 files in all.
    for (int n = 0; n <= 30; ++n) face(n);
    levelIcons();
    splitArrows();
    programIcon();
    skinPictures();
    roseAnimation();
    heartAnimation();
    return 0;
}
