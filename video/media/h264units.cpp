/*
 * Scans an Annex B access unit for 00 00 01 start codes to list its NAL unit types. From those
 * types it decides whether a decoder could start at this unit.
 */
#include "video/media/h264units.h"

#include <algorithm>

namespace velmora::video {

std::vector<int> nalUnitTypes(std::span<const std::uint8_t> au) {
    std::vector<int> types;
    for (std::size_t i = 0; i + 3 < au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            types.push_back(au[i + 3] & 0x1F);
            // Skipping two, plus the loop's increment, resumes scanning at the NAL header byte. A
            // four-byte start code is found through its last three bytes.
            i += 2;
        }
    }
    return types;
}

bool isSelfContainedKeyFrame(std::span<const std::uint8_t> au) {
    const std::vector<int> types = nalUnitTypes(au);
    const auto idr = std::find(types.begin(), types.end(), kNalIdr);
    return idr != types.end() && std::find(types.begin(), idr, kNalSps) != idr &&
           std::find(types.begin(), idr, kNalPps) != idr;
}

}  // namespace velmora::video
