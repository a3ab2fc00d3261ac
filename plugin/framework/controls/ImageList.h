#pragma once
// An image list: equal cells cut from one picture strip (left to right, then top to bottom).

#include <QPixmap>
#include <QSize>

namespace velmora::plugin {

class TImageList {
public:
    TImageList() = default;
    TImageList(QPixmap strip, QSize cell) : m_strip(std::move(strip)), m_cell(cell) {}

    bool isNull() const { return m_strip.isNull() || m_cell.isEmpty(); }
    QSize cellSize() const { return m_cell; }
    int count() const;
    // A null pixmap for an index outside the list.
    QPixmap pixmap(int index) const;

private:
    QPixmap m_strip;
    QSize m_cell;
};

}  // namespace velmora::plugin
