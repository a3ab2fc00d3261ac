// Draws the Landlord table's pictures: four card sets with their backs, the table tiles, card
// areas, buttons in their four states, marks, digits, clock, panels, bubbles and the explosion.
// Run by hand when the pictures change; its output is kept in assets/games/landlord/.
//   mkcards <assets folder>
// Every file is named after the picture's resource name with ".png" (".gif" for the explosion).
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

#include "gifwriter.h"

namespace {

// Assets folder from the command line; save places everything under games/landlord/ inside it.
QString g_root;

// Creates any missing folder, then converts to an 8-bit indexed image by default, or to plain
// ARGB32 when palette is false. A failed write is reported on stderr without stopping the run.
void save(const QImage& image, const QString& name, bool palette = true) {
    const QString path = g_root + QStringLiteral("/games/landlord/") + name;
    QDir().mkpath(QFileInfo(path).path());
    // Palette-reduced PNGs keep the repository small; the pictures have few colours anyway.
    // Half-transparent pictures keep their alpha channel.
    QImage out = palette ? image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                         : image.convertToFormat(QImage::Format_ARGB32);
    if (!out.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Transparent premultiplied canvas; unpainted pixels stay transparent in the saved file.
QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Bold by default. The family is only requested, so Qt's font matching substitutes another when it
// is not installed.
QFont uiFont(int pixelSize, bool bold = true) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// ---- suit symbols as paths in a unit box (0..1).
QPainterPath suitPath(int suit) {
    QPainterPath p;
    switch (suit) {
        case 0: {  // spade
            p.moveTo(0.5, 0.0);
            p.cubicTo(0.2, 0.3, 0.0, 0.45, 0.05, 0.65);
            p.cubicTo(0.1, 0.85, 0.35, 0.85, 0.45, 0.7);
            p.lineTo(0.35, 1.0);
            p.lineTo(0.65, 1.0);
            p.lineTo(0.55, 0.7);
            p.cubicTo(0.65, 0.85, 0.9, 0.85, 0.95, 0.65);
            p.cubicTo(1.0, 0.45, 0.8, 0.3, 0.5, 0.0);
            break;
        }
        case 1: {  // heart
            p.moveTo(0.5, 1.0);
            p.cubicTo(0.2, 0.7, 0.0, 0.5, 0.02, 0.28);
            p.cubicTo(0.05, 0.02, 0.4, -0.02, 0.5, 0.25);
            p.cubicTo(0.6, -0.02, 0.95, 0.02, 0.98, 0.28);
            p.cubicTo(1.0, 0.5, 0.8, 0.7, 0.5, 1.0);
            break;
        }
        case 2: {  // club
            p.addEllipse(QRectF(0.28, 0.0, 0.44, 0.44));
            p.addEllipse(QRectF(0.0, 0.34, 0.44, 0.44));
            p.addEllipse(QRectF(0.56, 0.34, 0.44, 0.44));
            p.addRect(QRectF(0.4, 0.3, 0.2, 0.3));
            QPainterPath stem;
            stem.moveTo(0.45, 0.55);
            stem.lineTo(0.33, 1.0);
            stem.lineTo(0.67, 1.0);
            stem.lineTo(0.55, 0.55);
            // united merges the stem into the leaves' outline, and the winding fill keeps the
            // overlapping leaves and filler solid.
            p = p.united(stem);
            p.setFillRule(Qt::WindingFill);
            break;
        }
        default: {  // diamond
            p.moveTo(0.5, 0.0);
            p.lineTo(0.92, 0.5);
            p.lineTo(0.5, 1.0);
            p.lineTo(0.08, 0.5);
            p.closeSubpath();
            break;
        }
    }
    return p;
}

// Translating then scaling maps a unit point (x, y) to (box.x + x·width, box.y + y·height).
// Example: the spade's stem corner (0.35, 1.0) in the box (3.5, 19, 11, 12) lands at (7.35, 31).
void drawSuit(QPainter& p, int suit, const QRectF& box, const QColor& c) {
    QTransform t;
    t.translate(box.x(), box.y());
    t.scale(box.width(), box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(t.map(suitPath(suit)));
}

// Indexed by suit number; the letter starts each card's file name.
const char* kSuitLetters = "SHCD";
// Indexed by rank 0–12: 0 is the ace, 9 the only two-character rank, 10–12 the court cards.
const char* kRankNames[13] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};

// White rounded card outline; the half-pixel offset puts the 1 px border on pixel centres. The
// corner radius is 7% of the width but at least 3: 4.97 for the 71-wide set, 3.85 for the 55-wide
// one.
void cardFrame(QPainter& p, int w, int h) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(252, 252, 248));
    const qreal r = qMax(3.0, w * 0.07);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), r, r);
}

