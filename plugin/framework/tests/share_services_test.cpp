// The share's table services around members: the expel vote, administrator kicks and their echo,
// the bank, watch answers. The dialog is the real state machine on a fake timer, so the tests
// see what a player sees: a question shown after the frame that raised it, answered later.

#include "contract/TableFrames.h"
#include "plugin/framework/services/tablerequests.h"
#include "plugin/framework/services/tests/fakes.h"
#include "sharefixture.h"

namespace velmora::plugin::test {
namespace {

namespace SubCode = contract::SubCode;

class FakeDialog : public IPluginDialogPanel {
public:
    bool open(DialogRequest request) override {
        if (machine.busy()) return false;
        requests.push_back(request);  // a copy, for the test to read
        const bool opened = machine.open(std::move(request));
        shownAtOnce.push_back(machine.visible());
        return opened;
    }
    bool busy() const override { return machine.busy(); }
    void beginFrame() override { machine.beginFrame(); }
    void endFrame() override { machine.endFrame(); }
    void finalize() override { machine.finalize(); }

    // The player picks option `index` and presses OK.
    void choose(int index) {
        machine.setSelectedIndex(index);
        machine.answer(kDialogOk);
    }
    // The countdown runs out.
    void expire() {
        for (int i = 0; i < 100 && machine.busy(); ++i) timer.fire();
    }

    testing::FakeSecondTimer timer;
    DialogMachine machine{timer};
    std::vector<DialogRequest> requests;
    std::vector<bool> shownAtOnce;  // per request: shown inside open() (outside a frame)
};

class ShareServicesTest : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        m_share->setDialogPanel(&m_dialog);
    }
    void TearDown() override {
        m_share->setDialogPanel(nullptr);
        ShareTest::TearDown();
    }
    QByteArray expelRecordFrame(std::int64_t requester, std::int64_t target, int kind,
                                const QString& reason) {
        return table(0, SubCode::kExpelRecord,
                     expelRecord({requester, target, quint8(kind), platform::toGbk(reason)}));
    }
    FakeDialog m_dialog;
};

// --- Kicks ---

TEST_F(ShareServicesTest, KickAsksForAReasonThenSendsFrame18) {
    start();
    fullTable();
    frame(contract::buildUserRights(kOwn, 1));
    clearLogs();
    m_share->KickUser(1, 501);
    ASSERT_EQ(m_dialog.requests.size(), 1u);
    const DialogRequest& r = m_dialog.requests[0];
    EXPECT_EQ(r.title, QStringLiteral("请选择24小时踢出的原因"));
    EXPECT_EQ(r.mode, DialogMode::Choice);
    EXPECT_EQ(r.options, kickReasons());
    EXPECT_EQ(r.lifeCount, 60);
    EXPECT_TRUE(m_hall->sent.empty());
    m_dialog.choose(1);  // "说脏话", GBK cb b5 d4 e0 bb b0
    ASSERT_EQ(m_hall->sent.size(), 1u);
    EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')),
              QStringLiteral("12 01 f5 01 00 00 00 00 00 00 06 00 00 00 cb b5 d4 e0 bb b0"));
}

TEST_F(ShareServicesTest, KickNeedsRightsAnIdleDialogAndAnotherMember) {
    struct Case {
        int rights;
        int kind;
        std::int64_t target;
        bool asked;
    } cases[] = {
        {0, 0, 501, false}, {1, 0, 501, true},   {1, 1, 501, true},  {1, 2, 501, false},
        {2, 2, 501, true},  {2, 0, kOwn, false}, {2, 3, 501, false}, {2, -1, 501, false},
    };
    start();
    fullTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rights << " " << c.kind << " " << c.target);
        frame(contract::buildUserRights(kOwn, c.rights));
        m_dialog.requests.clear();
        m_share->KickUser(c.kind, c.target);
        EXPECT_EQ(m_dialog.requests.size(), c.asked ? 1u : 0u);
        if (m_dialog.busy()) m_dialog.machine.answer(kDialogCancel);
    }
    clearLogs();
    m_share->KickUser(0, 501);
    m_share->KickUser(0, 502);  // busy: the second is not asked
    EXPECT_EQ(m_dialog.requests.size(), 1u);
    m_dialog.machine.answer(kDialogCancel);
    m_dialog.expire();
    EXPECT_TRUE(m_hall->sent.empty());  // cancelled: nothing goes out
}

