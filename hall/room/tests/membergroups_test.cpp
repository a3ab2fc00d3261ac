/*
 * Checks member grouping, group header captions, cell comparison for sorting and the sort-column
 * state of the room's member list.
 */
#include "hall/room/membergroups.h"

#include <gtest/gtest.h>

using namespace velmora::hall;

TEST(MemberGroups, PlayerFriendsVipsAndOthers) {
    struct Case {
        bool player;
        bool isFriend;
        qint32 vip;
        int group;
    };
    // The player is group 0 whatever else is true. A friend is group 1 at any VIP level. Any other
    // member goes to group 2 with a nonzero VIP level, otherwise to group 3.
    const Case cases[] = {
        {true, true, 3, 0},   {false, true, 0, 1},  {false, true, 2, 1},
        {false, false, 1, 2}, {false, false, 0, 3},
    };
    for (const Case& c : cases) {
        STRU_ROOMUSER m;
        m.bFriend = c.isFriend;
        m.User.VIPLevel = c.vip;
        EXPECT_EQ(MemberGroup(m, c.player), c.group) << c.player << c.isFriend << c.vip;
    }
    STRU_USERINFO alice;
    alice.UserName = QStringLiteral("alice");
    // The group 0 header greets the player by name and adds VIP wording once VIPLevel is nonzero.
    // The other groups get fixed captions.
    EXPECT_EQ(MemberGroupHeader(0, alice), QStringLiteral("您好，alice，欢迎您。"));
    alice.VIPLevel = 1;
    EXPECT_EQ(MemberGroupHeader(0, alice), QStringLiteral("您好，alice，欢迎您VIP会员。"));
    EXPECT_EQ(MemberGroupHeader(1, alice), QStringLiteral("我的好友"));
    EXPECT_EQ(MemberGroupHeader(2, alice), QStringLiteral("VIP玩家"));
    EXPECT_EQ(MemberGroupHeader(3, alice), QStringLiteral("普通玩家"));
}

TEST(MemberGroups, CellsCompareAsTextOrAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int column;
        int sign;
    };
    // Columns 0 to 2 compare as text, ignoring case, so "10" sorts before "9". From column 3 on,
    // cells compare as 32-bit numbers. Text, or a value too large for 32 bits, counts as 0, so
    // 99999999999 sorts below 1.
    const Case cases[] = {
        {"10", "9", 0, -1},      // the id column is text
        {"Bob", "alice", 1, 1},  // without regard to case
        {"ALICE", "alice", 1, 0},    {"空闲", "空闲", 2, 0},
        {"10", "9", 3, 1},                                // numbers from column 3 on
        {"-5", "3", 4, -1},          {"abc", "0", 5, 0},  // a non-number counts 0
        {"99999999999", "1", 6, -1},                      // beyond 32 bits: not a number
    };
    for (const Case& c : cases) {
        const int cmp =
            CompareMemberCells(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.column);
        EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign) << c.a << " " << c.b << " " << c.column;
    }
}

// The first click on a column sorts ascending and marks its caption △, and a second click turns it
// descending with ▽. Clicking another column starts ascending there and removes the old column's
// mark.
TEST(MemberGroups, ClickingFlipsTheSortedColumnAndMarksItsCaption) {
    MemberSortState s;
    EXPECT_EQ(s.caption(0, QStringLiteral("数字账号")), QStringLiteral("数字账号"));
    s.click(0);
    EXPECT_FALSE(s.descending);
    EXPECT_EQ(s.caption(0, QStringLiteral("数字账号")), QStringLiteral("数字账号△"));
    s.click(0);
    EXPECT_TRUE(s.descending);
    EXPECT_EQ(s.caption(0, QStringLiteral("数字账号")), QStringLiteral("数字账号▽"));
    s.click(4);
    EXPECT_EQ(s.column, 4);
    EXPECT_FALSE(s.descending);
    EXPECT_EQ(s.caption(0, QStringLiteral("数字账号")), QStringLiteral("数字账号"));
    EXPECT_EQ(s.caption(4, QStringLiteral("积分")), QStringLiteral("积分△"));
}