// The corner index sits inside the overlap step, so a fanned row still shows every rank.
QImage cardFace(int suit, int rank, int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    cardFrame(p, w, h);
    // Hearts and diamonds (suits 1 and 3) use red ink. All measures are in units of w / 71, so set
    // 1 draws at unit 1 and the 97-wide set at about 1.37.
    const QColor ink = (suit == 1 || suit == 3) ? QColor(200, 20, 30) : QColor(20, 20, 20);
    const qreal unit = w / 71.0;
    // The two-digit 10 gets an index font 2 units smaller, 13 px instead of 15 in set 1, and no
    // size drops below 7 px.
    const int idxFont = qRound(15 * unit + (rank == 9 ? -2 * unit : 0));
    p.setFont(uiFont(qMax(7, idxFont)));
    p.setPen(ink);
    const QRectF idx(2 * unit, 2 * unit, 14 * unit, 16 * unit);
    p.drawText(idx, Qt::AlignCenter, QString::fromLatin1(kRankNames[rank]));
    drawSuit(p, suit, QRectF(3.5 * unit, 19 * unit, 11 * unit, 12 * unit), ink);
    if (rank >= 10) {
        // court cards: a framed panel with the letter and the suit
        const QRectF panel(18 * unit, 14 * unit, w - 24 * unit, h - 28 * unit);
        QLinearGradient g(panel.topLeft(), panel.bottomRight());
        const QColor tone = QColor::fromHsv((suit * 70 + rank * 20) % 360, 80, 245);
        g.setColorAt(0, tone);
        g.setColorAt(1, tone.darker(120));
        p.setBrush(g);
        p.setPen(QPen(ink, qMax(1.0, unit)));
        p.drawRoundedRect(panel, 4 * unit, 4 * unit);
        p.setFont(uiFont(qRound(30 * unit)));
        p.setPen(ink);
        // The letter fills the upper 65% of the panel, and the suit sits below it at 0.42 of the
        // panel width.
        p.drawText(panel.adjusted(0, 0, 0, -panel.height() * 0.35), Qt::AlignCenter,
                   QString::fromLatin1(kRankNames[rank]));
        const qreal s = panel.width() * 0.42;
        drawSuit(p, suit,
                 QRectF(panel.center().x() - s / 2, panel.bottom() - s * 1.25, s, s * 1.05), ink);
    } else {
        // Number cards show one symbol 26 units across, centred and shifted 4 units right and
        // down.
        const qreal s = 26 * unit;
        drawSuit(p, suit, QRectF(w / 2.0 - s / 2 + 4 * unit, h / 2.0 - s / 2 + 4 * unit, s, s),
                 ink);
    }
    // the index again, upside down in the far corner
    p.translate(w, h);
    p.rotate(180);
    // The font is set again because court cards switched to the large letter font. After the 180°
    // turn about (w, h), the same idx rectangle lands in the bottom-right corner.
    p.setFont(uiFont(qMax(7, idxFont)));
    p.setPen(ink);
    p.drawText(idx, Qt::AlignCenter, QString::fromLatin1(kRankNames[rank]));
    return img;
}

