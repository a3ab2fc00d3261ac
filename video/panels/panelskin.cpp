/*
 * Paints the panel's skinned frame and its placeholder picture with QPainter. paintSkinFrame takes
 * the piece sizes from a PanelLayout and picks an edge colour and a highlight from the style's
 * frame kind and skin set. It fills the top band, the sides and the bottom, then outlines the
 * whole rectangle. defaultPicture draws a head-and-shoulders figure scaled to the pixmap's height.
 */
#include "video/panels/panelskin.h"

#include <QLinearGradient>
#include <QPainterPath>

#include "video/panels/PanelToolBar.h"

namespace velmora::video {

namespace {
// Edge colour and highlight of each skin set (kind 1: 0 default, 1, 2, 3, 5; kind 2: 0, 4, 6, 7).
std::pair<QColor, QColor> skinColours(int kind, int set, const QColor& background) {
    // Kind 1 with no named set derives both colours from the panel background. Every other kind
    // uses the fixed colours of the second switch.
    if (kind == 1) {
        switch (set) {
            case 1:
                return {QColor(40, 90, 170), QColor(140, 190, 250)};
            case 2:
                return {QColor(150, 40, 60), QColor(240, 150, 160)};
            case 3:
                return {QColor(40, 120, 60), QColor(150, 220, 160)};
            case 5:
                return {QColor(70, 70, 80), QColor(190, 190, 200)};
            default:
                return {background.darker(140), background.lighter(160)};
        }
    }
    switch (set) {
        case 4:
            return {QColor(1, 80, 170), QColor(90, 160, 240)};
        case 6:
            return {QColor(230, 150, 0), QColor(255, 220, 120)};
        case 7:
            return {QColor(70, 110, 120), QColor(160, 200, 210)};
        default:
            return {QColor(1, 90, 180), QColor(110, 170, 240)};
    }
}
}  // namespace

void paintSkinFrame(QPainter& p, const QRect& r, const PanelLayout& l, const PanelStyle& style) {
    const auto [edge, light] = skinColours(style.frameKind, skinSet(style.frameKind, style.skin),
                                           windowsColour(style.background));
    // Top band (top-left, top, top-right pieces) with a gradient, the side and bottom pieces.
    QLinearGradient top(0, 0, 0, l.top);
    top.setColorAt(0, light);
    top.setColorAt(1, edge);
    p.fillRect(QRect(0, 0, r.width(), l.top), top);
    p.fillRect(QRect(0, l.top, l.left, r.height() - l.top - l.bottom), edge);
    p.fillRect(QRect(r.width() - l.right, l.top, l.right, r.height() - l.top - l.bottom), edge);
    QLinearGradient bottom(0, r.height() - l.bottom, 0, r.height());
    bottom.setColorAt(0, edge);
    bottom.setColorAt(1, edge.darker(130));
    p.fillRect(QRect(0, r.height() - l.bottom, r.width(), l.bottom), bottom);
    p.setPen(edge.darker(160));
    p.setBrush(Qt::NoBrush);
    // The half-pixel insets put the one-pixel outline on pixel centres, so it is not split across
    // two rows. The 4-pixel radius rounds the outer corners.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(light);
    // The highlight line sits one pixel above the video area and runs from the left piece's inner
    // edge to the right piece's.
    p.drawLine(QPoint(l.left - 1, l.top - 1), QPoint(r.width() - l.right, l.top - 1));
}

QPixmap defaultPicture(QSize size) {
    QPixmap pm(size);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(58, 74, 96));
    g.setColorAt(1, QColor(24, 30, 42));
    QPainter p(&pm);
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 165, 185));
    // Every shape is sized from the height and centred on the width. At 176x144 the head is
    // centred at (88, 57.6) with radii of about 23 by 26.
    const double w = size.width(), h = size.height();
    p.drawEllipse(QPointF(w / 2, h * 0.40), h * 0.16, h * 0.18);
    QPainterPath body;
    body.moveTo(w / 2 - h * 0.36, h);
    body.cubicTo(w / 2 - h * 0.36, h * 0.62, w / 2 + h * 0.36, h * 0.62, w / 2 + h * 0.36, h);
    p.drawPath(body);
    return pm;
}

}  // namespace velmora::video
