// The media objects on real pipelines, with the synthetic devices: encoded key frames carry
// their parameter sets, a decoder started anywhere shows the right size, the tone comes back
// at 440 Hz, an AVI file plays to its end, and missing elements are named.
#include "video/media/mediaobjects.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <mutex>

#include "testsupport/waitfor.h"
#include "video/media/gstsupport.h"
#include "video/media/h264units.h"
#include "video/media/mediadevices.h"

namespace velmora::video {
namespace {

using testsupport::waitFor;

class MediaObjects : public ::testing::Test {
protected:
    // One QCoreApplication for the whole test process, created only when none exists; argc and
    // argv are static because Qt keeps references to them for the application's lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "video_mediaobjects_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        gst::ensureInit();
    }
    // Size index 3 (320x240), 15 frames per second, a key frame every 10 frames, a 256000 bit/s
    // ceiling, quality 28, quantizer 24, and 16 kHz mono 16-bit sound.
    static VideoParams qvga() {
        std::array<std::int32_t, 15> s{0, 0, 0, 0, 3, 15, 10, 256000, 28, 24, 16000, 1, 16, 0, 0};
        return videoParams(s);
    }
};

// Energy of `samples` at `frequency` (Goertzel).
double power(const std::vector<std::int16_t>& samples, double frequency, int rate) {
    // Goertzel filter: w is the frequency in radians per sample and c the recurrence coefficient;
    // the result is the squared magnitude at that frequency.
    const double w = 2 * M_PI * frequency / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : samples) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency in 10 Hz steps from 100 to 2000 Hz.
int peakFrequency(const std::vector<std::int16_t>& samples, int rate) {
    int best = 0;
    // Starting below any real power lets the first frequency win even on silence; the strict
    // comparison keeps the lower frequency on a tie.
    double bestPower = -1;
    for (int f = 100; f <= 2000; f += 10) {
        const double p = power(samples, f, rate);
        if (p > bestPower) {
            bestPower = p;
            best = f;
        }
    }
    return best;
}

// With a key interval of 10, 25 frames hold keys at frames 0, 10 and 20, so the key count must lie
// between 2 and 25 / 10 + 1 = 3.
TEST_F(MediaObjects, TestPictureIsEncodedWithSelfContainedKeyFrames) {
    LocalVideo local;
    local.setParams(qvga());
    std::mutex lock;
    std::vector<EncodedVideoFrame> frames;
    local.setEncodedCallback([&](EncodedVideoFrame&& f) {
        std::lock_guard<std::mutex> guard(lock);
        frames.push_back(std::move(f));
    });
    std::string error;
    ASSERT_TRUE(local.open({kTestPictureDevice}, &error)) << error;
    EXPECT_EQ(local.usedDevice(), kTestPictureDevice);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return frames.size() >= 25;
    }));
    local.stop();
    EXPECT_FALSE(local.snapshot().isNull());
    // The snapshot keeps the last captured picture at the capture size after the pipeline has
    // stopped.
    EXPECT_EQ(local.snapshot().size(), QSize(320, 240));
    ASSERT_TRUE(frames[0].key);
    int keys = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        // The key flag reported with each frame must agree with what the bitstream itself shows.
        EXPECT_EQ(f.key, isSelfContainedKeyFrame(f.data)) << "frame " << i;
        keys += f.key ? 1 : 0;
        if (i > 0) {
            // Capture times never go backwards, though two frames may share one.
            EXPECT_GE(f.captureNs, frames[i - 1].captureNs);
        }
    }
    EXPECT_GE(keys, 2);  // every tenth frame at most
    EXPECT_LE(keys, int(frames.size() / 10) + 1);
}

// Bytes of the first `count` frames the test picture is coded into at these settings.
std::size_t codedBytes(const VideoParams& params, std::size_t count) {
    LocalVideo local;
    local.setParams(params);
    std::mutex lock;
    std::vector<std::size_t> sizes;
    local.setEncodedCallback([&](EncodedVideoFrame&& f) {
        std::lock_guard<std::mutex> guard(lock);
        sizes.push_back(f.data.size());
    });
    std::string error;
    if (!local.open({kTestPictureDevice}, &error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return sizes.size() >= count;
    }));
    local.stop();
    std::size_t total = 0;
    // Only the first `count` frames are summed, so frames coded before stop() took effect do not
    // change the comparison.
    for (std::size_t i = 0; i < count && i < sizes.size(); ++i) total += sizes[i];
    return total;
}

