// Chunking of encoded frames and their reassembly per remote panel.
#include <gtest/gtest.h>

#include <map>

#include "video/protocol/framereassembler.h"

namespace velmora::video {
namespace {

Bytes frameBytes(std::uint32_t number, std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(number * 31 + i * 7);
    return b;
}

// Frames sent by a fake sender: each frame number's chunks, kept so a test can deliver them in
// any order.
class Sender {
public:
    void frame(std::uint32_t number, std::size_t size, bool key = false) {
        m_frames[number] = frameBytes(number, size);
        m_chunks[number] = chunkFrame(number, key, m_frames[number]);
    }
    const std::vector<FrameChunk>& chunks(std::uint32_t number) { return m_chunks.at(number); }
    const Bytes& bytes(std::uint32_t number) { return m_frames.at(number); }

private:
    std::map<std::uint32_t, Bytes> m_frames;
    std::map<std::uint32_t, std::vector<FrameChunk>> m_chunks;
};

class Reassembly : public ::testing::Test {
protected:
    // Feeds the given chunk indexes of a frame; returns the numbers delivered.
    std::vector<std::uint32_t> feed(std::uint32_t number, std::vector<int> indexes = {}) {
        const auto& chunks = m_sender.chunks(number);
        if (indexes.empty())
            for (int i = 0; i < static_cast<int>(chunks.size()); ++i) indexes.push_back(i);
        std::vector<std::uint32_t> got;
        for (int i : indexes) {
            for (const AssembledFrame& f : m_panel.add(chunks[i].header, chunks[i].data)) {
                EXPECT_EQ(f.data, m_sender.bytes(f.number)) << f.number;
                got.push_back(f.number);
            }
        }
        return got;
    }
    using N = std::vector<std::uint32_t>;
    Sender m_sender;
    FrameReassembler m_panel;
};

TEST(FrameChunker, FramesAreCutIntoNumberedChunksOfAtMost1000Bytes) {
    const Bytes frame = frameBytes(9, 2500);
    const auto chunks = chunkFrame(9, true, frame);
    ASSERT_EQ(chunks.size(), 3u);
    const std::size_t sizes[] = {1000, 1000, 500};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].header.frame, 9u);
        EXPECT_EQ(chunks[i].header.count, 3);
        EXPECT_TRUE(chunks[i].header.key());
        EXPECT_EQ(chunks[i].header.index(), i);
        EXPECT_EQ(chunks[i].data.size(), sizes[i]);
    }
    EXPECT_EQ(chunkFrame(1, false, frameBytes(1, 1000)).size(), 1u);
    EXPECT_EQ(chunkFrame(1, false, frameBytes(1, 1001)).size(), 2u);
    EXPECT_EQ(chunkFrame(1, false, frameBytes(1, 128000)).size(), 128u);
    EXPECT_TRUE(chunkFrame(1, false, frameBytes(1, 128001)).empty());
    EXPECT_TRUE(chunkFrame(1, false, {}).empty());
}

TEST_F(Reassembly, InOrderCompletionDeliversEachFrame) {
    for (std::uint32_t n = 4; n <= 7; ++n) m_sender.frame(n, 2100);
    EXPECT_EQ(feed(4), N{4});
    EXPECT_EQ(feed(5), N{5});
    EXPECT_EQ(feed(6), N{6});
    EXPECT_EQ(feed(7), N{7});
}

TEST_F(Reassembly, ChunksOfFramesInterleavedDeliverInFrameOrder) {
    for (std::uint32_t n = 4; n <= 7; ++n) m_sender.frame(n, 2100);
    EXPECT_EQ(feed(4), N{4});
    EXPECT_EQ(feed(6, {0, 1}), N{});
    EXPECT_EQ(feed(5, {2, 0}), N{});
    EXPECT_EQ(feed(6, {2}), N{});        // 6 is complete but 5 is not
    EXPECT_TRUE(m_panel.awaitingKey());  // it was the lowest complete frame and skipped ahead
}

