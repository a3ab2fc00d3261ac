/*
 * Tests reactToExpel, which picks an ExpelReaction from a record's kind, requester and target and
 * from the context: own id, seat, running game, dialog presence and idleness. The texts it builds
 * use the target name and reason. It also tests watchAnswerLine's texts for a watch answer.
 */
#include "plugin/framework/services/expelflow.h"

#include <gtest/gtest.h>

using namespace velmora::plugin;

namespace {
// Own id 1, seated, with a target name and reason used in the expected texts.
ExpelContext context() {
    ExpelContext c;
    c.ownId = 1;
    c.seated = true;
    c.targetName = QStringLiteral("Bob");
    c.reason = QStringLiteral("说话不文明");
    return c;
}
}  // namespace

// Kind 0 reaches only the requester: a dialog when one exists, otherwise a chat line. Kind 1 asks
// for a vote only with an idle dialog, from another requester, against someone else. Kind 2 is a
// done line for others or SelfExpelled, except during a running game. Unknown kinds give None.
TEST(ExpelFlow, ReactionsByKindAndRole) {
    using K = ExpelReaction::Kind;
    struct Case {
        std::uint8_t kind;
        qint64 requester, target;
        bool running, dialog, idle;
        K expected;
    } cases[] = {
        {0, 1, 2, false, true, true, K::RefusedDialog},
        {0, 1, 2, false, false, true, K::RefusedLine},
        {0, 3, 2, false, true, true, K::None},
        {1, 3, 2, false, true, true, K::VoteDialog},
        {1, 3, 2, false, true, false, K::None},  // dialog busy
        {1, 1, 2, false, true, true, K::None},   // own proposal
        {1, 3, 1, false, true, true, K::None},   // against the player
        {2, 3, 2, true, true, true, K::DoneLine},
        {2, 3, 1, false, true, true, K::SelfExpelled},
        {2, 3, 1, true, true, true, K::None},  // a seated player in a running game ignores it
        {9, 3, 2, false, true, true, K::None},
    };
    for (const Case& k : cases) {
        auto c = context();
        c.gameRunning = k.running;
        c.dialogPresent = k.dialog;
        c.dialogIdle = k.idle;
        EXPECT_EQ(reactToExpel({k.requester, k.target, k.kind, {}}, c).kind, k.expected)
            << int(k.kind) << " " << k.requester << " " << k.target;
    }
    // The dialog text breaks with "\r\n", while the fallback line joins with a comma. An unseated
    // player gets no vote, and the text for being the target differs from both.
    auto c = context();
    EXPECT_EQ(reactToExpel({1, 2, 0, {}}, c).text,
              QStringLiteral("驱逐玩家\"Bob\"无效\r\n原因：\"说话不文明\""));
    EXPECT_EQ(reactToExpel({1, 2, 0, {}}, c).fallbackLine,
              QStringLiteral("驱逐玩家\"Bob\"无效，原因：\"说话不文明\""));
    EXPECT_EQ(reactToExpel({3, 2, 1, {}}, c).text,
              QStringLiteral("是否同意将玩家\"Bob\"驱逐? \r\n原因：说话不文明"));
    c.seated = false;
    EXPECT_EQ(reactToExpel({3, 2, 1, {}}, c).kind, K::None);  // onlookers do not vote
    EXPECT_EQ(reactToExpel({3, 1, 2, {}}, c).text,
              QStringLiteral("其他玩家请您离开此桌,请换桌继续游戏!\r\n原因：说话不文明"));
}

// An allowed answer has one text. A refusal's text depends on the other two flags, and an allowed
// answer with both set yields nothing.
TEST(ExpelFlow, WatchAnswerLines) {
    EXPECT_EQ(watchAnswerLine(true, false, false),
              QStringLiteral("您所看方位的玩家允许您旁观游戏!"));
    EXPECT_EQ(watchAnswerLine(false, false, false),
              QStringLiteral("您所看方位的玩家不允许您旁观游戏(或此桌有人掉线不可旁观游戏)!"));
    EXPECT_EQ(watchAnswerLine(false, true, true),
              QStringLiteral("您所看方位的玩家不允许您旁观游戏!"));
    EXPECT_FALSE(watchAnswerLine(true, true, true));
}
