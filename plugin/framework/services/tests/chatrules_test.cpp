/*
 * Tests ChatSendRule on a FakeClock with a ChatThrottle that several rules can share. decide
 * returns a verdict and the cleaned text, and only a later call to sent() records the line for the
 * throttle and duplicate checks. The file also covers InputHistory's bound, historyLinesToDrop,
 * and styleChatLine's colours and prefixes per sender kind, together with colourToRgb.
 */
#include "plugin/framework/services/chatrules.h"

#include <gtest/gtest.h>

#include "plugin/framework/services/chatline.h"
#include "plugin/framework/services/tests/fakes.h"

using namespace velmora::plugin;
using velmora::plugin::testing::FakeClock;

namespace {
// The rule borrows both the clock and the throttle, so the fixture has to declare them before it.
struct ChatRuleFixture : ::testing::Test {
    FakeClock clock;
    ChatThrottle throttle;
    ChatSendRule rule{clock, throttle};

    // Like a real caller, it reports sent() only for a Send verdict, so no other verdict touches
    // the throttle or the history.
    ChatSendVerdict sendNow(const QString& text, bool silenced = false) {
        const ChatSendDecision d = rule.decide(text, silenced);
        if (d.verdict == ChatSendVerdict::Send) rule.sent(d.text);
        return d.verdict;
    }
};
}  // namespace

// Each step's time counts from the last line actually sent. Exactly 2.0 s is still throttled, and
// the same text within 3 s is a Duplicate, while a different text at 2.1 s goes and restarts both
// windows.
TEST_F(ChatRuleFixture, ThrottleAndDuplicateOnTheClock) {
    EXPECT_EQ(sendNow(QStringLiteral("  hello ")), ChatSendVerdict::Send);
    EXPECT_EQ(rule.history().newest(), QStringLiteral("hello"));
    struct Step {
        int advanceMs;
        const char* text;
        ChatSendVerdict expected;
    } steps[] = {
        {1000, "other", ChatSendVerdict::Nothing},    // 1.0 s: throttled
        {1000, "other", ChatSendVerdict::Nothing},    // 2.0 s: still throttled (not more than 2 s)
        {100, "hello", ChatSendVerdict::Duplicate},   // 2.1 s: same line within 3 s
        {0, "other", ChatSendVerdict::Send},          // 2.1 s: a different line goes
        {2500, "other", ChatSendVerdict::Duplicate},  // 2.5 s after it
        {600, "other", ChatSendVerdict::Send},        // 3.1 s: the same line again is fine
    };
    for (const Step& s : steps) {
        clock.advance(s.advanceMs);
        EXPECT_EQ(sendNow(QString::fromLatin1(s.text)), s.expected)
            << s.text << " +" << s.advanceMs;
    }
}

// Blank input, the clear command and a silenced line never mark the throttle, so lastSentMs stays
// empty and "x" can go at once. The second rule then sees that send 500 ms later through the
// shared throttle.
TEST_F(ChatRuleFixture, EmptyClearSilencedAndSharedThrottle) {
    EXPECT_EQ(sendNow(QStringLiteral("   ")), ChatSendVerdict::Nothing);
    EXPECT_EQ(sendNow(kClearChatCommand), ChatSendVerdict::ClearHistory);
    EXPECT_EQ(sendNow(QStringLiteral("x"), true), ChatSendVerdict::Silenced);
    EXPECT_FALSE(throttle.lastSentMs());
    EXPECT_EQ(sendNow(QStringLiteral("x")), ChatSendVerdict::Send);
    // A second panel of the same process shares the throttle.
    ChatSendRule other(clock, throttle);
    clock.advance(500);
    EXPECT_EQ(other.decide(QStringLiteral("y"), false).verdict, ChatSendVerdict::Nothing);
    // The clear command works even while throttled.
    EXPECT_EQ(other.decide(kClearChatCommand, false).verdict, ChatSendVerdict::ClearHistory);
}

