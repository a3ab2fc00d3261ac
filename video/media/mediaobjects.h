#pragma once
// The five media objects behind the video panels, on GStreamer:
//
//  - LocalVideo: a camera (or the test picture) scaled to the configured size and frame rate,
//    encoded to H.264 (constrained baseline, no B frames) in which every key frame carries its
//    parameter sets (SPS and PPS in band, so that a viewer can start at any key frame); a
//    preview of what is captured.
//  - RemoteVideo: encoded frames of another user in, decoded pictures out.
//  - LocalAudio: a microphone (or the test tone) as signed 16-bit PCM in the sound format,
//    the local level and the captured PCM, Opus packets out.
//  - RemoteAudio: Opus packets in, decoded PCM (the remote level) played on the sound output;
//    without an output the sound is decoded for the level only.
//  - FilePlayer: plays the H.264 video of an AVI recording.
//
// Threads: open(), stop() and the push calls come from the owner's thread; the callbacks run
// on GStreamer's streaming threads and must hand their data on (copy, post). stop() and the
// destructor join those threads: after they return no callback runs. Nothing here blocks for
// long: open() waits at most a few seconds for a pipeline to start.

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "video/media/mediaparams.h"
#include "video/media/soundlevel.h"

namespace velmora::video {

struct EncodedVideoFrame {
    std::vector<std::uint8_t> data;  // one H.264 access unit, Annex B byte stream
    bool key = false;
    std::int64_t captureNs = 0;  // capture time on the media clock (gst::clockNowNs)
};

struct DecodedVideoFrame {
    QImage image;                            // Format_RGB32
    std::uint64_t tag = 0;                   // the tag given with the encoded frame
    std::int64_t decodedNs = 0;              // when the decoder delivered it, on the media clock
    int frameRateNum = 0, frameRateDen = 1;  // as the stream declares it; 0 when it does not
};

class LocalVideo {
public:
    using EncodedCallback = std::function<void(EncodedVideoFrame&&)>;
    using PreviewCallback = std::function<void(const QImage&)>;

    LocalVideo();
    ~LocalVideo();
    void setParams(const VideoParams& params);
    // The camera wanted (from the settings); others are tried when it does not open.
    void setDevice(const std::string& name);
    void setEncodedCallback(EncodedCallback callback);
    void setPreviewCallback(PreviewCallback callback);
    // Chooses the camera (see cameraTrialOrder), builds and starts; false with `error`.
    bool open(const std::vector<std::string>& cameras, std::string* error);
    void stop();
    bool running() const;
    std::string usedDevice() const;
    int width() const;
    int height() const;
    // The last captured picture (null before the first).
    QImage snapshot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class RemoteVideo {
public:
    using FrameCallback = std::function<void(DecodedVideoFrame&&)>;

    RemoteVideo();
    ~RemoteVideo();
    void setFrameCallback(FrameCallback callback);
    bool open(std::string* error);
    void stop();
    bool running() const;
    // One reassembled frame. Frames before the first key frame are dropped (a decoder cannot
    // start inside a group of pictures); so are frames above the protocol's largest.
    void push(const std::uint8_t* data, std::size_t size, bool key, std::uint64_t tag = 0);
    int width() const;
    int height() const;
    std::uint64_t framesDecoded() const;
    QImage snapshot() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class LocalAudio {
public:
    using PacketCallback = std::function<void(std::vector<std::uint8_t>&&)>;
    // Captured PCM, interleaved, in the sound format, before coding (a streaming thread).
    using PcmCallback = std::function<void(const std::int16_t* samples, std::size_t count)>;

    LocalAudio();
    ~LocalAudio();
    void setFormat(const SoundFormat& format, const AudioCoding& coding);
    void setVoiceActivity(bool on);
    void setPacketCallback(PacketCallback callback);
    void setPcmCallback(PcmCallback callback);
    // Uses `device` when listed in `microphones`, else the first one listed.
    bool open(const std::vector<std::string>& microphones, const std::string& device,
              std::string* error);
    void stop();
    bool running() const;
    std::string usedDevice() const;
    LevelMeter& level();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class RemoteAudio {
public:
    // Decoded PCM, interleaved, in the sound format (a streaming thread).
    using PcmCallback = std::function<void(const std::int16_t* samples, std::size_t count)>;

    RemoteAudio();
    ~RemoteAudio();
    void setFormat(const SoundFormat& format);
    void setPcmCallback(PcmCallback callback);
    bool open(std::string* error);
    void stop();
    bool running() const;
    void push(const std::uint8_t* data, std::size_t size);
    bool playing() const;  // false when there is no sound output: decoded for the level only
    LevelMeter& level();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class FilePlayer {
public:
    using FrameCallback = std::function<void(const QImage&)>;

    FilePlayer();
    ~FilePlayer();
    void setFrameCallback(FrameCallback callback);
    // Called once when the file ends or cannot be played further (a streaming thread).
    void setFinishedCallback(std::function<void()> callback);
    bool open(const std::string& path, std::string* error);
    void stop();
    bool running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace velmora::video
