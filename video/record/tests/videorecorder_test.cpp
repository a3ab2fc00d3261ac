// The recorder across threads: a capture thread keeps writing while another stops the
// recording; the file must hold exactly the frames that were accepted, whole and in order.
#include "video/record/videorecorder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "video/record/avireader.h"

namespace velmora::video {
namespace {

// Key frames get an 11-byte prefix and other frames a 5-byte one. Then come four bytes of seq, low
// byte first, and 200 + seq % 97 filler bytes equal to seq's low byte, so every frame differs in
// size and content. For example, seq 3 non-key gives 5 + 4 + 203 = 212 bytes.
Bytes frame(bool key, std::uint32_t seq) {
    Bytes au = key ? Bytes{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65} : Bytes{0, 0, 0, 1, 0x41};
    for (int i = 0; i < 4; ++i) au.push_back(std::uint8_t(seq >> (8 * i)));
    au.resize(au.size() + 200 + seq % 97, std::uint8_t(seq));
    return au;
}

// Tells the prefixes apart by the fifth byte, then rebuilds the little-endian seq that frame()
// wrote after it.
std::uint32_t seqOf(const Bytes& au) {
    const std::size_t at = au[4] == 0x67 ? 11 : 5;
    return au[at] | au[at + 1] << 8 | au[at + 2] << 16 | std::uint32_t(au[at + 3]) << 24;
}

// Frame 1 and the audio before it are refused because no key frame has arrived yet. Key frame 2
// starts the recording, so the file holds frame 2, one audio packet and frame 3.
TEST(VideoRecorder, StartsAtTheFirstKeyFrameAndDropsAudioBeforeIt) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/r.avi").toStdString();
    VideoRecorder rec;
    ASSERT_TRUE(rec.start(path, {176, 144, 15}, AviAudioFormat::pcm(16000, 1, 16)));
    EXPECT_FALSE(rec.addAudio(Bytes(64, 1)));
    EXPECT_FALSE(rec.addVideo(frame(false, 1), false));
    EXPECT_TRUE(rec.addVideo(frame(true, 2), true));
    EXPECT_TRUE(rec.addAudio(Bytes(64, 2)));
    EXPECT_TRUE(rec.addVideo(frame(false, 3), false));
    EXPECT_FALSE(rec.addAudio({}));  // an empty packet is not a chunk
    const VideoRecorder::Summary s = rec.stop();
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.videoFrames, 2u);
    EXPECT_EQ(s.audioPackets, 1u);
    EXPECT_TRUE(s.complete);
    EXPECT_FALSE(rec.isRecording());
    // After stop every add is refused, and a second stop returns an empty summary.
    EXPECT_FALSE(rec.addVideo(frame(true, 4), true));
    EXPECT_TRUE(rec.stop().path.empty());

    AviReader r;
    ASSERT_TRUE(r.openFile(path));
    // Entry 1 is the audio packet (stream 1), written between the two video frames.
    ASSERT_EQ(r.info().entries.size(), 3u);
    EXPECT_TRUE(r.info().entries[0].keyFrame);
    EXPECT_EQ(seqOf(*r.read(r.info().entries[0])), 2u);
    EXPECT_EQ(r.info().entries[1].stream, 1);
}

TEST(VideoRecorder, RefusesASecondStartAndAnExistingFile) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/r.avi").toStdString();
    VideoRecorder rec;
    ASSERT_TRUE(rec.start(path, {176, 144, 15}, std::nullopt));
    std::string error;
    EXPECT_FALSE(
        rec.start((dir.path() + "/other.avi").toStdString(), {176, 144, 15}, std::nullopt, &error));
    EXPECT_EQ(error, "already recording");
    rec.stop();
    bool exists = false;
    // The first recording's file is still there, so a fresh start on the same path is refused and
    // reports that the file exists.
    EXPECT_FALSE(rec.start(path, {176, 144, 15}, std::nullopt, &error, &exists));
    EXPECT_TRUE(exists);
}

// Five rounds, each stopping after a different number of accepted frames.
TEST(VideoRecorder, StopWhileACaptureThreadWritesLosesAndCutsNothing) {
    QTemporaryDir dir;
    for (int round = 0; round < 5; ++round) {
        const std::string path = (dir.path() + QString("/t%1.avi").arg(round)).toStdString();
        VideoRecorder rec;
        ASSERT_TRUE(rec.start(path, {320, 240, 15}, AviAudioFormat::pcm(16000, 1, 16)));
        std::atomic<std::uint32_t> accepted{0};
        std::atomic<bool> sawRefusal{false};
        std::uint32_t firstAccepted = 0, lastAccepted = 0;
        // The capture thread starts mid-group (seq 3), as a recording started by a click does.
        std::thread capture([&] {
            // Keeps writing until a refusal has followed an acceptance and seq has reached 200, so
            // frames keep arriving after stop; the cap at 100000 bounds the loop if no refusal
            // ever comes.
            for (std::uint32_t seq = 3; !sawRefusal || seq < 200; ++seq) {
                // Every tenth frame is a key frame, so seq 3 to 9 are refused and the first
                // accepted frame must be 10.
                const bool key = seq % 10 == 0;
                const bool ok = rec.addVideo(frame(key, seq), key);
                rec.addAudio(Bytes(320, std::uint8_t(seq)));
                if (ok) {
                    // firstAccepted and lastAccepted are plain variables; the main thread reads
                    // them only after join.
                    if (accepted++ == 0) firstAccepted = seq;
                    lastAccepted = seq;
                } else if (accepted > 0) {
                    sawRefusal = true;
                }
                if (seq > 100000) break;
            }
        });
        while (accepted < 40 + std::uint32_t(round) * 13) std::this_thread::yield();
        // Stop runs while the capture thread may be inside addVideo.
        const VideoRecorder::Summary s = rec.stop();
        capture.join();
        ASSERT_TRUE(s.complete);
        EXPECT_EQ(s.videoFrames, accepted.load());
        EXPECT_EQ(firstAccepted, 10u);

        AviReader r;
        ASSERT_TRUE(r.openFile(path));
        EXPECT_EQ(r.info().totalFrames, accepted.load());
        std::uint32_t expect = firstAccepted;
        // Video entries must run on from firstAccepted without a gap and match frame() byte for
        // byte, which shows no frame was lost, reordered or cut.
        for (const AviIndexEntry& e : r.info().entries) {
            if (e.stream != 0) continue;
            const auto au = r.read(e);
            ASSERT_TRUE(au);
            ASSERT_EQ(*au, frame(expect % 10 == 0, expect));
            EXPECT_EQ(e.keyFrame, expect % 10 == 0);
            ++expect;
        }
        EXPECT_EQ(expect - 1, lastAccepted);
    }
}

}  // namespace
}  // namespace velmora::video
