/*
 * Turns a packet of 16-bit PCM into a smoothed loudness value and that value into a bar level;
 * LevelMeter keeps both in atomics between the media thread and the panel.
 */
#include "video/media/soundlevel.h"

#include <cstdlib>

namespace velmora::video {

int nextSoundValue(int previous, const std::int16_t* samples, std::size_t count) {
    if (!samples || count == 0) return previous;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; i += 2) sum += std::abs(int(samples[i]));
    int value = int(sum / std::int64_t(count));
    // Rises at once but falls by at most 1096 per packet, never below 0: previous 5000 and a
    // silent packet give 3904.
    if (value < previous - 1096) value = previous - 1096 < 0 ? 0 : previous - 1096;
    return value;
}

int levelOfValue(int value) {
    // Example: a value of 12288 gives 100.008, truncated to level 100.
    return int(double(value) * 0.008138684);
}

void LevelMeter::feed(const std::int16_t* samples, std::size_t count) {
    if (!samples || count == 0) return;
    // One feeding thread per meter: the read-modify-write of the value needs no loop.
    const int value = nextSoundValue(m_value.load(std::memory_order_relaxed), samples, count);
    m_value.store(value, std::memory_order_relaxed);
    m_level.store(levelOfValue(value));
}

}  // namespace velmora::video
