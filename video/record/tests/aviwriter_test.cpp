// The AVI writer against golden header bytes, the reader against the writer, and the reader on
// files cut short or damaged.
#include "video/record/aviwriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "video/record/avireader.h"

namespace velmora::video {
namespace {

Bytes fromHex(const char* hex) {
    Bytes out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (const char* p = hex; *p;) {
        if (*p == ' ' || *p == '\n') {
            ++p;
            continue;
        }
        out.push_back(std::uint8_t(nibble(p[0]) << 4 | nibble(p[1])));
        p += 2;
    }
    return out;
}

Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// An access unit as the encoder hands it over: a key frame starts with SPS and PPS and holds an
// IDR slice, the others a non-IDR slice; `tag` makes each one recognisable.
Bytes accessUnit(bool key, std::uint32_t tag, std::size_t size = 300) {
    Bytes au =
        key ? Bytes{0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65}
            : Bytes{0, 0, 0, 1, 0x41};
    for (int i = 0; i < 4; ++i) au.push_back(std::uint8_t(tag >> (8 * i)));
    while (au.size() < size) au.push_back(std::uint8_t(0x80 | (au.size() & 0x7F)));
    return au;
}

class AviFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) { return (m_dir.path() + "/" + name).toStdString(); }
    QTemporaryDir m_dir;
};

// Written independently of the writer, field by field, for 176 × 144 at 15 frames/s.
TEST(AviHeader, VideoOnlyHeaderMatchesGoldenBytes) {
    const Bytes golden = fromHex(
        "52494646 D8000000 41564920"           // RIFF, 216, 'AVI '
        "4C495354 C0000000 6864726C"           // LIST 192 hdrl
        "61766968 38000000"                    // avih 56
        "6A040100 00000000 00000000 10000000"  // 66666 µs, max rate, padding, HASINDEX
        "00000000 00000000 01000000 00290100"  // frames, initial, 1 stream, buffer 76032
        "B0000000 90000000 00000000 00000000 00000000 00000000"
        "4C495354 74000000 7374726C"  // LIST 116 strl
        "73747268 38000000 76696473 48323634"
        "00000000 0000 0000 00000000"          // flags, priority, language, initial
        "01000000 0F000000 00000000 00000000"  // scale 1, rate 15, start, length
        "00290100 FFFFFFFF 00000000"           // buffer = image size, quality, sample size
        "0000 0000 B000 9000"                  // frame 0,0,176,144
        "73747266 28000000"                    // strf 40
        "28000000 B0000000 90000000 0100 1800 48323634 00290100"
        "00000000 00000000 00000000 00000000"
        "4C495354 04000000 6D6F7669");  // LIST 4 movi
    EXPECT_EQ(AviWriter::headerBytes({176, 144, 15}, std::nullopt), golden);
}

TEST(AviHeader, FrameRateOutsideOneToTwentyFiveFallsBackToEight) {
    for (int fps : {0, -3, 26, 1000}) {
        const Bytes h = AviWriter::headerBytes({320, 240, fps}, std::nullopt);
        EXPECT_EQ(u32At(h, 32), 125000u) << fps;        // µs per frame
        EXPECT_EQ(u32At(h, 108 + 24), 8u) << fps;       // strh rate
        EXPECT_EQ(u32At(h, 108 + 20), 1u) << fps;       // strh scale
        EXPECT_EQ(u32At(h, 172 + 20), 230400u) << fps;  // image size 960 × 240
    }
    EXPECT_EQ(u32At(AviWriter::headerBytes({320, 240, 25}, std::nullopt), 132), 25u);
}

