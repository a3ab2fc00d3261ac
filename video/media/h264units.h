#pragma once
// Reading an H.264 Annex B access unit: the types of its NAL units, and whether it is a key
// frame that carries its parameter sets (a viewer can start decoding there).

#include <cstdint>
#include <span>
#include <vector>

namespace velmora::video {

inline constexpr int kNalIdr = 5, kNalSps = 7, kNalPps = 8;

// The NAL unit types in order of appearance (start codes of 3 or 4 bytes).
std::vector<int> nalUnitTypes(std::span<const std::uint8_t> accessUnit);

// True when the unit holds an IDR slice preceded by an SPS and a PPS.
bool isSelfContainedKeyFrame(std::span<const std::uint8_t> accessUnit);

}  // namespace velmora::video
