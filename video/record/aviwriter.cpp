/*
 * Writes an H.264 AVI with an optional audio stream. open writes a fixed-layout header built by
 * headerBytes, writeVideo and writeAudio append chunks through writeChunk and keep idx1 entries in
 * memory, and close appends idx1 and sets the final sizes and counts. Because the header layout is
 * fixed, the fields that change are rewritten in place at known offsets. At each video key frame
 * the RIFF and movi sizes and frame counts are rewritten, so a file cut off before close still
 * describes its chunks up to then. After a failed write every later write is refused until open is
 * called again.
 */
#include "video/record/aviwriter.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::video {

namespace {

// Offsets of the fields rewritten in place (the header layout is fixed by headerBytes()).
constexpr std::uint64_t kRiffSize = 4;
// RIFF header (12), hdrl LIST header (12) and avih header (8): avih data starts at 32.
constexpr std::uint64_t kAvihData = 32;
constexpr std::uint64_t kAvihMaxBytesPerSec = kAvihData + 4;
constexpr std::uint64_t kAvihTotalFrames = kAvihData + 16;
// avih data ends at 32 + 56 = 88; the strl LIST header (12) and strh header (8) bring the video
// strh data to 108.
constexpr std::uint64_t kVideoStrhData = 108;
constexpr std::uint64_t kStrhLength = 32;
constexpr std::uint64_t kStrhSuggested = 36;
// 108 + 56 strh bytes + 8 strf header + 40 bitmap header = 212.
constexpr std::uint64_t kVideoStrlEnd = 212;
constexpr std::uint64_t kAudioStrhData = kVideoStrlEnd + 20;
// Audio extra bytes past this are left out of the file.
constexpr std::size_t kMaxAudioExtra = 1024;

const std::uint32_t kRiff = fourcc('R', 'I', 'F', 'F');
const std::uint32_t kList = fourcc('L', 'I', 'S', 'T');
const std::uint32_t kVideoChunk = fourcc('0', '0', 'd', 'c');
const std::uint32_t kAudioChunk = fourcc('0', '1', 'w', 'b');

// 18-byte wave format plus extra, padded to even: 20 extra bytes give 38, 21 give 40.
std::uint32_t audioStrfBytes(const AviAudioFormat& a) {
    const std::uint32_t n = 18 + std::uint32_t(std::min(a.extra.size(), kMaxAudioExtra));
    return n + (n & 1);
}

// The audio strl adds its 12-byte LIST header, 64 for strh (8 + 56), 8 for the strf header and the
// padded strf: PCM with no extra gives 212 + 12 + 64 + 8 + 18 = 314.
std::uint64_t moviListOffset(const std::optional<AviAudioFormat>& audio) {
    return kVideoStrlEnd + (audio ? 12 + 64 + 8 + audioStrfBytes(*audio) : 0);
}

// Writes a 64-byte strh chunk (8-byte header, 56 bytes of data); length sits at data offset 32 and
// suggested buffer size at 36, the offsets patched later.
void strh(ByteWriter& w, std::uint32_t type, std::uint32_t handler, std::uint32_t scale,
          std::uint32_t rate, std::uint32_t suggested, std::uint32_t sampleSize, int width,
          int height) {
    w.u32(fourcc('s', 't', 'r', 'h'));
    w.u32(56);
    w.u32(type);
    w.u32(handler);
    w.u32(0);  // flags
    w.u16(0);  // priority
    w.u16(0);  // language
    w.u32(0);  // initial frames
    w.u32(scale);
    w.u32(rate);
    w.u32(0);  // start
    w.u32(0);  // length, rewritten as chunks arrive
    w.u32(suggested);
    w.u32(0xFFFFFFFF);  // quality: the default
    w.u32(sampleSize);
    w.u16(0);
    w.u16(0);
    // The frame rectangle's right and bottom are the frame size, cut to 16 bits.
    w.u16(std::uint16_t(width));
    w.u16(std::uint16_t(height));
}

}  // namespace

// Rates outside 1..25, including 0 and negatives, become 8: 30 gives 8.
int sanitizedFrameRate(int fps) {
    return fps >= 1 && fps <= 25 ? fps : kFallbackFrameRate;
}

std::uint32_t AviVideoFormat::imageSize() const {
    // Row bytes are rounded up to a multiple of 4: width 175 gives 525 + 3 = 528, width 176 gives
    // 528; × 144 rows = 76032.
    return std::uint32_t(((std::uint32_t(width) * 3 + 3) & ~3u) * std::uint32_t(height));
}

