#pragma once
// Reads the AVI files the recorder writes (and plain AVI 1.0 files like them): the main and
// stream headers, the index with key-frame flags, and each chunk's bytes on demand. Everything
// read from the file is checked against the file's size; a bad file gives an error, never a read
// outside it. A file without idx1 (cut short by a crash) is indexed by walking the movi chunks
// up to the last whole one; key frames are then found from the H.264 data (an IDR slice).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/protocol/videobytes.h"

namespace velmora::video {

struct AviStreamInfo {
    std::uint32_t type = 0;  // fourcc: "vids", "auds", ...
    std::uint32_t handler = 0;
    std::uint32_t scale = 0, rate = 0, length = 0, suggestedBufferSize = 0, sampleSize = 0;
    std::int16_t frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    // "vids": the bitmap header.
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::uint32_t compression = 0, imageSize = 0;
    // "auds": the wave format.
    std::uint16_t formatTag = 0, channels = 0, blockAlign = 0, bitsPerSample = 0;
    std::uint32_t samplesPerSecond = 0, avgBytesPerSecond = 0;
    Bytes extra;
};

struct AviIndexEntry {
    int stream = 0;  // from the chunk id's two digits
    bool keyFrame = false;
    std::uint64_t offset = 0;  // of the chunk's data in the file
    std::uint32_t size = 0;
};

struct AviFileInfo {
    std::uint32_t microSecPerFrame = 0, maxBytesPerSec = 0, flags = 0, totalFrames = 0;
    std::uint32_t streamCount = 0, suggestedBufferSize = 0, width = 0, height = 0;
    std::vector<AviStreamInfo> streams;
    std::vector<AviIndexEntry> entries;  // in file order
    bool fromIndex = false;              // entries came from idx1 (else from walking movi)

    int videoStream() const;  // the first "vids" stream, -1 when none
    std::size_t videoFrameCount() const;
    double framesPerSecond() const;  // of the video stream; 0 when unknown
};

class AviReader {
public:
    static constexpr std::size_t kMaxEntries = 1u << 22;
    static constexpr std::size_t kMaxStreams = 16;

    AviReader() = default;
    ~AviReader();
    AviReader(const AviReader&) = delete;
    AviReader& operator=(const AviReader&) = delete;

    bool openFile(const std::string& path, std::string* error = nullptr);
    bool openBytes(ByteSpan data, std::string* error = nullptr);  // copies the bytes

    const AviFileInfo& info() const { return m_info; }
    // The chunk's data; nothing when it cannot be read or its header disagrees with the entry.
    std::optional<Bytes> read(const AviIndexEntry& entry) const;

private:
    bool readAt(std::uint64_t offset, std::size_t n, std::uint8_t* out) const;
    bool parse(std::string* error);
    bool parseHeaders(std::uint64_t begin, std::uint64_t end, std::string* error);
    void parseIndex(std::uint64_t begin, std::uint32_t size, std::uint64_t moviFourcc);
    void walkMovi(std::uint64_t begin, std::uint64_t end);

    int m_fd = -1;
    Bytes m_bytes;
    std::uint64_t m_size = 0;
    AviFileInfo m_info;
};

// True when an Annex B access unit holds an IDR slice (NAL type 5).
bool h264HasIdr(ByteSpan accessUnit);

}  // namespace velmora::video