TEST_F(ShareServicesTest, AnEchoedKickNeverMakesTheKickedMemberHost) {
    start();
    fullTable();
    frame(contract::buildUserRights(kOwn, 2));
    frame(contract::buildGameStart(502));
    ASSERT_EQ(m_share->hostId(), 502);
    clearLogs();
    const auto before = stateOf(*m_share);
    // Kinds 0 (whose echo starts like a game start), 1 and 2, through the hall's echo.
    for (int kind : {0, 1, 2}) {
        m_share->SendKick(kind, "x", 501);
        ASSERT_FALSE(m_hall->sent.empty());
        const auto echo = contract::buildMatchHostEcho(m_hall->sent.back().frame);
        ASSERT_TRUE(echo);
        frame(*echo);
    }
    EXPECT_EQ(stateOf(*m_share), before);
    EXPECT_EQ(m_share->hostId(), 502);
    EXPECT_TRUE(m_view.events.filter(QStringLiteral("OnMatchHost")).isEmpty());
    // A member whose id needs both halves of the integers is recognised too.
    frame(*contract::buildMatchHostEcho(kickFrame(0, 0x0000000100000002LL, "r")));
    EXPECT_EQ(m_share->hostId(), 502);
    // A real game start still names the host.
    frame(contract::buildGameStart(501));
    EXPECT_EQ(m_share->hostId(), 501);
    EXPECT_EQ(m_view.events.filter(QStringLiteral("OnMatchHost")),
              QStringList{QStringLiteral("OnMatchHost 0  0 0 501")});
}

// --- The expel vote ---

TEST_F(ShareServicesTest, ExpelAsksForAReasonAndSendsTheProposal) {
    start();
    fullTable();
    clearLogs();
    m_share->ExpelUser(kOwn);  // never oneself
    EXPECT_TRUE(m_dialog.requests.empty());
    m_share->ExpelUser(501);
    ASSERT_EQ(m_dialog.requests.size(), 1u);
    EXPECT_EQ(m_dialog.requests[0].title, QStringLiteral("请选择驱逐的原因"));
    EXPECT_EQ(m_dialog.requests[0].options, expelReasons());
    EXPECT_EQ(m_dialog.requests[0].lifeCount, 30);
    m_dialog.choose(1);  // "说话不文明"
    ASSERT_EQ(m_hall->sent.size(), 1u);
    const QByteArray reason = platform::toGbk(QStringLiteral("说话不文明"));
    EXPECT_EQ(m_hall->sent[0].frame,
              table(kOwn, SubCode::kExpel,
                    QByteArray("\xf4\x01\0\0\0\0\0\0\xf5\x01\0\0\0\0\0\0\x00\x0a", 18) + reason +
                        QByteArray(30, '\0')));
    // The time runs out: nothing is sent.
    m_share->ExpelUser(502);
    m_dialog.expire();
    EXPECT_EQ(m_hall->sent.size(), 1u);
}

TEST_F(ShareServicesTest, OnlookersCannotProposeAnExpel) {
    start(503);
    list({makeMember(500, "me", 0, true), makeMember(501, "bob", 1, true),
          makeMember(503, "dan", 1, false)});
    m_share->ExpelUser(501);
    EXPECT_TRUE(m_dialog.requests.empty());
}

TEST_F(ShareServicesTest, AVoteIsAskedAfterTheFrameAndAnsweredWithAnAgreement) {
    start();
    fullTable();
    clearLogs();
    frame(expelRecordFrame(502, 501, 1, QStringLiteral("说话不文明")));
    ASSERT_EQ(m_dialog.requests.size(), 1u);
    // Held back while the frame was handled, shown when it returned.
    EXPECT_FALSE(m_dialog.shownAtOnce[0]);
    EXPECT_TRUE(m_dialog.machine.visible());
    EXPECT_EQ(m_dialog.requests[0].title, QStringLiteral("驱逐"));
    EXPECT_EQ(m_dialog.requests[0].text,
              QStringLiteral("是否同意将玩家\"bob\"驱逐? \r\n原因：说话不文明"));
    EXPECT_EQ(m_dialog.requests[0].mode, DialogMode::Question);
    EXPECT_EQ(m_view.events.first(),
              QStringLiteral("OnExpel 1 说话不文明 501 502"));  // the view first
    m_dialog.machine.answer(kDialogOk);
    ASSERT_EQ(m_hall->sent.size(), 1u);
    const auto sent = contract::readTableFrame(m_hall->sent[0].frame);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->subCode, SubCode::kExpel);
    const auto rec = readExpelRecord(sent->payload);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->requester, kOwn);
    EXPECT_EQ(rec->target, 501);
    EXPECT_EQ(rec->kind, 1);
    EXPECT_EQ(rec->reason, platform::toGbk(QStringLiteral("说话不文明")));
}