TEST_F(AviFileTest, ClosedFileHasFinalSizesAndIndexWithKeyFlags) {
    AviWriter w;
    ASSERT_EQ(w.open(path("a.avi"), {176, 144, 15}, std::nullopt), AviWriter::OpenError::None);
    const Bytes k = accessUnit(true, 1, 41), p = accessUnit(false, 2, 30);
    ASSERT_TRUE(w.writeVideo(k, true));
    ASSERT_TRUE(w.writeVideo(p, false));
    ASSERT_TRUE(w.close());
    const Bytes f = fileBytes(path("a.avi"));
    const std::size_t movi = 212, firstChunk = 224;
    const std::size_t idx = firstChunk + 8 + 42 + 8 + 30;  // 41 bytes padded to 42
    ASSERT_EQ(f.size(), idx + 8 + 32);
    EXPECT_EQ(u32At(f, 4), f.size() - 8);
    EXPECT_EQ(u32At(f, movi + 4), idx - movi - 8);
    EXPECT_EQ(u32At(f, 48), 2u);           // avih total frames
    EXPECT_EQ(u32At(f, 140), 2u);          // strh length
    EXPECT_EQ(f[firstChunk + 8 + 41], 0);  // pad byte
    const Bytes index = fromHex(
        "69647831 20000000"
        "30306463 10000000 04000000 29000000"    // 00dc key, offset 4 from 'movi'
        "30306463 00000000 36000000 1E000000");  // 00dc, offset 4 + 8 + 42
    EXPECT_EQ(Bytes(f.begin() + long(idx), f.end()), index);
}

TEST_F(AviFileTest, ExistingFileIsNeverReplaced) {
    { std::ofstream(path("taken.avi")) << "keep"; }
    AviWriter w;
    EXPECT_EQ(w.open(path("taken.avi"), {176, 144, 15}, std::nullopt),
              AviWriter::OpenError::Exists);
    EXPECT_EQ(fileBytes(path("taken.avi")), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(w.open(path("no/such/dir.avi"), {176, 144, 15}, std::nullopt),
              AviWriter::OpenError::Failed);
}

TEST_F(AviFileTest, ReaderReadsBackVideoAndAudioStreams) {
    const AviAudioFormat pcm = AviAudioFormat::pcm(16000, 1, 16);
    AviWriter w;
    ASSERT_EQ(w.open(path("av.avi"), {320, 240, 15}, pcm), AviWriter::OpenError::None);
    std::vector<Bytes> video;
    for (std::uint32_t i = 0; i < 45; ++i) {
        video.push_back(accessUnit(i % 20 == 0, i, 100 + i * 7));
        ASSERT_TRUE(w.writeVideo(video.back(), i % 20 == 0));
        ASSERT_TRUE(w.writeAudio(Bytes(640, std::uint8_t(i))));
    }
    ASSERT_TRUE(w.close());

    AviReader r;
    std::string error;
    ASSERT_TRUE(r.openFile(path("av.avi"), &error)) << error;
    const AviFileInfo& info = r.info();
    EXPECT_TRUE(info.fromIndex);
    EXPECT_EQ(info.totalFrames, 45u);
    EXPECT_EQ(info.streamCount, 2u);
    EXPECT_EQ(info.flags, kAviHasIndex | kAviIsInterleaved);
    ASSERT_EQ(info.streams.size(), 2u);
    const AviStreamInfo& v = info.streams[0];
    EXPECT_EQ(v.type, fourcc('v', 'i', 'd', 's'));
    EXPECT_EQ(v.handler, fourcc('H', '2', '6', '4'));
    EXPECT_EQ(v.compression, fourcc('H', '2', '6', '4'));
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.frameBottom, 240);
    EXPECT_EQ(v.length, 45u);
    EXPECT_DOUBLE_EQ(info.framesPerSecond(), 15.0);
    const AviStreamInfo& a = info.streams[1];
    EXPECT_EQ(a.type, fourcc('a', 'u', 'd', 's'));
    EXPECT_EQ(a.formatTag, kWaveFormatPcm);
    EXPECT_EQ(a.samplesPerSecond, 16000u);
    EXPECT_EQ(a.blockAlign, 2);
    EXPECT_EQ(a.length, 45u * 320);  // in blocks
    EXPECT_EQ(a.suggestedBufferSize, 640u);

    ASSERT_EQ(info.entries.size(), 90u);
    std::size_t frame = 0;
    for (const AviIndexEntry& e : info.entries) {
        if (e.stream != 0) continue;
        EXPECT_EQ(e.keyFrame, frame % 20 == 0) << frame;
        EXPECT_EQ(r.read(e), video[frame]) << frame;
        ++frame;
    }
    EXPECT_EQ(frame, 45u);
}

