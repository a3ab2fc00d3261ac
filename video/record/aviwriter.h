#pragma once
// A small AVI 1.0 writer for the panels' recordings: one H.264 video stream ("vids", handler and
// compression "H264", scale 1, rate = frame rate) and an optional audio stream, the chunks in
// one movi list, an idx1 index with key-frame flags at the end.
//
// Crash safety: the file is only ever appended to, except for the size and length fields of the
// headers, which are rewritten in place (fixed offsets) after every key frame and at close. A
// file cut short by a crash is therefore a valid AVI up to the last key frame, whole chunks
// after it are intact, and nothing written before is touched; only idx1 is missing, and the
// reader rebuilds the index by walking the chunks. Not thread-safe: `VideoRecorder` serialises.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/protocol/videobytes.h"
#include "video/record/aviformat.h"

namespace velmora::video {

class AviWriter {
public:
    // AVI 1.0 keeps sizes in 32 bits and players expect a RIFF of at most 1 GiB: a chunk that
    // would pass this (with its index entry) is refused and the recording ends there.
    static constexpr std::uint64_t kMaxFileBytes = 1ull << 30;
    static constexpr std::uint32_t kMaxChunkBytes = 16u << 20;

    enum class OpenError { None, Exists, Failed };

    AviWriter() = default;
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;
    ~AviWriter();  // finalises an open file

    // Creates `path`, never replacing an existing file (Exists then). Writes the headers.
    OpenError open(const std::string& path, const AviVideoFormat& video,
                   const std::optional<AviAudioFormat>& audio, std::string* error = nullptr);
    bool isOpen() const { return m_fd >= 0; }

    // False when the chunk was not written (not open, too large, the file full, a write error;
    // after a write error the file stays at its last whole chunk and takes nothing more).
    bool writeVideo(ByteSpan accessUnit, bool keyFrame);
    bool writeAudio(ByteSpan packet);

    // Writes idx1 and the final sizes and closes. False when the file could not be finished
    // (what was written stays readable through the reader's recovery).
    bool close();

    std::uint32_t videoFrames() const { return m_videoFrames; }
    std::uint32_t audioChunks() const { return m_audioChunks; }
    std::uint64_t fileBytes() const { return m_end; }
    const AviVideoFormat& videoFormat() const { return m_video; }
    bool failed() const { return m_failed; }
    const std::string& lastError() const { return m_error; }

    // The headers (RIFF, hdrl, the movi list header) as written for these counts; exposed for
    // the golden-bytes test.
    static Bytes headerBytes(const AviVideoFormat& video,
                             const std::optional<AviAudioFormat>& audio);

private:
    struct IndexEntry {
        std::uint32_t id, flags, offset, size;
    };
    bool writeChunk(std::uint32_t id, ByteSpan data, bool key);
    bool patchSizes(bool withIndex);
    bool pwriteU32(std::uint64_t at, std::uint32_t value);
    void fail(const std::string& what);
    void cutTo(std::uint64_t end);

    int m_fd = -1;
    AviVideoFormat m_video;
    std::optional<AviAudioFormat> m_audio;
    std::vector<IndexEntry> m_index;
    std::uint64_t m_end = 0;  // bytes of whole chunks written
    std::uint32_t m_videoFrames = 0, m_audioChunks = 0, m_audioLength = 0;
    std::uint32_t m_largestAudio = 0;
    std::uint64_t m_videoBytes = 0;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace velmora::video
