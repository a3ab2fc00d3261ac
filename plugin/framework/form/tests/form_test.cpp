// The plug-in window over a real share and a recording hall (offscreen): the member list
// follows the table, chat goes out as a table frame and comes back into the history, and
// closing the window leaves the table at once without a game and only after a yes during one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QtEndian>

#include "platform/codepage/codepage.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/form/TFormPluginClient.h"
#include "plugin/framework/panels/ChatHistoryView.h"
#include "plugin/framework/panels/MemberMenuView.h"
#include "plugin/framework/panels/MemberTableModel.h"
#include "plugin/framework/panels/PluginChat50.h"
#include "plugin/framework/panels/PluginDialog50.h"
#include "plugin/framework/panels/PluginOption50.h"
#include "plugin/framework/panels/PluginUser50.h"
#include "plugin/framework/services/membermenu.h"
#include "plugin/framework/services/tablelists.h"
#include "plugin/framework/services/tablerequests.h"
#include "plugin/framework/services/windowrules.h"
#include "plugin/framework/tests/sharefixture.h"

using namespace velmora;
using namespace velmora::plugin;
using velmora::plugin::test::makeMember;
using velmora::plugin::test::TargetHall;

namespace {

// Each test gets a fresh form whose share is initialized against a recording hall, with four
// members in the list, and the window is shown. The hall's record is then wiped, so a test sees
// only the frames and calls it causes itself.
class FormTest : public ::testing::Test {
protected:
    // The player's own member id; 501 to 503 are the other members of the table.
    static constexpr std::int64_t kOwn = 500;
    void SetUp() override {
        // The application object must exist before the first widget is built, so it comes before
        // the form.
        velmora::plugin::testing::widgetApp();
        form = std::make_unique<TFormPluginClient>();
        hall = com::ComPtr<TargetHall>(new TargetHall);
        // The hall is attached before initialize and the first user list, so anything they hand to
        // the hall reaches the recorder.
        form->share()->setHallInterface(hall.get());
        SessionParams p;
        p.cookie = 5;
        p.ownUserId = kOwn;
        p.ownNickName = "me";
        // The data folder sits in the fixture's temporary directory and ends in "/", so each test
        // starts from its own fresh folder for the player's ini file.
        p.dataDir = (dir.path() + QStringLiteral("/data/")).toLocal8Bit();
        form->share()->initialize(p);
        // Four members, the player included; dan (503) differs from the others in the last
        // argument, and the member-list test counts him all the same.
        form->share()->prepCommand(
            contract::buildUserList(std::vector<contract::STRU_PLUGIN_USERINFO>{
                makeMember(kOwn, "me", 0, true), makeMember(501, "bob", 1, true),
                makeMember(502, "cat", 2, true), makeMember(503, "dan", 1, false)}));
        form->show();
        // Startup traffic is dropped here, so counts such as one chat frame or one onClosedCOM
        // refer only to the test body.
        hall->sent.clear();
        hall->calls.clear();
    }
    // The chat frames the hall was given.
    std::vector<QByteArray> chatFrames() const {
        // Keeps only frames that parse as table frames with the chat-text sub code; anything else
        // the hall was given, or a frame that fails to parse, is skipped.
        std::vector<QByteArray> out;
        for (const auto& s : hall->sent) {
            const auto t = contract::readTableFrame(s.frame);
            if (t && t->subCode == contract::SubCode::kChatText) out.push_back(s.frame);
        }
        return out;
    }
    // Declared before the form, so the form, whose ini lives in this directory, is destroyed
    // before the directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<TFormPluginClient> form;
    com::ComPtr<TargetHall> hall;
};

// The model's column titles are fixed, and its rows follow the table's members: four after SetUp,
// three once the member-left frame for 503 arrives.
TEST_F(FormTest, MemberListFollowsTheTable) {
    const MemberTableModel* model = form->userPanel()->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("昵称"));
    EXPECT_EQ(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("金币"));
    EXPECT_EQ(form->userPanel()->model()->rowCount(), 4);
    form->share()->prepCommand(contract::buildMemberLeft(503));
    EXPECT_EQ(form->userPanel()->model()->rowCount(), 3);
}

