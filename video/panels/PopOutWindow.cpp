/*
 * Shows a frameless top-level video window with a title strip, its own close button, and dragging
 * by the mouse. showFrame stores the latest frame and schedules a repaint, and paintEvent
 * stretches that frame over the area below the strip. Any hide, by the button or otherwise, emits
 * `closed`.
 */
#include "video/panels/PopOutWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "video/panels/PanelToolBar.h"
#include "video/panels/panelstyle.h"

namespace velmora::video {

PopOutWindow::PopOutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_close(new QToolButton(this)) {
    // paintEvent fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(QStringLiteral("关闭视频窗口"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(18, 18);
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    // The window is the video area plus the frame width on each side and below, plus the title
    // strip on top.
    resize(kVideoArea.width() + 2 * kFrame, kVideoArea.height() + kTop + kFrame);
}

void PopOutWindow::showFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

void PopOutWindow::resizeEvent(QResizeEvent*) {
    m_close->move(width() - kFrame - 18, 2);
}

void PopOutWindow::hideEvent(QHideEvent*) {
    emit closed();
}

void PopOutWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor blue = windowsColour(kBackground);
    p.fillRect(rect(), blue);
    p.setPen(blue.lighter(150));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    // The title leaves 20 pixels at the right for the close button.
    p.drawText(QRect(kFrame, 0, width() - 2 * kFrame - 20, kTop), Qt::AlignVCenter, windowTitle());
    const QRect video(kFrame, kTop, width() - 2 * kFrame, height() - kTop - kFrame);
    p.fillRect(video, Qt::black);
    // Drawing into the rectangle stretches the frame to fill it, without keeping the aspect ratio.
    if (!m_frame.isNull()) p.drawImage(video, m_frame);
}

void PopOutWindow::mousePressEvent(QMouseEvent* e) {
    // Keeps the grab point's offset from the window corner, so the window moves with the cursor
    // without jumping.
    m_dragFrom = e->globalPosition().toPoint() - pos();
}
void PopOutWindow::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - m_dragFrom);
}

}  // namespace velmora::video