// PCM counts bytes: scale and sample size are the block align and rate is bytes per second, so
// rate/scale is samples per second; 16-bit mono at 16000 gives block align 2 and 32000 bytes/s.
AviAudioFormat AviAudioFormat::pcm(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    AviAudioFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSecond = rate;
    f.bitsPerSample = bits;
    f.blockAlign = std::uint16_t(bits / 8 * channels);
    f.avgBytesPerSecond = f.blockAlign * rate;
    f.scale = f.blockAlign;
    f.rate = f.avgBytesPerSecond;
    f.sampleSize = f.blockAlign;
    return f;
}

// Each chunk is one packet: scale is samples per packet and rate the sample rate, so 960 and 48000
// give 50 packets per second, and sampleSize 0 makes writeAudio count one per chunk.
AviAudioFormat AviAudioFormat::packets(std::uint16_t tag, std::uint32_t rate,
                                       std::uint16_t channels, std::uint32_t samplesPerPacket) {
    AviAudioFormat f;
    f.formatTag = tag;
    f.channels = channels;
    f.samplesPerSecond = rate;
    f.avgBytesPerSecond = 0;
    f.blockAlign = 0;
    f.bitsPerSample = 0;
    f.scale = samplesPerPacket;
    f.rate = rate;
    f.sampleSize = 0;
    return f;
}

// The layout written here must agree with the offset constants above and with moviListOffset; the
// sizes start as if movi were empty and are patched later.
Bytes AviWriter::headerBytes(const AviVideoFormat& v, const std::optional<AviAudioFormat>& a) {
    const int fps = sanitizedFrameRate(v.framesPerSecond);
    const std::uint64_t movi = moviListOffset(a);
    Bytes out;
    ByteWriter w(out);
    w.u32(kRiff);
    // RIFF size: everything after its first 8 bytes, up to the end of the empty movi list header
    // (movi + 12).
    w.u32(std::uint32_t(movi + 12 - 8));
    w.u32(fourcc('A', 'V', 'I', ' '));
    w.u32(kList);
    // hdrl size: from just after its 8-byte header (offset 20) to the movi LIST.
    w.u32(std::uint32_t(movi - 20));
    w.u32(fourcc('h', 'd', 'r', 'l'));
    w.u32(fourcc('a', 'v', 'i', 'h'));
    w.u32(56);
    // Microseconds per frame from the sanitised rate: 15 frames/s gives 66666.
    w.u32(std::uint32_t(1000000 / fps));
    w.u32(0);  // max bytes per second, set at close
    w.u32(0);  // padding granularity
    w.u32(kAviHasIndex | (a ? kAviIsInterleaved : 0));
    w.u32(0);  // total frames
    w.u32(0);  // initial frames
    // Stream count: video is stream 00 and audio stream 01, as in the chunk ids.
    w.u32(a ? 2 : 1);
    w.u32(v.imageSize());
    w.u32(std::uint32_t(v.width));
    w.u32(std::uint32_t(v.height));
    w.zeros(16);
    // Video stream list.
    w.u32(kList);
    // strl size: its type (4), the strh chunk (64) and the 40-byte strf with its 8-byte header.
    w.u32(4 + 64 + 48);
    w.u32(fourcc('s', 't', 'r', 'l'));
    strh(w, fourcc('v', 'i', 'd', 's'), fourcc('H', '2', '6', '4'), 1, std::uint32_t(fps),
         v.imageSize(), 0, v.width, v.height);
    w.u32(fourcc('s', 't', 'r', 'f'));
    w.u32(40);
    w.u32(40);
    w.u32(std::uint32_t(v.width));
    w.u32(std::uint32_t(v.height));
    w.u16(1);   // planes
    w.u16(24);  // bits per pixel
    w.u32(fourcc('H', '2', '6', '4'));
    w.u32(v.imageSize());
    w.zeros(16);  // pixels per metre, colours used, colours important
    if (a) {
        const std::uint32_t strf = audioStrfBytes(*a);
        const std::size_t extra = std::min(a->extra.size(), kMaxAudioExtra);
        w.u32(kList);
        w.u32(4 + 64 + 8 + strf);
        w.u32(fourcc('s', 't', 'r', 'l'));
        strh(w, fourcc('a', 'u', 'd', 's'), 0, a->scale, a->rate, 0, a->sampleSize, 0, 0);
        w.u32(fourcc('s', 't', 'r', 'f'));
        // The strf declares its unpadded size; the pad byte below lies outside it.
        w.u32(std::uint32_t(18 + extra));
        w.u16(a->formatTag);
        w.u16(a->channels);
        w.u32(a->samplesPerSecond);
        w.u32(a->avgBytesPerSecond);
        w.u16(a->blockAlign);
        w.u16(a->bitsPerSample);
        w.u16(std::uint16_t(extra));
        w.raw(ByteSpan(a->extra.data(), extra));
        if ((18 + extra) & 1) w.u8(0);
    }
    w.u32(kList);
    // movi starts empty: size 4 covers only its type, and patchSizes grows it.
    w.u32(4);
    w.u32(fourcc('m', 'o', 'v', 'i'));
    return out;
}

