// Capture parameters from the server settings, with their fall-backs.
#include "video/media/mediaparams.h"

#include <gtest/gtest.h>

namespace velmora::video {
namespace {

using Settings = std::array<std::int32_t, 15>;

// Values 4..12 give size index 3, 15 frames per second, a key interval of 20, 256000 bit/s,
// quality 28, quantizer 24, 16000 Hz, 1 channel and 16 bits; values 13 and 14 are 0, so the audio
// coding falls back to its defaults.
Settings standIn() {  // what the stand-in video server sends
    return {0, 0, 0, 0, 3, 15, 20, 256000, 28, 24, 16000, 1, 16, 0, 0};
}

TEST(VideoParams, StandInSettingsAreTakenAsSent) {
    const VideoParams p = videoParams(standIn());
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.frameRate, 15);
    EXPECT_EQ(p.keyFrameInterval, 20);
    EXPECT_EQ(p.bitRate, 256000);
    EXPECT_EQ(p.quality, 28);
    EXPECT_EQ(p.quantizer, 24);
    // 10,000,000 / 15 truncates to 666666.
    EXPECT_EQ(p.frameDuration100ns(), 666666);
}

TEST(VideoParams, OutOfRangeValuesFallBack) {
    struct Case {
        int index;
        std::int32_t value;
        int VideoParams::*field;
        int expected;
    };
    const Case cases[] = {
        {5, 0, &VideoParams::frameRate, 8},
        {5, 26, &VideoParams::frameRate, 8},
        {5, -3, &VideoParams::frameRate, 8},
        {5, 1, &VideoParams::frameRate, 1},
        {5, 25, &VideoParams::frameRate, 25},
        {6, 0, &VideoParams::keyFrameInterval, 20},
        {6, 200, &VideoParams::keyFrameInterval, 20},
        {6, 199, &VideoParams::keyFrameInterval, 199},
        {7, 500, &VideoParams::bitRate, 30000},
        {7, 1000, &VideoParams::bitRate, 30000},
        {7, 1001, &VideoParams::bitRate, 1001},
        {7, 1024000, &VideoParams::bitRate, 30000},
        {8, 0, &VideoParams::quality, 28},
        {8, 1, &VideoParams::quality, 1},
        {9, -1, &VideoParams::quantizer, 24},
        {9, 52, &VideoParams::quantizer, 24},
        {9, 0, &VideoParams::quantizer, 0},
    };
    for (const Case& c : cases) {
        Settings s = standIn();
        s[std::size_t(c.index)] = c.value;
        // The member pointer picks the field to compare, so one loop covers every field.
        EXPECT_EQ(videoParams(s).*c.field, c.expected) << "value " << c.index << " = " << c.value;
    }
}

TEST(VideoParams, FrameRateZeroAndBitRate500CaptureAt8FramesAnd30000) {
    Settings s = standIn();
    s[5] = 0;
    s[7] = 500;
    const VideoParams p = videoParams(s);
    EXPECT_EQ(p.frameRate, 8);
    EXPECT_EQ(p.bitRate, 30000);
    // 10,000,000 / 8 = 1,250,000.
    EXPECT_EQ(p.frameDuration100ns(), 1250000);
}

TEST(VideoParams, SizeIndexes) {
    // Indexes 0, 8 and -1 are out of range and give 176x144.
    const int expected[][3] = {{0, 176, 144}, {1, 160, 120}, {2, 176, 144}, {3, 320, 240},
                               {4, 352, 288}, {5, 528, 384}, {6, 640, 480}, {7, 704, 576},
                               {8, 176, 144}, {-1, 176, 144}};
    for (const auto& e : expected) {
        Settings s = standIn();
        s[4] = e[0];
        const VideoParams p = videoParams(s);
        EXPECT_EQ(p.width, e[1]) << e[0];
        EXPECT_EQ(p.height, e[2]) << e[0];
    }
}

TEST(SoundFormat, BlockAlignAndBytesPerSecond) {
    Settings s = standIn();
    SoundFormat f = soundFormat(s);
    EXPECT_EQ(f.sampleRate, 16000);
    EXPECT_EQ(f.blockAlign(), 2);
    // 16000 samples x 2 bytes = 32000 bytes per second.
    EXPECT_EQ(f.bytesPerSecond(), 32000);
    s[10] = 44100;
    s[11] = 0x10002;  // only the low 16 bits count
    f = soundFormat(s);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.blockAlign(), 4);
    // 2 channels x 2 bytes = 4, and 4 x 44100 = 176400.
    EXPECT_EQ(f.bytesPerSecond(), 176400);
}

