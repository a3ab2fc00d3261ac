/*
 * Tests composeChat, which turns a typed line and a ChatSendContext into an ordered list of
 * ChatEffect values, and the fixed-size payload builders adminTextPayload, reportPayload and
 * sendReportFrame. A line that goes out yields the three effects built by sendEffects: a sub-kind
 * 67 frame, a FireChatText and an AddChatLine, both carrying the own id. The other tests cover
 * administrator "->" lines with their duty notice, action templates filled from the nickname and a
 * target, the 200-byte cut that never splits a two-byte GBK character, and the word filter that
 * stops a line before anything is sent.
 */
#include "plugin/framework/services/chatcompose.h"

#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"

using namespace velmora::plugin;
using velmora::platform::toGbk;

namespace {
// Own id 10001 = 0x2711, little-endian.
const QByteArray kOwnId("\x11\x27\x00\x00\x00\x00\x00\x00", 8);

// The 10-byte frame prefix: the byte 3, the own id as 8 little-endian bytes, then the sub-kind
// byte; header(67) ends in 0x43.
QByteArray header(quint8 sub) {
    return QByteArray(1, '\x03') + kOwnId + char(sub);
}

// The actionTemplate callback answers only "&wave" and "&bow" and returns empty for any other
// word, which marks the action as unknown. displayName knows only 20002 and gives "<x>" for any
// other id, so a numeric target it cannot resolve still looks like "<...>".
ChatSendContext context() {
    ChatSendContext c;
    c.ownId = 10001;
    c.ownNickName = "Ann";
    c.actionTemplate = [](const QByteArray& word) -> QByteArray {
        if (word == "&wave") return "%1 waves to %2";
        if (word == "&bow") return "%2 gets a bow";
        return {};
    };
    c.displayName = [](qint64 id) { return id == 20002 ? QByteArray("Bob") : QByteArray("<x>"); };
    return c;
}

// The second parameter is unused; the frame effect carries 0 and the two local effects carry the
// own id 10001.
std::vector<ChatEffect> sendEffects(const QByteArray& text, const ChatSendContext&) {
    return {{ChatEffect::SendFrame, header(67) + text, 0},
            {ChatEffect::FireChatText, text, 10001},
            {ChatEffect::AddChatLine, text, 10001}};
}
}  // namespace

// An empty line and a line typed while expelled both produce no effects at all, not even a local
// line.
TEST(ComposeChat, PlainLineGoesOutAs67AndIsShownLocally) {
    const auto c = context();
    EXPECT_EQ(composeChat("hi", c), sendEffects("hi", c));
    EXPECT_TRUE(composeChat("", c).empty());
    auto expelled = c;
    expelled.expelled = true;
    EXPECT_TRUE(composeChat("hi", expelled).empty());
}

// With rights and the own id in dutyList, the bare 148 frame goes out before the 81 frame, and the
// line is echoed locally as ShowLine with kind 8 instead of the usual three effects.
TEST(ComposeChat, AdministratorLinesAndDutyNotice) {
    auto c = context();
    c.ownRights = 1;
    c.dutyList = "5,10001,";
    // The 264-byte administrator payload: 8-byte id, length byte 5, the text, then 250 zero bytes
    // (8 + 1 + 5 + 250).
    QByteArray adminPayload = kOwnId + QByteArray(1, '\x05') + "hello" + QByteArray(250, '\0');
    const std::vector<ChatEffect> expected = {
        {ChatEffect::SendFrame, header(148), 0},
        {ChatEffect::SendFrame, header(81) + adminPayload, 0},
        {ChatEffect::ShowLine, "->hello", 8},
    };
    const auto effects = composeChat("->hello", c);
    EXPECT_EQ(effects, expected);
    EXPECT_EQ(effects[1].bytes.size(), 10 + 264);
    // Without rights "->" is an ordinary line and there is no duty notice.
    c.ownRights = 0;
    EXPECT_EQ(composeChat("->hello", c), sendEffects("->hello", c));
}

