/*
 * Copies incoming chunks into per-frame slots, so the caller's buffer need not outlive add(). Each
 * chunk that completes a frame makes add() call deliverReady(), which hands back every frame now
 * deliverable, in order. Shared state is the slot array, the last delivered number, whether
 * anything was delivered yet, and the await-key flag. reset() empties all of it but keeps both
 * drop counters.
 */
#include "video/protocol/framereassembler.h"

namespace velmora::video {

void FrameReassembler::Slot::clear() {
    frame = -1;
    count = 0;
    key = false;
    received = 0;
    have.reset();
    // Swapping with an empty vector releases each chunk's storage instead of only resetting its
    // size.
    for (Bytes& c : chunks) Bytes().swap(c);
}

void FrameReassembler::reset() {
    for (Slot& s : m_slots) s.clear();
    m_delivered = false;
    m_last = -1;
    m_awaitKey = false;
}

FrameReassembler::Slot* FrameReassembler::slotFor(std::int64_t frame) {
    Slot* free = nullptr;
    Slot* lowest = nullptr;
    for (Slot& s : m_slots) {
        if (s.frame == frame) return &s;
        if (s.frame < 0) {
            if (!free) free = &s;
        } else if (!lowest || s.frame < lowest->frame) {
            lowest = &s;
        }
    }
    if (free) return free;
    // Every slot holds another frame, so the lowest-numbered one is evicted and counted as a
    // dropped frame, even when it was nearly complete.
    ++m_droppedFrames;
    lowest->clear();
    return lowest;
}

std::vector<AssembledFrame> FrameReassembler::add(const ChunkHeader& header, ByteSpan data) {
    std::vector<AssembledFrame> out;
    const int count = header.count;
    const int index = header.index();
    const std::int64_t frame = header.frame;
    // Refusals happen before a slot is taken, so a bad chunk never evicts a frame; m_delivered
    // guards the number test because m_last starts at -1.
    if (count == 0 || count > kMaxChunks || index >= count || data.size() > kChunkData ||
        (m_delivered && frame <= m_last)) {
        ++m_droppedChunks;
        return out;
    }
    Slot* slot = slotFor(frame);
    if (slot->frame < 0) {
        slot->frame = frame;
        slot->count = count;
        slot->key = header.key();
    } else if (slot->count != count || slot->key != header.key()) {
        ++m_droppedChunks;
        return out;
    }
    // A repeated index is refused here, so received counts distinct indexes and reaches count only
    // when all of them are present.
    if (slot->have.test(static_cast<std::size_t>(index))) {
        ++m_droppedChunks;
        return out;
    }
    slot->have.set(static_cast<std::size_t>(index));
    slot->chunks[static_cast<std::size_t>(index)].assign(data.begin(), data.end());
    ++slot->received;
    if (slot->complete()) deliverReady(out);
    return out;
}

void FrameReassembler::deliverReady(std::vector<AssembledFrame>& out) {
    // Once three frames are complete while a key frame is awaited, complete frames are dropped
    // lowest first until a key frame is the lowest, even when fewer than three are left.
    bool draining = false;
    for (;;) {
        Slot* lowest = nullptr;
        int complete = 0;
        for (Slot& s : m_slots) {
            if (!s.complete()) continue;
            ++complete;
            if (!lowest || s.frame < lowest->frame) lowest = &s;
        }
        if (!lowest) return;
        if (m_awaitKey && !draining) {
            if (complete < kAwaitThreshold) return;
            draining = true;
        }
        // Example: last delivered 7; a complete 8 is in order and delivered, a complete non-key 9
        // is cleared and sets m_awaitKey, and a complete key 9 is delivered.
        const bool inOrder = m_delivered && lowest->frame == m_last + 1 && !m_awaitKey;
        if (m_delivered && !inOrder && !lowest->key) {
            lowest->clear();
            ++m_droppedFrames;
            m_awaitKey = true;
            continue;
        }
        AssembledFrame frame;
        frame.number = static_cast<std::uint32_t>(lowest->frame);
        frame.key = lowest->key;
        for (int i = 0; i < lowest->count; ++i)
            frame.data.insert(frame.data.end(), lowest->chunks[i].begin(), lowest->chunks[i].end());
        m_last = lowest->frame;
        m_delivered = true;
        m_awaitKey = false;
        // Clearing every slot at or below the new last frame drops stale partial frames, whose
        // later chunks add() would refuse anyway.
        for (Slot& s : m_slots)
            if (s.frame >= 0 && s.frame <= m_last) s.clear();
        out.push_back(std::move(frame));
    }
}

}  // namespace velmora::video
