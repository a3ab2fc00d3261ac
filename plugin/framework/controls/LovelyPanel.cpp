/*
 * Draws a panel from a nine-sliced picture with a caption in its title band, and lets a press in
 * that band drag it. It runs as a non-blocking dialog: execute() shows it and, with a positive
 * life count, starts the one-second timer, tick() counts down, and finish() stops the timer, hides
 * the panel and emits finished(). The sliced background is cached and rebuilt when the picture,
 * the centre or the size changes.
 */
#include "plugin/framework/controls/LovelyPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "plugin/framework/services/controlrules.h"
#include "plugin/framework/services/nineslice.h"
#include "plugin/framework/services/qtsecondtimer.h"

namespace velmora::plugin {

TLovelyPanel::TLovelyPanel(QWidget* parent)
    : QWidget(parent), m_timer(std::make_unique<QtSecondTimer>()) {}

TLovelyPanel::~TLovelyPanel() = default;

void TLovelyPanel::setPicture(const QPixmap& picture) {
    m_picture = picture;
    rebuildBackground();
    update();
}

void TLovelyPanel::setCenter(int centerX, int centerY) {
    m_centerX = centerX;
    m_centerY = centerY;
    rebuildBackground();
    update();
}

void TLovelyPanel::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

void TLovelyPanel::setTitle(int height, int left, int right, int top) {
    m_titleHeight = height;
    m_titleLeft = left;
    m_titleRight = right;
    m_titleTop = top;
    update();
}

void TLovelyPanel::setSecondTimer(std::unique_ptr<ISecondTimer> timer) {
    // The old timer is stopped before it is destroyed. The new one is not started until the next
    // execute(), and execute() and finish() call it without a null check.
    if (m_timer) m_timer->stop();
    m_timer = std::move(timer);
}

const QPixmap& TLovelyPanel::background() const {
    if (!m_picture.isNull() && m_background.size() != size()) rebuildBackground();
    return m_background;
}

void TLovelyPanel::rebuildBackground() const {
    // No picture or an empty size leaves a null background, which paintEvent then skips.
    if (m_picture.isNull() || size().isEmpty()) {
        m_background = QPixmap();
        return;
    }
    QPixmap bg(size());
    bg.fill(Qt::transparent);
    QPainter p(&bg);
    for (const SlicePart& part : nineSlice(m_picture.size(), size(), m_centerX, m_centerY)) {
        p.drawPixmap(part.target, m_picture, part.source);
    }
    p.end();
    m_background = bg;
}

QRect TLovelyPanel::titleRect() const {
    // A QRect built from two corners is inclusive, hence the -1s: width 200, left 10, right 10,
    // top 0 and height 24 give x 10 to 189 and y 0 to 23.
    return QRect(QPoint(m_titleLeft, m_titleTop),
                 QPoint(width() - m_titleRight - 1, m_titleTop + m_titleHeight - 1));
}

void TLovelyPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!background().isNull()) p.drawPixmap(0, 0, m_background);
    if (m_titleHeight > 0 && !m_caption.isEmpty()) {
        const QRect r = titleRect();
        if (m_titleShadowColor.isValid()) {
            p.setPen(m_titleShadowColor);
            p.drawText(r.translated(1, 1), int(m_titleAlignment), m_caption);
        }
        p.setPen(m_titleColor);
        p.drawText(r, int(m_titleAlignment), m_caption);
    }
}

void TLovelyPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuildBackground();
}

void TLovelyPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        titleDragStarts(event->position().toPoint().y(), m_titleHeight, m_locked)) {
        m_dragging = true;
        m_dragOffset = event->position().toPoint();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TLovelyPanel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        // A top-level panel moves in screen coordinates and a child in its parent's, matching what
        // move() takes; the press offset keeps the grabbed point under the cursor.
        const QPoint inParent = isWindow() ? event->globalPosition().toPoint()
                                           : mapToParent(event->position().toPoint());
        move(inParent - m_dragOffset);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TLovelyPanel::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void TLovelyPanel::centerInParent() {
    if (!parentWidget()) return;
    move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
}

bool TLovelyPanel::execute() {
    if (m_running) return false;
    m_running = true;
    // A life count of zero or less starts no timer, and the panel then stays until
    // setModalResult() is called.
    m_remaining = m_lifeCount > 0 ? m_lifeCount : 0;
    emit lifeChanged(m_remaining);
    if (m_lifeCount > 0) m_timer->start([this] { tick(); });
    raise();
    show();
    setFocus();
    return true;
}

void TLovelyPanel::tick() {
    // A hidden panel drops to 0 and finishes with result 0 on the next tick; a life of 3 reports
    // 3, 2, 1, 0 and then finishes.
    m_remaining = isVisible() ? m_remaining - 1 : 0;
    emit lifeChanged(m_remaining);
    if (m_remaining <= 0) finish(0);
}

void TLovelyPanel::setModalResult(int result) {
    // Outside a run the result is dropped, so finished() fires at most once per execute().
    if (m_running) finish(result);
}

void TLovelyPanel::finish(int result) {
    m_timer->stop();
    m_running = false;
    hide();
    emit finished(result);
}

}  // namespace velmora::plugin