AviWriter::~AviWriter() {
    close();
}

AviWriter::OpenError AviWriter::open(const std::string& path, const AviVideoFormat& video,
                                     const std::optional<AviAudioFormat>& audio,
                                     std::string* error) {
    // All per-recording state is reset first, so nothing of an earlier file survives a failed
    // open.
    close();
    m_video = video;
    m_video.framesPerSecond = sanitizedFrameRate(video.framesPerSecond);
    m_audio = audio;
    m_index.clear();
    m_videoFrames = m_audioChunks = m_audioLength = m_largestAudio = 0;
    m_videoBytes = 0;
    m_failed = false;
    m_error.clear();
    auto report = [&](OpenError e, const std::string& what) {
        m_error = what;
        if (error) *error = what;
        return e;
    };
    if (video.width <= 0 || video.height <= 0 || video.width > 8192 || video.height > 8192)
        return report(OpenError::Failed, "bad frame size");
    // O_EXCL refuses an existing path, reported as Exists, so an existing file is never
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int e = errno;
        return report(e == EEXIST ? OpenError::Exists : OpenError::Failed,
                      path + ": " + std::strerror(e));
    }
    const Bytes header = headerBytes(m_video, m_audio);
    // A header that cannot be written whole is unlinked again, so no partial file stays behind.
    if (::write(fd, header.data(), header.size()) != ssize_t(header.size())) {
        const std::string what = path + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return report(OpenError::Failed, what);
    }
    m_fd = fd;
    // m_end is where the next chunk goes; chunks and index are placed with positional writes.
    m_end = header.size();
    return OpenError::None;
}

void AviWriter::fail(const std::string& what) {
    m_failed = true;
    m_error = what;
}

// Little-endian 32-bit value written at a fixed offset without moving the file position.
bool AviWriter::pwriteU32(std::uint64_t at, std::uint32_t value) {
    std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                         std::uint8_t(value >> 24)};
    return ::pwrite(m_fd, b, 4, off_t(at)) == 4;
}

// Appends one chunk at m_end in a single pwritev: 8-byte header, data, and a pad byte when the
// size is odd. A chunk above kMaxChunkBytes is refused without marking the writer failed; running
// out of file room marks it failed.
bool AviWriter::writeChunk(std::uint32_t id, ByteSpan data, bool key) {
    if (m_fd < 0 || m_failed) return false;
    if (data.size() > kMaxChunkBytes) return false;
    const std::uint32_t size = std::uint32_t(data.size());
    const std::uint64_t padded = 8 + size + (size & 1);
    // Room for this chunk, every index entry so far and this one, and the idx1 header.
    if (m_end + padded + 8 + 16 * (m_index.size() + 1) > kMaxFileBytes) {
        fail("file full");
        return false;
    }
    std::uint8_t head[8];
    for (int i = 0; i < 4; ++i) head[i] = std::uint8_t(id >> (8 * i));
    for (int i = 0; i < 4; ++i) head[4 + i] = std::uint8_t(size >> (8 * i));
    static const std::uint8_t pad = 0;
    iovec parts[3] = {{head, 8},
                      {const_cast<std::uint8_t*>(data.data()), data.size()},
                      {const_cast<std::uint8_t*>(&pad), size & 1u}};
    const ssize_t wrote = ::pwritev(m_fd, parts, 3, off_t(m_end));
    if (wrote != ssize_t(padded)) {
        // A short write leaves a partial chunk beyond m_end: cut it so the file ends whole.
        cutTo(m_end);
        fail(wrote < 0 ? std::strerror(errno) : "short write");
        return false;
    }
    // idx1 offsets count from the movi fourcc: with movi at 212 the fourcc is at 220 and the first
    // chunk at 224, giving offset 4.
    const std::uint64_t moviData = moviListOffset(m_audio) + 8;  // the 'movi' fourcc
    m_index.push_back({id, key ? kAviKeyFrameFlag : 0, std::uint32_t(m_end - moviData), size});
    m_end += padded;
    return true;
}

