// Golden bytes for the video packets, written by hand from the wire layout (not from the
// encoder), and the refusal of payloads whose sizes disagree.
#include "video/protocol/videomessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace velmora::video {
namespace {

// Splits on whitespace and reads each token as base 16, so the double spaces that group fields
// below carry no meaning.
Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// `n` zero bytes in the hex notation.
std::string z(int n) {
    std::string out;
    // Each zero carries a leading space and the result a trailing one, so pieces join cleanly:
    // "31" + z(2) gives "31 00 00 ".
    for (int i = 0; i < n; ++i) out += " 00";
    return out + " ";
}

// encode returns an optional so that a refused encoding fails the case through ASSERT_TRUE instead
// of being dereferenced.
struct GoldenCase {
    const char* name;
    std::function<std::optional<Bytes>()> encode;
    std::string expected;
};

UserRecord bob() {
    // Each field gets a distinct value so its bytes are easy to find in kBobRecord.
    UserRecord r;
    r.userId = 0x01020304;
    r.nick = "10002";
    r.state = 1;
    r.camera = 2;
    r.level = 240;
    r.chatMode = 1;
    return r;
}

// 40 bytes: the id little-endian (04 03 02 01), the nick as ASCII padded with zeros to 32 bytes (5
// + 27), then one byte each for state, camera, level (240 = f0) and chatMode.
const std::string kBobRecord = "04 03 02 01  31 30 30 30 32" + z(27) + "01 02 f0 01";

// Each expected string is the byte 01, the two pair bytes, a little-endian 2-byte payload length,
// then the payload; hello, for example, is only the header with length 00 00.
std::vector<GoldenCase> goldenCases() {
    return {
        {"hello", [] { return std::optional(emptyPacket(msg::kHello)); }, "01 01 01 00 00"},
        {"challenge",
         [] {
             // The first field takes 2 bytes and the value 4, little-endian: 2 + 4 = 6 bytes.
             return encodeMessage(Challenge{0, 0xA1B2C3D4});
         },
         "01 01 02 06 00 00 00 d4 c3 b2 a1"},
        {"login",
         [] {
             // 64 = 0x40: a 30-byte name field ("10001" and 25 zeros), a 30-byte password field,
             // then a 4-byte field.
             return encodeMessage(Login{"10001", "", 0});
         },
         "01 01 05 40 00  31 30 30 30 31" + z(25) + z(30) + "00 00 00 00"},
        {"long login",
         [] {
             // A 4-byte value, 1 byte, 2-byte name and password lengths (1 and 3), then the texts
             // with no terminator: 4 + 1 + 2 + 2 + 1 + 3 = 13 = 0x0d.
             return encodeMessage(LongLogin{2, "7", "abc"});
         },
         "01 01 11 0d 00  02 00 00 00  00  01 00  03 00  37  61 62 63"},
        {"login answer",
         [] {
             // A 2-byte result then the 40-byte record: 42 = 0x2a.
             return encodeMessage(LoginAnswer{0, bob()});
         },
         "01 01 06 2a 00  00 00  " + kBobRecord},
        {"enter room",
         [] {
             // -2 in two's complement is fe ff ff ff; 4 + 30 + 4 = 38 = 0x26.
             return encodeMessage(EnterRoom{-2, "", 0});
         },
         "01 02 01 26 00  fe ff ff ff" + z(30) + "00 00 00 00"},
        {"user entered",
         [] {
             // A 4-byte value then the record: 44 = 0x2c.
             return encodeMessage(UserEntered{{7, bob()}});
         },
         "01 02 07 2c 00  07 00 00 00  " + kBobRecord},
        {"leave request",
         [] {
             // The third 4-byte field is not given and encodes as zero: 12 bytes.
             return encodeMessage(LeaveRequest{7, 9});
         },
         "01 02 08 0c 00  07 00 00 00  09 00 00 00  00 00 00 00"},
        {"mic changed",
         [] {
             return encodeMessage(MicChanged{{7, 3, 9}});
         },
         "01 02 15 09 00  07 00 00 00  03  09 00 00 00"},
        {"private chat",
         [] {
             // 402 = 0x192, written 92 01 00 00; 4 + 1 + 4 + 4 + 4 = 17 = 0x11.
             return encodeMessage(PrivateChat{7, 2, 9, 10, 402});
         },
         "01 02 31 11 00  07 00 00 00  02  09 00 00 00  0a 00 00 00  92 01 00 00"},
        {"text",
         [] {
             // The text follows a 2-byte length (02 00); 4 + 4 + 4 + 1 + 2 + 2 = 17.
             return encodeMessage(TextMessage{7, 9, -1, 1, text("hi")});
         },
         "01 03 01 11 00  07 00 00 00  09 00 00 00  ff ff ff ff  01  02 00  68 69"},
        {"video chunk",
         [] {
             // Frame 0x0100 as 4 bytes (00 01 00 00), one byte each for 3 and 0x82, three zero
             // bytes, a 2-byte length and the data: 12 + 4 + 1 + 1 + 3 + 2 + 3 = 26 = 0x1a.
             return encodeMessage(VideoChunk{7, 9, -1, {0x0100, 3, 0x82}, text("xyz")});
         },
         "01 03 23 1a 00  07 00 00 00  09 00 00 00  ff ff ff ff  00 01 00 00  03  82  00 00 00  03 "
         "00"
         "  78 79 7a"},
        {"stream open",
         [] {
             return encodeMessage(StreamOpen{7, 9, 10, 1, 1});
         },
         "01 03 61 11 00  07 00 00 00  09 00 00 00  0a 00 00 00  01  01 00 00 00"},
        {"udp register",
         [] {
             // 0x7F000001 becomes 01 00 00 7f, and 40000 = 0x9c40 becomes 40 9c: 14 bytes.
             return encodeMessage(UdpRegister{7, 9, 0x7F000001, 40000});
         },
         "01 04 01 0e 00  07 00 00 00  09 00 00 00  01 00 00 7f  40 9c"},
        {"peer endpoints",
         [] {
             // Ports take 2 bytes: 5000 = 0x1388 is 88 13 and 5001 is 89 13; 16 bytes in all.
             return encodeMessage(PeerEndpoints{9, 0xC0A80102, 5000, 0x0A000001, 5001});
         },
         "01 04 03 10 00  09 00 00 00  02 01 a8 c0  88 13  01 00 00 0a  89 13"},
        {"probe",
         [] {
             // The second argument picks the pair: the same PeerHello body goes out as 01 04 22
             // here and as 01 04 04 in the keep-alive case.
             return encodeMessage(PeerHello{7, 9}, msg::kProbe);
         },
         "01 04 22 08 00  07 00 00 00  09 00 00 00"},
        {"relay",
         [] {
             return encodeMessage(Relay{7, 10, 1, 0});
         },
         "01 04 42 0d 00  07 00 00 00  0a 00 00 00  01  00 00 00 00"},
        {"challenge answer", [] { return encodeMessage(ChallengeAnswer{0x01020304}); },
         "01 01 03 04 00  04 03 02 01"},
        {"handshake done", [] { return encodeMessage(HandshakeDone{1}); }, "01 01 04 02 00  01 00"},
        {"server settings",
         [] {
             // Fifteen 4-byte values, 60 = 0x3c: 18200 = 0x4718 first, thirteen zero values (52
             // bytes), -1 last.
             ServerSettings s;
             s.values[0] = 18200;
             s.values[14] = -1;
             return encodeMessage(s);
         },
         "01 01 07 3c 00  18 47 00 00" + z(52) + "ff ff ff ff"},
        {"ping", [] { return std::optional(emptyPacket(msg::kPing)); }, "01 01 09 00 00"},
        {"device flags",
         [] {
             return encodeMessage(DeviceFlags{9, 6});
         },
         "01 01 0a 05 00  09 00 00 00  06"},
        {"logout", [] { return std::optional(emptyPacket(msg::kLogout)); }, "01 01 0b 00 00"},
        {"no reconnect", [] { return encodeMessage(NoReconnect{1}); }, "01 01 0e 01 00  01"},
        {"enter answer",
         [] {
             // 305 = 0x131 in a 4-byte field; the enter request answer below writes it in 2 bytes
             // (31 01).
             return encodeMessage(EnterAnswer{7, 305});
         },
         "01 02 02 08 00  07 00 00 00  31 01 00 00"},
        {"enter request",
         [] {
             // The text field is 30 bytes, "ab" and 28 zeros: 38 = 0x26 in all.
             return encodeMessage(EnterRequest{7, 9, "ab"});
         },
         "01 02 03 26 00  07 00 00 00  09 00 00 00  61 62" + z(28)},
        {"enter request answer",
         [] {
             return encodeMessage(EnterRequestAnswer{7, 9, 305});
         },
         "01 02 04 0a 00  07 00 00 00  09 00 00 00  31 01"},
        {"room user",
         [] {
             return encodeMessage(RoomUser{7, bob()});
         },
         "01 02 05 2c 00  07 00 00 00  " + kBobRecord},
        {"room list done", [] { return encodeMessage(RoomListDone{7}); },
         "01 02 06 04 00  07 00 00 00"},
        {"user left",
         [] {
             return encodeMessage(UserLeft{7, 9});
         },
         "01 02 08 08 00  07 00 00 00  09 00 00 00"},
        {"room record",
         [] {
             // Fourteen 4-byte values, 56 = 0x38; index 13 is the last.
             RoomRecord r;
             r.values[0] = 7;
             r.values[13] = 1;
             return encodeMessage(r);
         },
         "01 02 09 38 00  07 00 00 00" + z(48) + "01 00 00 00"},
        {"mic initial",
         [] {
             return encodeMessage(MicSlot{7, 0, 9});
         },
         "01 02 0a 09 00  07 00 00 00  00  09 00 00 00"},
        {"mic ask", [] { return encodeMessage(MicAsk{}); }, "01 02 11 04 00  ff ff ff ff"},
        {"mic granted",
         [] {
             return encodeMessage(MicGranted{{7, 9, 9}});
         },
         "01 02 12 09 00  07 00 00 00  09  09 00 00 00"},
        {"mic give back", [] { return encodeMessage(MicGiveBack{}); },
         "01 02 14 04 00  ff ff ff ff"},
        {"user state",
         [] {
             return encodeMessage(UserState{7, 9, 1, 2, 0});
         },
         "01 02 16 14 00  07 00 00 00  09 00 00 00  01 00 00 00  02 00 00 00  00 00 00 00"},
        {"chat mode",
         [] {
             return encodeMessage(ChatMode{7, 9, 1});
         },
         "01 02 35 09 00  07 00 00 00  09 00 00 00  01"},
        {"server values",
         [] {
             // 0x0203 in a 2-byte field is 03 02; 4 + 2 + 2 = 8.
             return encodeMessage(ServerValues{7, 1, 0x0203});
         },
         "01 02 41 08 00  07 00 00 00  01 00  03 02"},
        {"enter request gone",
         [] {
             return encodeMessage(EnterRequestGone{7, 9});
         },
         "01 02 42 08 00  07 00 00 00  09 00 00 00"},
        {"raw buffer",
         [] {
             return encodeMessage(RawBuffer{9, text("ab")});
         },
         "01 03 02 08 00  09 00 00 00  02 00  61 62"},
        {"audio",
         [] {
             return encodeMessage(AudioPacket{7, 9, -1, text("a")});
         },
         "01 03 43 0f 00  07 00 00 00  09 00 00 00  ff ff ff ff  01 00  61"},
        {"udp registered", [] { return std::optional(emptyPacket(msg::kUdpRegistered)); },
         "01 04 02 00 00"},
        {"keep-alive",
         [] {
             return encodeMessage(PeerHello{7, 9});
         },
         "01 04 04 08 00  07 00 00 00  09 00 00 00"},
        {"probe request",
         [] {
             return encodeMessage(ProbeRequest{7, 9, 10});
         },
         "01 04 21 0c 00  07 00 00 00  09 00 00 00  0a 00 00 00"},
        {"probe answer",
         [] {
             return encodeMessage(PeerHello{7, 9}, msg::kProbeAnswer);
         },
         "01 04 23 08 00  07 00 00 00  09 00 00 00"},
        {"probe confirm",
         [] {
             return encodeMessage(PeerHello{7, 9}, msg::kProbeConfirm);
         },
         "01 04 24 08 00  07 00 00 00  09 00 00 00"},
        {"whiteboard operate",
         [] {
             // info is 28 bytes with its first and last set: 4 + 4 + 4 + 1 + 28 = 41 = 0x29.
             WhiteboardOperate w{7, 9, 3, 2, {}};
             w.info[0] = 0xAA;
             w.info[27] = 0xBB;
             return encodeMessage(w);
         },
         "01 05 01 29 00  07 00 00 00  09 00 00 00  03 00 00 00  02  aa" + z(26) + "bb"},
        {"whiteboard draw",
         [] {
             // 4 + 4 + 4 + 1, a 2-byte length and two data bytes: 17 = 0x11.
             return encodeMessage(WhiteboardDraw{7, 9, 3, 4, text("xy")});
         },
         "01 05 02 11 00  07 00 00 00  09 00 00 00  03 00 00 00  04  02 00  78 79"},
    };
}

TEST(VideoMessages, GoldenBytes) {
    // Every case is compared byte for byte against hex(expected), so any change in field order,
    // width or byte order shows here.
    for (const GoldenCase& c : goldenCases()) {
        const auto bytes = c.encode();
        ASSERT_TRUE(bytes) << c.name;
        EXPECT_EQ(*bytes, hex(c.expected)) << c.name;
        // The datagram form reads back with the same pair and payload.
        const auto packet = decodeDatagram(*bytes);
        ASSERT_TRUE(packet) << c.name;
        EXPECT_EQ(packet->payload, Bytes(bytes->begin() + 5, bytes->end())) << c.name;
    }
}

TEST(VideoMessages, ReadsBackWhatWasWritten) {
    const auto chunk =
        decodeDatagram(*encodeMessage(VideoChunk{7, 9, -1, {77, 2, 0x81}, text("abc")}));
    ASSERT_TRUE(chunk);
    const auto c = parseMessage<VideoChunk>(chunk->payload);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->chunk.frame, 77u);
    EXPECT_EQ(c->chunk.count, 2);
    EXPECT_TRUE(c->chunk.key());
    EXPECT_EQ(c->chunk.index(), 1);
    EXPECT_EQ(c->data, text("abc"));

