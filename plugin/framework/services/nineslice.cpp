/*
 * Computes the source and target rectangles for drawing a picture nine-sliced onto a panel. The
 * helper bands splits each axis into a fixed part before the centre line, the one-pixel centre
 * line and a fixed part after it. nineSlice crosses the row bands with the column bands and keeps
 * only the non-empty pairs, row by row from the top.
 */
#include "plugin/framework/services/nineslice.h"

#include <algorithm>

namespace velmora::plugin {

namespace {
// One axis's slice: where it starts and how long it is in the picture (src, srcLen) and in the
// panel (dst, dstLen).
struct Band {
    int src;
    int srcLen;
    int dst;
    int dstLen;
};

// Three bands along one axis: before the centre line, the centre line, after it.
std::vector<Band> bands(int pictureLen, int panelLen, int center) {
    // The clamp is safe because nineSlice has already rejected empty pictures, so pictureLen is at
    // least 1. Example: picture length 30, centre 10, panel 100 gives before 10, after 19 and
    // middle 71. The far band then starts at 81. With a panel of 20, middle is 0 and the far band
    // starts at 1, overlapping the near band.
    const int c = std::clamp(center, 0, pictureLen - 1);
    const int before = c;
    const int after = pictureLen - c - 1;
    const int middle = std::max(0, panelLen - before - after);
    return {
        {0, before, 0, before}, {c, 1, before, middle}, {c + 1, after, panelLen - after, after}};
}
}  // namespace

std::vector<SlicePart> nineSlice(QSize picture, QSize panel, int centerX, int centerY) {
    std::vector<SlicePart> parts;
    if (picture.isEmpty() || panel.isEmpty()) return parts;
    const auto cols = bands(picture.width(), panel.width(), centerX);
    const auto rows = bands(picture.height(), panel.height(), centerY);
    for (const Band& r : rows) {
        for (const Band& c : cols) {
            // A zero-length band on either axis makes an empty part. This happens with a centre on
            // the picture's edge, or a panel too small for a stretched middle.
            if (r.srcLen <= 0 || c.srcLen <= 0 || r.dstLen <= 0 || c.dstLen <= 0) continue;
            parts.push_back(
                {QRect(c.src, r.src, c.srcLen, r.srcLen), QRect(c.dst, r.dst, c.dstLen, r.dstLen)});
        }
    }
    return parts;
}

}  // namespace velmora::plugin
