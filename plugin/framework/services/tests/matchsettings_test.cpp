/*
 * Checks MatchSettings against hand-built match-settings frames, and readTipText against tip
 * frames. The payload helper writes each field at the offset the assertions read back: a header
 * value at 2, a header byte at 18, the settings block from 19, a flag byte at 147, the entry count
 * at 148 and 67-byte entries from 152. The table only carries over between apply calls within one
 * test.
 */
#include "plugin/framework/services/matchsettings.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "platform/codepage/codepage.h"

using namespace velmora::plugin;

namespace {
void put32(QByteArray& b, int at, qint32 v) {
    qToLittleEndian<qint32>(v, b.data() + at);
}

// A match-settings payload with `declared` entries in the count and `present` written.
QByteArray payload(int declared, int present) {
    // The size holds the fixed part plus only the `present` entries, so a declared count above
    // `present` names entries the frame does not hold.
    QByteArray p(152 + present * 67, '\0');
    p[0] = char(255);
    put32(p, 2, 7);
    p[18] = 9;
    const int b = 19;
    put32(p, b + 0, 3);   // RequiredRounds
    put32(p, b + 4, 2);   // PointMultiple
    put32(p, b + 8, 5);   // GoldMultiple
    put32(p, b + 32, 2);  // MinPlayerCount
    p[b + 40] = 1;        // MatchRoom
    p[b + 42] = 1;        // ChatOff
    const QByteArray coin = velmora::platform::toGbk(QStringLiteral("豆子"));
    p[b + 45] = char(coin.size());
    p.replace(b + 46, coin.size(), coin);
    // The length byte says 200, but only 19 bytes lie before the flag byte at 147, and the test
    // expects the name cut to those 19.
    p[b + 108] = char(200);  // ScoreName length beyond its field
    p.replace(b + 109, 19, QByteArray(19, 'S'));
    p[147] = 4;
    put32(p, 148, declared);
    for (int i = 0; i < present; ++i) {
        const int e = 152 + i * 67;
        // Each entry holds a 64-bit id 100+i, a three-byte name, a finished byte set only for the
        // first entry, and rounds played i+1. So ids 101 and 102 have played 2 and 3.
        qToLittleEndian<qint64>(100 + i, p.data() + e);
        p.replace(e + 8, 3, QByteArray("P") + char('0' + i) + char(1));
        p[e + 36] = i == 0 ? 1 : 0;
        put32(p, e + 37, i + 1);
    }
    return p;
}
}  // namespace

TEST(MatchSettings, DefaultsAndFields) {
    MatchSettings s;
    EXPECT_EQ(s.pointMultiple(), 1);
    EXPECT_EQ(s.header(), (std::array<std::int32_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(s.scoreName(), QStringLiteral("积分"));
    EXPECT_EQ(s.goldName(), QStringLiteral("金币"));
    EXPECT_EQ(s.gameCoinName(), QStringLiteral("游戏币"));
    ASSERT_TRUE(s.apply(payload(3, 3)));
    EXPECT_EQ(s.header()[0], 7);
    EXPECT_EQ(s.headerByte(), 9);
    EXPECT_EQ(s.requiredRounds(), 3);
    EXPECT_EQ(s.pointMultiple(), 2);
    EXPECT_EQ(s.goldMultiple(), 5);
    EXPECT_TRUE(s.matchRoom());
    EXPECT_TRUE(s.chatOff());
    EXPECT_FALSE(s.hideUserInfo());
    EXPECT_EQ(s.flag2(), 4);
    EXPECT_EQ(s.gameCoinName(), QStringLiteral("豆子"));
    EXPECT_EQ(s.scoreName(), QString(19, QLatin1Char('S')));
    ASSERT_EQ(s.table().size(), 3u);
    EXPECT_EQ(s.matchName(101), QByteArray("P1\x01"));
    EXPECT_EQ(s.roundsPlayed(102), 3);
    EXPECT_EQ(s.roundsPlayed(999), 0);
}

// The count accepts up to 20, and 21 or -1 are refused without touching the table. Entries are
// read only up to the frame's end, as the chopped frame shows.
TEST(MatchSettings, TableReadsOnlyWhatTheFrameHoldsAndKeepsOldOnBadCount) {
    MatchSettings s;
    ASSERT_TRUE(s.apply(payload(20, 5)));  // 20 declared, 5 fit in the frame
    EXPECT_EQ(s.table().size(), 5u);
    ASSERT_TRUE(s.apply(payload(21, 2)));  // count out of range: old table kept
    EXPECT_EQ(s.table().size(), 5u);
    ASSERT_TRUE(s.apply(payload(-1, 0)));
    EXPECT_EQ(s.table().size(), 5u);
    QByteArray cut = payload(2, 2);
    cut.chop(1);  // second entry incomplete
    ASSERT_TRUE(s.apply(cut));
    EXPECT_EQ(s.table().size(), 1u);
    // A 147-byte frame ends just before the flag byte, and a first byte of 254 is not a settings
    // frame; both make apply fail.
    EXPECT_FALSE(s.apply(payload(0, 0).left(147)));
    QByteArray notSettings = payload(0, 0);
    notSettings[0] = char(254);
    EXPECT_FALSE(s.apply(notSettings));
}

TEST(MatchSettings, LeavingTheMatch) {
    MatchSettings s;
    ASSERT_TRUE(s.apply(payload(3, 3)));  // required 3, min players 2; 100 finished
    EXPECT_TRUE(s.mayLeaveMatch(999));    // not in the table
    EXPECT_TRUE(s.mayLeaveMatch(100));    // finished
    EXPECT_EQ(s.unfinishedCount(), 2);
    EXPECT_FALSE(s.mayLeaveMatch(101));  // 2 rounds of 3, 2 unfinished is not below 2
    EXPECT_TRUE(s.mayLeaveMatch(102));   // played 3
}

TEST(MatchSettings, RoomSettingsFrameStoresOnlyItsFlags) {
    MatchSettings s;
    // Sets only the two multiples and the three flags, so the rounds requirement stays at its
    // default of 0.
    s.applyRoomSettings(3, 4, true, true, true);
    EXPECT_EQ(s.pointMultiple(), 3);
    EXPECT_EQ(s.goldMultiple(), 4);
    EXPECT_TRUE(s.matchRoom() && s.hideUserInfo() && s.chatOff());
    EXPECT_EQ(s.requiredRounds(), 0);
}

TEST(TipText, BoundedByPayloadAndZero) {
    // The 0xFE marker opens the text, which ends at the first zero byte or at 500 bytes. An empty
    // body yields an empty array, while any other first byte or no bytes yields nothing.
    EXPECT_EQ(readTipText(QByteArray("\xFEhello\0junk", 11)), QByteArray("hello"));
    EXPECT_EQ(readTipText(QByteArray("\xFE") + QByteArray(600, 'a'))->size(), 500);
    EXPECT_EQ(readTipText(QByteArray("\xFE")), QByteArray());
    EXPECT_FALSE(readTipText(QByteArray("\xFFx")));
    EXPECT_FALSE(readTipText(QByteArray()));
}