// A crash leaves the file as the writer had it before close: no idx1, sizes as of the last key
// frame. Cut anywhere, the reader still finds every whole frame with its key flag.
TEST_F(AviFileTest, FileCutShortKeepsEveryWholeFrame) {
    AviWriter w;
    ASSERT_EQ(w.open(path("crash.avi"), {176, 144, 10}, std::nullopt), AviWriter::OpenError::None);
    std::vector<Bytes> video;
    std::vector<std::size_t> ends;  // file size after each frame
    for (std::uint32_t i = 0; i < 30; ++i) {
        video.push_back(accessUnit(i % 10 == 0, i, 50 + i));
        ASSERT_TRUE(w.writeVideo(video.back(), i % 10 == 0));
        ends.push_back(w.fileBytes());
    }
    const Bytes unfinished = fileBytes(path("crash.avi"));
    ASSERT_EQ(unfinished.size(), ends.back());
    EXPECT_EQ(u32At(unfinished, 48), 21u);  // patched at the key frame of frame 20

    for (std::size_t cut : {ends[0], ends[4] + 3, ends[19] - 2, ends[20], ends.back()}) {
        AviReader r;
        std::string error;
        ASSERT_TRUE(r.openBytes(ByteSpan(unfinished.data(), cut), &error)) << cut << error;
        EXPECT_FALSE(r.info().fromIndex);
        const std::size_t whole =
            std::size_t(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
        ASSERT_EQ(r.info().entries.size(), whole) << cut;
        for (std::size_t i = 0; i < whole; ++i) {
            EXPECT_EQ(r.info().entries[i].keyFrame, i % 10 == 0) << i;
            EXPECT_EQ(r.read(r.info().entries[i]), video[i]) << i;
        }
    }
    w.close();
}

TEST(AviReaderBadInput, DamagedFilesGiveErrorsOrDropEntries) {
    AviReader r;
    std::string error;
    for (const char* hex : {"", "52494646", "52494646 10000000 57415645 00000000",
                            "52494646 FFFFFFFF 41564920 4C495354 FFFFFFFF 6864726C"}) {
        const Bytes b = fromHex(hex);
        EXPECT_FALSE(r.openBytes(b, &error)) << hex;
    }
    // A whole file whose index points past its end and at the wrong chunk.
    Bytes f = AviWriter::headerBytes({176, 144, 15}, std::nullopt);
    const Bytes au = accessUnit(true, 9, 24);
    const Bytes chunk = fromHex("30306463 18000000");
    f.insert(f.end(), chunk.begin(), chunk.end());
    f.insert(f.end(), au.begin(), au.end());
    const Bytes idx = fromHex(
        "69647831 30000000"
        "30306463 10000000 04000000 18000000"
        "30306463 10000000 00FFFF00 18000000"    // outside the file
        "30306463 10000000 04000000 FFFFFF7F");  // size past the end
    f.insert(f.end(), idx.begin(), idx.end());
    ASSERT_TRUE(r.openBytes(f, &error)) << error;
    ASSERT_EQ(r.info().entries.size(), 1u);
    EXPECT_EQ(r.read(r.info().entries[0]), au);
    AviIndexEntry wrong = r.info().entries[0];
    wrong.size = 23;  // disagrees with the chunk header
    EXPECT_FALSE(r.read(wrong));
}

}  // namespace
}  // namespace velmora::video
