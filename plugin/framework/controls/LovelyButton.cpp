/*
 * Draws a button from an image list, using the start index plus a state index built from the
 * enabled, pressed and hovering flags. Mouse and enter/leave events update those flags and
 * repaint, and a left release inside the enabled button emits clicked() and triggers the attached
 * action.
 */
#include "plugin/framework/controls/LovelyButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "plugin/framework/services/controlrules.h"

namespace velmora::plugin {

TLovelyButton::TLovelyButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void TLovelyButton::setImages(const TImageList& images) {
    m_images = images;
    // A null list leaves the size unchanged, and sizeHint then falls back to 20 by 20.
    if (!images.isNull()) resize(images.cellSize());
    updateGeometry();
    update();
}

void TLovelyButton::setStartIndex(int index) {
    m_startIndex = index;
    update();
}

void TLovelyButton::setAction(QAction* action) {
    m_action = action;
    if (action) {
        setEnabled(action->isEnabled());
        // This connection makes the button follow later changes to the action's enabled state;
        // m_action is a QPointer, so the check skips an action that has been deleted.
        connect(action, &QAction::changed, this, [this] {
            if (m_action) setEnabled(m_action->isEnabled());
        });
    }
}

int TLovelyButton::stateIndex() const {
    return buttonStateIndex(isEnabled(), m_pressed, m_hovering);
}

QSize TLovelyButton::sizeHint() const {
    return m_images.isNull() ? QSize(20, 20) : m_images.cellSize();
}

void TLovelyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap pm = m_images.pixmap(m_startIndex + stateIndex());
    if (!pm.isNull()) p.drawPixmap(rect(), pm);
}

void TLovelyButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void TLovelyButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void TLovelyButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TLovelyButton::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release after a left press counts, and the pressed look is cleared even when the
    // release lands outside the button.
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()) && isEnabled()) {
        emit clicked();
        if (m_action) m_action->trigger();
    }
}

void TLovelyButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Clearing the pressed flag on an enable change keeps a button that was disabled mid-press
        // from coming back drawn pressed.
        m_pressed = false;
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace velmora::plugin
