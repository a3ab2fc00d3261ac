#pragma once
// Cuts an encoded video frame into chunks of at most 1000 bytes. The chunk count is the frame
// length divided by 1000, rounded up; the index counts in 7 bits, so a frame has at most 128
// chunks (128000 bytes). Larger and empty frames are refused (no chunks).

#include <vector>

#include "video/protocol/videomessages.h"

namespace velmora::video {

inline constexpr std::size_t kChunkData = 1000;
inline constexpr int kMaxChunks = 128;
inline constexpr std::size_t kMaxFrameBytes = kChunkData * kMaxChunks;

struct FrameChunk {
    ChunkHeader header;
    ByteSpan data;  // a view into the frame passed to chunkFrame()
};

std::vector<FrameChunk> chunkFrame(std::uint32_t frameNumber, bool key, ByteSpan frame);

}  // namespace velmora::video
