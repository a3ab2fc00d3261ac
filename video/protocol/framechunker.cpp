/*
 * Splits one frame into views of kChunkData bytes, each tagged with the frame number, the chunk
 * count and its index with the key bit.
 */
#include "video/protocol/framechunker.h"

namespace velmora::video {

std::vector<FrameChunk> chunkFrame(std::uint32_t frameNumber, bool key, ByteSpan frame) {
    std::vector<FrameChunk> chunks;
    if (frame.empty() || frame.size() > kMaxFrameBytes) return chunks;
    // Ceiling division: 2500 bytes give 3 chunks.
    const std::size_t count = (frame.size() + kChunkData - 1) / kChunkData;
    chunks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        FrameChunk c;
        c.header.frame = frameNumber;
        c.header.count = static_cast<std::uint8_t>(count);
        c.header.flags = static_cast<std::uint8_t>((key ? 0x80 : 0) | (i & 0x7F));
        const std::size_t offset = i * kChunkData;
        // Every chunk gets a full 1000 bytes except the last, so the 2500-byte frame ends with a
        // 500-byte view.
        c.data = frame.subspan(offset, std::min(kChunkData, frame.size() - offset));
        chunks.push_back(c);
    }
    return chunks;
}

}  // namespace velmora::video
