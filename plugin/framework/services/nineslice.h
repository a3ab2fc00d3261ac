#pragma once
// The nine-slice rule of the lovely panels: a picture's corners keep their size; the row at
// centerY is stretched over the height between the top and bottom parts, the column at centerX
// over the width between the left and right parts.

#include <QRect>
#include <QSize>
#include <vector>

namespace velmora::plugin {

struct SlicePart {
    QRect source;  // in the picture
    QRect target;  // in the panel
    bool operator==(const SlicePart&) const = default;
};

// The parts to draw, without empty ones. centerX and centerY are clamped into the picture.
// When the panel is smaller than the fixed parts, the stretched band is empty and the far
// parts are drawn from the far edge (overlapping the near ones).
std::vector<SlicePart> nineSlice(QSize picture, QSize panel, int centerX, int centerY);

}  // namespace velmora::plugin
