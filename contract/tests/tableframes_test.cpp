// The table-session frames beside the hall's: golden bytes written from the layouts, and the
// readers' answers to frames that are short or claim more than they hold.

#include "contract/TableFrames.h"

#include <gtest/gtest.h>

#include "golden.h"

namespace velmora::contract::test {
namespace {

// The same id as in the hall tests, so the golden frames below start their id bytes at 08 and end
// at 01.
constexpr qint64 kId = 0x0102030405060708;

// The expected layouts follow the header: the mood payload puts addressee at 0, sender 9 at 8,
// seat 2 at 16 and the length-prefixed "hi" at 24 in 45 zero-padded bytes; the notice's -1 travels
// as ff ff ff ff. The sync state is compared as text, "3,1".
TEST(TableFrames, GoldenBytes) {
    const struct {
        const char* name;
        QByteArray built;
        QByteArray expected;
    } cases[] = {
        {"rights", buildUserRights(kId, 2), golden(10, {{0, "08 08 07 06 05 04 03 02 01 02"}})},
        {"seat", buildUserSeat({kId, 3, true, false}),
         golden(12, {{0, "0e 08 07 06 05 04 03 02 01 03 01 00"}})},
        {"delay", buildUserDelay(kId, 0x1234),
         golden(13, {{0, "1e 08 07 06 05 04 03 02 01 34 12"}})},
        {"leave", buildLeaveTable(kId), golden(9, {{0, "0b 08 07 06 05 04 03 02 01"}})},
        {"seat request", buildSeatRequest(4, true), golden(3, {{0, "0d 04 01"}})},
        {"mood", buildMoodPayload({kId, 9, 2, "hi"}),
         golden(45, {{0, "08 07 06 05 04 03 02 01 09"}, {16, "02"}, {24, "02 68 69"}})},
        {"notice", buildTableNoticePayload({1, -1, 7, "ab"}),
         golden(12, {{0, "01 00 00 00 ff ff ff ff 07 02 61 62"}})},
        {"sync state", buildSyncStatePayload(3, 1), QByteArray("3,1")},
    };
    for (const auto& c : cases) {
        // Names the case in any failure from the comparison inside the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built.toHex(' '), c.expected.toHex(' '));
    }
}

TEST(TableFrames, RoundTrips) {
    STRU_PLUGIN_USERINFO m{};
    m.UserId = kId;
    // Seat 9 is the highest the readers accept, so it shows the upper bound passes.
    m.SeatIndex = 9;
    const auto enter = readUserEnter(buildUserEnter(m));
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->UserId, kId);
    const auto seat = readUserSeat(buildUserSeat({kId, 9, false, true}));
    ASSERT_TRUE(seat);
    EXPECT_EQ(seat->seat, 9);
    EXPECT_TRUE(seat->applied);
    const auto mood = readMoodPayload(buildMoodPayload({1, 2, 3, "x"}));
    ASSERT_TRUE(mood);
    EXPECT_EQ(mood->text, "x");
    const auto notice = readTableNoticePayload(buildTableNoticePayload({5, 6, 7, "n"}));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "n");
}

TEST(TableFrames, ReadersRefuseWhatDoesNotFit) {
    STRU_PLUGIN_USERINFO m{};
    // Seat 10 is one past the range, so the enter reader refuses an otherwise whole record.
    m.SeatIndex = 10;
    EXPECT_FALSE(readUserEnter(buildUserEnter(m)));
    // A kind-10 frame is the kind byte plus a 308-byte record, so 308 bytes is one short.
    EXPECT_FALSE(readUserEnter(buildUserEnter(STRU_PLUGIN_USERINFO{}).left(308)));
    QByteArray seat = buildUserSeat({1, 0, true, true});
    // Byte 9 of a seat frame is the seat; 10 is out of range.
    seat[9] = 10;
    EXPECT_FALSE(readUserSeat(seat));
    EXPECT_FALSE(readUserSeat(seat.left(11)));
    EXPECT_FALSE(readUserRights(buildUserRights(1, 1).left(9)));
    EXPECT_FALSE(readUserDelay(buildUserDelay(1, 1).left(12)));
    // The length byte claims 5 but only 3 bytes follow.
    EXPECT_FALSE(
        readShortString("\x05"
                        "abc",
                        0, 10));
    // Five bytes are present but the limit is 4; the next case shows a length equal to the limit
    // passes.
    EXPECT_FALSE(
        readShortString("\x05"
                        "abcde",
                        0, 4));
    EXPECT_EQ(*readShortString("\x05"
                               "abcde",
                               0, 5),
              "abcde");
    // An empty input has no length byte, and a negative offset is refused before any byte is read.
    EXPECT_FALSE(readShortString("", 0, 5));
    EXPECT_FALSE(readShortString("a", -1, 5));
}

// Worked readings: "12,0" gives a two-digit seat; "x,1" gives seat 0; "3,x" gives flag 0; "3,17"
// reads only the 1 after the comma; "3," is not longer than 2 characters and "311" has no comma,
// so both give nothing.
TEST(TableFrames, SyncStateReading) {
    const struct {
        QByteArray text;
        std::optional<std::pair<int, int>> expected;
    } cases[] = {
        {"3,1", std::pair{3, 1}}, {"3,0", std::pair{3, 0}}, {"12,0", std::pair{12, 0}},
        {"x,1", std::pair{0, 1}}, {"3,x", std::pair{3, 0}}, {"3,17", std::pair{3, 1}},
        {"3,", std::nullopt},     {"311", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto s = readSyncStatePayload(c.text);
        ASSERT_EQ(bool(s), bool(c.expected));
        if (s) EXPECT_EQ(std::pair(s->seat, s->flag), *c.expected);
    }
}

}  // namespace
}  // namespace velmora::contract::test