// Big joker: red ink and a gold star; small joker: black ink and a grey star. Both spell JOKER
// down the left edge, one letter per 12.5 units, so the fifth letter starts 53 units down.
QImage jokerFace(bool big, int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    cardFrame(p, w, h);
    const QColor ink = big ? QColor(200, 20, 30) : QColor(20, 20, 20);
    const qreal unit = w / 71.0;
    p.setPen(ink);
    p.setFont(uiFont(qMax(6, qRound(11 * unit))));
    const QString word = QStringLiteral("JOKER");
    for (int i = 0; i < word.size(); ++i)
        p.drawText(QRectF(2 * unit, (3 + i * 12.5) * unit, 14 * unit, 13 * unit), Qt::AlignCenter,
                   word.mid(i, 1));
    // a star in the middle: filled for the big joker, outlined for the small one
    QPainterPath star;
    const QPointF c(w * 0.58, h * 0.55);
    const qreal ro = 22 * unit, ri = 9 * unit;
    // Ten vertices alternate the outer radius 22u and the inner 9u at 36° steps. They start
    // straight up from a centre at 58% of the width and 55% of the height.
    for (int i = 0; i < 10; ++i) {
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal r = i % 2 ? ri : ro;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(ink, qMax(1.0, 1.6 * unit)));
    p.setBrush(big ? QBrush(QColor(250, 200, 40)) : QBrush(QColor(190, 190, 200)));
    p.drawPath(star);
    return img;
}

// Style 0 is blue and style 1 red; a lattice of lighter diagonal lines fills the inner area,
// topped by a gold border.
QImage cardBack(int style, int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    cardFrame(p, w, h);
    const QColor base = style == 0 ? QColor(30, 80, 170) : QColor(160, 30, 40);
    const QRectF inner(4, 4, w - 8, h - 8);
    p.setBrush(base);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(inner, 3, 3);
    p.setPen(QPen(base.lighter(150), 1));
    // Each line rises or falls by inner.height over the same horizontal run, making 45° lines.
    // Offsets from −h to w + h, 6 px apart, reach across the whole inner width from both sides.
    for (int d = -h; d < w + h; d += 6) {
        p.drawLine(QPointF(inner.left() + d, inner.top()),
                   QPointF(inner.left() + d + inner.height(), inner.bottom()));
        p.drawLine(QPointF(inner.left() + d, inner.bottom()),
                   QPointF(inner.left() + d + inner.height(), inner.top()));
    }
    p.setPen(QPen(QColor(250, 230, 160), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner.adjusted(1, 1, -1, -1), 3, 3);
    return img;
}

// Four sizes: 71 × 96 without suffix, then 55 × 74, 97 × 131 and 87 × 115 with suffixes 2, 3 and
// 4. Each set gives 52 faces, two jokers and two backs, 56 files, e.g. SA.png, H102.png for the
// ten of hearts in set 2, GH3.png and B14.png.
void cardSets() {
    struct Set {
        int number, w, h;
        const char* suffix;
    };
    const Set sets[] = {{1, 71, 96, ""}, {2, 55, 74, "2"}, {3, 97, 131, "3"}, {4, 87, 115, "4"}};
    for (const Set& s : sets) {
        const QString suffix = QString::fromLatin1(s.suffix);
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 0; rank < 13; ++rank)
                save(cardFace(suit, rank, s.w, s.h), QLatin1Char(kSuitLetters[suit]) +
                                                         QString::fromLatin1(kRankNames[rank]) +
                                                         suffix + QStringLiteral(".png"));
        save(jokerFace(false, s.w, s.h), QStringLiteral("GL") + suffix + QStringLiteral(".png"));
        save(jokerFace(true, s.w, s.h), QStringLiteral("GH") + suffix + QStringLiteral(".png"));
        for (int style = 0; style < 2; ++style)
            save(cardBack(style, s.w, s.h), QStringLiteral("B%1%2.png").arg(style).arg(suffix));
    }
}