TEST_F(ShareServicesTest, ExpelNoticesByKind) {
    start();
    fullTable();
    clearLogs();
    // A proposal of the player's refused: a message with a sound; while a dialog is open, the
    // chat line instead.
    frame(expelRecordFrame(kOwn, 501, 0, QStringLiteral("x")));
    ASSERT_EQ(m_dialog.requests.size(), 1u);
    EXPECT_EQ(m_dialog.requests[0].title, QStringLiteral("无效驱逐"));
    EXPECT_EQ(m_panels.sounds, QStringList{QStringLiteral("Public_Error.wav")});
    frame(expelRecordFrame(kOwn, 502, 0, QStringLiteral("y")));
    EXPECT_EQ(m_panels.lines, QStringList{QStringLiteral("7|驱逐玩家\"cat\"无效，原因：\"y\"")});
    m_dialog.machine.answer(kDialogOk);
    // Someone else's refused proposal is not the player's business.
    m_panels.lines.clear();
    frame(expelRecordFrame(502, 501, 0, QStringLiteral("x")));
    EXPECT_TRUE(m_panels.lines.isEmpty());
    // Another member expelled: a chat line.
    frame(expelRecordFrame(502, 501, 2, QStringLiteral("z")));
    EXPECT_EQ(m_panels.lines,
              QStringList{QStringLiteral("7|玩家\"bob\"已被驱逐离开房间。\r\n原因：z")});
    EXPECT_FALSE(m_share->expelled());
}

TEST_F(ShareServicesTest, ThePlayerExpelledLeavesAfterTheNotice) {
    start();
    fullTable();
    clearLogs();
    frame(expelRecordFrame(502, kOwn, 2, QStringLiteral("z")));
    EXPECT_TRUE(m_share->expelled());
    ASSERT_EQ(m_dialog.requests.size(), 1u);
    EXPECT_EQ(m_dialog.requests[0].title, QStringLiteral("退出"));
    EXPECT_EQ(m_dialog.requests[0].text,
              QStringLiteral("其他玩家请您离开此桌,请换桌继续游戏!\r\n原因：z"));
    EXPECT_FALSE(m_share->finalized());
    // Nothing goes out meanwhile.
    m_share->SendToHost("x");
    m_share->SendExpel(0, "r", 501);
    EXPECT_TRUE(m_hall->sent.empty());
    m_dialog.expire();
    EXPECT_TRUE(m_share->finalized());
    EXPECT_TRUE(m_hall->calls.contains(QStringLiteral("onClosedCOM")));
}

TEST_F(ShareServicesTest, ThePlayerExpelledWithoutADialogLeavesAtOnce) {
    m_share->setDialogPanel(nullptr);
    start();
    fullTable();
    frame(expelRecordFrame(502, kOwn, 2, QStringLiteral("z")));
    EXPECT_TRUE(m_share->finalized());
}

TEST_F(ShareServicesTest, ASeatedPlayerInARunningGameIgnoresHisExpel) {
    start();
    fullTable();
    frame(table(0, SubCode::kGameStart));
    const auto before = stateOf(*m_share);
    frame(expelRecordFrame(502, kOwn, 2, QStringLiteral("z")));
    EXPECT_EQ(stateOf(*m_share), before);
    EXPECT_FALSE(m_share->finalized());
    EXPECT_TRUE(m_dialog.requests.empty());
}

TEST_F(ShareServicesTest, TheSessionsEndClosesAnOpenQuestion) {
    start();
    fullTable();
    frame(expelRecordFrame(502, 501, 1, QStringLiteral("x")));
    ASSERT_TRUE(m_dialog.busy());
    m_hall->sent.clear();
    m_share->Finalize();
    EXPECT_FALSE(m_dialog.busy());
    for (const auto& s : m_hall->sent)  // the leave frames, no agreement
        EXPECT_NE(s.frame.size() > 9 ? quint8(s.frame[9]) : 0, SubCode::kExpel);
}

// --- Bank and watch answers ---

// --- Match settings and tips from 3/17 ---

