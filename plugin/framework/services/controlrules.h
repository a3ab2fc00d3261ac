#pragma once
// State and hit rules of the lovely controls, without widgets.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora::plugin {

// Image-list buttons draw image StartIndex + this: 3 disabled, 2 pressed, 1 hovered, else 0.
constexpr int buttonStateIndex(bool enabled, bool pressed, bool hovering) {
    if (!enabled) return 3;
    if (pressed) return 2;
    if (hovering) return 1;
    return 0;
}

// Which picture a picture button draws.
enum class PictureChoice { Common, CommonShifted, Move, Down, Gray };
constexpr PictureChoice pictureButtonChoice(bool enabled, bool pressed, bool hovering, bool hasDown,
                                            bool hasMove, bool hasGray) {
    if (!enabled) return hasGray ? PictureChoice::Gray : PictureChoice::Common;
    if (pressed) return hasDown ? PictureChoice::Down : PictureChoice::CommonShifted;
    if (hovering && hasMove) return PictureChoice::Move;
    return PictureChoice::Common;
}

// The picture grid: cells of `cell` separated by `space`, `cols` × `rows`, `count` pictures.
struct PictureGrid {
    QSize cell{32, 32};
    int space = 0;
    int cols = 15;
    int rows = 6;
    int count = 90;

    QRect cellRect(int index) const {
        const int c = index % cols, r = index / cols;
        return QRect(c * (cell.width() + space), r * (cell.height() + space), cell.width(),
                     cell.height());
    }
    // The index of the picture under `p`, or -1 (a gap, outside, or past the last picture).
    int indexAt(QPoint p) const {
        if (p.x() < 0 || p.y() < 0 || cols <= 0 || rows <= 0) return -1;
        const int c = p.x() / (cell.width() + space), r = p.y() / (cell.height() + space);
        if (c >= cols || r >= rows) return -1;
        const int index = r * cols + c;
        if (index >= count || !cellRect(index).contains(p)) return -1;
        return index;
    }
    QSize size() const {
        return QSize(cols * (cell.width() + space), rows * (cell.height() + space));
    }
};

// A panel drags from its title band unless its point is locked.
constexpr bool titleDragStarts(int y, int titleHeight, bool locked) {
    return !locked && titleHeight > 0 && y >= 0 && y < titleHeight;
}

}  // namespace velmora::plugin