// ---- table pictures
void backgrounds() {
    // Three opaque 64 × 64 table tiles in green, blue and brown, with faint lighter slanted lines
    // and dots and darker near-horizontal lines. Dot k sits at (5k mod 64, (3k + 7) mod 64), so k
    // = 8 gives (40, 31).
    const QColor tones[3] = {QColor(20, 96, 60), QColor(28, 70, 120), QColor(110, 60, 30)};
    for (int i = 0; i < 3; ++i) {
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(tones[i]);
        QPainter p(&img);
        p.setPen(QPen(tones[i].lighter(112), 1));
        for (int k = 0; k < 64; k += 8) {
            p.drawLine(k, 0, k + 4, 64);
            p.drawPoint((k * 5) % 64, (k * 3 + 7) % 64);
        }
        p.setPen(QPen(tones[i].darker(112), 1));
        for (int k = 4; k < 64; k += 8) p.drawLine(0, k, 64, k + 2);
        save(img, QStringLiteral("LANDHOLD_BackBitmap%1.png").arg(i));
    }
    // The title is white at alpha 70 and is saved with palette false so the translucency survives.
    QImage logo = canvas(260, 90);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(uiFont(46));
    p.setPen(QColor(255, 255, 255, 70));
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("斗地主"));
    p.end();
    save(logo, QStringLiteral("LANDHOLD_BackBITMAPLOGO.png"), false);
}

// Rounded box whose 2 px border is inset 1 px so the stroke stays inside the image; radius 10
// unless given.
QImage panel(int w, int h, const QColor& fill, const QColor& border, int radius = 10) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fill);
    p.setPen(QPen(border, 2));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), radius, radius);
    return img;
}

// Translucent card grounds in three sizes plus the score-call area, all with the same fill and
// border.
void areas() {
    const QColor fill(0, 0, 0, 60), border(255, 255, 255, 70);
    save(panel(400, 126, fill, border), QStringLiteral("LANDHOLD_BITMAPBackCardGround.png"));
    save(panel(300, 100, fill, border), QStringLiteral("LANDHOLD_BITMAPBackCardGround2.png"));
    save(panel(500, 164, fill, border), QStringLiteral("LANDHOLD_BITMAPBackCardGround3.png"));
    save(panel(250, 112, fill, border), QStringLiteral("LANDHOLD_BITMAPDeclareFenGround.png"));
    // The video frame is a dark 140 × 140 panel; a faint circle over a rounded bar forms a
    // head-and-shoulders shape.
    QImage video = panel(140, 140, QColor(10, 30, 20, 200), QColor(200, 200, 160), 6);
    {
        QPainter p(&video);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 255, 255, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(45, 30, 50, 50));
        p.drawRoundedRect(QRectF(30, 85, 80, 40), 18, 18);
    }
    save(video, QStringLiteral("LANDHOLD_BITMAPVideo.png"));
}

// A round badge with a caption; used for the marks.
QImage badge(const QString& text, const QColor& color, int w = 72, int h = 34) {
    // Pill-shaped: the corner radius is half the height less 1. The font size is h − 12 capped at
    // 20, so both the 34 and 36 px heights used here get 20 px.
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, color.lighter(130));
    g.setColorAt(1, color.darker(110));
    p.setBrush(g);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), h / 2.0 - 1, h / 2.0 - 1);
    p.setFont(uiFont(qMin(20, h - 12)));
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

void marks() {
    const struct {
        const char* name;
        const char* text;
        QColor color;
    } list[] = {
        {"LANDHOLD_BITMAPDONTFO", "不出", QColor(90, 90, 100)},
        {"LANDHOLD_BITMAPDONTDELARE", "不叫", QColor(90, 90, 100)},
        {"LANDHOLD_BITMAPONE", "1分", QColor(40, 120, 200)},
        {"LANDHOLD_BITMAPTWO", "2分", QColor(40, 120, 200)},
        {"LANDHOLD_BITMAPTURNLORD", "抢地主", QColor(210, 110, 20)},
        {"LANDHOLD_BITMAPDONTTURNLORD", "不抢", QColor(90, 90, 100)},
        {"LANDHOLD_BITMAPSTART", "准备", QColor(40, 150, 60)},
        {"LANDHOLD_BITMAPTWODOUBLE", "加倍", QColor(200, 60, 40)},
        {"LANDHOLD_BITMAPOFFLINEING", "断线", QColor(120, 120, 120)},
        {"LANDHOLD_LordShow", "明牌", QColor(170, 60, 170)},
        {"LANDHOLD_BITMAPRestart", "重新发牌", QColor(60, 110, 170)},
    };
    for (const auto& m : list) {
        const QString text = QString::fromUtf8(m.text);
        // The width grows 22 px per character: 1分 is 72 wide and 重新发牌 116.
        save(badge(text, m.color, 28 + 22 * text.size(), 34),
             QString::fromLatin1(m.name) + QStringLiteral(".png"));
    }
    // the landlord's hat
    QImage lord = canvas(48, 48);
    {
        QPainter p(&lord);
        p.setRenderHint(QPainter::Antialiasing);
        // Three-peaked crown closed along y = 38, a 6 px band below it and the caption across the
        // crown's lower half.
        QPainterPath hat;
        hat.moveTo(4, 38);
        hat.lineTo(10, 14);
        hat.lineTo(18, 26);
        hat.lineTo(24, 6);
        hat.lineTo(30, 26);
        hat.lineTo(38, 14);
        hat.lineTo(44, 38);
        hat.closeSubpath();
        p.setBrush(QColor(250, 200, 30));
        p.setPen(QPen(QColor(140, 80, 0), 2));
        p.drawPath(hat);
        p.drawRect(QRectF(4, 38, 40, 6));
        p.setFont(uiFont(12));
        p.setPen(QColor(160, 20, 20));
        p.drawText(QRectF(4, 22, 40, 16), Qt::AlignCenter, QStringLiteral("地主"));
    }
    save(lord, QStringLiteral("LANDHOLD_LordImage.png"));
}