    // The login answer golden payload without its header: a 2-byte result then kBobRecord.
    const auto answer = parseMessage<LoginAnswer>(hex("00 00 " + kBobRecord));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->user, bob());
    EXPECT_TRUE(answer->user.invisibleManager());

    // The long login golden payload; name and password come back through their length fields.
    const auto login = parseMessage<LongLogin>(hex("02 00 00 00  00  01 00  03 00  37  61 62 63"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->name, "7");
    EXPECT_EQ(login->password, "abc");
}

TEST(VideoMessages, FullTextFieldHasNoTerminatorAndLongerTextIsCut) {
    const std::string thirty(30, 'a');
    // A 32-character name and a 30-character password: the name field keeps 30 'a' and drops "bc",
    // and the password fills its field exactly; 5 + 64 = 69 bytes.
    const auto packet = encodeMessage(Login{thirty + "bc", thirty, 0});
    ASSERT_TRUE(packet);
    ASSERT_EQ(packet->size(), 5u + 64u);
    EXPECT_EQ((*packet)[5 + 29], 'a');
    EXPECT_EQ((*packet)[5 + 30], 'a');  // the password starts right after, no NUL between
    // Reading stops at the field's end, so a full field needs no terminator and reads back as 30
    // characters.
    const auto back = parseMessage<Login>(Bytes(packet->begin() + 5, packet->end()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, thirty);
}

TEST(VideoMessages, PayloadsWhoseSizesDisagreeAreRefused) {
    struct Case {
        const char* name;
        std::function<bool()> parses;
    };
    // A RoomUser needs 4 + 40 = 44 bytes and an EnterAnswer exactly 8, as in the golden cases, so
    // 43 and 9 are both refused below.
    const Case cases[] = {
        {"text length beyond the packet",
         [] {
             // After the byte 00 comes a length of 5, but only two bytes follow.
             return parseMessage<TextMessage>(
                        hex("07 00 00 00 09 00 00 00 ff ff ff ff 00 05 00 68 69"))
                 .has_value();
         }},
        {"text length short of the packet",
         [] {
             // A length of 1 with two bytes present: surplus bytes are refused as well.
             return parseMessage<TextMessage>(
                        hex("07 00 00 00 09 00 00 00 ff ff ff ff 00 01 00 68 69"))
                 .has_value();
         }},
        {"buffer length beyond the packet",
         [] { return parseMessage<RawBuffer>(hex("09 00 00 00 e8 03 41")).has_value(); }},
        {"chunk data length disagrees",
         [] {
             // The data length field says 4 (04 00), but three bytes follow.
             return parseMessage<VideoChunk>(hex("07 00 00 00 09 00 00 00 ff ff ff ff 00 01 00 00 "
                                                 "03 82 00 00 00 04 00 78 79 7a"))
                 .has_value();
         }},
        {"whiteboard draw length disagrees",
         [] {
             // Length 9 (09 00) with one byte of data.
             return parseMessage<WhiteboardDraw>(
                        hex("07 00 00 00 09 00 00 00 01 00 00 00 02 09 00 61"))
                 .has_value();
         }},
        {"long login lengths disagree",
         [] {
             // Lengths 2 and 3 need five text bytes; four are present.
             return parseMessage<LongLogin>(hex("00 00 00 00 00 02 00 03 00 37 61 62 63"))
                 .has_value();
         }},
        {"user record one byte short",
         [] { return parseMessage<RoomUser>(Bytes(4 + 39, 0)).has_value(); }},
        {"fixed message with a trailing byte",
         [] { return parseMessage<EnterAnswer>(Bytes(9, 0)).has_value(); }},
        {"empty payload for a room record",
         [] { return parseMessage<RoomRecord>(Bytes{}).has_value(); }},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.parses()) << c.name;
}

TEST(VideoMessages, NoPayloadOf1024BytesIsProducedOrAccepted) {
    // 1023 is the largest payload encodePacket produces.
    EXPECT_TRUE(encodePacket(msg::kBuffer, Bytes(1023, 0)));
    EXPECT_FALSE(encodePacket(msg::kBuffer, Bytes(1024, 0)));
    // WhiteboardDraw spends 4 + 4 + 4 + 1 + 2 = 15 bytes before its data, so 1008 data bytes reach
    // 1023 and 1009 reach 1024.
    EXPECT_FALSE(encodeMessage(WhiteboardDraw{1, 2, 3, 4, Bytes(1009, 0)}));
    EXPECT_TRUE(encodeMessage(WhiteboardDraw{1, 2, 3, 4, Bytes(1008, 0)}));

    Bytes big = {0x01, 3, 2, 0x00, 0x04};  // length 1024
    big.resize(5 + 1024);
    EXPECT_FALSE(decodeDatagram(big));
    // The header announces 10 bytes but 11 follow: a datagram must hold exactly its packet.
    Bytes mismatch = *encodePacket(msg::kBuffer, Bytes(10, 0));
    mismatch.push_back(0);
    EXPECT_FALSE(decodeDatagram(mismatch));
    // A first byte other than 01 is refused.
    EXPECT_FALSE(decodeDatagram(hex("02 01 01 00 00")));
    // Four bytes cannot hold the five-byte header.
    EXPECT_FALSE(decodeDatagram(hex("01 01 01 00")));
}

TEST(VideoMessages, Ipv4TextAndWireNumber) {
    EXPECT_EQ(parseIpv4("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(parseIpv4("192.168.1.2"), 0xC0A80102u);
    // Too few or too many parts, an octet over 255, letters, a trailing space, a host name and an
    // empty part are all refused.
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "localhost", "1..2.3"})
        EXPECT_FALSE(parseIpv4(bad)) << bad;
    // The number prints back as the same dotted text parseIpv4 read above.
    EXPECT_EQ(formatIpv4(0xC0A80102u), "192.168.1.2");
}

}  // namespace
}  // namespace velmora::video
