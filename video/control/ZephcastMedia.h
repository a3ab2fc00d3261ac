#pragma once
// An interface of the video control beyond the automation interface, for hosts that handle the
// media themselves (zephcast-probe records what arrives; tests check what was decoded). Asked
// for with QueryInterface on the control. Same conventions as Zephcast_TLB.h: HRESULT results,
// -1 the local user, everything on the host's thread.

#include <cstdint>

#include "platform/com/unknown.h"

namespace velmora::zephcast {

using com::HRESULT;

struct ZephcastVideoInfo {
    int32_t width = 0;  // of the last decoded (remote) or captured (local) picture
    int32_t height = 0;
    int32_t frames = 0;        // pictures decoded or captured so far
    int32_t frameRateNum = 0;  // as the stream declares it (remote) or as captured (local)
    int32_t frameRateDen = 1;
};

// Receives the media of other users as it arrives. Buffers are valid only during the call.
class IZephcastMediaObserver : public com::IUnknown {
public:
    static constexpr com::IID kIid{
        0x5E1D7A34, 0x2C4B, 0x4F8E, {0x9A, 0x61, 0x7B, 0x3C, 0x2D, 0x1E, 0x0F, 0x52}};
    // A reassembled H.264 access unit (Annex B), as received.
    virtual HRESULT OnVideoFrame(int32_t userid, const uint8_t* data, int32_t length,
                                 int32_t key) = 0;
    // An encoded sound packet, as received.
    virtual HRESULT OnAudioPacket(int32_t userid, const uint8_t* data, int32_t length) = 0;
    // A decoded picture, 32-bit 0xffRRGGBB pixels, `stride` bytes per line.
    virtual HRESULT OnDecodedVideo(int32_t userid, int32_t width, int32_t height, int32_t stride,
                                   const uint8_t* pixels) = 0;
    // Decoded sound: signed 16-bit samples, interleaved.
    virtual HRESULT OnDecodedAudio(int32_t userid, const int16_t* samples, int32_t count,
                                   int32_t rate, int32_t channels) = 0;
};

class IZephcastMedia : public com::IUnknown {
public:
    static constexpr com::IID kIid{
        0x5E1D7A33, 0x2C4B, 0x4F8E, {0x9A, 0x61, 0x7B, 0x3C, 0x2D, 0x1E, 0x0F, 0x52}};
    // One observer at a time; null disconnects it.
    virtual HRESULT SetMediaObserver(IZephcastMediaObserver* observer) = 0;
    virtual HRESULT GetVideoInfo(int32_t userid, ZephcastVideoInfo* info) = 0;
    // The user's sound level (0 to about 100) since the last call; reading sets it back to 0.
    virtual HRESULT GetSoundLevel(int32_t userid, int32_t* level) = 0;
    // Non-zero: recordings started from now on hold the user's sound beside the video (as the
    // setting "RecordSound" of TellvoxSDK.ini); zero: one video stream.
    virtual HRESULT SetRecordingSound(int32_t on) = 0;
};

}  // namespace velmora::zephcast