// After 60 adds only the newest 50 remain, "59" down to "10". Re-adding "30" moves it to the front
// without a second copy, so the size stays 50.
TEST(InputHistory, NewestFirstWithoutDuplicatesAndAtMostFifty) {
    InputHistory h;
    for (int i = 0; i < 60; ++i) h.add(QString::number(i));
    ASSERT_EQ(h.entries().size(), kInputHistoryMax);
    EXPECT_EQ(h.entries().first(), QStringLiteral("59"));
    EXPECT_EQ(h.entries().last(), QStringLiteral("10"));
    h.add(QStringLiteral("30"));
    EXPECT_EQ(h.entries().size(), kInputHistoryMax);
    EXPECT_EQ(h.entries().first(), QStringLiteral("30"));
    EXPECT_EQ(h.entries().count(QStringLiteral("30")), 1);
}

// Nothing is dropped below 120 lines; at 120, 81 go.
TEST(HistoryView, OneHundredTwentyLinesDropTheOldestEightyOne) {
    EXPECT_EQ(historyLinesToDrop(119), 0);
    EXPECT_EQ(historyLinesToDrop(120), 81);
    // 120 lines, 81 dropped, the new one added: the last 39 plus the new line.
    EXPECT_EQ(120 - historyLinesToDrop(120) + 1, 40);
}

// Senders 0 to 11 pick fixed colours, and some add prefixes: a "[系统消息]: " prefix for 0, "[管理员]: "
// for 2, "[提示]：" for 7 with type 1. A member line is prefixed with its name, and an administrator
// gets "[管理员]" only with type 0. Action lines lose their leading byte 7. "%1 %2" stays untouched.
TEST(ChatLineStyle, KindsAndMembers) {
    struct Case {
        qint64 sender;
        int type;
        ChatSenderInfo member;
        const char* text;
        std::uint32_t colour;
        const char* shown;
    } cases[] = {
        {0, 0, {}, "hi", 0xFF0000, "[系统消息]: hi"},
        {1, 1, {}, "hi", 4227327, "hi"},
        {1, 0, {}, "hi", 255, "hi"},
        {2, 0, {}, "hi", 0x8000, "[管理员]: hi"},
        {6, 0, {}, "hi", 0xFF0000, "hi"},
        {7, 1, {}, "hi", 128, "[提示]：hi"},
        {8, 0, {}, "hi", 8421504, "hi"},
        {9, 0, {}, "hi", 0xFF0080, "hi"},
        {10, 1, {}, "hi", 0x804000, "hi"},
        {11, 0, {}, "hi", 0x8000, "hi"},
        {3, 0, {QStringLiteral("kind3"), false}, "hi", kDefaultColour, "kind3：hi"},
        {10001, 0, {QStringLiteral("阿明"), false}, "hi", kDefaultColour, "阿明：hi"},
        {10001, 1, {QStringLiteral("阿明"), false}, "hi", 15263976, "阿明：hi"},
        {10001, 0, {QStringLiteral("管"), true}, "hi", 0x8000, "[管理员]管：hi"},
        {10001, 1, {QStringLiteral("管"), true}, "hi", 0xFFFF, "管：hi"},
        {10001, 0, {QStringLiteral("x"), false}, "\x07waves(x)", 128, "waves(x)"},
        {10001, 0, {QStringLiteral("x"), true}, "\x07waves(x)", 0x8000, "waves(x)"},
        {0, 0, {}, "%1 %2", 0xFF0000, "[系统消息]: %1 %2"},
    };
    for (const Case& c : cases) {
        const ChatLineStyle s =
            styleChatLine(QString::fromUtf8(c.text), c.sender, c.type, c.member);
        EXPECT_EQ(s.colour, c.colour) << c.sender << " " << c.text;
        EXPECT_EQ(s.text, QString::fromUtf8(c.shown)) << c.sender;
    }
    // colourToRgb swaps the low and high bytes: 0xFF0000 becomes 0x0000FF.
    EXPECT_EQ(colourToRgb(0x00FF0000u), 0x0000FFu);
    EXPECT_EQ(colourToRgb(0x000080u), 0x800000u);
}