TEST_F(FormTest, ChatGoesOutAsATableFrameAndComesBackIntoTheHistory) {
    // One line typed by the player must give exactly one chat frame, and that frame carries the
    // text in GBK.
    form->sendChat(QStringLiteral("你好"));
    const auto frames = chatFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].contains(platform::toGbk(QStringLiteral("你好"))));

    // The relay hands every table frame back to every member: bob's line shows with his name.
    form->share()->prepCommand(
        test::table(501, contract::SubCode::kChatText, platform::toGbk(QStringLiteral("来一局"))));
    // The history must hold bob's nickname as well as his line, so the sender id 501 in the frame
    // is resolved through the member list.
    const QString history = form->chatPanel()->historyView()->toPlainText();
    EXPECT_TRUE(history.contains(QStringLiteral("来一局"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("bob"))) << history.toStdString();

    // The say button goes through the same path.
    form->chatPanel()->input()->lineEdit()->setText(QStringLiteral("hi"));
    // The click lands at (5, 5) inside the say button; the line edit's text takes the same path as
    // sendChat, so the count of chat frames rises to two.
    QTest::mouseClick(form->chatPanel()->sayButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(chatFrames().size(), 2u);
}

TEST_F(FormTest, AGameResultMovesTheMembersScoresAndIsSummedUpInTheChat) {
    contract::RoomSettings room;
    room.pointMultiple = 1;
    form->share()->prepCommand(contract::buildRoomSettings(room));
    // A game result for 12 points: the player's own entry rises by 12 to 1012, and the assertions
    // show that a positive change counts as a win and a negative one as a loss.
    contract::ScoreEntry me{kOwn, 12, 1012, 0, 0, 0};
    contract::ScoreEntry bob{501, -12, 88, 0, 0, 0};
    contract::ScoreEntry stranger{999, 5, 5, 0, 0, 0};  // not at this table: left alone
    form->share()->prepCommand(contract::buildScores({me, bob, stranger}));
    auto* share = form->share50();
    EXPECT_EQ(share->findMember(kOwn)->Score, 1012);
    EXPECT_EQ(share->findMember(kOwn)->WinCount, 1);
    EXPECT_EQ(share->findMember(501)->Score, 88);
    EXPECT_EQ(share->findMember(501)->LossCount, 1);
    const QString history = form->chatPanel()->historyView()->toPlainText();
    EXPECT_TRUE(history.contains(QStringLiteral("本局积分"))) << history.toStdString();
    // The summary prints the gain with its sign, so +12 appears in the history.
    EXPECT_TRUE(history.contains(QStringLiteral("+12"))) << history.toStdString();
    // A short or lying frame 16 is dropped by the share before it reaches the window.
    form->share()->prepCommand(contract::buildScores({me}).left(20));
    EXPECT_EQ(share->findMember(kOwn)->Score, 1012);
}

// The ini holds no HaveSound entry yet, so the share reports sound on; the readInteger default of
// 1 matches that.
TEST_F(FormTest, OptionsAreShownFromTheIniAndOkWritesThemAndTheShareReadsThemAgain) {
    ASSERT_NE(form->share50()->userIni(), nullptr);
    EXPECT_TRUE(form->share50()->haveSound());
    form->optionButton()->click();
    TPluginOption50* options = form->optionPanel();
    ASSERT_TRUE(options->isVisible());
    ASSERT_NE(options->box(QStringLiteral("HaveSound")), nullptr);
    EXPECT_TRUE(options->box(QStringLiteral("HaveSound"))->isChecked());
    options->box(QStringLiteral("HaveSound"))->setChecked(false);
    // OK writes the box into the ini as 0, hides the panel, and makes the share read the options
    // again, so haveSound turns false.
    options->accept();
    EXPECT_FALSE(options->isVisible());
    EXPECT_EQ(form->share50()->userIni()->readInteger(QStringLiteral("Option"),
                                                      QStringLiteral("HaveSound"), 1),
              0);
    EXPECT_FALSE(form->share50()->haveSound());

    // Cancel changes nothing.
    form->optionButton()->click();
    // Reopening fills the boxes from the ini again, so the box shows the unchecked state saved by
    // the earlier OK.
    EXPECT_FALSE(options->box(QStringLiteral("HaveSound"))->isChecked());
    options->box(QStringLiteral("HaveSound"))->setChecked(true);
    // Reject leaves both the ini and the share's value as they were.
    options->reject();
    EXPECT_FALSE(form->share50()->haveSound());
}

TEST_F(FormTest, TheMemberMenuShowsInfoAndMutesAMembersLines) {
    using namespace velmora::plugin::MenuItem;
    // The player has no rights here, so the menu for bob offers mute and hides expel.
    form->popupMemberMenu(501, QPoint(10, 10));
    MemberMenuView* menu = form->memberMenu();
    EXPECT_TRUE(menu->item(kMute)->isVisible());
    EXPECT_FALSE(menu->item(kExpel)->isVisible());
    // The popup is closed first, and the items are triggered directly.
    menu->menu()->hide();

    menu->item(kName)->trigger();
    // The name item goes to the hall as onDisplayUserInfo with the member's id.
    EXPECT_EQ(hall->calls, QStringList{"onDisplayUserInfo:501"});

    // Muted: bob's lines no longer show; unmuted: they do again. The table is process-wide.
    menu->item(kMute)->trigger();
    // Sends a chat frame as bob and reports whether its text shows up in the history.
    auto bobSays = [&](const char* text) {
        form->share()->prepCommand(test::table(501, contract::SubCode::kChatText, text));
        return form->chatPanel()->historyView()->toPlainText().contains(QLatin1String(text));
    };
    EXPECT_FALSE(bobSays("muted line"));
    form->popupMemberMenu(501, QPoint(10, 10));
    menu->menu()->hide();
    // A second trigger of the mute item undoes the mute, so the table is left clean for the tests
    // that follow.
    menu->item(kMute)->trigger();
    EXPECT_TRUE(bobSays("heard line"));
    // Nobody is left muted for the next test.
    EXPECT_FALSE(MuteTable::processWide().isMuted(501));
}

// This fixture sets no game view on the share, so even with a game running the close sends one
// onClosedCOM at once, shows no question, and hides the window.
TEST_F(FormTest, WithoutAGameViewClosingLeavesTheTableAtOnce) {
    form->share50()->setPlaying(true);
    form->close();
    EXPECT_EQ(hall->calls.count("onClosedCOM"), 1);
    EXPECT_FALSE(form->dialogPanel()->isVisible());
    EXPECT_FALSE(form->isVisible());
}

}  // namespace

