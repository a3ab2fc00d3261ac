/*
 * Counts and cuts equal cells from one strip; integer division drops any partial cell at the right
 * or bottom edge.
 */
#include "plugin/framework/controls/ImageList.h"

namespace velmora::plugin {

int TImageList::count() const {
    if (isNull()) return 0;
    return (m_strip.width() / m_cell.width()) * (m_strip.height() / m_cell.height());
}

QPixmap TImageList::pixmap(int index) const {
    if (index < 0 || index >= count()) return {};
    const int perRow = m_strip.width() / m_cell.width();
    // With three cells per row, index 4 is cut from column 1 of row 1.
    return m_strip.copy((index % perRow) * m_cell.width(), (index / perRow) * m_cell.height(),
                        m_cell.width(), m_cell.height());
}

}  // namespace velmora::plugin
