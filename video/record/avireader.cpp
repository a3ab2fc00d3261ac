/*
 * Parses an AVI file held either as an open descriptor or as a copied byte buffer, and every read
 * goes through readAt, which refuses any range past m_size. openFile or openBytes resets state and
 * calls parse, which walks the top-level RIFF chunks. The first hdrl list goes to parseHeaders for
 * the main and stream headers, and the first movi list and idx1 chunk are remembered. Entries then
 * come from parseIndex, or from walkMovi scanning the chunks themselves when idx1 gives none. read
 * later fetches one entry's bytes after checking the chunk header in front of them.
 */
#include "video/record/avireader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "video/record/aviformat.h"

namespace velmora::video {

namespace {

// Header chunks longer than this are read only in part; parseHeaders' buffer has this size.
constexpr std::uint32_t kMaxHeaderChunk = 64 * 1024;
const std::uint32_t kList = fourcc('L', 'I', 'S', 'T');

// Little-endian 32-bit value at p; the caller must have read four bytes there.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

bool isDigit(std::uint32_t c) {
    return c >= '0' && c <= '9';
}

// "NNdc", "NNdb", "NNwb", ...: a stream's data chunk; the stream number, or -1.
int streamOfChunk(std::uint32_t id) {
    // The two low bytes must be the digits: "01wb" gives stream 1 and "00dc" stream 0, while ids
    // such as "LIST" or "JUNK" fail the digit test.
    const std::uint32_t c0 = id & 0xFF, c1 = (id >> 8) & 0xFF;
    const std::uint32_t c2 = (id >> 16) & 0xFF, c3 = id >> 24;
    if (!isDigit(c0) || !isDigit(c1)) return -1;
    auto letter = [](std::uint32_t c) { return c >= 'a' && c <= 'z'; };
    if (!letter(c2) || !letter(c3)) return -1;
    // Two digits give 0..99, so a stream number is never negative or above 99.
    return int(c0 - '0') * 10 + int(c1 - '0');
}

}  // namespace

// Looks for each three-byte start code 00 00 01 and tests the low five bits of the next byte, the
// NAL unit type. A four-byte start code is found through its last three bytes. After a start code
// the index jumps to the NAL header byte, so the same bytes are not matched again.
bool h264HasIdr(ByteSpan au) {
    // i + 3 < size keeps the NAL header byte inside the span; spans under four bytes give false.
    for (std::size_t i = 0; i + 3 < au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            if ((au[i + 3] & 0x1F) == 5) return true;
            i += 2;
        }
    }
    return false;
}

// The index is a position in streams, which follow the order of the strl lists.
int AviFileInfo::videoStream() const {
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].type == fourcc('v', 'i', 'd', 's')) return int(i);
    return -1;
}

// With no video stream v is -1, and entries are only stored with stream numbers of 0 or more, so
// the count is then 0.
std::size_t AviFileInfo::videoFrameCount() const {
    const int v = videoStream();
    return std::size_t(std::count_if(entries.begin(), entries.end(),
                                     [v](const AviIndexEntry& e) { return e.stream == v; }));
}

// rate / scale: rate 15 and scale 1 give 15.0, and a zero scale gives 0 instead of dividing by
// zero.
double AviFileInfo::framesPerSecond() const {
    const int v = videoStream();
    if (v < 0 || streams[std::size_t(v)].scale == 0) return 0;
    return double(streams[std::size_t(v)].rate) / double(streams[std::size_t(v)].scale);
}

AviReader::~AviReader() {
    if (m_fd >= 0) ::close(m_fd);
}

// Closes any earlier file and drops any earlier byte buffer first, so one reader can be reused.
bool AviReader::openFile(const std::string& path, std::string* error) {
    if (m_fd >= 0) ::close(m_fd);
    m_bytes.clear();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // All later bounds checks use this size taken at open; the file is not measured again.
    m_size = std::uint64_t(st.st_size);
    return parse(error);
}

bool AviReader::openBytes(ByteSpan data, std::string* error) {
    if (m_fd >= 0) ::close(m_fd);
    // m_fd = -1 switches readAt to the in-memory copy.
    m_fd = -1;
    m_bytes.assign(data.begin(), data.end());
    m_size = m_bytes.size();
    return parse(error);
}

