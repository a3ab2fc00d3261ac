#pragma once
// Where a test tone's energy is: the strongest frequency of 16-bit samples, in 10 Hz steps from
// 100 to 2000 Hz (Goertzel at each step).

#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora::testsupport {

// Energy of `samples` at `frequency`.
inline double tonePower(const std::vector<std::int16_t>& samples, double frequency, int rate) {
    const double c = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : samples) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

inline int peakFrequency(const std::vector<std::int16_t>& samples, int rate) {
    int best = 0;
    double bestPower = -1;
    for (int f = 100; f <= 2000; f += 10)
        if (const double p = tonePower(samples, f, rate); p > bestPower) {
            bestPower = p;
            best = f;
        }
    return best;
}

}  // namespace velmora::testsupport
