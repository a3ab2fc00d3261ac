/*
 * Shows a grid of cells from an image list, starting at a start index, with the view fixed to the
 * grid's size. Mouse moves select the cell under the cursor and emit hovered(), and a left release
 * emits clicked(). Painting frames the selected cell and adds a twice-size preview with its hint.
 * Any change to the images, the start or the grid recounts the cells, fixes the size again and
 * clears the selection.
 */
#include "plugin/framework/controls/PictureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace velmora::plugin {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Counting here fixes the view's size before any images are set.
    updateCount();
}

void TPictureView::setImages(const TImageList& images) {
    m_images = images;
    updateCount();
}

void TPictureView::setStartIndex(int index) {
    m_startIndex = std::max(0, index);
    updateCount();
}

void TPictureView::setGrid(QSize cell, int space, int cols, int rows) {
    m_grid.cell = cell;
    m_grid.space = std::max(0, space);
    m_grid.cols = std::max(1, cols);
    m_grid.rows = std::max(1, rows);
    updateCount();
}

void TPictureView::updateCount() {
    // The cells shown are the images from the start index on, capped at cols times rows: 10 images
    // from start 4 in a 2 by 2 grid give 4 cells, and a start past the end gives 0.
    m_grid.count = std::clamp(m_images.count() - m_startIndex, 0, m_grid.cols * m_grid.rows);
    setFixedSize(m_grid.size());
    m_selected = -1;
    update();
}

void TPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFA, 0xFC, 0xFF));
    p.setPen(QColor(0xD8, 0xE2, 0xF0));
    for (int i = 0; i < m_grid.count; ++i) {
        const QRect r = m_grid.cellRect(i);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const QPixmap pm = m_images.pixmap(m_startIndex + i);
        if (!pm.isNull()) p.drawPixmap(r, pm);
    }
    if (m_selected < 0) return;
    p.setPen(QColor(0x33, 0x66, 0xCC));
    p.drawRect(m_grid.cellRect(m_selected).adjusted(0, 0, -1, -1));
    // The preview sits in the corner the mouse is not over.
    const QSize big = m_grid.cell * 2;
    // A selected cell right of the middle puts the preview at the left edge; otherwise it goes at
    // the right edge.
    const bool left = m_grid.cellRect(m_selected).center().x() > width() / 2;
    const QRect box(left ? 2 : width() - big.width() - 6, 2, big.width() + 4,
                    big.height() + 4 + fontMetrics().height());
    p.fillRect(box, Qt::white);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.drawPixmap(QRect(box.topLeft() + QPoint(2, 2), big),
                 m_images.pixmap(m_startIndex + m_selected));
    p.setPen(Qt::black);
    p.drawText(QRect(box.left(), box.top() + big.height() + 2, box.width(), fontMetrics().height()),
               Qt::AlignCenter, hintFor(m_selected));
}

void TPictureView::mouseMoveEvent(QMouseEvent* event) {
    const int index = m_grid.indexAt(event->position().toPoint());
    // Moves within the same cell neither repaint nor emit hovered() again.
    if (index == m_selected) return;
    m_selected = index;
    update();
    if (index >= 0) emit hovered(index);
}

void TPictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = m_grid.indexAt(event->position().toPoint());
    m_selected = index;
    if (index >= 0) emit clicked(index);
}

void TPictureView::leaveEvent(QEvent*) {
    m_selected = -1;
    update();
}

}  // namespace velmora::plugin