bool AviWriter::writeVideo(ByteSpan accessUnit, bool keyFrame) {
    if (!writeChunk(kVideoChunk, accessUnit, keyFrame)) return false;
    ++m_videoFrames;
    m_videoBytes += accessUnit.size();
    // Sizes are refreshed only at key frames, so a file cut off later still has headers up to the
    // latest key frame.
    if (keyFrame) patchSizes(false);
    return true;
}

bool AviWriter::writeAudio(ByteSpan packet) {
    if (!m_audio) return false;
    if (!writeChunk(kAudioChunk, packet, true)) return false;
    ++m_audioChunks;
    // With PCM the length counts units of sampleSize bytes (a 640-byte packet at block align 2
    // adds 320); with coded packets each chunk adds one.
    m_audioLength += m_audio->sampleSize ? std::uint32_t(packet.size() / m_audio->sampleSize) : 1;
    // The largest audio chunk becomes the audio strh's suggested buffer size.
    m_largestAudio = std::max(m_largestAudio, std::uint32_t(packet.size()));
    return true;
}

// Rewrites the RIFF size, movi size, avih total frames and video strh length, plus the audio
// length and suggested size when there is audio; withIndex counts the idx1 chunk (8 + 16 per
// entry) into the RIFF size. Stops at the first failed write.
bool AviWriter::patchSizes(bool withIndex) {
    const std::uint64_t movi = moviListOffset(m_audio);
    const std::uint64_t total = m_end + (withIndex ? 8 + 16 * m_index.size() : 0);
    // movi size covers everything from its fourcc (movi + 8) to m_end.
    bool ok = pwriteU32(kRiffSize, std::uint32_t(total - 8)) &&
              pwriteU32(movi + 4, std::uint32_t(m_end - movi - 8)) &&
              pwriteU32(kAvihTotalFrames, m_videoFrames) &&
              pwriteU32(kVideoStrhData + kStrhLength, m_videoFrames);
    if (m_audio) {
        ok = ok && pwriteU32(kAudioStrhData + kStrhLength, m_audioLength) &&
             pwriteU32(kAudioStrhData + kStrhSuggested, m_largestAudio);
    }
    return ok;
}

bool AviWriter::close() {
    // Returns false when nothing is open or any final write fails; once open, the descriptor is
    // closed in every case.
    if (m_fd < 0) return false;
    bool ok = true;
    Bytes idx;
    ByteWriter w(idx);
    w.u32(fourcc('i', 'd', 'x', '1'));
    w.u32(std::uint32_t(16 * m_index.size()));
    for (const IndexEntry& e : m_index) {
        w.u32(e.id);
        w.u32(e.flags);
        w.u32(e.offset);
        w.u32(e.size);
    }
    // idx1 goes at m_end, right after the last chunk.
    if (::pwrite(m_fd, idx.data(), idx.size(), off_t(m_end)) != ssize_t(idx.size())) {
        // Without a whole index the file ends at its last chunk; the reader walks the chunks.
        cutTo(m_end);
        ok = false;
        // The sizes then leave the index out, matching the file's end after the cut.
        patchSizes(false);
    } else {
        ok = patchSizes(true);
        // Average rate of the whole recording, rounded up.
        const std::uint64_t frames = std::max<std::uint32_t>(m_videoFrames, 1);
        const std::uint64_t perSecond =
            (m_videoBytes * std::uint64_t(m_video.framesPerSecond) + frames - 1) / frames;
        // The value saturates at 0xFFFFFFFF and its result joins the one from patchSizes.
        ok = pwriteU32(kAvihMaxBytesPerSec,
                       std::uint32_t(std::min<std::uint64_t>(perSecond, 0xFFFFFFFFu))) &&
             ok;
    }
    ok = ::close(m_fd) == 0 && ok;
    // m_fd is cleared either way, so a second close and the destructor do nothing more.
    m_fd = -1;
    return ok;
}

void AviWriter::cutTo(std::uint64_t end) {
    // A failed truncate only appends to m_error; the writer's state is set by the caller.
    if (::ftruncate(m_fd, off_t(end)) != 0) m_error += "; cannot cut the file back";
}

}  // namespace velmora::video
