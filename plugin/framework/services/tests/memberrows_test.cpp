/*
 * Tests MemberRows and the id-list, mute-table and display-name helpers from tablelists.
 * MemberRows keeps the player's own row, set by setOwnId, at index 0, and upsert reports each
 * row's index. cellText yields seven columns (id, name, level, score, gold, watched, coins) with
 * masking, and sortByColumn reorders the rows. The `row` helper fills every column, so a masked
 * cell can be told apart from an empty one.
 */
#include "plugin/framework/services/memberrows.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstring>
#include <limits>

#include "plugin/framework/services/tablelists.h"

using namespace velmora::plugin;
using velmora::contract::STRU_PLUGIN_USERINFO;

namespace {
TUserInfo row(qint64 id, const char* name, qint64 score, qint64 gold = 0) {
    TUserInfo u;
    u.UserId = id;
    u.Name = QString::fromUtf8(name);
    u.LevelName = QStringLiteral("L");
    u.Score = score;
    u.Gold = gold;
    u.GameCoins = 7;
    u.Watched = QStringLiteral("w");
    return u;
}

std::vector<qint64> order(const MemberRows& rows) {
    std::vector<qint64> ids;
    for (int i = 0; i < rows.count(); ++i) ids.push_back(rows.row(i).UserId);
    return ids;
}
}  // namespace

TEST(MemberRows, OwnRowFirstOthersAppendedRefreshInPlace) {
    MemberRows rows;
    rows.setOwnId(5);
    rows.upsert(row(7, "b", 1));
    rows.upsert(row(8, "c", 2));
    // The own id arrives last yet lands at index 0, which pushes 7 and 8 down.
    EXPECT_EQ(rows.upsert(row(5, "me", 3)), 0);
    EXPECT_EQ(order(rows), (std::vector<qint64>{5, 7, 8}));
    // A second upsert of id 7 replaces its row at index 1 instead of appending a new one.
    EXPECT_EQ(rows.upsert(row(7, "b2", 9)), 1);
    EXPECT_EQ(rows.row(1).Name, QStringLiteral("b2"));
    EXPECT_TRUE(rows.remove(7));
    EXPECT_FALSE(rows.remove(7));
    EXPECT_EQ(order(rows), (std::vector<qint64>{5, 8}));
}

TEST(MemberRows, MaskingHidesOthersFromColumnOneAndCoinsAlways) {
    MemberRows rows;
    rows.setOwnId(5);
    rows.upsert(row(5, "me", 3, 4));
    rows.upsert(row(7, "b", 1, 2));
    const QStringList own = {"5", "me", "L", "3", "4", "w", "7"};
    // Another member's coins column is always "****", even while information is shown.
    const QStringList otherShown = {"7", "b", "L", "1", "2", "w", "****"};
    const QStringList otherHidden = {"7", "****", "****", "****", "****", "****", "****"};
    for (int c = 0; c < kUserColumns; ++c) {
        EXPECT_EQ(rows.cellText(0, c), own[c]) << c;
        EXPECT_EQ(rows.cellText(1, c), otherShown[c]) << c;
    }
    rows.setHideUserInfo(true);
    for (int c = 0; c < kUserColumns; ++c) {
        EXPECT_EQ(rows.cellText(0, c), own[c]) << c;
        EXPECT_EQ(rows.cellText(1, c), otherHidden[c]) << c;
    }
    // A row or column out of range gives an empty string; here there are two rows and seven
    // columns.
    EXPECT_EQ(rows.cellText(2, 1), QString());
    EXPECT_EQ(rows.cellText(0, 7), QString());
    // Column clicks do nothing while information is hidden.
    EXPECT_FALSE(rows.sortByColumn(3));
    // The refused click leaves column 3's direction at 1.
    EXPECT_EQ(rows.sortDirection(3), 1);
}

