// Sound levels: the formula, the limited fall, empty packets, and the meter across threads.
#include "video/media/soundlevel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora::video {
namespace {

TEST(SoundLevel, ValueIsTheMeanOfEvenSamplesOverAllSamples) {
    // Even positions 1000, -3000; odd positions are ignored; 4 samples in all.
    const std::int16_t samples[] = {1000, 32000, -3000, -32000};
    EXPECT_EQ(nextSoundValue(0, samples, 4), 1000);  // (1000 + 3000) / 4
    EXPECT_EQ(levelOfValue(1000), 8);                // 1000 x 0.008138684 = 8.1
    EXPECT_EQ(levelOfValue(12000), 97);              // 97.66, truncated
    EXPECT_EQ(levelOfValue(0), 0);
}

TEST(SoundLevel, FullScaleAndOddCounts) {
    std::vector<std::int16_t> loud(3, -32768);  // positions 0 and 2: 65536 / 3
    EXPECT_EQ(nextSoundValue(0, loud.data(), loud.size()), 21845);
    const std::int16_t one[] = {-32768};
    EXPECT_EQ(nextSoundValue(0, one, 1), 32768);
}

TEST(SoundLevel, FallsByAtMost1096PerPacket) {
    const std::int16_t silence[] = {0, 0, 0, 0};
    EXPECT_EQ(nextSoundValue(5000, silence, 4), 3904);
    EXPECT_EQ(nextSoundValue(1000, silence, 4), 0);
    const std::int16_t loud[] = {8000, 0};
    EXPECT_EQ(nextSoundValue(100, loud, 2), 4000);  // rises at once
}

TEST(SoundLevel, EmptyPacketChangesNothing) {
    EXPECT_EQ(nextSoundValue(1234, nullptr, 0), 1234);
    const std::int16_t any[] = {1};
    EXPECT_EQ(nextSoundValue(1234, any, 0), 1234);
    LevelMeter meter;
    meter.feed(nullptr, 0);
    EXPECT_EQ(meter.peek(), 0);
}

TEST(LevelMeter, TakeReadsAndResets) {
    LevelMeter meter;
    const std::int16_t samples[] = {12288, 12288};
    meter.feed(samples, 2);
    EXPECT_EQ(meter.take(), 50);  // 6144 x 0.008138684
    EXPECT_EQ(meter.take(), 0);
}

// A feeding thread and a reading thread (the panel's timer): under the thread sanitizer this
// is where an unprotected level shows; here every value read must be one the formula can give.
TEST(LevelMeter, FeedAndTakeFromTwoThreads) {
    LevelMeter meter;
    std::vector<std::int16_t> packet(320, 12288);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; i < 20000; ++i) meter.feed(packet.data(), packet.size());
        done = true;
    });
    while (!done) {
        const int level = meter.take();
        ASSERT_TRUE(level == 0 || level == 50) << level;
    }
    feeder.join();
    EXPECT_TRUE(meter.peek() == 0 || meter.peek() == 50);
}

}  // namespace
}  // namespace velmora::video