// Rates of 0, -1, 7999 and 48001, together with zero channels and zero bits, all fall back, so the
// block align is 2 and never 0.
TEST(SoundFormat, UnusableValuesNeverGiveAZeroBlockAlign) {
    const std::int32_t rates[] = {0, -1, 7999, 48001};
    for (std::int32_t rate : rates) {
        Settings s = standIn();
        s[10] = rate;
        s[11] = 0;
        s[12] = 0;
        const SoundFormat f = soundFormat(s);
        EXPECT_EQ(f.sampleRate, 16000) << rate;
        EXPECT_EQ(f.channels, 1);
        EXPECT_EQ(f.bitsPerSample, 16);
        EXPECT_EQ(f.blockAlign(), 2);
    }
}

TEST(AudioCoding, EncoderSettingsWithFallBacks) {
    Settings s = standIn();
    EXPECT_EQ(audioCoding(s).bitRate, 16000);
    EXPECT_EQ(audioCoding(s).packetMs, 20);
    s[13] = 24000;
    s[14] = 40;
    EXPECT_EQ(audioCoding(s).bitRate, 24000);
    EXPECT_EQ(audioCoding(s).packetMs, 40);
    s[13] = 500;
    s[14] = 25;
    EXPECT_EQ(audioCoding(s).bitRate, 16000);
    EXPECT_EQ(audioCoding(s).packetMs, 20);
}

}  // namespace
}  // namespace velmora::video

namespace velmora::video {
namespace {

// The server's size is 320x240 at quality 28 and quantizer 24; size choice 1 gives 160x120, choice
// 7 gives 704x576, level 0 gives quality 36 and quantizer 30, and level 2 gives 22 and 16.
// Out-of-range parts leave the server's values, and frame rate, key interval and ceiling never
// change.
TEST(CameraChoice, SizeAndLevelOverTheServersParameters) {
    std::array<std::int32_t, 15> s{0, 0, 0, 0, 3, 15, 20, 256000, 28, 24, 16000, 1, 16, 0, 0};
    const VideoParams server = videoParams(s);
    const struct {
        CameraChoice choice;
        int width, height, quality, quantizer;
    } cases[] = {
        {{0, 1}, 320, 240, 28, 24},  // the server's
        {{1, 1}, 160, 120, 28, 24},   {{7, 0}, 704, 576, 36, 30},
        {{0, 2}, 320, 240, 22, 16},   {{8, 5}, 320, 240, 28, 24},  // out of range: as it was
        {{-1, -1}, 320, 240, 28, 24},
    };
    for (const auto& c : cases) {
        const VideoParams p = withCameraChoice(server, c.choice);
        SCOPED_TRACE(testing::Message() << c.choice.sizeIndex << "/" << c.choice.level);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.quality, c.quality);
        EXPECT_EQ(p.quantizer, c.quantizer);
        EXPECT_EQ(p.bitRate, 256000);  // the ceiling stays the server's
        EXPECT_EQ(p.frameRate, 15);
        EXPECT_EQ(p.keyFrameInterval, 20);
    }
}

TEST(H264Settings, QualityQuantizerBitRateAndKeyIntervalSteerTheEncoder) {
    struct Case {
        int quality, quantizer, bitRate, keyInterval;
        H264Settings expected;
    };
    // rate factor, qp-min, ceiling, key interval; qp-max stays 51.
    const Case cases[] = {
        {28, 24, 256000, 20, {20, 256000, 28, 24, 51}},  // the stand-in's settings
        {1, 0, 1001, 1, {1, 1001, 1, 0, 51}},            // the finest the rules let through
        {50, 51, 1023999, 199, {199, 1023999, 50, 51, 51}},
        {51, 24, 30000, 20, {20, 30000, 50, 24, 51}},  // x264's factor stops at 50
        {1000, 24, 30000, 20, {20, 30000, 50, 24, 51}},
    };
    for (const Case& c : cases) {
        VideoParams p;
        p.quality = c.quality;
        p.quantizer = c.quantizer;
        p.bitRate = c.bitRate;
        p.keyFrameInterval = c.keyInterval;
        const H264Settings h = h264Settings(p);
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " quantizer " << c.quantizer);
        EXPECT_EQ(h.keyFrameInterval, c.expected.keyFrameInterval);
        EXPECT_EQ(h.maxBitRate, c.expected.maxBitRate);
        EXPECT_EQ(h.rateFactor, c.expected.rateFactor);
        EXPECT_EQ(h.qpMin, c.expected.qpMin);
        EXPECT_EQ(h.qpMax, c.expected.qpMax);
    }
    // Whatever the server sends goes through videoParams first: the settings stay in range.
    std::array<std::int32_t, 15> s{};
    // Key interval 0, bit rate 500, quality -3 and quantizer 99 are replaced by 20, 30000, 28 and
    // 24 before h264Settings sees them.
    s[6] = 0, s[7] = 500, s[8] = -3, s[9] = 99;
    const H264Settings h = h264Settings(videoParams(s));
    EXPECT_EQ(h.keyFrameInterval, 20);
    EXPECT_EQ(h.maxBitRate, 30000);
    EXPECT_EQ(h.rateFactor, 28);
    EXPECT_EQ(h.qpMin, 24);
}

}  // namespace
}  // namespace velmora::video
