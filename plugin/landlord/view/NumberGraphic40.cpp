/*
 * Draws an integer as glyphs copied from a strip of 11 equal cells. text builds the character
 * string, glyphSize derives the cell size from the strip, layout maps each character to a source
 * cell and a target offset, and size and render both build on those.
 */
#include "view/NumberGraphic40.h"

#include <QPainter>
#include <cstdlib>

namespace velmora::lord {

QString TNumberGraphic::text() const {
    // Widening to long long keeps std::abs from overflowing on the lowest int.
    QString digits = QString::number(std::abs(static_cast<long long>(Number)));
    // Zero padding never goes beyond 32 digits.
    const int width = Decimal > 32 ? 32 : Decimal;
    if (digits.size() < width) digits = QString(width - digits.size(), QLatin1Char('0')) + digits;
    return Number < 0 ? QLatin1Char('-') + digits : digits;
}

QSize TNumberGraphic::glyphSize() const {
    // A strip narrower than 11 pixels gives an empty size, so layout, size and render give
    // nothing. A 110 × 14 strip gives 10 × 14 cells.
    if (m_strip.isNull() || m_strip.width() < 11) return {};
    return QSize(m_strip.width() / 11, m_strip.height());
}

std::vector<TNumberGraphic::Glyph> TNumberGraphic::layout() const {
    std::vector<Glyph> out;
    const QSize g = glyphSize();
    if (g.isEmpty()) return out;
    const QString t = text();
    for (int i = 0; i < t.size(); ++i) {
        // A digit d uses cell d and the minus sign cell 10.
        const int index = t[i] == QLatin1Char('-') ? 10 : t[i].digitValue();
        out.push_back({QRect(index * g.width(), 0, g.width(), g.height()),
                       QPoint(i * (g.width() + NumberSpace), 0)});
    }
    return out;
}

QSize TNumberGraphic::size() const {
    const QSize g = glyphSize();
    if (g.isEmpty()) return {};
    const int n = static_cast<int>(text().size());
    // Example: "-05" with 10-pixel glyphs and NumberSpace 2 is 3 × 10 + 2 × 2 = 34 pixels wide.
    return QSize(n * g.width() + (n - 1) * NumberSpace, g.height());
}

QImage TNumberGraphic::render() const {
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    out.fill(Transparent ? QColor(Qt::transparent) : QColor::fromRgb(kTransparentColor));
    QImage strip = m_strip.convertToFormat(QImage::Format_ARGB32);
    if (Transparent) {
        for (int y = 0; y < strip.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == (kTransparentColor & 0xFFFFFFu)) line[x] = 0;
        }
    }
    QPainter p(&out);
    for (const Glyph& g : layout()) p.drawImage(g.target, strip, g.source);
    return out;
}

}  // namespace velmora::lord
