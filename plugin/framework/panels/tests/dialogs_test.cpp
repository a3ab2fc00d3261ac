/*
 * Tests three table panels. The first is the dialog panel, whose countdown runs on an injected
 * fake one-second timer, so each fire() is one second. It is opened with a request, answers once
 * through onAnswer, refuses a second request while busy, and delays showing until a frame it was
 * opened in ends. The second is the options panel, which asks to be loaded when shown, writes back
 * on OK and reports no change on Cancel, with an INI file in a temporary folder. The third is the
 * events panel, which splits an "@$"-separated text into its text, caption, button caption and
 * address.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "platform/ini/inifile.h"
#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/panels/PluginDialog50.h"
#include "plugin/framework/panels/PluginEvents50.h"
#include "plugin/framework/panels/PluginOption50.h"
#include "plugin/framework/services/tests/fakes.h"

using namespace velmora::plugin;
using velmora::plugin::testing::FakeSecondTimer;
using velmora::plugin::testing::widgetApp;

namespace {
struct DialogPanelFixture : ::testing::Test {
    velmora::plugin::testing::WidgetAppFirst app;
    QWidget window;
    FakeSecondTimer* timer = nullptr;
    TPluginDialog50* dialog = nullptr;
    std::vector<DialogAnswer> answers;

    void SetUp() override {
        widgetApp();
        window.resize(600, 400);
        // The panel takes ownership of the timer, and the fixture keeps a raw pointer to drive it.
        // The pointer is valid as long as the dialog lives.
        auto t = std::make_unique<FakeSecondTimer>();
        timer = t.get();
        dialog = new TPluginDialog50(&window, std::move(t));
        window.show();
    }
    // Every request is titled 警告 and records each answer in answers, so tests check both the count
    // and the result of answers.
    DialogRequest request(DialogMode mode, int life, QStringList options = {}) {
        DialogRequest r;
        r.title = QStringLiteral("警告");
        r.text = QStringLiteral("游戏未结束");
        r.mode = mode;
        r.lifeCount = life;
        r.options = options;
        r.onAnswer = [this](const DialogAnswer& a) { answers.push_back(a); };
        return r;
    }
};
}  // namespace

TEST_F(DialogPanelFixture, MessageCountsDownOnOkAndDisappears) {
    ASSERT_TRUE(dialog->open(request(DialogMode::Message, 10)));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->caption(), QStringLiteral("警告"));
    // The OK caption carries the seconds left, here 10. A message has no cancel button.
    EXPECT_EQ(dialog->okButton()->caption(), QStringLiteral("确定(10)"));
    EXPECT_FALSE(dialog->cancelButton()->isVisible());
    // The dialog is centred in its 600 × 400 parent.
    EXPECT_EQ(dialog->pos(), QPoint((600 - dialog->width()) / 2, (400 - dialog->height()) / 2));
    // After 10 ticks the countdown runs out. The dialog hides, answers kDialogNone once, and
    // clears its text.
    for (int i = 0; i < 10; ++i) timer->fire();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogNone);
    EXPECT_TRUE(dialog->textLabel()->text().isEmpty());
}

TEST_F(DialogPanelFixture, ButtonsAndKeysAnswer) {
    ASSERT_TRUE(dialog->open(request(DialogMode::Question, 10)));
    EXPECT_EQ(dialog->cancelButton()->caption(), QStringLiteral("取消(10)"));
    // While a dialog is shown, open refuses another request and returns false, and the refused
    // request never answers.
    EXPECT_FALSE(dialog->open(request(DialogMode::Message, 0)));  // busy
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogOk);

    ASSERT_TRUE(dialog->open(request(DialogMode::Question, 0)));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(answers.back().result, kDialogClosed);

    ASSERT_TRUE(dialog->open(request(DialogMode::Question, 0)));
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(answers.back().result, kDialogOk);
}

TEST_F(DialogPanelFixture, EscapeInAChoiceAnswersCancel) {
    const QStringList reasons = {QStringLiteral("防碍游戏的进行"), QStringLiteral("说话不文明")};
    ASSERT_TRUE(dialog->open(request(DialogMode::Choice, 30, reasons)));
    ASSERT_TRUE(dialog->optionList()->isVisible());
    EXPECT_EQ(dialog->optionList()->count(), 2);
    EXPECT_EQ(dialog->optionList()->currentRow(), 0);
    dialog->optionList()->setCurrentRow(1);
    // Escape in a choice answers Cancel even after a row other than the first is picked.
    QTest::keyClick(dialog->optionList(), Qt::Key_Escape);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogCancel);

    ASSERT_TRUE(dialog->open(request(DialogMode::Choice, 30, reasons)));
    dialog->optionList()->setCurrentRow(1);
    QTest::keyClick(dialog->optionList(), Qt::Key_Return);
    EXPECT_EQ(answers.back().result, kDialogOk);
    // Return answers OK and passes the text of the current row as selectedText.
    EXPECT_EQ(answers.back().selectedText, QStringLiteral("说话不文明"));
}

TEST_F(DialogPanelFixture, ADialogRaisedDuringAFrameShowsAfterIt) {
    // A dialog opened inside a frame stays hidden but counts as busy. It appears only at endFrame.
    // finalize then closes it with kDialogClosed.
    dialog->beginFrame();
    ASSERT_TRUE(dialog->open(request(DialogMode::Question, 10)));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->busy());
    dialog->endFrame();
    EXPECT_TRUE(dialog->isVisible());
    dialog->finalize();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, kDialogClosed);
}

TEST(PluginOption50, ConfigAcceptAndCancel) {
    widgetApp();
    QTemporaryDir dir;
    velmora::platform::IniFile ini(dir.path() + QStringLiteral("/Quellmark.ini"));
    // The INI holds BigCard = 1 and HaveSound = 0 in the option section. It has no CanLook entry.
    ini.writeString(kOptionSection, QStringLiteral("BigCard"), QStringLiteral("1"));
    ini.writeString(kOptionSection, QStringLiteral("HaveSound"), QStringLiteral("0"));
    QWidget window;
    window.resize(600, 400);
    auto* panel = new TPluginOption50(&window);
    window.show();
    int configs = 0, accepts = 0, cancels = 0;
    // showOptions emits configOption, and the handler loads the boxes from the INI. Loading
    // happens in the test's handler, not in the panel.
    QObject::connect(panel, &TPluginOption50::configOption, [&] {
        ++configs;
        panel->loadFrom(ini);
    });
    QObject::connect(panel, &TPluginOption50::acceptOption, [&] {
        ++accepts;
        panel->saveTo(ini);
    });
    QObject::connect(panel, &TPluginOption50::noChange, [&] { ++cancels; });
    // CanLook is unchecked before showing. With no CanLook entry in the INI it stays unchecked
    // after loading, and is saved as "0" on OK.
    panel->box(QStringLiteral("CanLook"))->setChecked(false);  // current state: the default
    panel->showOptions();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(configs, 1);
    EXPECT_TRUE(panel->box(QStringLiteral("BigCard"))->isChecked());
    EXPECT_FALSE(panel->box(QStringLiteral("HaveSound"))->isChecked());
    EXPECT_FALSE(panel->box(QStringLiteral("CanLook"))->isChecked());
    EXPECT_EQ(panel->box(QStringLiteral("BigCard"))->text(), QStringLiteral("使用大牌"));
    panel->box(QStringLiteral("ShowExplode"))->setChecked(false);
    // OK hides the panel and emits acceptOption, whose handler writes every box. That is how the
    // unchecked ShowExplode reaches the file as "0".
    QTest::mouseClick(panel->okButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(ini.readString(kOptionSection, QStringLiteral("ShowExplode")), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(kOptionSection, QStringLiteral("CanLook")), QStringLiteral("0"));
    panel->showOptions();
    // Cancel emits noChange and never acceptOption, so nothing is written again.
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(accepts, 1);
}

TEST(PluginEvents50, FieldsAndDetails) {
    widgetApp();
    QWidget window;
    window.resize(600, 400);
    auto* panel = new TPluginEvents50(&window);
    window.show();
    QStringList opened;
    panel->openAddress = [&](const QString& a) { opened << a; };
    // The four fields are the text, the caption, the details button's caption and the address. The
    // details click passes the address to openAddress.
    panel->showEvents(QStringLiteral("周末双倍积分@$本周活动@$查看@$http://127.0.0.1/e"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->memo()->toPlainText(), QStringLiteral("周末双倍积分"));
    EXPECT_EQ(panel->caption(), QStringLiteral("本周活动"));
    EXPECT_EQ(panel->detailsButton()->caption(), QStringLiteral("查看"));
    QTest::mouseClick(panel->detailsButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1/e")});
    QTest::mouseClick(panel->closeTextButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(panel->isVisible());
    // With one field the caption and address are empty, and the details button opens nothing.
    panel->showEvents(QStringLiteral("only"));
    EXPECT_EQ(panel->caption(), QString());
    EXPECT_EQ(panel->eventsAddress(), QString());
    QTest::mouseClick(panel->detailsButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened.size(), 1);
}