namespace {

// The table's questions are the window's dialog panel: shown after the frame, answered by its
// buttons.
class FormServicesTest : public FormTest {
protected:
    TPluginDialog50* dialog() const { return form->dialogPanel(); }
    // Only answers when the dialog is up; a non-negative option first selects that row of the
    // option list, then OK is clicked.
    void answerOk(int option = -1) {
        ASSERT_TRUE(dialog()->isVisible());
        if (option >= 0) dialog()->optionList()->setCurrentRow(option);
        QTest::mouseClick(dialog()->okButton(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // A frame's first byte is its kind; empty frames are skipped, so the byte read never runs past
    // the frame.
    std::vector<QByteArray> framesOfKind(int kind) const {
        std::vector<QByteArray> out;
        for (const auto& s : hall->sent)
            if (!s.frame.isEmpty() && quint8(s.frame[0]) == kind) out.push_back(s.frame);
        return out;
    }
};

// The close confirmation is the table's own dialog (title "警告", yes/no, 10 s), answered as
// an event; the game view decides with CanQuitAnytime.
class FormCloseTest : public FormServicesTest {
protected:
    // A game view whose answer to CanQuitAnytime is set by each test.
    struct GameView : TCustomPluginClient {
        bool quitAnytime = false;
        bool CanQuitAnytime() override { return quitAnytime; }
    };
    void SetUp() override {
        FormServicesTest::SetUp();
        // Attached after the base SetUp, so the session is already up when the view is set.
        form->share50()->setPluginClient(&view);
    }
    // Detached so the share is left holding no pointer to this fixture's view.
    void TearDown() override { form->share50()->setPluginClient(nullptr); }
    int leaves() const { return int(hall->calls.count("onClosedCOM")); }
    GameView view;
};

TEST_F(FormCloseTest, DuringAGameOnlyYesInTheTablesDialogLeaves) {
    // A game runs and the view does not let the player go, so the close asks instead of leaving.
    form->share50()->setPlaying(true);
    form->close();
    EXPECT_EQ(leaves(), 0);
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->machine().request().title, QStringLiteral("警告"));
    // The question expires after a life count of 10.
    EXPECT_EQ(dialog()->machine().request().lifeCount, 10);
    EXPECT_EQ(dialog()->textLabel()->text(),
              QStringLiteral("游戏未结束,如果您现在退出,\r\n将会扣除您的积分或金币! "));
    // Closing again while it asks changes nothing: one question, no leave.
    form->close();
    EXPECT_EQ(leaves(), 0);

    // Cancel hides the question and keeps the window, and no leave goes to the hall.
    QTest::mouseClick(dialog()->cancelButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(leaves(), 0);
    EXPECT_TRUE(form->isVisible());

    form->close();
    // With OK the hall gets exactly one onClosedCOM and the window hides.
    answerOk();
    EXPECT_EQ(leaves(), 1);
    EXPECT_FALSE(form->isVisible());
    // After leaving nothing more is asked or sent.
    form->share50()->setPlaying(false);
    // Once the table is left, a later close sends no second onClosedCOM, even with no game
    // running.
    form->close();
    EXPECT_EQ(leaves(), 1);
}

// Three cases in which a close leaves at once with no question: no game, a game that lets the
// player go, and the player sitting as an onlooker.
TEST_F(FormCloseTest, WhoMayLeaveAtOnce) {
    const struct {
        const char* name;
        bool playing, quitAnytime, onlooker;
    } cases[] = {
        {"no game running", false, false, false},
        {"the game lets the player go", true, true, false},
        {"an onlooker", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is torn down and built again for each case, so each starts with a fresh
        // form, a fresh hall record and a fresh view.
        TearDown();
        SetUp();
        if (c.onlooker) {
            // The new list gives the player's own entry false in its last argument, the onlooker
            // case; the calls this list triggers are wiped right after it.
            form->share()->prepCommand(
                contract::buildUserList(std::vector<contract::STRU_PLUGIN_USERINFO>{
                    makeMember(kOwn, "me", 1, false), makeMember(501, "bob", 1, true)}));
            hall->calls.clear();
        }
        form->share50()->setPlaying(c.playing);
        view.quitAnytime = c.quitAnytime;
        form->close();
        EXPECT_FALSE(dialog()->isVisible());
        EXPECT_EQ(leaves(), 1);
    }
}

TEST_F(FormCloseTest, AQuestionAlreadyOnTheTableRefusesTheClose) {
    // Rights 1 lets the player kick, which opens the table's dialog with the kick question.
    form->share()->prepCommand(contract::buildUserRights(kOwn, 1));
    form->share50()->KickUser(0, 501);
    ASSERT_TRUE(dialog()->isVisible());
    const QString kickTitle = dialog()->machine().request().title;
    form->share50()->setPlaying(true);
    // While the kick question is open, a close, with a game running or not, neither replaces it
    // nor leaves the table.
    form->close();
    EXPECT_EQ(dialog()->machine().request().title, kickTitle);
    form->share50()->setPlaying(false);
    form->close();
    EXPECT_EQ(leaves(), 0);
    EXPECT_TRUE(form->isVisible());
}

// The match settings (3/17, first byte 255) feed the confirmation: the rounds a match player
// still owes, the currency names; a player outside the match table is asked as in any game.
TEST_F(FormCloseTest, TheMatchSettingsFeedTheConfirmation) {
    struct Entry {
        std::int64_t id;
        int rounds;
        bool finished;
    };
    // Builds the match settings block as the peer data of a table frame from bob: byte 0 is 255, a
    // block at offset 19 holds the required rounds (3), the minimum player count (2), the
    // match-room flag and the length-prefixed currency name, and offset 148 holds the entry count.
    // Entries of 67 bytes follow from offset 152, each with its id, a finished flag at 36 and its
    // rounds at 37, all little-endian.
    const auto settings = [](bool matchRoom, std::vector<Entry> entries) {
        QByteArray p(152 + 67 * int(entries.size()), '\0');
        p[0] = char(255);
        const int b = 19;
        qToLittleEndian<qint32>(3, p.data() + b);       // RequiredRounds
        qToLittleEndian<qint32>(2, p.data() + b + 32);  // MinPlayerCount
        p[b + 40] = matchRoom ? 1 : 0;
        const QByteArray score = platform::toGbk(QStringLiteral("分数"));
        p[b + 108] = char(score.size());
        p.replace(b + 109, score.size(), score);
        qToLittleEndian<qint32>(qint32(entries.size()), p.data() + 148);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            char* e = p.data() + 152 + 67 * int(i);
            qToLittleEndian<qint64>(entries[i].id, e);
            e[36] = entries[i].finished ? 1 : 0;
            qToLittleEndian<qint32>(entries[i].rounds, e + 37);
        }
        return velmora::plugin::test::table(501, contract::SubCode::kPeerData, p);
    };
    // The penalty text carries the currency name from the settings block; the first close test,
    // which has no settings, shows the default name instead.
    const QString penalty = QStringLiteral("\r\n将会扣除您的分数或金币! ");
    const struct {
        const char* name;
        bool matchRoom;
        std::vector<Entry> entries;
        QString text;  // empty: leaves at once
    } cases[] = {
        {"rounds still owed",
         false,
         {{kOwn, 0, false}},
         QStringLiteral("您已经玩0局,未玩满3局,退出") + penalty},
        {"enough players left to need him",
         false,
         {{kOwn, 1, false}, {501, 1, false}},
         QStringLiteral("游戏未结束,如果您现在退出,") + penalty},
        {"rounds played", false, {{kOwn, 3, false}}, {}},
        {"left the match for good, rounds short",
         false,
         {{kOwn, 1, true}, {501, 1, false}},
         QStringLiteral("您已经玩1局,未玩满3局,退出") + penalty},
        {"not a player of the match",
         false,
         {{501, 0, false}},
         QStringLiteral("游戏未结束,如果您现在退出,") + penalty},
        {"a match room",
         true,
         {{kOwn, 3, false}},
         QStringLiteral("比赛未结束，您确定要退出比赛吗？")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Worked case: with 3 rounds required and 0 played, the question says 0 of 3; with 3
        // played it leaves at once; a player not in the entries gets the plain game-running
        // question; a match room asks its own question.
        form->share()->prepCommand(settings(c.matchRoom, c.entries));
        form->share50()->setPlaying(true);
        form->close();
        if (c.text.isEmpty()) {
            EXPECT_FALSE(dialog()->isVisible());
            EXPECT_EQ(leaves(), 1);
        } else {
            ASSERT_TRUE(dialog()->isVisible());
            EXPECT_EQ(dialog()->textLabel()->text(), c.text);
            EXPECT_EQ(leaves(), 0);
        }
    }
}

// The member web pane, given by the host: the selected member's page, once per member unless
// a game result forces it; links away from the home address go to the hall as frame 21.
TEST_F(FormServicesTest, TheMemberPaneShowsTheSelectedMemberAndSendsForeignLinksToTheHall) {
    // Records each address it is asked for instead of loading a page.
    struct Pane : IMemberWebPane {
        QWidget page;
        QStringList visited;
        QWidget* widget() override { return &page; }
        void navigate(const QString& address) override { visited << address; }
    };
    // A fresh form whose session has a home address.
    form->share50()->Finalize();
    form = std::make_unique<TFormPluginClient>();
    form->share()->setHallInterface(hall.get());
    SessionParams p;
    p.cookie = 5;
    p.ownUserId = kOwn;
    p.homeUrl = "http://home.example/u.php?";
    p.dataDir = (dir.path() + QStringLiteral("/data/")).toLocal8Bit();
    form->share()->initialize(p);
    form->share()->prepCommand(contract::buildUserList(std::vector<contract::STRU_PLUGIN_USERINFO>{
        makeMember(kOwn, "me", 0, true), makeMember(501, "bob", 1, true)}));
    form->show();
    auto owned = std::make_unique<Pane>();
    Pane* pane = owned.get();
    pane->page.setParent(nullptr);
    form->setMemberWebPane(std::move(owned));
    // The form places the pane's page in its right column, so the page becomes visible within the
    // form.
    EXPECT_TRUE(pane->page.isVisibleTo(form.get()));
    pane->visited.clear();

    // Walks the rows, making each one current until the panel's selected id matches; returns false
    // if no row carries that id.
    auto select = [&](std::int64_t id) {
        QTreeView* view = form->userPanel()->view();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            view->setCurrentIndex(view->model()->index(row, 0));
            if (form->userPanel()->selectedUserId() == id) return true;
        }
        return false;
    };
    ASSERT_TRUE(select(501));
    EXPECT_EQ(pane->visited.value(pane->visited.size() - 1),
              QStringLiteral("http://home.example/u.php?userid=501"));
    const qsizetype shown = pane->visited.size();
    // Without force, the member already shown is not loaded again.
    form->refreshMemberPane();
    EXPECT_EQ(pane->visited.size(), shown);  // the same member is not loaded again
    // A game result changes his totals: his page is loaded again.
    form->share()->prepCommand(contract::buildScores({{501, 10, 110, 0, 0}}));
    EXPECT_EQ(pane->visited.size(), shown + 1);

    hall->sent.clear();
    // A link that starts with the home address is allowed and sends nothing to the hall.
    EXPECT_TRUE(pane->beforeNavigate(QStringLiteral("http://home.example/u.php?userid=501&p=2")));
    EXPECT_TRUE(hall->sent.empty());
    // Any other address is cancelled and goes to the hall as one frame of kind 21, with the link
    // bytes from offset 1 (23 bytes for this link).
    EXPECT_FALSE(pane->beforeNavigate(QStringLiteral("http://bank.example/pay")));
    const auto bank = framesOfKind(21);
    ASSERT_EQ(bank.size(), 1u);
    EXPECT_EQ(bank[0].mid(1, 23), QByteArray("http://bank.example/pay"));
}

TEST_F(FormServicesTest, AnAdministratorKicksFromTheMemberMenu) {
    using namespace velmora::plugin::MenuItem;
    // Rights 1 shows the kick and 24-hour kick items; kick for ever needs rights 2.
    form->share()->prepCommand(contract::buildUserRights(kOwn, 1));
    form->popupMemberMenu(501, QPoint(10, 10));
    MemberMenuView* menu = form->memberMenu();
    EXPECT_TRUE(menu->item(kKick)->isVisible());
    EXPECT_TRUE(menu->item(kKick24)->isVisible());
    EXPECT_FALSE(menu->item(kKickForever)->isVisible());  // needs rights 2
    menu->menu()->hide();
    menu->item(kKick24)->trigger();
    EXPECT_EQ(dialog()->caption(), QStringLiteral("请选择24小时踢出的原因"));
    EXPECT_EQ(dialog()->optionList()->count(), 3);
    // Row 2 of the three reasons is chosen, and one kind-18 frame goes out that matches kickFrame
    // for rights 1, bob and that reason in GBK.
    answerOk(2);
    EXPECT_FALSE(dialog()->isVisible());
    const auto kicks = framesOfKind(18);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(kicks[0], kickFrame(1, 501, platform::toGbk(QStringLiteral("有作弊嫌疑"))));
    // The hall's echo leaves the host alone.
    const std::int64_t host = form->share50()->hostId();
    // The hall's echo of that kick frame must leave the table's host id unchanged.
    form->share()->prepCommand(*contract::buildMatchHostEcho(kicks[0]));
    EXPECT_EQ(form->share50()->hostId(), host);
}

TEST_F(FormServicesTest, MatchSettingsSwitchTheChatAndTheMemberMenu) {
    using namespace velmora::plugin::MenuItem;
    // A 152-byte settings block whose flags at offsets 40 and 42 of the block at 19 mark a match
    // room and chat off.
    const auto matchMessage = [](bool matchRoom, bool chatOff) {
        QByteArray p(152, '\0');
        p[0] = char(255);
        p[19 + 40] = matchRoom;
        p[19 + 42] = chatOff;
        return test::table(501, contract::SubCode::kPeerData, p);
    };
    // Chat off: the member menu has no action item and the say button is off.
    form->share()->prepCommand(matchMessage(false, true));
    // With chat off the chat panel stays enabled, but the member menu loses its action item.
    EXPECT_TRUE(form->chatPanel()->isEnabled());
    form->popupMemberMenu(501, QPoint(10, 10));
    EXPECT_FALSE(form->memberMenu()->item(kAction)->isVisible());
    form->memberMenu()->menu()->hide();
    // A match room: no chat panel and no member menu at all.
    form->share()->prepCommand(matchMessage(true, false));
    // In a match room the chat panel is disabled and the member menu does not open at all.
    EXPECT_FALSE(form->chatPanel()->isEnabled());
    form->popupMemberMenu(501, QPoint(10, 10));
    EXPECT_FALSE(form->memberMenu()->menu()->isVisible());
}

TEST_F(FormServicesTest, AnExpelVoteIsAskedAndAgreed) {
    // An expel vote from the table: the question names bob, and OK sends one table frame of kind 3
    // with the expel sub code and the record's kind of 1.
    form->share()->prepCommand(
        test::table(0, contract::SubCode::kExpelRecord,
                    expelRecord({502, 501, 1, platform::toGbk(QStringLiteral("说话不文明"))})));
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->caption(), QStringLiteral("驱逐"));
    EXPECT_TRUE(dialog()->textLabel()->text().contains(QStringLiteral("bob")));
    answerOk();
    const auto frames = framesOfKind(3);
    ASSERT_EQ(frames.size(), 1u);
    const auto t = contract::readTableFrame(frames[0]);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->subCode, contract::SubCode::kExpel);
    EXPECT_EQ(readExpelRecord(t->payload)->kind, 1);

    // The menu's expel item (hidden as in the Windows version's menu) still proposes when used.
    form->popupMemberMenu(502, QPoint(10, 10));
    form->memberMenu()->menu()->hide();
    // The hidden expel item, triggered on cat, asks for a reason; row 0 proposes an expel of 502
    // with kind 0.
    form->memberMenu()->item(MenuItem::kExpel)->trigger();
    EXPECT_EQ(dialog()->caption(), QStringLiteral("请选择驱逐的原因"));
    answerOk(0);
    const auto t2 = contract::readTableFrame(framesOfKind(3).back());
    EXPECT_EQ(readExpelRecord(t2->payload)->target, 502);
    EXPECT_EQ(readExpelRecord(t2->payload)->kind, 0);
}

TEST_F(FormServicesTest, TopicCyclesTheBackgroundInTheIni) {
    // Each click moves BackGroundType one step and writes it to the ini: from the empty start it
    // reads 1, then 2, then wraps to 0 after three backgrounds.
    const auto topic = [&] {
        form->topicButton()->click();
        return form->share50()->userIni()->readInteger(QStringLiteral("Option"),
                                                       QStringLiteral("BackGroundType"), -1);
    };
    EXPECT_EQ(topic(), 1);
    EXPECT_EQ(topic(), 2);
    EXPECT_EQ(topic(), 0);
}

TEST_F(FormServicesTest, ScreenshotsAreSavedUnderNamesThatNeverCollide) {
    QTemporaryDir shots;
    form->setScreenshotFolder(shots.path());
    form->screenButton()->click();
    // One shot comes from the button and one from the call, possibly within the same second, and
    // they must still give two separate files.
    const QString second = form->takeScreenshot();
    const QStringList files = QDir(shots.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 2);  // two shots within a second or not, two files
    QImage image(second);
    ASSERT_FALSE(image.isNull());
    // The saved image has the size of the form's own grab, and its path is posted in the chat.
    EXPECT_EQ(image.size(), form->grab().size());
    EXPECT_TRUE(form->chatPanel()->historyView()->toPlainText().contains(second));
}

TEST_F(FormServicesTest, InviteAsksTheHallAndExitLeavesTheTable) {
    // Invite is passed to the hall as onAskUserInvite, and the exit button leaves the table with
    // one onClosedCOM.
    form->inviteButton()->click();
    EXPECT_EQ(hall->calls, QStringList{"onAskUserInvite"});
    form->exitButton()->click();
    EXPECT_EQ(hall->calls.count("onClosedCOM"), 1);
}

TEST_F(FormServicesTest, WithoutASystemTrayTheBossKeyHidesNothing) {
    // The offscreen platform has no system tray, so the boss key hides nothing: the form stays
    // visible, the share still reports its window visible, and the key is not in its hidden state.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen
    form->pressBossKey();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->share50()->windowVisible());
    EXPECT_FALSE(form->bossKey().hidden());
}

TEST_F(FormServicesTest, VideoPlacesStayEmptyInARoomWithoutVideo) {
    // Without video in the room, all three places exist at 140 x 140 and stay hidden.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(form->videoPlace(i), nullptr);
        EXPECT_EQ(form->videoPlace(i)->size(), QSize(140, 140));
        EXPECT_FALSE(form->videoPlace(i)->isVisible());
    }
}

}  // namespace