TEST_F(ShareServicesTest, AMatchSettingsMessageSetsThePanelsWhileFrame20OnlyStores) {
    start();
    fullTable();
    // Frame 20 stores its flags, the panels keep what they had.
    contract::RoomSettings rs;
    rs.hideTables = true;
    frame(contract::buildRoomSettings(rs));
    EXPECT_TRUE(m_panels.states.isEmpty());

    struct Case {
        bool matchRoom, hideUserInfo, chatOff;
        QStringList states;
    };
    const Case cases[] = {
        {false, false, false, {"chat|0|0", "members|0|0"}},
        {false, true, true, {"chat|1|0", "members|1|0"}},
        {true, false, false, {"chat|0|1", "members|0|1"}},
    };
    for (const Case& c : cases) {
        QByteArray p(152, '\0');
        p[0] = char(255);
        p[19 + 40] = c.matchRoom;
        p[19 + 41] = c.hideUserInfo;
        p[19 + 42] = c.chatOff;
        m_panels.states.clear();
        frame(table(501, SubCode::kPeerData, p));
        EXPECT_EQ(m_panels.states, c.states) << c.matchRoom << c.hideUserInfo << c.chatOff;
    }
    // A message too short for its block changes nothing.
    m_panels.states.clear();
    QByteArray shortOne(100, '\0');
    shortOne[0] = char(255);
    frame(table(501, SubCode::kPeerData, shortOne));
    EXPECT_TRUE(m_panels.states.isEmpty());
}

TEST_F(ShareServicesTest, ATipIsShownForThreeSecondsOrWrittenIntoTheChatWhileTheDialogIsBusy) {
    start();
    frame(
        table(501, SubCode::kPeerData,
              QByteArray("\xFE") + platform::toGbk("比赛即将开始") + QByteArray(4, '\0') + "tail"));
    ASSERT_EQ(m_dialog.requests.size(), 1u);
    EXPECT_EQ(m_dialog.requests[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_dialog.requests[0].text, QStringLiteral("比赛即将开始"));
    EXPECT_EQ(m_dialog.requests[0].lifeCount, 3);
    EXPECT_FALSE(m_dialog.shownAtOnce[0]);  // raised inside the frame: shown after it
    EXPECT_TRUE(m_dialog.machine.visible());
    // A second tip while the first is shown is not lost.
    frame(table(501, SubCode::kPeerData, QByteArray("\xFE") + platform::toGbk("第二条")));
    EXPECT_EQ(m_dialog.requests.size(), 1u);
    EXPECT_EQ(m_panels.lines, QStringList{QStringLiteral("8|第二条")});
    m_dialog.expire();
    EXPECT_FALSE(m_dialog.machine.busy());
}

TEST_F(ShareServicesTest, BankAnswersReachTheViewAndTheChat) {
    start();
    QByteArray p(11, '\0');
    p[0] = 1;
    p[1] = 1;
    frame(table(0, SubCode::kBankResult, p));
    EXPECT_EQ(m_view.events.filter(QStringLiteral("OnBankResult")).size(), 1);
    EXPECT_TRUE(m_view.events.filter(QStringLiteral("OnBankResult"))
                    .first()
                    .endsWith(QStringLiteral("存入成功。")));
    EXPECT_EQ(m_panels.lines, QStringList{QStringLiteral("8|存入成功。")});
    // Short answers are dropped; answers without a text reach the view only.
    clearLogs();
    frame(table(0, SubCode::kBankResult, QByteArray(10, '\0')));
    EXPECT_TRUE(m_view.events.isEmpty());
    QByteArray unknown(11, '\0');
    unknown[0] = 9;
    frame(table(0, SubCode::kBankResult, unknown));
    EXPECT_EQ(m_view.events.size(), 1);
    EXPECT_TRUE(m_panels.lines.isEmpty());
}

TEST_F(ShareServicesTest, BankRequestsAreSentWholeOrNotAtAll) {
    start();
    EXPECT_TRUE(m_share->SendBankRequest("http://h/bank?x=1"));
    ASSERT_EQ(m_hall->sent.size(), 1u);
    EXPECT_EQ(m_hall->sent[0].frame, QByteArray("\x15http://h/bank?x=1") + QByteArray(83, '\0'));
    EXPECT_TRUE(m_share->SendBankRequest(QByteArray(100, 'a')));
    EXPECT_FALSE(m_share->SendBankRequest(QByteArray(101, 'a')));
    EXPECT_EQ(m_hall->sent.size(), 2u);
}

TEST_F(ShareServicesTest, WatchAnswerGoldenBytes) {
    start();
    m_share->SendWatchAnswer(true, 503);
    ASSERT_EQ(m_hall->sent.size(), 1u);
    EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')),
              QStringLiteral("03 f4 01 00 00 00 00 00 00 21 f7 01 00 00 00 00 00 00 01"));
}

}  // namespace
}  // namespace velmora::plugin::test
