/*
 * Drives the table chat panel through its widgets and through IPluginChatPanel, with a fake clock
 * and a throttle. Hooks record what is sent, system texts, shouts and screenshots, and report
 * whether the player is silenced. Typing is simulated by setting the line edit and pressing
 * Return. Lines are read back from the history view. The tests cover sending and its throttling,
 * the clear command, the prefixes of each kind of line, the history cap, the broadcast area, the
 * chat-off state, input insertion, the emotion picker and clickable addresses.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/panels/PluginChat50.h"
#include "plugin/framework/services/tests/fakes.h"

using namespace velmora::plugin;
using velmora::plugin::testing::FakeClock;
using velmora::plugin::testing::widgetApp;

namespace {
struct ChatFixture : ::testing::Test {
    // Members are constructed in declaration order, so this one is built before window. A QWidget
    // may only be constructed once a QApplication exists.
    velmora::plugin::testing::WidgetAppFirst app;
    FakeClock clock;
    // The panel is given the fake clock and this throttle, so the test decides how much time
    // passes between sends.
    ChatThrottle throttle;
    QWidget window;
    TPluginChat50* chat = nullptr;
    QStringList sent, system;
    bool silenced = false;
    int shouts = 0, screenshots = 0;

    void SetUp() override {
        widgetApp();
        window.resize(400, 500);
        // window parents the panel and deletes it, so chat is a plain non-owning pointer.
        chat = new TPluginChat50(&window, &clock, &throttle);
        chat->setGeometry(0, 0, 233, 300);
        ChatPanelHooks hooks;
        hooks.sendLine = [this](const QString& t) { sent << t; };
        hooks.systemText = [this](const QString& t) { system << t; };
        hooks.silenced = [this] { return silenced; };
        hooks.requestShout = [this] { ++shouts; };
        hooks.takeScreenshot = [this] { ++screenshots; };
        hooks.sender = [](std::int64_t id) {
            // 10002 is reported as an admin named 管理. Every other id is a plain member named Bob.
            return ChatSenderInfo{id == 10002 ? QStringLiteral("管理") : QStringLiteral("Bob"),
                                  id == 10002};
        };
        chat->setHooks(hooks);
        window.show();
    }
    void type(const QString& text) {
        chat->input()->lineEdit()->setText(text);
        QTest::keyClick(chat->input()->lineEdit(), Qt::Key_Return);
    }
    QString lastLine() const {
        return chat->historyView()->lineText(chat->historyView()->lineCount() - 1);
    }
};
}  // namespace

TEST_F(ChatFixture, EnterSendsThroughTheThrottleAndKeepsHistory) {
    type(QStringLiteral("  hello  "));
    // The line is trimmed before sending, the input is cleared, and the sent text becomes the
    // input's first history item.
    EXPECT_EQ(sent, QStringList{QStringLiteral("hello")});
    EXPECT_TRUE(chat->input()->currentText().isEmpty());
    ASSERT_EQ(chat->input()->count(), 1);
    EXPECT_EQ(chat->input()->itemText(0), QStringLiteral("hello"));

    // At 1000 ms after a send the next line is too soon. It is not sent and stays in the input for
    // a retry.
    clock.advance(1000);
    type(QStringLiteral("again"));  // throttled: kept in the input
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(chat->input()->currentText(), QStringLiteral("again"));

    // At 2100 ms after the first send, repeating "hello" is refused as a duplicate and reported
    // through the system-text hook. A different line still goes out and becomes history item 0,
    // the newest.
    clock.advance(1100);
    type(QStringLiteral("hello"));
    EXPECT_EQ(system, QStringList{kDuplicateText});
    EXPECT_EQ(sent.size(), 1);
    type(QStringLiteral("different"));
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(chat->input()->itemText(0), QStringLiteral("different"));

    clock.advance(5000);
    silenced = true;
    // With the input empty the click sends nothing and raises no message. With "x" typed, the
    // silenced hook turns the send into kSilencedText.
    QTest::mouseClick(chat->sayButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(sent.size(), 2);
    chat->input()->lineEdit()->setText(QStringLiteral("x"));
    QTest::mouseClick(chat->sayButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(system.last(), kSilencedText);
}

TEST_F(ChatFixture, ClearCommandEmptiesTheView) {
    chat->addLine(QStringLiteral("one"), 10);
    type(kClearChatCommand);
    EXPECT_EQ(chat->historyView()->lineCount(), 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(chat->input()->currentText().isEmpty());
}

TEST_F(ChatFixture, LinesByKindMemberAndEmotion) {
    chat->addLine(QStringLiteral("welcome"), 0);
    // Kind 0 is a system line. A member id takes the sender hook's name, and both /T01 and /t01
    // count as emotions. The admin gets a 管理员 tag. A line starting with \x07 shows without a
    // sender. Kind 7 is a hint.
    EXPECT_EQ(lastLine(), QStringLiteral("[系统消息]: welcome"));
    chat->addLine(QStringLiteral("hi /T01 and /t01"), 10001);
    EXPECT_EQ(lastLine().left(4), QStringLiteral("Bob："));
    EXPECT_EQ(chat->historyView()->emotionCount(), 2);
    chat->addLine(QStringLiteral("ok"), 10002);
    EXPECT_EQ(lastLine(), QStringLiteral("[管理员]管理：ok"));
    chat->addLine(QStringLiteral("\x07waves(Bob)"), 10001);
    EXPECT_EQ(lastLine(), QStringLiteral("waves(Bob)"));
    chat->addLine(QStringLiteral("note"), 7);
    EXPECT_EQ(lastLine(), QStringLiteral("[提示]：note"));
}

TEST_F(ChatFixture, HistoryKeepsItsLastLinesAfterTheCap) {
    for (int i = 0; i < 120; ++i) chat->addLine(QString::number(i), 10);
    ASSERT_EQ(chat->historyView()->lineCount(), 120);
    chat->addLine(QStringLiteral("new"), 10);
    ASSERT_EQ(chat->historyView()->lineCount(), 40);
    EXPECT_EQ(chat->historyView()->lineText(0), QStringLiteral("81"));
    EXPECT_EQ(lastLine(), QStringLiteral("new"));
}

TEST_F(ChatFixture, BroadcastShowsAndHides) {
    const QRect before = chat->historyView()->geometry();
    chat->showBroadcast(QStringLiteral("<b>Notice</b><br />two"));
    EXPECT_TRUE(chat->broadcastMemo()->isVisible());
    // The broadcast is shown as plain text with <br /> turned into a line break. The history moves
    // down to the memo's height plus 3.
    EXPECT_EQ(chat->broadcastMemo()->toPlainText(), QStringLiteral("Notice\ntwo"));
    EXPECT_GT(chat->historyView()->y(), before.y());
    EXPECT_EQ(chat->historyView()->y(), chat->broadcastMemo()->height() + 2 + 1);
    // A broadcast with no visible text hides the memo and puts the history back exactly where it
    // was.
    chat->showBroadcast(QStringLiteral("<b></b>"));
    EXPECT_FALSE(chat->broadcastMemo()->isVisible());
    EXPECT_EQ(chat->historyView()->geometry(), before);
}

TEST_F(ChatFixture, ChatOffDisablesSendingButNotTheScreenshot) {
    // Chat off disables saying, emotions and shouting, and Enter sends nothing. The screenshot
    // button stays usable.
    chat->setChatOff(true);
    EXPECT_FALSE(chat->sayButton()->isEnabled());
    EXPECT_FALSE(chat->emotionButton()->isEnabled());
    EXPECT_FALSE(chat->shoutButton()->isEnabled());
    EXPECT_TRUE(chat->screenButton()->isEnabled());
    type(QStringLiteral("x"));
    EXPECT_TRUE(sent.isEmpty());
    QTest::mouseClick(chat->screenButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(screenshots, 1);
    chat->setChatOff(false);
    QTest::mouseClick(chat->shoutButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(shouts, 1);
}

TEST_F(ChatFixture, InsertInputAndEmotionPicker) {
    // A false second argument replaces the input and true appends to it, so "abc" then "Bob" reads
    // "abcBob".
    chat->insertInput(QStringLiteral("abc"), false);
    chat->insertInput(QStringLiteral("Bob"), true);
    EXPECT_EQ(chat->input()->currentText(), QStringLiteral("abcBob"));
    chat->insertInput(QStringLiteral("new"), false);
    EXPECT_EQ(chat->input()->currentText(), QStringLiteral("new"));

    QTest::mouseClick(chat->emotionButton(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(chat->emotionPicker(), nullptr);
    EXPECT_TRUE(chat->emotionPicker()->isVisible());
    // Clicking emotion cell 13 appends its code "/T13" to the input and closes the picker.
    const QRect cell = chat->emotionView()->grid().cellRect(13);
    QTest::mouseClick(chat->emotionView(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(chat->input()->currentText(), QStringLiteral("new/T13"));
    EXPECT_FALSE(chat->emotionPicker()->isVisible());
}

TEST_F(ChatFixture, AddressesInLinesOpenWhenClicked) {
    QList<QUrl> opened;
    // openLink is replaced so a click is recorded instead of opened.
    chat->historyView()->openLink = [&opened](const QUrl& u) { opened << u; };
    chat->addLine(QStringLiteral("see www.example.org/a?b=1 now"), 10);
    const QString html = chat->historyView()->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://www.example.org/a?b=1\"")));
    emit chat->historyView()->anchorClicked(QUrl(QStringLiteral("http://www.example.org/a?b=1")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), QStringLiteral("www.example.org"));
}

TEST_F(ChatFixture, DrivenThroughThePanelInterface) {
    IPluginChatPanel* panel = chat;
    panel->addLine(QStringLiteral("from the share"), 10);
    EXPECT_EQ(lastLine(), QStringLiteral("from the share"));
    panel->setChatOff(true);
    EXPECT_TRUE(chat->chatOff());
    panel->insertInput(QStringLiteral("x"), false);
    EXPECT_EQ(chat->input()->currentText(), QStringLiteral("x"));
    panel->showBroadcast(QStringLiteral("b"));
    EXPECT_TRUE(chat->broadcastMemo()->isVisible());
}
