#pragma once
// The game view's size class, chosen by the plug-in window from its client size on every
// resize: 3 for a large window, 2 for a small one, 1 otherwise.

namespace velmora::plugin {

inline constexpr int kSizeClassNormal = 1;
inline constexpr int kSizeClassSmall = 2;
inline constexpr int kSizeClassLarge = 3;

// 3 when wider than 1250 and taller than 900; otherwise 2 when narrower than 955 or at most
// 700 high; otherwise 1.
constexpr int sizeClassFor(int width, int height) {
    if (width > 1250 && height > 900) return kSizeClassLarge;
    if (width < 955 || height <= 700) return kSizeClassSmall;
    return kSizeClassNormal;
}

}  // namespace velmora::plugin
