/*
 * Draws a button from up to four pictures, chosen by pictureButtonChoice from the enabled, pressed
 * and hovering flags and from which optional pictures are set. Press, release and enter/leave
 * events update those flags and repaint, and a left release inside the enabled button emits
 * clicked(). An optional caption is painted over the picture.
 */
#include "plugin/framework/controls/PictureButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora::plugin {

TPictureButton::TPictureButton(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TPictureButton::setCommPicture(const QPixmap& p) {
    m_comm = p;
    // A null normal picture leaves the size unchanged.
    if (!p.isNull()) resize(p.size());
    update();
}

void TPictureButton::setCommCaption(const QString& caption, QPoint at, const QFont& font,
                                    bool useFont) {
    m_caption = caption;
    m_captionAt = at;
    m_font = font;
    m_useFont = useFont;
    update();
}

PictureChoice TPictureButton::choice() const {
    return pictureButtonChoice(isEnabled(), m_pressed, m_hovering, !m_down.isNull(),
                               !m_move.isNull(), !m_gray.isNull());
}

QPoint TPictureButton::pictureOrigin() const {
    // Only the CommonShifted choice moves the picture, by the offsets, which default to 1, 1.
    return choice() == PictureChoice::CommonShifted ? QPoint(m_offsetX, m_offsetY) : QPoint();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Every choice without its own case, the shifted one included, draws the normal picture.
    const QPixmap* pm = &m_comm;
    switch (choice()) {
        case PictureChoice::Gray:
            pm = &m_gray;
            break;
        case PictureChoice::Down:
            pm = &m_down;
            break;
        case PictureChoice::Move:
            pm = &m_move;
            break;
        default:
            break;
    }
    p.drawPixmap(pictureOrigin(), *pm);
    if (m_useFont && !m_caption.isEmpty()) {
        p.setFont(m_font);
        // m_captionAt is the text's top-left, and adding the ascent turns it into the baseline
        // that drawText(QPoint) expects: ascent 12 at (4, 3) puts the baseline at y 15.
        p.drawText(m_captionAt + QPoint(0, QFontMetrics(m_font).ascent()), m_caption);
    }
}

void TPictureButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void TPictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TPictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()) && isEnabled()) emit clicked();
}

}  // namespace velmora::plugin
