#pragma once
// Sound levels shown by a panel's level bar (0 to about 100).
//
// Both levels come from signed 16-bit PCM: the local one from captured sound, the remote one
// from decoded sound (the packet bytes are coded data and say nothing about loudness). The
// value of a packet is the sum of the absolute values of the samples at even positions divided
// by the number of samples; it falls by at most 1096 from one packet to the next; the level is
// that value x 0.008138684, truncated. An empty packet changes nothing.
//
// Thread contract: the media thread calls feed(); the panel's timer calls take() on the host's
// thread, which reads the level and sets it back to 0. Both are lock-free atomics.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora::video {

// The next smoothed value from the previous one and a packet; `previous` when it is empty.
int nextSoundValue(int previous, const std::int16_t* samples, std::size_t count);
// The bar level of a smoothed value.
int levelOfValue(int value);

class LevelMeter {
public:
    // Media thread: one packet of interleaved samples.
    void feed(const std::int16_t* samples, std::size_t count);
    // The level shown now, set back to 0 (the panel's 300 ms timer).
    int take() { return m_level.exchange(0); }
    // The level without resetting it.
    int peek() const { return m_level.load(); }

private:
    std::atomic<int> m_value{0};
    std::atomic<int> m_level{0};
};

}  // namespace velmora::video
