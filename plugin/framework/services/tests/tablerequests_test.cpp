/*
 * Tests the member context menu built by buildMemberMenu and its click mapping. It then checks the
 * byte layout of the expel, kick, bank and watch frames, the bank result texts and the close
 * decision. The menu holds kMemberMenuItems entries addressed by fixed index. Visibility depends
 * on the player's rights, whether the member is the player, hidden names and chat. Frames are
 * compared byte for byte, with little-endian ids and length-prefixed GBK texts.
 */
#include "plugin/framework/services/tablerequests.h"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"
#include "plugin/framework/services/membermenu.h"

using namespace velmora::plugin;
using velmora::platform::toGbk;

namespace {
MemberMenuContext context() {
    MemberMenuContext c;
    c.memberId = 20002;
    c.ownId = 10001;
    c.displayName = QStringLiteral("Bob");
    c.levelName = QStringLiteral("高手");
    c.gold = 50;
    c.score = 1200;
    c.wins = 3;
    c.losses = 1;
    c.draws = 0;
    c.flees = 0;
    c.netDelay = 30;
    return c;
}
std::vector<int> visibleItems(const MemberMenu& m) {
    std::vector<int> v;
    for (int i = 0; i < kMemberMenuItems; ++i)
        if (m[std::size_t(i)].visible) v.push_back(i);
    return v;
}
}  // namespace

TEST(MemberMenu, CaptionsForAPlayer) {
    const MemberMenu m = buildMemberMenu(context());
    EXPECT_EQ(m[0].caption, QStringLiteral("Bob[20002]"));
    EXPECT_EQ(m[2].caption, QStringLiteral("金币:50"));
    EXPECT_EQ(m[3].caption, QStringLiteral("积分:1200  等级:高手"));
    EXPECT_EQ(m[4].caption, QStringLiteral("胜:3  负:1  平:0"));
    // Three wins and one loss give 0.75, and no flees give 0.00.
    EXPECT_EQ(m[6].caption, QStringLiteral("胜率: 0.75"));
    EXPECT_EQ(m[7].caption, QStringLiteral("逃跑率: 0.00"));
    EXPECT_EQ(m[9].caption, QStringLiteral("网络响应时间间隔: 30"));
    EXPECT_EQ(m[17].caption, QStringLiteral("屏蔽该玩家聊天信息"));
    EXPECT_EQ(m[18].caption, QStringLiteral("禁言此玩家"));
    EXPECT_TRUE(m[5].separator);
    auto c = context();
    c.wins = 0;
    c.losses = 0;
    c.muted = true;
    c.silenced = true;
    c.onlooker = true;
    c.watchedName = QStringLiteral("Cy");
    const MemberMenu n = buildMemberMenu(c);
    // With no wins or losses the rate is a plain 0 instead of a two-decimal ratio.
    EXPECT_EQ(n[6].caption, QStringLiteral("胜率: 0"));
    EXPECT_EQ(n[8].caption, QStringLiteral("旁观对象: Cy"));
    // The watched item shows only for an onlooker and is absent from every case in the visibility
    // table.
    EXPECT_TRUE(n[8].visible);
    EXPECT_EQ(n[17].caption, QStringLiteral("恢复显示该玩家聊天信息"));
    EXPECT_EQ(n[18].caption, QStringLiteral("◆禁言此玩家"));
}

