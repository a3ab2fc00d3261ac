#pragma once
// The digit display: copies glyph rectangles from one strip of 11 equal glyphs (the digits 0..9,
// then a minus sign) into a picture. Qt Gui only.

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <vector>

namespace velmora::lord {

inline constexpr QRgb kTransparentColor = 0xFFFF00FFu;

class TNumberGraphic {
public:
    struct Glyph {
        QRect source;  // in the strip
        QPoint target;
    };

    void setBitmapMask(const QImage& strip) { m_strip = strip; }
    const QImage& bitmapMask() const { return m_strip; }
    int Number = 0;
    int Decimal = 0;  // minimum number of digits
    int NumberSpace = 0;
    bool Transparent = true;

    // The digits shown: at least `Decimal` of them, zero-padded; a minus sign before a negative
    // number.
    QString text() const;
    QSize glyphSize() const;
    // Where each glyph is copied from and to; empty without a usable strip.
    std::vector<Glyph> layout() const;
    QSize size() const;
    // The picture; with `Transparent` the strip's transparent colour becomes transparent.
    QImage render() const;

private:
    QImage m_strip;
};

}  // namespace velmora::lord
