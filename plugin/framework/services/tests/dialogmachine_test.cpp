/*
 * Tests DialogMachine driven by a FakeSecondTimer. open takes a DialogRequest with a mode, a
 * lifetime in seconds, options and an onAnswer callback, and refuses a second request while one is
 * busy. Each tick counts down on one button's caption, and running out answers kDialogNone.
 * Between beginFrame and endFrame the showing, the timer and the answer all wait for the outermost
 * endFrame, and an onAnswer callback may open the next dialog.
 */
#include "plugin/framework/services/dialogmachine.h"

#include <gtest/gtest.h>

#include "plugin/framework/services/tests/fakes.h"

using namespace velmora::plugin;
using velmora::plugin::testing::FakeSecondTimer;

namespace {
// The fixture counts onShow and onHide calls and collects every answer in order.
struct DialogFixture : ::testing::Test {
    FakeSecondTimer timer;
    DialogMachine dialog{timer};
    std::vector<DialogAnswer> answers;
    int shows = 0, hides = 0;

    void SetUp() override {
        dialog.onShow = [this] { ++shows; };
        dialog.onHide = [this] { ++hides; };
    }
    DialogRequest request(DialogMode mode, int life, QStringList options = {}) {
        DialogRequest r;
        r.title = QStringLiteral("确认");
        r.text = QStringLiteral("text");
        r.mode = mode;
        r.lifeCount = life;
        r.options = options;
        r.onAnswer = [this](const DialogAnswer& a) { answers.push_back(a); };
        return r;
    }
};
}  // namespace

// Message mode shows the countdown on the OK caption. The tenth tick answers kDialogNone, stops
// the timer, hides the dialog once and restores the plain caption.
TEST_F(DialogFixture, CountdownRunsOutWithResultZero) {
    ASSERT_TRUE(dialog.open(request(DialogMode::Message, 10)));
    EXPECT_TRUE(dialog.visible());
    EXPECT_EQ(dialog.okCaption(), QStringLiteral("确定(10)"));
    EXPECT_EQ(dialog.cancelCaption(), QStringLiteral("取消"));
    for (int i = 0; i < 9; ++i) timer.fire();
    EXPECT_EQ(dialog.okCaption(), QStringLiteral("确定(1)"));
    EXPECT_TRUE(answers.empty());
    timer.fire();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogNone);
    EXPECT_FALSE(dialogAccepted(answers[0].result));
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(timer.active());
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(dialog.okCaption(), QStringLiteral("确定"));
}

// Question mode moves the countdown to the cancel caption. A lifeCount of 0 starts no timer, so
// the dialog waits for an answer.
TEST_F(DialogFixture, QuestionShowsCountdownOnCancelAndWithoutLifeWaits) {
    ASSERT_TRUE(dialog.open(request(DialogMode::Question, 3)));
    EXPECT_EQ(dialog.cancelCaption(), QStringLiteral("取消(3)"));
    EXPECT_EQ(dialog.okCaption(), QStringLiteral("确定"));
    dialog.answer(kDialogOk);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(dialogAccepted(answers[0].result));

    ASSERT_TRUE(dialog.open(request(DialogMode::Question, 0)));
    EXPECT_FALSE(timer.active());
    dialog.answer(kDialogCancel);  // Escape
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].result, kDialogCancel);
}

// Choice starts with option 0 selected, and setting index 5 with two options keeps the selection
// at 1's predecessor unchanged. With no options the answer carries -1 and an empty text.
TEST_F(DialogFixture, ChoiceAnswersWithTheSelectedOption) {
    const QStringList reasons = {QStringLiteral("阻碍游戏"), QStringLiteral("说脏话")};
    ASSERT_TRUE(dialog.open(request(DialogMode::Choice, 60, reasons)));
    EXPECT_EQ(dialog.selectedIndex(), 0);
    dialog.setSelectedIndex(5);  // out of range: kept
    dialog.setSelectedIndex(1);
    dialog.answer(kDialogOk);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].selectedIndex, 1);
    EXPECT_EQ(answers[0].selectedText, QStringLiteral("说脏话"));

    ASSERT_TRUE(dialog.open(request(DialogMode::Choice, 0, {})));
    EXPECT_EQ(dialog.selectedIndex(), -1);
    dialog.answer(kDialogOk);
    EXPECT_EQ(answers[1].selectedIndex, -1);
    EXPECT_EQ(answers[1].selectedText, QString());
}

// The refused request leaves the first one in place; finalize answers it with kDialogClosed and
// frees the machine.
TEST_F(DialogFixture, ABusyDialogRefusesASecond) {
    ASSERT_TRUE(dialog.open(request(DialogMode::Question, 10)));
    EXPECT_FALSE(dialog.open(request(DialogMode::Message, 3)));
    EXPECT_EQ(dialog.request().mode, DialogMode::Question);
    dialog.finalize();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogClosed);
    EXPECT_TRUE(dialog.open(request(DialogMode::Message, 3)));
}

// Only the outer endFrame shows the dialog and starts the timer. A finalize inside a frame hides
// the dialog at once but delivers kDialogClosed at endFrame.
TEST_F(DialogFixture, DuringAFrameTheDialogWaitsForTheHandlerToReturn) {
    dialog.beginFrame();
    ASSERT_TRUE(dialog.open(request(DialogMode::Question, 10)));
    EXPECT_TRUE(dialog.busy());
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(shows, 0);
    EXPECT_FALSE(timer.active());
    dialog.beginFrame();  // nested handling
    dialog.endFrame();
    EXPECT_EQ(shows, 0);
    dialog.endFrame();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(timer.active());

    // An answer given while a frame is handled (the session ending) arrives after it.
    dialog.beginFrame();
    dialog.finalize();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(hides, 1);
    dialog.endFrame();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogClosed);
    EXPECT_FALSE(dialog.busy());
}

// The machine is already free when onAnswer runs, so the new dialog opens, becomes visible and
// counts from 5.
TEST_F(DialogFixture, AnAnswerMayOpenTheNextDialog) {
    auto first = request(DialogMode::Question, 0);
    first.onAnswer = [this](const DialogAnswer& a) {
        answers.push_back(a);
        EXPECT_TRUE(dialog.open(request(DialogMode::Message, 5)));
    };
    ASSERT_TRUE(dialog.open(std::move(first)));
    dialog.answer(kDialogOk);
    EXPECT_TRUE(dialog.visible());
    EXPECT_EQ(dialog.request().mode, DialogMode::Message);
    EXPECT_EQ(dialog.remaining(), 5);
}