// The high ceiling leaves the rate factor (18 against 40) and qp-min (10 against 40) alone to
// decide the size; each coarse setting must need less than half the bytes of the fine one.
TEST_F(MediaObjects, QualityAndQuantizerSteerTheEncoder) {
    VideoParams fine = qvga();
    fine.bitRate = 1023999;  // a ceiling that does not interfere
    fine.quality = 18;
    fine.quantizer = 10;
    VideoParams coarse = fine;
    coarse.quality = 40;
    VideoParams floor = fine;  // the fine factor, but never a quantizer below 40
    floor.quantizer = 40;
    const std::size_t fineBytes = codedBytes(fine, 20);
    const std::size_t coarseBytes = codedBytes(coarse, 20);
    const std::size_t floorBytes = codedBytes(floor, 20);
    EXPECT_LT(coarseBytes * 2, fineBytes) << coarseBytes << " " << fineBytes;
    EXPECT_LT(floorBytes * 2, fineBytes) << floorBytes << " " << fineBytes;
}

// Each encoder this machine has takes the description it is given.
TEST_F(MediaObjects, EncoderDescriptionsBuild) {
    const H264Settings h = h264Settings(qvga());
    int tried = 0;
    // Encoders not installed are skipped, but at least one must be present (checked after the
    // loop).
    for (const char* element : {"x264enc", "openh264enc"}) {
        if (!gst::missingElements({element}).empty()) continue;
        ++tried;
        GError* error = nullptr;
        // Three I420 frames at 176x144 go through the described encoder into a sink; reaching end
        // of stream shows the element accepted every property in the description.
        GstElement* pipeline = gst_parse_launch(
            ("videotestsrc num-buffers=3 ! video/x-raw,format=I420,width=176,height=144 ! " +
             h264EncoderDescription(element, h) + " ! fakesink")
                .c_str(),
            &error);
        ASSERT_NE(pipeline, nullptr) << element << ": " << (error ? error->message : "");
        if (error) g_error_free(error);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* end = gst_bus_timed_pop_filtered(
            bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ASSERT_NE(end, nullptr) << element;
        EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS) << element;
        gst_message_unref(end);
        gst_object_unref(bus);
        // The pipeline goes to the NULL state before its last reference is dropped, as GStreamer
        // requires.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    EXPECT_GE(tried, 1);
}

// With a key interval of 10, skipping frames 0..2 leaves deltas 3..9 ahead of the first key frame
// the decoder receives, frame 10.
TEST_F(MediaObjects, DecoderJoiningMidStreamStartsAtAKeyFrame) {
    LocalVideo local;
    local.setParams(qvga());
    RemoteVideo remote;
    std::mutex lock;
    std::vector<DecodedVideoFrame> decoded;
    remote.setFrameCallback([&](DecodedVideoFrame&& f) {
        std::lock_guard<std::mutex> guard(lock);
        decoded.push_back(std::move(f));
    });
    std::string error;
    ASSERT_TRUE(remote.open(&error)) << error;
    std::atomic<int> sent{0}, skipped{0};
    local.setEncodedCallback([&](EncodedVideoFrame&& f) {
        // Join late: the first three frames never reach the decoder.
        if (skipped < 3) {
            ++skipped;
            return;
        }
        // The tag counts pushed frames, so frame 3 carries tag 0 and frame 10 carries tag 7.
        remote.push(f.data.data(), f.data.size(), f.key, std::uint64_t(sent++));
    });
    ASSERT_TRUE(local.open({kTestPictureDevice}, &error)) << error;
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return decoded.size() >= 10;
    }));
    local.stop();
    remote.stop();
    // Size and frame rate 15/1 come from the stream; the remote side is not configured with them.
    EXPECT_EQ(decoded[0].image.size(), QSize(320, 240));
    EXPECT_EQ(decoded[0].frameRateNum, 15);
    EXPECT_EQ(decoded[0].frameRateDen, 1);
    // Tags come back in order; deltas before the first key frame were dropped, not decoded.
    for (std::size_t i = 1; i < decoded.size(); ++i) EXPECT_GT(decoded[i].tag, decoded[i - 1].tag);
    EXPECT_GE(decoded[0].tag, 6u);  // the next key frame after frame 3 is frame 10 (tag 7)
}

// Every push is unusable: a delta before any key frame, null data, zero length, a 200000-byte
// frame, and a start code followed by filler bytes; none may produce a picture.
TEST_F(MediaObjects, DecoderIgnoresGarbageAndOversizedFrames) {
    RemoteVideo remote;
    std::string error;
    ASSERT_TRUE(remote.open(&error)) << error;
    std::vector<std::uint8_t> junk(5000, 0x5A);
    remote.push(junk.data(), junk.size(), false);  // before any key frame: dropped
    remote.push(nullptr, 10, true);
    remote.push(junk.data(), 0, true);
    std::vector<std::uint8_t> huge(200000, 0);
    remote.push(huge.data(), huge.size(), true);
    junk[0] = 0, junk[1] = 0, junk[2] = 1;  // a "key frame" that is not H.264
    remote.push(junk.data(), junk.size(), true);
    EXPECT_EQ(remote.framesDecoded(), 0u);
    remote.stop();
}

