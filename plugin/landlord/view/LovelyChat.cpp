/*
 * Turns a chat line into a speech bubble picture. bubbleText strips the line and rewrites each
 * face code as "/" plus three digits, wrap splits one paragraph into lines by width units without
 * splitting those codes, layout places the wrapped lines of every paragraph in Text until the
 * bubble's height is used, and render paints the frame, the text and the faces. render relies on
 * layout and layout on wrap, so the four-character code that wrap keeps whole is the same one
 * render swaps for a face.
 */
#include "view/LovelyChat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

namespace velmora::lord {

namespace {

constexpr int kLineStep = 20;
constexpr int kFirstLine = 7;
constexpr int kLeft = 4;

// isDigit also accepts non-ASCII digits, so the extra < 0x80 checks limit a face code to "/" and
// three ASCII digits.
bool isFaceAt(const QString& s, qsizetype i) {
    return i + 3 < s.size() && s[i] == QLatin1Char('/') && s[i + 1].isDigit() &&
           s[i + 2].isDigit() && s[i + 3].isDigit() && s[i + 1].unicode() < 0x80 &&
           s[i + 2].unicode() < 0x80 && s[i + 3].unicode() < 0x80;
}

// Width units of one character: ASCII costs 1, anything else 2, so "ab中" costs 4.
int units(QChar c) {
    return c.unicode() < 0x80 ? 1 : 2;
}

}  // namespace

QString bubbleText(const QString& chatLine) {
    QString s = chatLine;
    if (s.startsWith(QChar(0x07))) s.remove(0, 1);
    // A line without "(" is kept whole; otherwise the last "(" and everything after it are
    // dropped.
    const qsizetype paren = s.lastIndexOf(QLatin1Char('('));
    if (paren >= 0) s.truncate(paren);
    // Only the numbers 00..89 match; for example "hi/t05" becomes "hi/005".
    static const QRegularExpression face(QStringLiteral("/[Tt]([0-8][0-9])"));
    QString out;
    qsizetype last = 0;
    for (auto it = face.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        out += QStringLiteral("/0") + m.captured(1);
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

TLovelyChat::TLovelyChat() : Font(QStringLiteral("SimSun")) {
    Font.setPointSize(9);
}

int TLovelyChat::charsPerLine(int width, int widthOfW) {
    // A zero or negative glyph width would divide by zero. Example: width 220 and a "W" of 7
    // pixels give (220 − 16) / 7 = 29 units.
    if (widthOfW <= 0) return 1;
    return std::max(1, (width - 16) / widthOfW);
}

QStringList TLovelyChat::wrap(const QString& text, int maxUnits) {
    QStringList lines;
    QString line;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        int cost = units(text[i]);
        if (isFaceAt(text, i)) {
            len = 4;
            cost = 4;
        } else if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            len = 2;
            cost = 2;
        }
        // The break comes before the piece that would overflow, but never on an empty line, so a
        // piece longer than maxUnits gets a line alone. With maxUnits 3, "ab中" wraps to "ab" and
        // "中".
        if (used + cost > maxUnits && !line.isEmpty()) {
            lines << line;
            line.clear();
            used = 0;
        }
        line += text.mid(i, len);
        used += cost;
        i += len;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

std::vector<TLovelyChat::Line> TLovelyChat::layout() const {
    std::vector<Line> out;
    const int perLine = charsPerLine(Width, QFontMetrics(Font).horizontalAdvance(QLatin1Char('W')));
    int i = 0;
    for (const QString& paragraph : Text) {
        for (const QString& line : wrap(paragraph, perLine)) {
            const int y = kLineStep * i + kFirstLine;
            // With the default height of 280 the limit is y ≤ 255, so lines sit at y 7, 27, … 247:
            // at most 13 lines.
            if (y > Height - 25) return out;
            out.push_back({line, y});
            ++i;
        }
    }
    return out;
}

QImage TLovelyChat::render() const {
    QImage out(Width, Height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    if (!Picture.isNull()) p.drawImage(0, 0, Picture);
    p.setFont(Font);
    p.setPen(Qt::black);
    const QFontMetrics fm(Font);
    for (const Line& line : layout()) {
        int x = kLeft;
        for (qsizetype i = 0; i < line.text.size();) {
            if (isFaceAt(line.text, i)) {
                const int number = line.text.mid(i + 1, 3).toInt();
                // A face is drawn only when a non-null picture exists for its number; otherwise
                // the "/" and the digits after it are drawn as text.
                if (number < static_cast<int>(Faces.size()) &&
                    !Faces[std::size_t(number)].isNull()) {
                    const QImage& face = Faces[std::size_t(number)];
                    p.drawImage(QRect(x, line.y, kLineStep - 2, kLineStep - 2), face);
                    x += kLineStep;
                    i += 4;
                    continue;
                }
            }
            const QString piece = line.text.mid(i, 1);
            p.drawText(x, line.y + fm.ascent(), piece);
            x += fm.horizontalAdvance(piece);
            ++i;
        }
    }
    return out;
}

}  // namespace velmora::lord
