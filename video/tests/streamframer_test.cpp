// The TCP framer against garbage, split reads and false starts.
#include "video/protocol/streamframer.h"

#include <gtest/gtest.h>

#include "video/protocol/videomessages.h"

namespace velmora::video {
namespace {

// Dereferences the result, so payloads must stay within what encodePacket accepts; the largest
// used here is 1023 bytes.
Bytes packetOf(std::uint8_t sub, std::size_t payloadSize, std::uint8_t fill) {
    return *encodePacket({3, sub}, Bytes(payloadSize, fill));
}

// Calls next() until it yields nothing, collecting every packet already complete in the buffer.
std::vector<Packet> drain(StreamFramer& f) {
    std::vector<Packet> out;
    while (auto p = f.next()) out.push_back(std::move(*p));
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StreamFramer, StreamsYieldTheirPacketsWhateverPrecedesThem) {
    const Bytes a = packetOf(1, 3, 0xAA);
    const Bytes b = packetOf(2, 1023, 0x01);  // payload full of marker bytes
    const Bytes empty = packetOf(3, 0, 0);
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t dropped;
    };
    // Expected drops: clean 0; garbage 3 + 2 = 5; in the false starts, each five-byte header
    // announces a length of 1024 (00 04) or 65535 (ff ff), so 5 + 5 = 10.
    const Case cases[] = {
        {"clean", join({a, b, empty}), 0},
        {"garbage before and between", join({{0x00, 0xFF, 0x7E}, a, {0x02, 0x03}, b, empty}), 5},
        // A marker followed by a length of 1024 or more costs one byte each.
        {"false starts",
         join({{0x01, 0x00, 0x00, 0x00, 0x04}, a, {0x01, 0x09, 0x09, 0xFF, 0xFF}, b, empty}), 10},
    };
    for (const Case& c : cases) {
        StreamFramer f;
        f.feed(c.stream);
        const auto packets = drain(f);
        ASSERT_EQ(packets.size(), 3u) << c.name;
        EXPECT_EQ(packets[0].id, (PacketId{3, 1})) << c.name;
        EXPECT_EQ(packets[0].payload, Bytes(3, 0xAA)) << c.name;
        EXPECT_EQ(packets[1].payload, Bytes(1023, 0x01)) << c.name;
        EXPECT_EQ(packets[2].id, (PacketId{3, 3})) << c.name;
        EXPECT_EQ(f.takeDropped(), c.dropped) << c.name;
        EXPECT_EQ(f.buffered(), 0u) << c.name;
    }
}

TEST(StreamFramer, PacketSplitOverReadsIsDeliveredOnceComplete) {
    const Bytes stream = join({{0x55}, packetOf(1, 700, 0x11), packetOf(2, 2, 0x22)});
    // Pieces of 1, 2, 4 and 5 bytes split the five-byte header; 1024 exceeds the 713-byte stream
    // (1 + 705 + 7), so that case arrives in one feed.
    for (std::size_t piece : {1u, 2u, 4u, 5u, 6u, 333u, 1024u}) {
        StreamFramer f;
        std::vector<Packet> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            f.feed(ByteSpan(stream).subspan(at, std::min(piece, stream.size() - at)));
            for (auto& p : drain(f)) got.push_back(std::move(p));
            // Nothing comes out before its last byte arrived.
            const std::size_t fed = std::min(at + piece, stream.size());
            // One garbage byte, a five-byte header and 700 payload bytes: until 706 bytes are fed
            // the first packet is incomplete.
            if (fed < 1 + 5 + 700) {
                EXPECT_TRUE(got.empty()) << piece;
            }
        }
        ASSERT_EQ(got.size(), 2u) << piece;
        EXPECT_EQ(got[0].payload, Bytes(700, 0x11));
        EXPECT_EQ(got[1].payload, Bytes(2, 0x22));
    }
}

TEST(StreamFramer, BufferStaysBoundedUnderEndlessGarbage) {
    StreamFramer f;
    const Bytes junk(4096, 0x7F);
    for (int i = 0; i < 100; ++i) {
        f.feed(junk);
        // 0x7F is never the 01 marker, so every byte is dropped at once and nothing is held.
        EXPECT_FALSE(f.next());
        EXPECT_EQ(f.buffered(), 0u);
    }
    // A marker with a plausible length waits for its bytes, never more than one packet.
    f.feed(Bytes{0x01, 0x02, 0x03, 0xFF, 0x03});
    for (int i = 0; i < 10; ++i) {
        f.feed(Bytes(100, 0x00));
        drain(f);
        EXPECT_LE(f.buffered(), kMaxPacket + 100);
    }
}

}  // namespace
}  // namespace velmora::video