// Buttons: 1 normal, 2 pressed, 3 hover, 4 disabled.
void button(const QString& name, const QString& text, const QColor& color, bool single = false) {
    // The width is 26 + 18 px per character but at least 76: 准备 stays 76 and 取消托管 gets 98.
    const int w = qMax(76, 26 + 18 * int(text.size())), h = 34;
    // Files name1 to name4 hold the states. The number keeps them apart from same-named single
    // pictures, such as LANDHOLD_BITMAPTWODOUBLE.png from marks and LANDHOLD_BITMAPTRUSTEESHIP.png
    // from buttons.
    for (int state = 1; state <= 4; ++state) {
        QImage img = canvas(w, h);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = color;
        if (state == 2) c = color.darker(125);
        if (state == 3) c = color.lighter(125);
        if (state == 4) c = QColor(150, 150, 150);
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, c.lighter(140));
        g.setColorAt(0.5, c);
        g.setColorAt(1, c.darker(120));
        p.setBrush(g);
        p.setPen(QPen(state == 4 ? QColor(110, 110, 110) : c.darker(160), 1.5));
        p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 8, 8);
        p.setFont(uiFont(16));
        p.setPen(state == 4 ? QColor(220, 220, 220) : QColor(255, 255, 255));
        // Pressed text sits 1 px lower.
        p.drawText(QRectF(0, state == 2 ? 1 : 0, w, h), Qt::AlignCenter, text);
        p.end();
        // With single, only the normal state is drawn, saved as name.png without a number.
        if (single) {
            save(img, name + QStringLiteral(".png"));
            return;
        }
        save(img, name + QString::number(state) + QStringLiteral(".png"));
    }
}

void buttons() {
    const QColor green(40, 150, 60), blue(40, 110, 190), orange(220, 120, 20), grey(110, 110, 120),
        red(200, 50, 40), purple(150, 60, 170);
    const struct {
        const char* name;
        const char* text;
        QColor color;
    } list[] = {
        {"LANDHOLD_BITMAPREADY", "准备", green},
        {"LANDHOLD_BITMAPONEPOINT", "1分", blue},
        {"LANDHOLD_BITMAPTWOPOINT", "2分", blue},
        {"LANDHOLD_BITMAPTHREEPOINT", "3分", blue},
        {"LANDHOLD_BITMAPDONTDELAREB", "不叫", grey},
        {"LANDHOLD_BITMAPTURN", "抢地主", orange},
        {"LANDHOLD_BITMAPNOTTURN", "不抢", grey},
        {"LANDHOLD_BITMAPTWODOUBLE", "加倍", red},
        {"LANDHOLD_BITMAPONEDOUBLE", "不加倍", grey},
        {"LANDHOLD_BITMAPFETCH", "出牌", orange},
        {"LANDHOLD_BITMAPPASS", "不出", grey},
        {"LANDHOLD_BITMAPAUTOSELECT", "提示", blue},
        {"LANDHOLD_BITMAPSHOW", "明牌", purple},
        {"LANDHOLD_BITMAPSORT", "排序", grey},
        {"LANDHOLD_BITMAPPRIOR", "上一手", grey},
        {"LANDHOLD_BITMAPRESUME", "本手", grey},
        {"LANDHOLD_BITMAPTRUSTEESHIP", "托管", grey},
        {"LANDHOLD_BITMAPUNTRUSTEESHIP", "取消托管", red},
        {"LANDHOLD_BITMAPNoSelect", "选牌过多", red},
    };
    for (const auto& b : list)
        button(QString::fromLatin1(b.name), QString::fromUtf8(b.text), b.color);
    // the trustee banner: one picture
    QImage banner = badge(QStringLiteral("托管中 (点击取消)"), QColor(60, 90, 140), 200, 36);
    save(banner, QStringLiteral("LANDHOLD_BITMAPTRUSTEESHIP.png"));
}