bool AviReader::readAt(std::uint64_t offset, std::size_t n, std::uint8_t* out) const {
    // offset is checked before n > m_size - offset, so offset + n cannot overflow. The descriptor
    // path loops because pread may return fewer bytes than asked; end of file or an error (r <= 0)
    // gives false.
    if (offset > m_size || n > m_size - offset) return false;
    if (m_fd < 0) {
        std::memcpy(out, m_bytes.data() + offset, n);
        return true;
    }
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(m_fd, out + done, n - done, off_t(offset + done));
        if (r <= 0) return false;
        done += std::size_t(r);
    }
    return true;
}

std::optional<Bytes> AviReader::read(const AviIndexEntry& e) const {
    // An entry's offset points at chunk data, so the 8-byte chunk header lies just before it, and
    // offsets below 8 leave no room for it. The header's size and stream digits must match the
    // entry, which catches offsets that point at the wrong place.
    if (e.offset < 8) return std::nullopt;
    std::uint8_t head[8];
    if (!readAt(e.offset - 8, 8, head) || le32(head + 4) != e.size ||
        streamOfChunk(le32(head)) != e.stream)
        return std::nullopt;
    Bytes out(e.size);
    if (!readAt(e.offset, e.size, out.data())) return std::nullopt;
    return out;
}

bool AviReader::parse(std::string* error) {
    // Cleared first so a failed parse leaves nothing from an earlier file.
    m_info = {};
    auto fail = [error](const char* what) {
        if (error) *error = what;
        return false;
    };
    std::uint8_t head[12];
    if (!readAt(0, 12, head) || le32(head) != fourcc('R', 'I', 'F', 'F') ||
        le32(head + 8) != fourcc('A', 'V', 'I', ' '))
        return fail("not an AVI file");
    // A RIFF size past the file's end is a file cut short: read what is there.
    const std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t(le32(head + 4)), m_size);
    // moviFourcc is the offset of the movi list's type field, which idx1 offsets count from; 0
    // means not yet seen, and a real one is at least 20 since pos starts at 12.
    std::uint64_t pos = 12, moviFourcc = 0, idxPos = 0;
    std::uint32_t idxSize = 0;
    bool haveHeaders = false;
    while (pos + 8 <= end) {
        std::uint8_t ch[12];
        if (!readAt(pos, 8, ch)) break;
        const std::uint32_t id = le32(ch), size = le32(ch + 4);
        const std::uint64_t data = pos + 8, chunkEnd = data + size;
        // A LIST shorter than four bytes is treated as an ordinary chunk and stepped over.
        if (id == kList && size >= 4 && readAt(data, 4, ch + 8)) {
            const std::uint32_t type = le32(ch + 8);
            // Only the first hdrl and the first movi count; later ones are stepped over.
            if (type == fourcc('h', 'd', 'r', 'l') && !haveHeaders) {
                if (!parseHeaders(data + 4, std::min(chunkEnd, end), error)) return false;
                haveHeaders = true;
            } else if (type == fourcc('m', 'o', 'v', 'i') && moviFourcc == 0) {
                moviFourcc = data;
            }
        } else if (id == fourcc('i', 'd', 'x', '1') && idxPos == 0) {
            idxPos = data;
            // The index size is clipped to the bytes left before end: idx1 claiming 1600 bytes
            // with 800 left gives 800, that is 50 entries.
            idxSize = std::uint32_t(std::min<std::uint64_t>(size, end - std::min(end, data)));
        }
        // A chunk running past the end is the last one looked at.
        if (chunkEnd > end) break;
        // Chunks are padded to an even length, so an odd size skips one more byte.
        pos = chunkEnd + (size & 1);
    }
    if (!haveHeaders) return fail("no AVI header list");
    if (moviFourcc == 0) return fail("no movi list");
    // An idx1 that yields no usable entry is treated like a missing one.
    if (idxPos != 0) parseIndex(idxPos, idxSize, moviFourcc);
    m_info.fromIndex = !m_info.entries.empty();
    // The walk starts after the movi type field and runs to m_size rather than the RIFF end, so
    // chunks past a stale RIFF size are still found.
    if (!m_info.fromIndex) walkMovi(moviFourcc + 4, m_size);
    return true;
}

