#pragma once
// A panel's recorder: takes the panel's coded media from whichever thread produces it (the
// capture thread of the local panel, the packet thread of a remote one) and writes it into an
// AVI file. Every call is thread-safe. A recording begins at the first key frame it is given
// (a file that starts mid-group could not be decoded); audio packets before that frame are not
// written, so the two streams start together. `stop` returns only after the frame being written
// (if any) is whole; frames given after it are dropped, so nothing written is lost or cut.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "video/record/aviwriter.h"

namespace velmora::video {

class VideoRecorder {
public:
    struct Summary {
        std::string path;
        std::uint32_t videoFrames = 0;
        std::uint32_t audioPackets = 0;
        std::uint64_t fileBytes = 0;
        bool complete = false;  // index and sizes written
        std::string error;      // why the recording ended early or could not be finished
    };

    // Starts a new recording into `path` (which must not exist). False, with the reason, when
    // already recording or the file cannot be created.
    bool start(const std::string& path, const AviVideoFormat& video,
               const std::optional<AviAudioFormat>& audio, std::string* error = nullptr,
               bool* exists = nullptr);
    bool isRecording() const;

    // Returns whether the data went into the file.
    bool addVideo(ByteSpan accessUnit, bool keyFrame);
    bool addAudio(ByteSpan packet);

    // Ends the recording; an empty summary (no path) when none was running.
    Summary stop();

private:
    mutable std::mutex m_mutex;
    AviWriter m_writer;
    std::string m_path;
    bool m_started = false;  // the first key frame arrived
};

}  // namespace velmora::video
