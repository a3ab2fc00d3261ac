// Game messages against bytes written out by hand, and the readers against broken frames.

#include "game/messages.h"

#include <gtest/gtest.h>

namespace velmora::lord {
namespace {

// Turns lowercase hex text into bytes, two digits per byte. Any other character, including spaces
// and uppercase letters, is skipped, so goldens can be grouped freely. A trailing odd digit is
// dropped: "0a 1" gives the single byte 10.
Bytes hex(std::string_view text) {
    Bytes out;
    int nibble = -1;
    for (char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

// Pads a golden with n zero bytes, which fill the unused slots of fixed-width card fields.
Bytes zeros(std::size_t n) {
    return Bytes(n, '\0');
}

// Each builder is compared byte for byte with a golden written by hand. A card field is a count
// byte followed by 20 code bytes, padded with zeros, so "CcP" gives 03, three codes and 17 zeros.
// Four-byte values are written low byte first, so a bid of 3 is 03 00 00 00.
TEST(GameMessages, BuildersWriteTheExactLayouts) {
    struct Case {
        const char* name;
        Bytes built;
        Bytes golden;
    };
    PlayStartsMsg ps;
    ps.landlord = 2;
    ps.doubleFactor = {1, 2, 1};
    ps.hands = {"AB", "", "0"};
    ps.bidPoints = 3;
    ps.multiplier = 6;
    CheckMsg check{1, 2, "Cc", "D"};
    // The play-starts golden is a leading byte, the landlord, three four-byte factors, three
    // 21-byte hand fields, then bid points and multiplier. That makes 85 bytes, and the empty
    // middle hand is 21 zero bytes.
    const Case cases[] = {
        {"play", buildPlay(1, "CcP"), hex("00 01 03 43 63 50") + zeros(17)},
        {"pass", buildPass(2), hex("03 02")},
        {"bid", buildBid(2, 3), hex("09 02 03000000 00")},
        {"no bid", buildBid(0, 4), hex("09 00 04000000 00")},
        {"show cards", buildShowCards(1), hex("11 01")},
        {"grab", buildGrab(0, 2), hex("15 00 02000000")},
        {"double", buildDouble(2, 1), hex("16 02 01000000")},
        {"check", buildCheck(check),
         hex("20 01 02") + hex("02 43 63") + zeros(18) + hex("01 44") + zeros(19)},
        {"forced play", buildForcedPlay({0, "p", true}),
         hex("02 00 01 70") + zeros(19) + hex("01")},
        {"forced pass", buildForcedPass(1, false), hex("05 01 00")},
        {"forced pass timeout", buildForcedPass(2, true), hex("05 02 01")},
        {"play starts", buildPlayStarts(ps),
         hex("06 02 01000000 02000000 01000000") + hex("02 41 42") + zeros(18) + zeros(21) +
             hex("01 30") + zeros(19) + hex("03000000 06000000")},
        {"forced bid", buildForcedBid(1), hex("10 01 04000000 01")},
        {"landlord hand", buildLandlordHand(0, "ABCDEFGHIJKLMabcdefg"),
         hex("17 00 14") + "ABCDEFGHIJKLMabcdefg"},
        {"forced grab", buildForcedGrab(2), hex("18 02 01000000")},
    };
    // The case name is streamed so that a failure says which builder broke.
    for (const auto& c : cases) EXPECT_EQ(c.built, c.golden) << c.name;
    // More than 20 codes are cut to 20.
    EXPECT_EQ(buildPlay(0, "ABCDEFGHIJKLMabcdefghij").substr(2, 1), "\x14");
}

// Round trips: each reader must give back the fields its builder wrote. The middle play-starts
// hand has 20 codes, which fills a card field completely.
TEST(GameMessages, ReadersGiveBackWhatWasBuilt) {
    const auto play = readPlay(buildPlay(1, "CcP"));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->seat, 1);
    EXPECT_EQ(play->cards, "CcP");
    EXPECT_EQ(readPass(buildPass(2)), 2);
    const auto bid = readBid(buildBid(2, 4));
    ASSERT_TRUE(bid);
    EXPECT_EQ(bid->value, 4);
    EXPECT_EQ(readShowCards(buildShowCards(0)), 0);
    EXPECT_EQ(readGrab(buildGrab(1, 2))->value, 2);
    EXPECT_EQ(readDouble(buildDouble(1, 2))->seat, 1);
    const auto check = readCheck(buildCheck({2, 0, "10", "ABC"}));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->tableHand, "10");
    EXPECT_EQ(check->turnHand, "ABC");
    const auto fp = readForcedPlay(buildForcedPlay({2, "p", true}));
    ASSERT_TRUE(fp);
    EXPECT_TRUE(fp->timeout);
    EXPECT_FALSE(readForcedPass(buildForcedPass(0, false))->flag);
    PlayStartsMsg ps;
    ps.landlord = 1;
    ps.doubleFactor = {2, 1, 2};
    ps.hands = {"ABC", "abcdefghijklmNOPQRST", "n"};
    ps.bidPoints = 2;
    ps.multiplier = 4;
    const auto back = readPlayStarts(buildPlayStarts(ps));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hands, ps.hands);
    EXPECT_EQ(back->doubleFactor, ps.doubleFactor);
    EXPECT_EQ(back->multiplier, 4);
    EXPECT_EQ(readForcedBid(buildForcedBid(2)), 2);
    EXPECT_EQ(readLandlordHand(buildLandlordHand(1, "ABC"))->cards, "ABC");
    EXPECT_EQ(readForcedGrab(buildForcedGrab(0)), 0);
}

// Returns a copy of the frame with one byte overwritten, so a valid frame can be broken at an
// exact offset.
Bytes patched(Bytes b, std::size_t at, int value) {
    b[at] = static_cast<char>(value);
    return b;
}

// A play frame is 23 bytes: type, seat, count and 20 codes. So 22 bytes is one short, and the
// forced-play flag sits at byte 23. In play starts, the hands begin at 14, bid points at 77 and
// the multiplier at 81. Byte 84 is the multiplier's high byte, so 0x80 makes it negative. Byte 15
// + 21 is the first code of the second hand; it is set to the first hand's 'A'.
TEST(GameMessages, ReadersRefuseBrokenFrames) {
    PlayStartsMsg ps;
    ps.hands = {"AB", "CD", "EF"};
    const Bytes starts = buildPlayStarts(ps);
    struct Case {
        const char* name;
        bool refused;
    };
    // A count of 2 over a single code makes the reader take a zero byte as a card. Patching byte 2
    // of a forced bid or forced grab rewrites the low byte of its four-byte value.
    const Case cases[] = {
        {"empty play", !readPlay("")},
        {"play one byte short", !readPlay(buildPlay(0, "A").substr(0, 22))},
        {"play one byte long", !readPlay(buildPlay(0, "A") + '\0')},
        {"play of seat 3", !readPlay(patched(buildPlay(0, "A"), 1, 3))},
        {"play of seat 255", !readPlay(patched(buildPlay(0, "A"), 1, 255))},
        {"card field of 21", !readPlay(patched(buildPlay(0, "A"), 2, 21))},
        {"card field of 255", !readPlay(patched(buildPlay(0, "A"), 2, 255))},
        {"card that is no card", !readPlay(patched(buildPlay(0, "A"), 3, '#'))},
        {"card field counting zeros", !readPlay(patched(buildPlay(0, "A"), 2, 2))},
        {"card given twice", !readPlay(buildPlay(0, "AA"))},
        {"play read as pass", !readPass(buildPlay(0, "A"))},
        {"bid 0", !readBid(buildBid(0, 0))},
        {"bid 5", !readBid(buildBid(0, 5))},
        {"bid -1", !readBid(buildBid(0, -1))},
        {"grab 3", !readGrab(buildGrab(0, 3))},
        {"double 0", !readDouble(buildDouble(0, 0))},
        {"forced pass flag 2", !readForcedPass(patched(buildForcedPass(0, true), 2, 2))},
        {"forced play flag 7", !readForcedPlay(patched(buildForcedPlay({0, "A", true}), 23, 7))},
        {"forced bid of 3", !readForcedBid(patched(buildForcedBid(0), 2, 3))},
        {"forced grab of 2", !readForcedGrab(patched(buildForcedGrab(0), 2, 2))},
        {"play starts landlord 3", !readPlayStarts(patched(starts, 1, 3))},
        {"play starts factor 3", !readPlayStarts(patched(starts, 2, 3))},
        {"play starts bid 4", !readPlayStarts(patched(starts, 77, 4))},
        {"play starts multiplier 0", !readPlayStarts(patched(starts, 81, 0))},
        {"play starts negative multiplier", !readPlayStarts(patched(starts, 84, 0x80))},
        {"play starts card in two hands", !readPlayStarts(patched(starts, 15 + 21, 'A'))},
        {"check lead seat 9", !readCheck(patched(buildCheck({0, 0, "", ""}), 2, 9))},
        {"landlord hand short", !readLandlordHand(buildLandlordHand(0, "A").substr(0, 10))},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.refused) << c.name;
}

}  // namespace
}  // namespace velmora::lord