// ---- digits: 11 glyphs of 12 × 18 in one strip on the transparent colour (0xFF00FF).
void digits() {
    const int gw = 12, gh = 18;
    QImage strip(gw * 11, gh, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.setFont(uiFont(17));
    p.setPen(QColor(220, 30, 30));
    // Glyph i occupies x = 12i to 12i + 11; index 10 is the colon.
    for (int i = 0; i < 11; ++i)
        p.drawText(QRect(i * gw, 0, gw, gh), Qt::AlignCenter,
                   i < 10 ? QString::number(i) : QStringLiteral(":"));
    p.end();
    // hard edges: the transparent colour must stay exact
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < strip.width(); ++x) {
            const QRgb px = strip.pixel(x, y);
            // Every pixel becomes exactly the transparent colour or exactly the ink red. An
            // antialiased pixel halfway between them, about (237, 15, 142), still passes red >
            // 200, blue > 120 and green < 120, so it turns transparent; pixels closer to the ink
            // turn red.
            if (qRed(px) > 200 && qBlue(px) > 120 && qGreen(px) < 120)
                strip.setPixel(x, y, qRgb(255, 0, 255));
            else
                strip.setPixel(x, y, qRgb(220, 30, 30));
        }
    // Saved directly rather than through save, so the strip stays RGB with no palette conversion.
    strip.save(g_root + QStringLiteral("/games/landlord/LANDHOLD_BITMAPNUMBER.png"));

    // Alarm-clock face of 50 × 56 with two bells and no hands.
    QImage clock = canvas(50, 56);
    QPainter c(&clock);
    c.setRenderHint(QPainter::Antialiasing);
    c.setBrush(QColor(250, 200, 40));
    c.setPen(QPen(QColor(120, 70, 0), 2));
    c.drawEllipse(QRectF(4, 1, 10, 10));
    c.drawEllipse(QRectF(36, 1, 10, 10));
    c.setBrush(QColor(255, 250, 235));
    c.setPen(QPen(QColor(200, 120, 0), 4));
    c.drawEllipse(QRectF(3, 7, 44, 44));
    c.end();
    save(clock, QStringLiteral("LANDHOLD_BITMAPCLOCK.png"));
}

// ---- panels: header (score board), result, speech bubbles
void panels() {
    // The money and score boards share one design: a dark translucent panel with a gold divider 22
    // px from the top.
    for (const char* name : {"LANDHOLD_BITMAPStaticMoney", "LANDHOLD_BITMAPStaticScore"}) {
        QImage img = panel(310, 80, QColor(20, 40, 70, 220), QColor(240, 200, 80), 8);
        QPainter p(&img);
        p.setPen(QPen(QColor(240, 200, 80, 120), 1));
        p.drawLine(6, 22, 304, 22);
        p.end();
        save(img, QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    // Result panel, light and nearly opaque, with a divider at y = 50.
    QImage win = panel(330, 130, QColor(255, 245, 215, 240), QColor(180, 120, 30), 12);
    {
        QPainter p(&win);
        p.setPen(QPen(QColor(180, 120, 30, 150), 1));
        p.drawLine(10, 50, 320, 50);
    }
    save(win, QStringLiteral("LANDHOLD_BITMAPLordWin.png"));
    // Two speech bubbles: k = 1 has its tail at x = 30 leaning left, k = 2 at x = 150 leaning
    // right. Uniting the tail with the box gives one outline, so no border line crosses the joint.
    for (int k = 1; k <= 2; ++k) {
        QImage img = canvas(180, 96);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1, 1, 178, 78), 12, 12);
        QPainterPath tail;
        const qreal x = k == 1 ? 30 : 150;
        tail.moveTo(x - 10, 76);
        tail.lineTo(x + (k == 1 ? -14 : 14), 95);
        tail.lineTo(x + 10, 76);
        bubble = bubble.united(tail);
        p.setBrush(QColor(255, 255, 240));
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.drawPath(bubble);
        p.end();
        save(img, QStringLiteral("LANDHOLD_BITMAPDIALOG%1.png").arg(k));
    }
}