TEST(MemberMenu, VisibilityByRightsSelfAndHiddenNames) {
    struct Case {
        int rights;
        bool self;
        bool hidden;
        bool chat;
        std::vector<int> visible;
    } cases[] = {
        {0, false, false, true, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17}},
        {1, false, false, true, {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 16, 17, 18}},
        {2, false, false, true, {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 16, 17, 18}},
        {2, true, false, true, {0, 1, 2, 3, 4, 5, 6, 7}},
        {2, false, true, true, {1}},
        {0, false, true, false, {}},
        {0, false, false, false, {0, 2, 3, 4, 5, 6, 7, 16, 17}},
        {0, true, true, true, {0, 1, 2, 3, 4, 5, 6, 7, 16, 17}},
    };
    // Rights 1 add items 12, 13 and 18, and rights 2 add 14 as well. The member's own menu keeps
    // only 0 to 7, and hidden names leave only item 1, which also needs chat.
    for (const Case& k : cases) {
        auto c = context();
        c.ownRights = k.rights;
        if (k.self) c.memberId = c.ownId;
        c.namesHidden = k.hidden;
        c.chatEnabled = k.chat;
        if (k.self && k.hidden) {
            // the player's own menu with hidden names: only the "other" items go
            EXPECT_EQ(visibleItems(buildMemberMenu(c)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
            continue;
        }
        EXPECT_EQ(visibleItems(buildMemberMenu(c)), k.visible)
            << k.rights << k.self << k.hidden << k.chat;
    }
}

TEST(MemberMenu, Clicks) {
    EXPECT_EQ(memberMenuClick(0, false).kind, MenuClick::ShowUserInfo);
    EXPECT_EQ(memberMenuClick(11, false).kind, MenuClick::AddFriend);
    // Items 13 and 14 are both kicks, told apart by kickKind 1 and 2.
    EXPECT_EQ(memberMenuClick(13, false).kickKind, 1);
    EXPECT_EQ(memberMenuClick(14, false).kickKind, 2);
    EXPECT_EQ(memberMenuClick(15, false).kind, MenuClick::Expel);
    EXPECT_EQ(memberMenuClick(17, false).kind, MenuClick::ToggleMute);
    // The second argument marks the member as an administrator, as the refusal texts show. Item 18
    // on a non-administrator maps to no action.
    EXPECT_EQ(memberMenuClick(17, true).text, QStringLiteral("不可屏蔽管理员的聊天信息"));
    EXPECT_EQ(memberMenuClick(18, true).text, QStringLiteral("不可禁言管理员"));
    EXPECT_EQ(memberMenuClick(18, false).kind, MenuClick::None);
    EXPECT_EQ(memberMenuClick(99, false).kind, MenuClick::None);
    EXPECT_EQ(muteToggleText(QStringLiteral("Bob"), true),
              QStringLiteral("您已屏蔽玩家\"Bob\"的聊天信息"));
}

TEST(TableRequests, ExpelRecordGoldenAndChecked) {
    const QByteArray reason = toGbk(QStringLiteral("说话不文明"));  // 10 bytes
    const QByteArray rec = expelRecord({10001, 20002, 0, reason});
    // The record holds the 64-bit ids 10001 and 20002, a zero byte, the reason's length 10, and
    // the reason padded with zeros to 40 bytes. That makes 58 bytes in all, so 57 are refused on
    // reading.
    const QByteArray expected = QByteArray("\x11\x27\0\0\0\0\0\0\x22\x4E\0\0\0\0\0\0\x00\x0A", 18) +
                                reason + QByteArray(30, '\0');
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(expelFrame(10001, {10001, 20002, 0, reason}).mid(9, 1), QByteArray("\x04"));
    const auto back = readExpelRecord(rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->target, 20002);
    EXPECT_EQ(back->reason, reason);
    EXPECT_FALSE(readExpelRecord(rec.left(57)));
    QByteArray bad = rec;
    bad[17] = char(200);  // length beyond the field: read at most 40
    EXPECT_EQ(readExpelRecord(bad)->reason.size(), 40);
}

TEST(TableRequests, KickBankAndWatchFrames) {
    EXPECT_EQ(kickFrame(2, 20002, "abc"),
              QByteArray("\x12\x02\x22\x4E\0\0\0\0\0\0\x03\0\0\0abc", 17));
    const QByteArray longReason = toGbk(QString(150, QChar(0x4E2D)));
    // 150 Chinese characters make 300 GBK bytes, which are cut to 200 after the 14-byte head.
    EXPECT_EQ(kickFrame(0, 1, longReason).size(), 14 + 200);
    // After the 0x15 byte the address is padded with zeros to 100 bytes; 100 bytes are accepted
    // and 101 refused.
    EXPECT_EQ(bankRequestFrame("http://x/"), QByteArray("\x15http://x/") + QByteArray(91, '\0'));
    EXPECT_FALSE(bankRequestFrame(QByteArray(101, 'a')));
    EXPECT_EQ(bankRequestFrame(QByteArray(100, 'a'))->size(), 101);
    EXPECT_EQ(watchAnswerPayload(5, true), QByteArray("\x05\0\0\0\0\0\0\0\x01", 9));
    EXPECT_EQ(kickTitle(1), QStringLiteral("请选择24小时踢出的原因"));
    EXPECT_EQ(expelReasons().size(), 4);
}

TEST(TableRequests, BankResultTexts) {
    struct Case {
        int op, dir, result;
        const char* text;
    } cases[] = {
        {0, 0, 0, "请求成功。"},
        {0, 0, 1, "请求失败。"},
        {1, 0, 0, "取出成功。"},
        {1, 1, 1, "存入失败。"},
        {1, 1, 2, "对不起，您还没有启用保险箱功能。"},
        {0, 0, 6, "正在游戏中，不允许使用该功能。"},
        {0, 0, 8, "对不起，密保答案不正确。"},
        {5, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Byte 0 is the operation, byte 1 the direction and byte 10 the result, so 11 bytes is the
        // least accepted. An unknown operation gives an empty text, not nothing.
        QByteArray p(11, '\0');
        p[0] = char(c.op);
        p[1] = char(c.dir);
        p[10] = char(c.result);
        EXPECT_EQ(bankResultText(p), QString::fromUtf8(c.text)) << c.op << c.dir << c.result;
    }
    EXPECT_FALSE(bankResultText(QByteArray(10, '\0')));
}

TEST(CloseQuery, Decisions) {
    CloseContext c;
    c.playing = true;
    EXPECT_EQ(decideClose(c).text,
              QStringLiteral("游戏未结束,如果您现在退出,\r\n将会扣除您的积分或金币! "));
    c.onlooker = true;
    // From a game in progress, an onlooker, or a player who may quit at any time, is let go at
    // once.
    EXPECT_TRUE(decideClose(c).finalizeNow);
    c.onlooker = false;
    c.canQuitAnytime = true;
    EXPECT_TRUE(decideClose(c).finalizeNow);
    c.canQuitAnytime = false;
    c.matchRoom = true;
    EXPECT_EQ(decideClose(c).text, QStringLiteral("比赛未结束，您确定要退出比赛吗？"));
    c.matchRoom = false;
    // When the match allows leaving, the rounds text replaces the general warning until the played
    // rounds reach the required 5.
    c.matchAllowsLeaving = true;
    c.roundsPlayed = 2;
    c.roundsRequired = 5;
    EXPECT_EQ(decideClose(c).text,
              QStringLiteral("您已经玩2局,未玩满5局,退出\r\n将会扣除您的积分或金币! "));
    c.roundsPlayed = 5;
    EXPECT_TRUE(decideClose(c).finalizeNow);
    c.playing = false;
    c.matchAllowsLeaving = false;
    EXPECT_TRUE(decideClose(c).finalizeNow);
}