// strh and strf attach to the stream of the latest strl list, and one before any strl is ignored.
// A LIST is entered rather than stepped over: pos moves just past its type, so its children come
// next in the same loop.
bool AviReader::parseHeaders(std::uint64_t pos, std::uint64_t end, std::string* error) {
    std::uint8_t buf[kMaxHeaderChunk];
    AviStreamInfo* stream = nullptr;
    // Walks hdrl, descending into each strl list (a LIST's children follow its type).
    while (pos + 8 <= end) {
        std::uint8_t ch[8];
        if (!readAt(pos, 8, ch)) break;
        const std::uint32_t id = le32(ch), size = le32(ch + 4);
        const std::uint64_t data = pos + 8;
        if (id == kList) {
            if (size < 4 || !readAt(data, 4, buf)) break;
            if (le32(buf) == fourcc('s', 't', 'r', 'l')) {
                // kMaxStreams bounds the streams vector; one strl too many fails the whole open.
                if (m_info.streams.size() >= kMaxStreams) {
                    if (error) *error = "too many streams";
                    return false;
                }
                m_info.streams.emplace_back();
                stream = &m_info.streams.back();
            }
            pos = data + 4;
            continue;
        }
        // A non-LIST chunk running past end stops the walk.
        if (data + size > end) break;
        // Only the first 64 KiB are read; the step to the next chunk still uses the full size.
        const std::uint32_t n = std::min(size, kMaxHeaderChunk);
        std::memset(buf, 0, 64);
        if (!readAt(data, n, buf)) break;
        // avih fields at their offsets in the 56-byte main header; padding granularity (8) and
        // initial frames (20) are not kept.
        if (id == fourcc('a', 'v', 'i', 'h') && n >= 40) {
            m_info.microSecPerFrame = le32(buf);
            m_info.maxBytesPerSec = le32(buf + 4);
            m_info.flags = le32(buf + 12);
            m_info.totalFrames = le32(buf + 16);
            m_info.streamCount = le32(buf + 24);
            m_info.suggestedBufferSize = le32(buf + 28);
            m_info.width = le32(buf + 32);
            m_info.height = le32(buf + 36);
        } else if (id == fourcc('s', 't', 'r', 'h') && stream && n >= 48) {
            stream->type = le32(buf);
            stream->handler = le32(buf + 4);
            stream->scale = le32(buf + 20);
            stream->rate = le32(buf + 24);
            stream->length = le32(buf + 32);
            stream->suggestedBufferSize = le32(buf + 36);
            stream->sampleSize = le32(buf + 44);
            // The frame rectangle is read only when the strh holds at least 56 bytes.
            if (n >= 56) {
                stream->frameLeft = std::int16_t(le16(buf + 48));
                stream->frameTop = std::int16_t(le16(buf + 50));
                stream->frameRight = std::int16_t(le16(buf + 52));
                stream->frameBottom = std::int16_t(le16(buf + 54));
            }
        } else if (id == fourcc('s', 't', 'r', 'f') && stream) {
            // The strf is read by the type the strh set, so a strf ahead of its strh leaves the
            // stream's format at zero.
            if (stream->type == fourcc('v', 'i', 'd', 's') && n >= 40) {
                stream->width = std::int32_t(le32(buf + 4));
                stream->height = std::int32_t(le32(buf + 8));
                stream->planes = le16(buf + 12);
                stream->bitCount = le16(buf + 14);
                stream->compression = le32(buf + 16);
                stream->imageSize = le32(buf + 20);
            } else if (stream->type == fourcc('a', 'u', 'd', 's') && n >= 16) {
                stream->formatTag = le16(buf);
                stream->channels = le16(buf + 2);
                stream->samplesPerSecond = le32(buf + 4);
                stream->avgBytesPerSecond = le32(buf + 8);
                stream->blockAlign = le16(buf + 12);
                stream->bitsPerSample = le16(buf + 14);
                if (n >= 18) {
                    // cbSize is clipped to the bytes read: a cbSize of 22 in an 18-byte strf gives
                    // no extra bytes.
                    const std::uint32_t extra = std::min<std::uint32_t>(le16(buf + 16), n - 18);
                    stream->extra.assign(buf + 18, buf + 18 + extra);
                }
            }
        }
        pos = data + size + (size & 1);
    }
    return true;
}