// ---- the explosion: 8 frames of 110 × 130, frame 0 empty.
void explosion() {
    const int w = 110, h = 130, frames = 8;
    GifWriter gif(w, h);
    // Index 0 is the transparent slot. The other 255 entries run hue 60 down to 0 within each
    // block of 64, with negative hues held at 0. Saturation drops 50 per block, and value drops 10
    // per step within each run of 8. Example i = 70: hue 54, saturation 205, value 195.
    std::vector<QRgb> pal{qRgb(0, 0, 0)};
    for (int i = 0; i < 255; ++i) {
        const int hue = 60 - (i % 64);
        pal.push_back(QColor::fromHsv(qMax(0, hue), 255 - (i / 64) * 50, 255 - (i % 8) * 10).rgb());
    }
    gif.setPalette(pal);
    for (int f = 0; f < frames; ++f) {
        QImage img = canvas(w, h);
        if (f > 0) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // t runs from 1/7 to 1 over frames 1–7, so the radius grows from about 18.6 to 58 px.
            const qreal t = f / qreal(frames - 1);
            const qreal r = 12 + 46 * t;
            QRadialGradient g(QPointF(w / 2.0, h / 2.0 + 10), r);
            g.setColorAt(0, QColor(255, 255, 200));
            g.setColorAt(0.4, QColor(255, 200, 40));
            g.setColorAt(0.8, QColor(240, 80, 20));
            g.setColorAt(1, QColor(200, 30, 10, 0));
            p.setBrush(g);
            p.setPen(Qt::NoPen);
            QPainterPath burst;
            // 24 points 15° apart alternate full and 60% radius, centred 10 px below the image
            // middle.
            for (int i = 0; i < 24; ++i) {
                const qreal a = i * M_PI / 12;
                const qreal rr = i % 2 ? r * 0.6 : r;
                const QPointF pt(w / 2.0 + rr * std::cos(a), h / 2.0 + 10 + rr * std::sin(a));
                i == 0 ? burst.moveTo(pt) : burst.lineTo(pt);
            }
            burst.closeSubpath();
            p.drawPath(burst);
            p.setBrush(QColor(90, 90, 90, 200));
            // Six grey puffs on 90% of the radius turn by t radians and grow toward 5 px.
            for (int i = 0; i < 6; ++i) {
                const qreal a = i * M_PI / 3 + t;
                p.drawEllipse(
                    QPointF(w / 2.0 + r * 0.9 * std::cos(a), h / 2.0 + 10 + r * 0.9 * std::sin(a)),
                    3 + 2 * t, 3 + 2 * t);
            }
        }
        // 4 hundredths of a second per frame; frame 0 stays fully transparent. Antialiased edge
        // pixels below half alpha become transparent in the GIF.
        gif.addFrame(img, 4);
    }
    gif.write(g_root + QStringLiteral("/games/landlord/LANDHOLD_BITMAPEXPLODE.gif"));
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets QGuiApplication, which painting text needs, start without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // With no folder given, prints the usage line and exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkcards <assets folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // The steps write separate files; failed writes are only reported or ignored, so past the
    // argument check the run returns 0.
    cardSets();
    backgrounds();
    areas();
    marks();
    buttons();
    digits();
    panels();
    explosion();
    return 0;
}
