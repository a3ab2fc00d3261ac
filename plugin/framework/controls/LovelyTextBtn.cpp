/*
 * Paints the lovely button's image first, then its caption centred over it, grey when disabled and
 * shifted one pixel down-right while pressed.
 */
#include "plugin/framework/controls/LovelyTextBtn.h"

#include <QPainter>

namespace velmora::plugin {

void TLovelyTextBtn::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TLovelyTextBtn::paintEvent(QPaintEvent* event) {
    TLovelyButton::paintEvent(event);
    QPainter p(this);
    p.setPen(isEnabled() ? m_colour : QColor(Qt::gray));
    // Pressed captions move with the image's pressed look.
    p.drawText(rect().translated(pressed() ? 1 : 0, pressed() ? 1 : 0), Qt::AlignCenter, m_caption);
}

}  // namespace velmora::plugin
