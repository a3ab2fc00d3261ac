/*
 * Turns a 15-entry integer settings array into video, sound and coding parameters, replacing
 * out-of-range entries with defaults. A camera choice can then override the frame size and
 * quality. The resulting H.264 settings are rendered as a launch-description fragment for x264enc
 * or openh264enc.
 */
#include "video/media/mediaparams.h"

#include <algorithm>

namespace velmora::video {

// Index 2, and any index not listed, maps to 176 x 144.
FrameSize frameSizeOfIndex(int index) {
    switch (index) {
        case 1:
            return {160, 120};
        case 3:
            return {320, 240};
        case 4:
            return {352, 288};
        case 5:
            return {528, 384};
        case 6:
            return {640, 480};
        case 7:
            return {704, 576};
        default:
            return {176, 144};
    }
}

VideoParams videoParams(const std::array<std::int32_t, 15>& v) {
    VideoParams p;
    // An out-of-range entry falls back to index 2, which is 176 x 144.
    p.sizeIndex = v[4] >= 1 && v[4] <= 7 ? v[4] : 2;
    const FrameSize size = frameSizeOfIndex(p.sizeIndex);
    p.width = size.width;
    p.height = size.height;
    p.frameRate = v[5] >= 1 && v[5] <= 25 ? v[5] : 8;
    p.keyFrameInterval = v[6] >= 1 && v[6] <= 199 ? v[6] : 20;
    // Both bounds are exclusive, so exactly 1000 falls back to 30000.
    p.bitRate = v[7] > 1000 && v[7] < 1024000 ? v[7] : 30000;
    // Quality has no upper bound here; h264Settings clamps it to 50.
    p.quality = v[8] >= 1 ? v[8] : 28;
    p.quantizer = v[9] >= 0 && v[9] <= 51 ? v[9] : 24;
    return p;
}

VideoParams withCameraChoice(VideoParams p, const CameraChoice& c) {
    if (c.sizeIndex >= 1 && c.sizeIndex <= 7) {
        const FrameSize size = frameSizeOfIndex(c.sizeIndex);
        p.sizeIndex = c.sizeIndex;
        p.width = size.width;
        p.height = size.height;
    }
    // Level 0 raises both values and level 2 lowers them. Any other level keeps the values from
    // the settings.
    if (c.level == 0) {
        p.quality = 36;
        p.quantizer = 30;
    } else if (c.level == 2) {
        p.quality = 22;
        p.quantizer = 16;
    }
    return p;
}

H264Settings h264Settings(const VideoParams& p) {
    H264Settings h;
    h.keyFrameInterval = std::clamp(p.keyFrameInterval, 1, 199);
    h.maxBitRate = std::clamp(p.bitRate, 1001, 1023999);
    h.rateFactor = std::clamp(p.quality, 1, 50);
    // qpMax is not set here, so it keeps the H264Settings default.
    h.qpMin = std::clamp(p.quantizer, 0, 51);
    return h;
}

std::string h264EncoderDescription(const std::string& element, const H264Settings& h) {
    const std::string key = std::to_string(h.keyFrameInterval);
    const std::string qp =
        " qp-min=" + std::to_string(h.qpMin) + " qp-max=" + std::to_string(h.qpMax);
    if (element == "x264enc")
        return "x264enc tune=zerolatency speed-preset=ultrafast threads=1 bframes=0 pass=qual"
               " quantizer=" +
               std::to_string(h.rateFactor) + qp + " key-int-max=" + key +
               " bitrate=" + std::to_string(std::max(1, h.maxBitRate / 1000));
    if (element == "openh264enc")
        return "openh264enc complexity=low rate-control=bitrate gop-size=" + key +
               " bitrate=" + std::to_string(h.maxBitRate) +
               " max-bitrate=" + std::to_string(h.maxBitRate) + qp;
    // Any other encoder name yields an empty description.
    return {};
}

SoundFormat soundFormat(const std::array<std::int32_t, 15>& v) {
    SoundFormat f;
    f.sampleRate = v[10] >= 8000 && v[10] <= 48000 ? v[10] : 16000;
    // Only the low 16 bits count. For example, 0x00010002 gives 2 channels.
    const int channels = v[11] & 0xFFFF;
    f.channels = channels == 1 || channels == 2 ? channels : 1;
    f.bitsPerSample = 16;
    return f;
}

AudioCoding audioCoding(const std::array<std::int32_t, 15>& v) {
    AudioCoding c;
    if (v[13] >= 6000 && v[13] <= 128000) c.bitRate = v[13];
    // Any other packet duration keeps the AudioCoding default, as does a bit rate outside 6000 to
    // 128000.
    if (v[14] == 10 || v[14] == 20 || v[14] == 40 || v[14] == 60) c.packetMs = v[14];
    return c;
}

}  // namespace velmora::video
