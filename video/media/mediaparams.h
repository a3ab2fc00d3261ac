#pragma once
// Capture and coding parameters taken from the server settings (values 4 to 14), with the
// fall-backs that apply wherever a value is out of range. Plain C++: the media objects, the
// recorder and the tests share these rules.

#include <array>
#include <cstdint>
#include <string>

namespace velmora::video {

struct VideoParams {
    int sizeIndex = 2;  // 1..7 as sent; anything else is 176 x 144 (index 2)
    int width = 176;
    int height = 144;
    int frameRate = 8;          // frames per second, 1..25
    int keyFrameInterval = 20;  // frames, 1..199
    int bitRate = 30000;        // bits per second, 1001..1023999
    int quality = 28;           // at least 1
    int quantizer = 24;         // 0..51
    // Duration of one frame in 100-ns units (10,000,000 / frame rate); never divides by zero.
    std::int64_t frameDuration100ns() const { return 10'000'000 / frameRate; }
};

// The size of a size index: 1 160x120, 2 176x144, 3 320x240, 4 352x288, 5 528x384, 6 640x480,
// 7 704x576; any other index is 176x144.
struct FrameSize {
    int width;
    int height;
};
FrameSize frameSizeOfIndex(int index);

VideoParams videoParams(const std::array<std::int32_t, 15>& settings);

// The player's own choice for the local camera ("画质调节"): a size index (0: the server's,
// 1..7 as the server's indexes) and a picture level: 0 smooth (quality 36, quantizer 30: fewer
// bits per frame), 1 the server's quality and quantizer, 2 fine (quality 22, quantizer 16). The
// bit rate stays the server's ceiling; anything out of range leaves that part as it was.
struct CameraChoice {
    int sizeIndex = 0;
    int level = 1;
};
VideoParams withCameraChoice(VideoParams params, const CameraChoice& choice);

// How the video parameters steer the H.264 encoder.
//  - The quality value is the coder's constant quality, x264's rate factor: the lower, the finer
//    the picture and the more bits (the server's 28 is an ordinary picture, 20 a fine one, 40 a
//    coarse one). x264 takes 1..50; values above are taken as 50.
//  - The quantizer is the finest quantizer a frame may use (x264's and openh264's qp-min): even
//    with bits to spare, a still scene does not spend them on detail below it.
//  - The bit rate is the ceiling (x264's VBV maximum rate), not a target: a quiet picture at the
//    chosen quality costs less.
//  - The key-frame interval is the largest distance between key frames.
// openh264 has no constant-quality factor: it runs on the bit rate within the quantizer range.
struct H264Settings {
    int keyFrameInterval = 20;
    int maxBitRate = 30000;  // bits per second
    int rateFactor = 28;     // 1..50
    int qpMin = 24;          // 0..51
    int qpMax = 51;
};
H264Settings h264Settings(const VideoParams& params);
// The encoder element's description for gst_parse_launch ("x264enc" or "openh264enc"; another
// name gives an empty text).
std::string h264EncoderDescription(const std::string& element, const H264Settings& settings);

// The PCM format of captured and played sound.
struct SoundFormat {
    int sampleRate = 16000;
    int channels = 1;
    int bitsPerSample = 16;
    int blockAlign() const { return bitsPerSample / 8 * channels; }
    int bytesPerSecond() const { return blockAlign() * sampleRate; }
};

// Values 10 to 12. The media side captures and plays signed 16-bit PCM: a rate outside
// 8000..48000 becomes 16000, channels other than 1 or 2 become 1, bits other than 16 become 16
// (a format with 0 channels or bits would give a block align of 0 and divide by zero later).
SoundFormat soundFormat(const std::array<std::int32_t, 15>& settings);

// The two audio encoder settings (values 13 and 14) as this implementation reads them: the
// encoder's bit rate in bits per second (6000..128000, else 16000) and the packet duration in
// milliseconds (10, 20, 40 or 60, else 20).
struct AudioCoding {
    int bitRate = 16000;
    int packetMs = 20;
};
AudioCoding audioCoding(const std::array<std::int32_t, 15>& settings);

}  // namespace velmora::video