TEST(MemberRows, SortingByAColumnTwiceReverses) {
    MemberRows rows;
    rows.setOwnId(5);
    rows.upsert(row(5, "me", 30));
    rows.upsert(row(7, "b", 10));
    rows.upsert(row(8, "c", 20));
    ASSERT_TRUE(rows.sortByColumn(3));
    // A first click sorts descending (direction 0), so scores 30, 20, 10 give 5, 8, 7, and a
    // second click reverses the order. The own row is not pinned while sorting.
    EXPECT_EQ(rows.sortDirection(3), 0);
    EXPECT_EQ(order(rows), (std::vector<qint64>{5, 8, 7}));
    ASSERT_TRUE(rows.sortByColumn(3));
    EXPECT_EQ(order(rows), (std::vector<qint64>{7, 8, 5}));
    ASSERT_TRUE(rows.sortByColumn(0));
    // Column 0 starts its own descending sort, by id: 8, 7, 5.
    EXPECT_EQ(order(rows), (std::vector<qint64>{8, 7, 5}));
    EXPECT_FALSE(rows.sortByColumn(7));
    EXPECT_FALSE(rows.sortByColumn(-1));
}

TEST(TableLists, IdListsMatchWholeIdsOnly) {
    struct Case {
        const char* list;
        qint64 id;
        bool in;
    } cases[] = {
        {"12,345,", 12, true}, {"12,345,", 345, true}, {"12,345,", 34, false},
        {"12,345,", 2, false}, {"", 12, false},        {"12", 12, false},
        {"-5,", -5, true},
    };
    // Lists are comma-terminated, and an id matches only a whole entry followed by a comma. So
    // "12" without a comma never matches, and 34 does not match inside 345.
    for (const Case& c : cases)
        EXPECT_EQ(idListContains(c.list, c.id), c.in) << c.list << " " << c.id;
}

TEST(TableLists, MuteTableSlotsDisplaceAndRejectBadIds) {
    MuteTable t;
    EXPECT_TRUE(t.mute(205));
    // The test relies on 5 and 205 sharing a slot: muting 5 displaces 205, and unmuting an id that
    // is not in its slot changes nothing.
    EXPECT_TRUE(t.mute(5));  // same slot as 205
    EXPECT_TRUE(t.isMuted(5));
    EXPECT_FALSE(t.isMuted(205));
    t.unmute(205);  // not in its slot: 5 stays muted
    EXPECT_TRUE(t.isMuted(5));
    t.unmute(5);
    EXPECT_FALSE(t.isMuted(5));
    EXPECT_FALSE(t.mute(-195));
    EXPECT_FALSE(t.mute(0));
    EXPECT_FALSE(t.isMuted(-195));
    EXPECT_FALSE(t.isMuted(0));
    EXPECT_TRUE(t.mute(std::numeric_limits<qint64>::max()));
    EXPECT_TRUE(t.isMuted(std::numeric_limits<qint64>::max()));
    EXPECT_FALSE(t.isMuted(std::numeric_limits<qint64>::min()));
}

TEST(TableLists, DisplayNames) {
    STRU_PLUGIN_USERINFO m{};
    m.UserId = 7;
    std::memcpy(m.NickName,
                "a\x01"
                "b\x1F"
                "c",
                5);
    // The control bytes 0x01 and 0x1F are dropped. The second argument is the player's own id, so
    // only another member's name is masked.
    EXPECT_EQ(displayName(m, 5, false), QByteArray("abc"));
    EXPECT_EQ(displayName(m, 5, true), QByteArray("****"));
    EXPECT_EQ(displayName(m, 7, true), QByteArray("abc"));
    std::memset(m.NickName, 'x', sizeof m.NickName);  // not terminated: all 24 bytes
    EXPECT_EQ(displayName(m, 5, false), QByteArray(24, 'x'));
    EXPECT_EQ(absentDisplayName(9, "old\x02name"), QByteArray("oldname"));
    // A stored name loses its control bytes, and an empty one becomes the id in angle brackets.
    EXPECT_EQ(absentDisplayName(9, ""), QByteArray("<9>"));
}