// Entries are 16 bytes (id, flags, offset, size); the count is capped at kMaxEntries, so at most
// 64 MiB of index is read.
void AviReader::parseIndex(std::uint64_t pos, std::uint32_t size, std::uint64_t moviFourcc) {
    const std::size_t count = std::min<std::size_t>(size / 16, kMaxEntries);
    std::vector<std::uint8_t> raw(count * 16);
    if (count == 0 || !readAt(pos, raw.size(), raw.data())) return;
    // Offsets count from the 'movi' fourcc, or (some writers) from the file's start: the first
    // stream entry tells which.
    std::optional<std::uint64_t> base;
    // Only the first entry with a stream chunk id is tested; if neither base finds its id there,
    // the whole index is dropped and walkMovi takes over.
    for (std::size_t i = 0; i < count && !base; ++i) {
        const std::uint32_t id = le32(&raw[i * 16]), off = le32(&raw[i * 16 + 8]);
        if (streamOfChunk(id) < 0) continue;
        for (std::uint64_t candidate : {moviFourcc, std::uint64_t(0)}) {
            std::uint8_t ch[4];
            // moviFourcc is tried first, so when both bases match the movi one wins.
            if (readAt(candidate + off, 4, ch) && le32(ch) == id) {
                base = candidate;
                break;
            }
        }
        if (!base) return;
    }
    if (!base) return;
    m_info.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &raw[i * 16];
        const int stream = streamOfChunk(le32(e));
        // Stored offsets point at the chunk id; adding 8 gives the data.
        const std::uint64_t data = *base + le32(e + 8) + 8;
        const std::uint32_t bytes = le32(e + 12);
        // Entries with a non-stream id or with data past the file's size are dropped one by one,
        // not the whole index.
        if (stream < 0 || data > m_size || bytes > m_size - data) continue;
        // The key flag comes from the idx1 flags word without looking at the data.
        m_info.entries.push_back({stream, (le32(e + 4) & kAviKeyFrameFlag) != 0, data, bytes});
    }
}

void AviReader::walkMovi(std::uint64_t pos, std::uint64_t end) {
    const int video = m_info.videoStream();
    while (pos + 8 <= end && m_info.entries.size() < kMaxEntries) {
        std::uint8_t ch[12];
        if (!readAt(pos, 8, ch)) return;
        const std::uint32_t id = le32(ch), size = le32(ch + 4);
        // A 'rec ' list is entered by skipping only its 12-byte header, so its chunks are read
        // next; any other LIST ends the walk below.
        if (id == kList && size >= 4 && readAt(pos + 8, 4, ch + 8) &&
            le32(ch + 8) == fourcc('r', 'e', 'c', ' ')) {
            pos += 12;  // a 'rec ' group: its chunks follow
            continue;
        }
        const int stream = streamOfChunk(id);
        if (stream < 0 && id != fourcc('J', 'U', 'N', 'K')) return;  // idx1 or past the movi list
        // pos + 8 <= end holds here, so end - pos - 8 cannot wrap; a chunk longer than what
        // remains is not indexed.
        if (size > end - pos - 8) return;                            // the last chunk, cut short
        if (stream >= 0) {
            // Non-video chunks count as key frames; a video chunk is key only if its bytes read
            // and hold an IDR slice, so every video frame is read once here.
            bool key = true;
            if (stream == video) {
                Bytes data(size);
                key = readAt(pos + 8, size, data.data()) && h264HasIdr(data);
            }
            m_info.entries.push_back({stream, key, pos + 8, size});
        }
        pos += 8 + std::uint64_t(size) + (size & 1);
    }
}

}  // namespace velmora::video
