/*
 * Drives the member list panel with hooks that record watch answers, chat-input insertions and
 * menu requests. Another hook reports whether any seat is unsynced, and a level hook names a level
 * from the score. The fixture sets the own member as id 1, a player at seat 0. Rows are read back
 * through the model's display data. Column 0 is the id, 1 the name, 2 the level, 3 the score, 5
 * the watched player and 6 the game coins.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <cstring>

#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/panels/PluginUser50.h"

using namespace velmora::plugin;
using velmora::contract::STRU_PLUGIN_USERINFO;
using velmora::plugin::testing::widgetApp;

namespace {
STRU_PLUGIN_USERINFO member(qint64 id, const char* name, int seat, bool player, qint64 score) {
    STRU_PLUGIN_USERINFO m{};
    m.UserId = id;
    // NickName is filled from a byte string bounded by the array's size. Gold is derived as twice
    // the score.
    std::strncpy(m.NickName, name, sizeof m.NickName);
    m.SeatIndex = quint8(seat);
    m.IsPlayer = player ? 1 : 0;
    m.Score = score;
    m.Gold = score * 2;
    return m;
}

struct UserFixture : ::testing::Test {
    velmora::plugin::testing::WidgetAppFirst app;
    TPluginUser50 panel;
    QList<QPair<int, qint64>> answers;
    QList<QPair<QString, bool>> inserted;
    QList<qint64> menus;
    bool unsynced = false;

    void SetUp() override {
        widgetApp();
        UserPanelHooks hooks;
        // Each watch answer is recorded as (answer, onlooker id): 0 refuses and 1 allows.
        hooks.sendWatchAnswer = [this](int a, qint64 id) { answers << qMakePair(a, id); };
        hooks.insertChatInput = [this](const QString& t, bool append) {
            inserted << qMakePair(t, append);
        };
        hooks.popupUserMenu = [this](qint64 id) { menus << id; };
        hooks.anySeatUnsynced = [this] { return unsynced; };
        hooks.levelName = [](const STRU_PLUGIN_USERINFO& m) {
            return m.Score >= 100 ? QStringLiteral("高手") : QStringLiteral("新手");
        };
        panel.setHooks(hooks);
        panel.setOwn(1, 0, true);
        panel.resize(300, 200);
        panel.show();
    }
    QString cell(int row, int column) const {
        return panel.model()->data(panel.model()->index(row, column), Qt::DisplayRole).toString();
    }
};
}  // namespace

TEST_F(UserFixture, RowsWithOwnFirstWatchedNamesAndSelection) {
    // The own member comes first although it arrives second. cy, an onlooker at seat 1, shows bob
    // in the watched column. Another member's game coins read "****" here. The selection starts on
    // the own row.
    panel.onUserList({member(2, "bob", 1, true, 50), member(1, "me", 0, true, 120),
                      member(3, "cy", 1, false, 10)});
    ASSERT_EQ(panel.model()->rowCount(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("me"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("高手"));
    EXPECT_EQ(cell(2, 5), QStringLiteral("bob"));  // cy watches seat 1
    EXPECT_EQ(cell(1, 6), QStringLiteral("****"));
    EXPECT_EQ(panel.selectedUserId(), 1);
    panel.onUserLeave(2);
    EXPECT_EQ(panel.model()->rowCount(), 2);
    // Once bob leaves, nobody sits at seat 1, and cy's watched column becomes empty.
    EXPECT_EQ(cell(1, 5), QString());  // nobody at seat 1 any more
}

TEST_F(UserFixture, HiddenInformationMasksOthersAndStopsSorting) {
    panel.onUserList({member(1, "me", 0, true, 120), member(2, "bob", 1, true, 50)});
    panel.setHideUserInfo(true);
    EXPECT_EQ(cell(0, 1), QStringLiteral("me"));
    // With hiding on, every detail of another member reads "****", including the name. Only the
    // own row stays readable, and a score-column click leaves the own row first.
    for (int c = 1; c < 7; ++c) EXPECT_EQ(cell(1, c), QStringLiteral("****")) << c;
    panel.clickColumn(3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("me"));
    // Double-click puts "****" in the input.
    panel.view()->setCurrentIndex(panel.model()->index(1, 1));
    emit panel.view()->doubleClicked(panel.model()->index(1, 1));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0], qMakePair(QStringLiteral("****"), true));
}

TEST_F(UserFixture, SortingTwiceReversesAndKeepsTheSelection) {
    panel.onUserList(
        {member(1, "me", 0, true, 30), member(2, "b", 1, true, 10), member(3, "c", 2, true, 20)});
    panel.view()->setCurrentIndex(panel.model()->index(2, 0));
    ASSERT_EQ(panel.selectedUserId(), 3);
    // The scores are 30, 10 and 20 for ids 1, 2 and 3. The first click on column 3 orders them 1,
    // 3, 2, and the second orders them 2, 3, 1. The selected id 3 is kept through the reorder.
    panel.clickColumn(3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("2"));
    EXPECT_EQ(panel.selectedUserId(), 3);
    QTest::mouseClick(panel.view()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(panel.view()->header()->sectionViewportPosition(3) + 5, 5));
    EXPECT_EQ(cell(0, 0), QStringLiteral("2"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("1"));
}

TEST_F(UserFixture, DoubleClickAndMenu) {
    panel.onUserList({member(1, "me", 0, true, 30), member(2, "bob", 1, true, 10)});
    panel.view()->setCurrentIndex(panel.model()->index(1, 1));
    emit panel.view()->doubleClicked(panel.model()->index(1, 1));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0], qMakePair(QStringLiteral("bob"), true));
    // The menu hook receives the selected member, 2.
    emit panel.view()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(menus, QList<qint64>{2});
}

TEST_F(UserFixture, WatchAnswersFollowTheOption) {
    panel.onUserList({member(1, "me", 0, true, 30)});
    // Refusing is sent only to onlookers already at the player's seat, and there are none yet.
    panel.setCanLook(false);
    EXPECT_TRUE(answers.isEmpty());  // nobody watches yet
    // An onlooker entering at seat 0 is answered at once with the current option. The one at seat
    // 1 gets nothing.
    panel.onUserEnter(member(5, "on", 0, false, 0));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0], qMakePair(0, qint64(5)));  // refused at once
    panel.onUserEnter(member(6, "elsewhere", 1, false, 0));
    EXPECT_EQ(answers.size(), 1);
    // Allowing watching again re-answers every onlooker at the player's seat, here id 5 with 1.
    panel.setCanLook(true);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1], qMakePair(1, qint64(5)));
    // Seated at the player's seat by frame 14: answered only while watching is allowed.
    panel.onUserSeat(member(6, "elsewhere", 0, false, 0));
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[2], qMakePair(1, qint64(6)));
    // With a seat unsynced an entering onlooker gets 0, and option changes send nothing.
    unsynced = true;
    panel.onUserEnter(member(7, "late", 0, false, 0));
    EXPECT_EQ(answers.last(), qMakePair(0, qint64(7)));
    const int before = answers.size();
    panel.setCanLook(false);
    EXPECT_EQ(answers.size(), before);
}

TEST_F(UserFixture, ScrollBarsTakeTheWindowsColours) {
    // The colours are in 0x00BBGGRR. 12098050 is 0xB89A02, which is red 02, green 9A, blue B8, so
    // "#029ab8". 0xFFFFA2 gives "#a2ffff". Both scroll bars get the same sheet.
    panel.setScrollBarColours({12098050, 4535041, 0xFFFFA2, 4535041, 15530997, 15530997});
    const QString sheet = panel.view()->verticalScrollBar()->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("#029ab8"))) << sheet.toStdString();  // 12098050
    EXPECT_TRUE(sheet.contains(QStringLiteral("#a2ffff")));                         // 0xFFFFA2
    EXPECT_EQ(panel.view()->horizontalScrollBar()->styleSheet(), sheet);
}

TEST_F(UserFixture, DrivenThroughThePanelInterface) {
    IPluginUserPanel* p = &panel;
    p->onUserList({member(1, "me", 0, true, 30)});
    p->onUserEnter(member(2, "bob", 1, true, 10));
    EXPECT_EQ(panel.model()->rowCount(), 2);
    auto bob = member(2, "bob", 1, true, 99);
    // updateMember rewrites bob's row in place, so his score reads 99 and the selection stays on
    // the own row.
    p->updateMember(bob);
    EXPECT_EQ(cell(1, 3), QStringLiteral("99"));
    EXPECT_EQ(p->selectedUserId(), 1);
}
