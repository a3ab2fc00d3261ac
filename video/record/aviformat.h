#pragma once
// What an AVI recording holds: the video stream (H.264 access units, Annex B byte stream, each
// key frame carrying its parameter sets) and an optional audio stream of coded packets. Shared
// by the writer, the reader and the recorder. Plain C++.

#include <cstdint>
#include <vector>

namespace velmora::video {

// Four-character codes as they lie in the file (first character in the low byte).
constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

inline constexpr std::uint32_t kAviKeyFrameFlag = 0x10;  // idx1 entry of a key frame
inline constexpr std::uint32_t kAviHasIndex = 0x10;      // avih flag: idx1 follows movi
inline constexpr std::uint32_t kAviIsInterleaved = 0x100;
inline constexpr std::uint16_t kWaveFormatPcm = 1;

// The frame rate the file is written with when the one asked for is outside 1..25: the same
// fall-back the capture applies to the server's frame rate, so a file never says 0 frames/s.
inline constexpr int kFallbackFrameRate = 8;
int sanitizedFrameRate(int framesPerSecond);

struct AviVideoFormat {
    int width = 176;
    int height = 144;
    int framesPerSecond = 15;  // sanitised by the writer
    // ((width × 3 + 3) rounded down to a multiple of 4) × height: the 24-bit image size the
    // stream format and the suggested buffer size carry.
    std::uint32_t imageSize() const;
};

// The audio stream's format: a WAVEFORMATEX with its extra bytes, and the stream's time base.
// With sampleSize 0 every chunk is one sample of `scale`/`rate` seconds (a coded packet); with
// sampleSize > 0 the stream counts bytes in units of sampleSize (PCM: the block align).
struct AviAudioFormat {
    std::uint16_t formatTag = kWaveFormatPcm;
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSecond = 16000;
    std::uint32_t avgBytesPerSecond = 32000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    std::vector<std::uint8_t> extra;  // cbSize bytes after the 18-byte header (at most 1024)
    std::uint32_t scale = 2;          // strh dwScale
    std::uint32_t rate = 32000;       // strh dwRate
    std::uint32_t sampleSize = 2;     // strh dwSampleSize

    // Raw PCM: block align = bits / 8 × channels, bytes per second = block align × rate.
    static AviAudioFormat pcm(std::uint32_t samplesPerSecond, std::uint16_t channels,
                              std::uint16_t bitsPerSample);
    // Coded packets of a fixed duration (an Opus packet of 20 ms: samplesPerPacket 960 at 48000).
    static AviAudioFormat packets(std::uint16_t formatTag, std::uint32_t samplesPerSecond,
                                  std::uint16_t channels, std::uint32_t samplesPerPacket);
};

}  // namespace velmora::video