// %1 becomes the nickname and %2 the target; with no target a fixed GBK text takes its place. The
// filled line starts with byte 7 and is followed by "(nick)" and the original input, which the
// receiver splits off as the action key.
TEST(ComposeChat, ActionTemplates) {
    auto c = context();
    struct Case {
        const char* input;
        const char* nick;
        QByteArray line;
    } cases[] = {
        {"&wave", "Ann",
         "\x07"
         "Ann waves to \xB4\xF3\xBC\xD2(Ann)&wave"},
        {"&wave <20002>", "Ann",
         "\x07"
         "Ann waves to Bob(Ann)&wave <20002>"},
        {"&wave Cat", "Ann",
         "\x07"
         "Ann waves to Cat(Ann)&wave Cat"},
        // The nickname's own %2 is left alone.
        {"&wave", "A%2n",
         "\x07"
         "A%2n waves to \xB4\xF3\xBC\xD2(A%2n)&wave"},
        // A target that stays "<...>" gets no template: the input alone goes.
        {"&wave <abc>", "Ann", "&wave <abc>"},
        {"&wave <30003>", "Ann", "&wave <30003>"},
        // Unknown action: the input as it is.
        {"&dance x", "Ann", "&dance x"},
    };
    // The nickname changes per case while the rest of the context stays the same.
    for (const Case& k : cases) {
        c.ownNickName = k.nick;
        EXPECT_EQ(composeChat(k.input, c), sendEffects(k.line, c)) << k.input;
    }
}

// 150 copies of a two-byte character make 300 bytes, and the cut at 200 keeps exactly 100 whole
// characters.
TEST(ComposeChat, LongLinesAreCutOnCharacterBoundaries) {
    auto c = context();
    // 199 ASCII bytes then a two-byte character: the cut keeps 199 bytes.
    const QByteArray text = QByteArray(199, 'a') + toGbk(QStringLiteral("中文"));
    auto effects = composeChat(text, c);
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[0].bytes, header(67) + QByteArray(199, 'a'));
    EXPECT_EQ(effects[2].bytes.size(), 199);
    const QByteArray chinese = toGbk(QString(150, QChar(0x4E2D)));
    effects = composeChat(chinese, c);
    EXPECT_EQ(effects[2].bytes, chinese.left(200));
}

// The filter sees the whole line; a refused line yields only a ShowLine with kind 7 and no frame.
TEST(ComposeChat, TheWordFilterStopsALine) {
    auto c = context();
    QByteArray asked;
    c.allowed = [&asked](const QByteArray& t) {
        asked = t;
        return !t.contains("bad");
    };
    const std::vector<ChatEffect> refused = {
        {ChatEffect::ShowLine, toGbk(QStringLiteral("非法词汇,请重新输入!")), 7}};
    EXPECT_EQ(composeChat("so bad", c), refused);
    EXPECT_EQ(asked, QByteArray("so bad"));
    EXPECT_EQ(composeChat("fine", c), sendEffects("fine", c));
}

// The report frame is capped at 513 bytes: 10 header bytes plus the first 264-byte text slot take
// it to 274, so the second text keeps its length byte at 274 and only 513 − 275 = 238 bytes of
// text, an even count that does not split a character.
TEST(ShortStrings, AdminTextAndReportPayloads) {
    const QByteArray longName = toGbk(QString(200, QChar(0x4E2D)));  // 400 bytes
    const QByteArray admin = adminTextPayload(10001, longName);
    ASSERT_EQ(admin.size(), 264);
    EXPECT_EQ(quint8(admin[8]), 254);  // 127 characters: 255 would split one
    EXPECT_EQ(admin.mid(9, 254), longName.left(254));

    const QByteArray report = reportPayload(7, "one", "two");
    ASSERT_EQ(report.size(), 520);
    EXPECT_EQ(report.mid(0, 8), QByteArray("\x07\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(report.mid(8, 4), QByteArray("\x03one"));
    EXPECT_EQ(report.mid(264, 4), QByteArray("\x03two"));

    // The frame fits 513 bytes; the second text keeps its offset and is cut.
    const QByteArray frame = sendReportFrame(10001, 7, "one", longName);
    ASSERT_EQ(frame.size(), 513);
    EXPECT_EQ(frame.left(10), header(128));
    EXPECT_EQ(frame.mid(10 + 264, 1), QByteArray(1, char(238)));
    EXPECT_EQ(frame.mid(10 + 265, 238), longName.left(238));
}