TEST_F(Reassembly, SkippedFrameWaitsForThreeCompleteThenForAKeyFrame) {
    for (std::uint32_t n = 4; n <= 12; ++n) m_sender.frame(n, 1500, n == 10);
    EXPECT_EQ(feed(4), N{4});
    EXPECT_EQ(feed(5), N{5});
    EXPECT_EQ(feed(7), N{});  // skips ahead of the incomplete 6: dropped
    EXPECT_TRUE(m_panel.awaitingKey());
    EXPECT_EQ(feed(6), N{});   // one complete: waits
    EXPECT_EQ(feed(8), N{});   // two complete: waits
    EXPECT_EQ(feed(9), N{});   // three complete: 6, 8 and 9 are dropped, lowest first
    EXPECT_EQ(feed(10), N{});  // the key frame waits until three are complete again
    EXPECT_EQ(feed(11), N{});
    EXPECT_TRUE(m_panel.awaitingKey());
    EXPECT_EQ(feed(12), (N{10, 11, 12}));  // key frame 10 is the lowest: the wait ends
    EXPECT_FALSE(m_panel.awaitingKey());
}

TEST_F(Reassembly, FirstFrameIsDeliveredWhateverItsNumber) {
    m_sender.frame(1000, 10);
    m_sender.frame(1001, 10);
    EXPECT_EQ(feed(1000), N{1000});
    EXPECT_EQ(feed(1001), N{1001});
}

TEST_F(Reassembly, DuplicatesNeverCompleteAFrame) {
    m_sender.frame(1, 2500, true);
    m_sender.frame(2, 2500);
    EXPECT_EQ(feed(1), N{1});
    EXPECT_EQ(feed(2, {0, 0, 1, 1}), N{});
    EXPECT_EQ(m_panel.dropped(), 2u);
    // A late duplicate of a delivered frame, even a one-chunk key frame, is not delivered again.
    EXPECT_EQ(feed(1, {0, 1, 2}), N{});
    EXPECT_EQ(feed(2, {2}), N{2});
}

TEST_F(Reassembly, FrameWithALostChunkIsNeverDelivered) {
    m_sender.frame(1, 10, true);
    m_sender.frame(2, 3000);
    m_sender.frame(3, 10, true);
    EXPECT_EQ(feed(1), N{1});
    EXPECT_EQ(feed(2, {0, 2}), N{});
    EXPECT_EQ(feed(3), N{3});      // a key frame after the loss is delivered
    EXPECT_EQ(feed(2, {1}), N{});  // the missing chunk arriving late changes nothing
}

TEST_F(Reassembly, BadChunkHeadersAreRefused) {
    m_sender.frame(1, 10, true);
    EXPECT_EQ(feed(1), N{1});
    const Bytes data(10, 1);
    struct Case {
        const char* name;
        ChunkHeader header;
        std::size_t size;
    };
    const Case cases[] = {
        {"count 0", {5, 0, 0}, 10},
        {"count above 128", {5, 200, 0}, 10},
        {"index not below count", {5, 2, 2}, 10},
        {"data over 1000 bytes", {5, 1, 0}, 1001},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.size, 1);
        EXPECT_TRUE(m_panel.add(c.header, bytes).empty()) << c.name;
    }
    EXPECT_EQ(m_panel.dropped(), 4u);
    // A chunk whose count or key flag disagrees with the frame's first chunk is refused.
    EXPECT_TRUE(m_panel.add({2, 2, 0}, data).empty());
    EXPECT_TRUE(m_panel.add({2, 3, 1}, data).empty());
    EXPECT_TRUE(m_panel.add({2, 2, 0x81}, data).empty());
    EXPECT_EQ(m_panel.dropped(), 6u);
    EXPECT_EQ(m_panel.add({2, 2, 1}, data).size(), 1u);
}

TEST_F(Reassembly, FullSlotsMakeRoomByEmptyingTheLowestFrame) {
    m_sender.frame(1, 10, true);
    EXPECT_EQ(feed(1), N{1});
    // 26 incomplete frames: the 26th evicts frame 2, the lowest.
    for (std::uint32_t n = 2; n <= 27; ++n) {
        m_sender.frame(n, 1500);
        EXPECT_EQ(feed(n, {0}), N{});
    }
    EXPECT_EQ(feed(2, {1}), N{});  // 2 was evicted: this chunk starts it afresh, evicting 3
    EXPECT_EQ(feed(2, {0}), N{2});
    EXPECT_EQ(feed(4, {1}), N{});  // 3 was lost to the eviction: 4 skips ahead
    EXPECT_TRUE(m_panel.awaitingKey());
}

}  // namespace
}  // namespace velmora::video
