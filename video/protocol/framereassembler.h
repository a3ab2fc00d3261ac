#pragma once
// Rebuilds the video frames of one remote user from their chunks (one per panel). 25 frame
// slots; a chunk goes to its frame's slot, else a free slot, else the slot with the lowest frame
// number is emptied for it. A frame is complete when every index below its count has arrived
// once: duplicates are counted once and never complete a frame. Delivery takes the lowest
// complete frame: the first frame ever, the frame after the last one delivered, or a key frame;
// any other complete frame is dropped and a key frame is awaited. While one is awaited nothing
// happens until three frames are complete; then complete frames are dropped, lowest first,
// until a key frame is the lowest complete one, and that key frame is delivered.
//
// Refused chunks (counted in dropped()): a count of 0 or above 128, an index not below the count,
// data over 1000 bytes, a count or key flag that disagrees with earlier chunks of the frame, and
// chunks of frames at or below the last delivered number (a late duplicate cannot deliver a
// frame twice).

#include <array>
#include <bitset>
#include <optional>

#include "video/protocol/framechunker.h"

namespace velmora::video {

struct AssembledFrame {
    std::uint32_t number = 0;
    bool key = false;
    Bytes data;
};

class FrameReassembler {
public:
    static constexpr int kSlots = 25;
    static constexpr int kAwaitThreshold = 3;

    // Takes one chunk; returns the frames it makes deliverable, in order.
    std::vector<AssembledFrame> add(const ChunkHeader& header, ByteSpan data);
    void reset();

    std::size_t dropped() const { return m_droppedChunks; }
    std::size_t droppedFrames() const { return m_droppedFrames; }
    bool awaitingKey() const { return m_awaitKey; }

private:
    struct Slot {
        std::int64_t frame = -1;
        int count = 0;
        bool key = false;
        int received = 0;
        std::bitset<kMaxChunks> have;
        std::array<Bytes, kMaxChunks> chunks;
        bool complete() const { return frame >= 0 && received == count; }
        void clear();
    };
    Slot* slotFor(std::int64_t frame);
    void deliverReady(std::vector<AssembledFrame>& out);

    std::array<Slot, kSlots> m_slots;
    bool m_delivered = false;
    std::int64_t m_last = -1;
    bool m_awaitKey = false;
    std::size_t m_droppedChunks = 0;
    std::size_t m_droppedFrames = 0;
};

}  // namespace velmora::video