// Default AudioCoding is 16000 bit/s in 20 ms packets.
TEST_F(MediaObjects, ToneArrivesAt440HzWithALevel) {
    const SoundFormat format;  // 16 kHz mono
    LocalAudio local;
    local.setFormat(format, AudioCoding{});
    local.setVoiceActivity(false);
    RemoteAudio remote;
    remote.setFormat(format);
    std::mutex lock;
    std::vector<std::int16_t> pcm;
    std::atomic<int> packets{0};
    std::atomic<bool> badSize{false};
    remote.setPcmCallback([&](const std::int16_t* s, std::size_t n) {
        std::lock_guard<std::mutex> guard(lock);
        pcm.insert(pcm.end(), s, s + n);
    });
    std::string error;
    ASSERT_TRUE(remote.open(&error)) << error;
    local.setPacketCallback([&](std::vector<std::uint8_t>&& p) {
        // At 16000 bit/s a 20 ms packet averages 40 bytes, well inside the 1..1000 bytes allowed
        // here.
        if (p.empty() || p.size() > 1000) badSize = true;
        ++packets;
        remote.push(p.data(), p.size());
    });
    ASSERT_TRUE(local.open({kTestToneDevice}, "", &error)) << error;
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return pcm.size() >= 16000;  // one second
    }));
    local.stop();
    remote.stop();
    EXPECT_FALSE(badSize);
    // One second holds 50 packets of 20 ms; 40 leaves room for start-up.
    EXPECT_GE(packets, 40);  // 20 ms packets
    // Skip the decoder's start-up, then look for the peak.
    std::vector<std::int16_t> steady(pcm.begin() + 3200, pcm.begin() + 16000);
    EXPECT_EQ(peakFrequency(steady, 16000), 440);
    // A half-scale sine: mean |x| over even samples / all samples = 0.5 x 0.637 x 16384.
    EXPECT_GT(local.level().peek(), 15);
    EXPECT_GT(remote.level().peek(), 15);
    EXPECT_LT(remote.level().peek(), 60);
}

TEST_F(MediaObjects, FilePlayerPlaysAnAviToTheEnd) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("clip.avi").toStdString();
    {
        gst::Pipeline writer;
        std::string error;
        ASSERT_TRUE(
            writer.build("videotestsrc num-buffers=12 ! video/x-raw,width=176,height=144,"
                         "framerate=15/1 ! x264enc tune=zerolatency ! h264parse ! avimux "
                         "! filesink location=" +
                             path,
                         nullptr, &error))
            << error;
        std::atomic<bool> ended{false};
        writer.onEndOfStream([&] { ended = true; });
        ASSERT_TRUE(writer.play(&error)) << error;
        ASSERT_TRUE(waitFor([&] { return ended.load(); }));
    }
    FilePlayer player;
    std::atomic<int> frames{0};
    std::atomic<bool> finished{false};
    QSize size;
    std::mutex lock;
    player.setFrameCallback([&](const QImage& image) {
        std::lock_guard<std::mutex> guard(lock);
        size = image.size();
        ++frames;
    });
    player.setFinishedCallback([&] { finished = true; });
    std::string error;
    ASSERT_TRUE(player.open(path, &error)) << error;
    ASSERT_TRUE(waitFor([&] { return finished.load(); }));
    player.stop();
    // All 12 frames written must be shown, at the size they were coded at.
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(size, QSize(176, 144));
}

TEST_F(MediaObjects, UnplayableFileAndMissingElementsGiveClearErrors) {
    QTemporaryDir dir;
    FilePlayer player;
    std::string error;
    // A file that does not exist fails to open with a non-empty message.
    EXPECT_FALSE(player.open(dir.filePath("none.avi").toStdString(), &error));
    EXPECT_FALSE(error.empty());
    // Only the absent elements are named, comma-separated after a fixed prefix; when all are
    // present the text is empty.
    EXPECT_EQ(gst::missingElements({"videotestsrc", "no-such-element-x", "no-such-element-y"}),
              "missing GStreamer element(s): no-such-element-x, no-such-element-y");
    EXPECT_EQ(gst::missingElements({"videotestsrc"}), "");
}

TEST_F(MediaObjects, TestMediaListsOnlyTheSyntheticDevices) {
    // In test mode only the synthetic picture and tone are listed, and the device flags come out
    // as 6.
    const DeviceLists lists = listCaptureDevices(true);
    EXPECT_EQ(lists.cameras, std::vector<std::string>{kTestPictureDevice});
    EXPECT_EQ(lists.microphones, std::vector<std::string>{kTestToneDevice});
    EXPECT_EQ(deviceFlags(lists), 6);
    LocalVideo local;
    local.setParams(qvga());
    std::string error;
    // A camera that is not listed fails to open, and the message names it.
    EXPECT_FALSE(local.open({"no such camera"}, &error));
    EXPECT_NE(error.find("no such camera"), std::string::npos) << error;
}

}  // namespace
}  // namespace velmora::video
