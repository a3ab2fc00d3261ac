/*
 * Shows a child box at a point and closes it when the watched control loses the focus or that
 * control's window is deactivated, using an event filter on both. close() removes the filters, and
 * it hides the box and emits closed() only if the box was visible.
 */
#include "plugin/framework/controls/PopupBox.h"

#include <QEvent>
#include <QPainter>

namespace velmora::plugin {

TPopupBox::TPopupBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    hide();
}

bool TPopupBox::popup(QPoint at, QWidget* watched) {
    if (watching()) return false;
    m_watched = watched;
    if (watched) {
        watched->installEventFilter(this);
        m_window = watched->window();
        if (m_window) m_window->installEventFilter(this);
    }
    move(at);
    raise();
    show();
    return true;
}

void TPopupBox::stopWatching() {
    if (m_watched) m_watched->removeEventFilter(this);
    if (m_window) m_window->removeEventFilter(this);
    m_watched = nullptr;
    m_window = nullptr;
}

void TPopupBox::close() {
    stopWatching();
    if (isVisible()) {
        hide();
        emit closed();
    }
}

bool TPopupBox::eventFilter(QObject* watched, QEvent* event) {
    // The filter still passes every event on, so the watched control and its window handle them as
    // usual.
    if ((watched == m_watched && event->type() == QEvent::FocusOut) ||
        (watched == m_window && event->type() == QEvent::WindowDeactivate)) {
        close();
    }
    return QWidget::eventFilter(watched, event);
}

void TPopupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0x7A, 0x9C, 0xD0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace velmora::plugin
