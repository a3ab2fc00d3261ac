/*
 * Drives the room client through its login reply (command 10), its room-entry reply (11) and
 * member broadcasts. It checks what the client sends, which timers run, how the plug-in host and
 * chat react, and which members get recorded. Each test runs a session on a fresh docs folder, and
 * HallContext is reset afterwards. loginSent leaves the client connected and waiting for reply 10,
 * while enterRoom takes it on into the room. The reply-10 table builds a fixture for each case and
 * sets the player's place by hand.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "roomfakes.h"

using namespace velmora::hall;
using namespace velmora::hall::test;

class OverCommandTest : public ::testing::Test, public RoomClientFixture {
protected:
    QTemporaryDir docs;
    // The player's setting file lives under this folder, so a test can write settings there before
    // logging in.
    void SetUp() override { session(docs.path() + QStringLiteral("/")); }
    void TearDown() override { HallContext::reset(); }

    // Connected and logged in, waiting for the answer to the login line.
    void loginSent() {
        // Loads the room's desktop, marks the fake transport open and reports the connection,
        // after which the client is waiting for reply 10.
        core.LoadDesktop(room());
        transport.opened = true;
        core.onConnected();
    }
};

// With dropon=0, or with a place kept in another room, the client asks to enter room 12 and leaves
// its place as it was. A place kept in room 12 instead starts the loading timer and is taken over,
// with the server's seatindex plus one as the seat (2 becomes 3).
TEST_F(OverCommandTest, Reply10AfterADrop) {
    struct Case {
        const char* what;
        bool pluginOpen;
        qint32 desk, seat, status;  // the player's place before the reply
        QString body;
        QStringList requests;  // what the client sends
        bool loading;          // the loading timer starts
        bool pluginClosed;
        QList<QList<qint64>> pluginMessages;
        // The last three fields are the player's table, seat and status after the reply.
        qint32 deskAfter, seatAfter, statusAfter;
    } cases[] = {
        {"fresh entry",
         false,
         0,
         0,
         1,
         QStringLiteral("dropon=0"),
         {QStringLiteral("11|roomid=12")},
         false,
         false,
         {},
         0,
         0,
         1},
        {"fresh entry closes an open game",
         true,
         2,
         1,
         5,
         QStringLiteral("dropon=0"),
         {QStringLiteral("11|roomid=12")},
         false,
         true,
         {},
         2,
         1,
         5},
        {"kept place in another room",
         false,
         0,
         0,
         1,
         QStringLiteral("dropon=1&roomid=99"),
         {QStringLiteral("11|roomid=12")},
         false,
         false,
         {},
         0,
         0,
         1},
        {"kept seat, no plug-in",
         false,
         0,
         0,
         1,
         QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=2&state=5&adminid=10002"),
         {},
         true,
         false,
         {},
         4,
         3,
         5},
        {"kept watch, no plug-in: leave the table",
         false,
         0,
         0,
         1,
         QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=0&state=2"),
         {QStringLiteral("14|roomid=12&tableid=4")},
         true,
         false,
         {},
         4,
         1,
         2},
        {"same seat, still playing",
         true,
         4,
         3,
         5,
         QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=2&state=5"),
         {},
         true,
         false,
         {{23, 0, 10001}},
         4,
         3,
         5},
        {"same seat, game ended meanwhile",
         true,
         4,
         3,
         5,
         QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=2&state=3"),
         {},
         true,
         false,
         {{3, 50, 10001}},
         4,
         3,
         3},
        {"same table, other seat",
         true,
         4,
         3,
         5,
         QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=0&state=5"),
         {},
         true,
         true,
         {},
         4,
         3,
         5},
        {"other table",
         true,
         4,
         3,
         5,
         QStringLiteral("dropon=1&roomid=12&tableid=6&seatindex=2&state=5"),
         {},
         true,
         true,
         {},
         4,
         3,
         5},
    };
    // A kept watch (state 2) with no plug-in sends a leave line for table 4. With the plug-in
    // open, the same seat while still playing sends it a message. A state of 3 sends the game-over
    // message and takes status 3. Another seat or table closes the plug-in and keeps the place
    // held before the reply.
    for (const auto& c : cases) {
        // Rerunning TearDown and SetUp gives each case a fresh HallContext and session, and f is a
        // separate fixture whose place is set before reply 10.
        OverCommandTest::TearDown();
        OverCommandTest::SetUp();
        RoomClientFixture f;
        f.core.LoadDesktop(room());
        f.transport.opened = true;
        f.core.onConnected();
        f.host.plugin = c.pluginOpen;
        f.core.iDesk = c.desk;
        f.core.iSeat = c.seat;
        f.core.members().self().status = c.status;
        f.reply(10, 1, c.body);
        // The trace names the case only for the checks below it; a failure inside reply is not
        // tagged.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.transport.requests(), c.requests);
        EXPECT_EQ(f.timers.isRunning(RoomTimer::Loading), c.loading);
        EXPECT_EQ(f.host.log.contains(QStringLiteral("closePlugin")), c.pluginClosed);
        EXPECT_EQ(f.host.pluginMessages, c.pluginMessages);
        EXPECT_EQ(f.core.iDesk, c.deskAfter);
        EXPECT_EQ(f.core.iSeat, c.seatAfter);
        EXPECT_EQ(f.core.members().self().status, c.statusAfter);
    }
}

// A refused login shows a communication-failure message and hides the room.
TEST_F(OverCommandTest, Reply10RefusedClosesTheRoom) {
    loginSent();
    reply(10, 0);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("通讯失败。")});
    EXPECT_TRUE(host.hidden);
}

TEST_F(OverCommandTest, KeptSeatReopensThePluginWhenLoaded) {
    loginSent();
    reply(10, 1, QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=2&state=5&adminid=10002"));
    // The kept seat's adminid is stored. When the loading timer fires, the plug-in reopens and the
    // table list is requested.
    EXPECT_EQ(core.adminId, 10002);
    core.onLoadingTimer();
    EXPECT_TRUE(host.log.contains(QStringLiteral("openPlugin")));
    EXPECT_TRUE(host.log.contains(QStringLiteral("tableList")));

    RoomClientFixture f;
    f.core.LoadDesktop(room());
    f.transport.opened = true;
    f.core.onConnected();
    // If the plug-in can't be opened, the client shows a failure message and its last request
    // leaves table 4.
    f.host.pluginOpens = false;
    f.reply(10, 1, QStringLiteral("dropon=1&roomid=12&tableid=4&seatindex=2&state=5"));
    f.core.onLoadingTimer();
    EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("创建游戏失败。")});
    EXPECT_EQ(f.transport.requests().last(), QStringLiteral("14|roomid=12&tableid=4"));
}

// Each refused room entry shows the message for its code, followed by the code itself, and hides
// the room. An unknown code such as 9999 gets the generic message.
TEST_F(OverCommandTest, Reply11Errors) {
    struct Case {
        const char* errcode;
        QString message;
    } cases[] = {
        {"1100", QStringLiteral("服务器没有检测到您的登录状态，请重新登录。")},
        {"1301", QStringLiteral("服务器不可用，或是没有找到要进入的房间。")},
        {"1303", QStringLiteral("房间满了，请进入其他房间，请稍候再试。")},
        {"1304", QStringLiteral("房间状态错误。")},
        {"1106", QStringLiteral("用户登录失败，请退出大厅重新登录。")},
        {"9999", QStringLiteral("未知错误，进入房间失败，请稍候再试。")},
    };
    for (const auto& c : cases) {
        RoomClientFixture f;
        f.core.LoadDesktop(room());
        f.transport.opened = true;
        f.core.onConnected();
        f.reply(10, 1);
        f.reply(11, 0, QStringLiteral("errcode=") + QLatin1String(c.errcode));
        EXPECT_EQ(f.host.messages, (QStringList{c.message, QString::fromLatin1(c.errcode)}))
            << c.errcode;
        EXPECT_TRUE(f.host.hidden) << c.errcode;
    }
}

// Error 1302 only shows a message: loading continues, the room stays shown, and the host log lacks
// the "online 12 5" entry.
TEST_F(OverCommandTest, Reply11AlreadyInRoomKeepsLoadingWithoutCounting) {
    loginSent();
    reply(10, 1);
    reply(11, 0, QStringLiteral("errcode=1302"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("已经在房间里了。")});
    EXPECT_TRUE(timers.isRunning(RoomTimer::Loading));
    EXPECT_FALSE(host.hidden);
    EXPECT_FALSE(host.log.contains(QStringLiteral("online 12 5")));
}

// A reply under command 0 and a result-1 message do nothing at all. Result 3 reaches the
// game-start handler both through receive and as a reply under the unhandled command 77.
TEST_F(OverCommandTest, RepliesWithoutCmdname) {
    loginSent();
    int started = 0;
    core.setGameStartHandler([&](const STRU_DATA&) { ++started; });
    const auto before = host.log.size();
    reply(0, 1);
    receive(1, 1, QStringLiteral("x=1"));
    EXPECT_EQ(started, 0);
    EXPECT_EQ(host.log.size(), before);
    receive(1, 3, QStringLiteral("tableid=4"));
    reply(77, 3);
    EXPECT_EQ(started, 2);
}

TEST_F(OverCommandTest, Broadcast80RecordsMembers) {
    STRU_GAMESETTING setting;
    setting.showuserinout = true;
    // Chat lines for arrivals and departures need showuserinout, which is written to the player's
    // setting file before login.
    ASSERT_TRUE(WriteGameSetting(PlayerSettingPath(docs.path(), 10001), setting));
    loginSent();
    reply(10, 1);
    reply(11, 1);

    // While loading: recorded, no profile, no chat.
    broadcast(80, QStringLiteral("playerid=10002&roomid=12&state=3&tableid=2&seatindex=1"));
    // A member who enters during loading is recorded at seat 2 (seatindex 1), but gets no profile
    // fetch and no chat line.
    const int i = core.members().find(10002);
    ASSERT_GE(i, 0);
    EXPECT_EQ(core.members().at(i).seat, 2);
    EXPECT_TRUE(host.profiles.isEmpty());

    core.onLoadingTimer();
    // After loading, an entry for room 99 is ignored.
    broadcast(80, QStringLiteral("playerid=10003&roomid=99&state=1"));  // another room
    EXPECT_EQ(core.members().find(10003), -1);
    broadcast(80, QStringLiteral("playerid=10003&roomid=12&state=1&tableid=0&seatindex=-1"));
    const int carol = core.members().find(10003);
    ASSERT_GE(carol, 0);
    EXPECT_EQ(host.profiles, QList<qint64>{10003});
    // The arrival line names the member: it waits for the profile.
    EXPECT_TRUE(host.chat.isEmpty());
    // The arrival line waits for the name: profilesApplied with the member's entry writes it once,
    // and a second call for the same member adds nothing.
    core.members().at(carol).User.UserName = QStringLiteral("carol");
    core.profilesApplied({carol});
    ASSERT_EQ(host.chat.size(), 1);
    EXPECT_EQ(host.chat[0],
              QStringLiteral("<font color=\"#000099\">carol(10003)来到新手房。</font><br />"));
    core.profilesApplied({carol});  // a later profile of the same member writes nothing more
    EXPECT_EQ(host.chat.size(), 1);

    // Broadcast 81 removes the member and writes a departure line.
    broadcast(81, QStringLiteral("playerid=10003"));
    EXPECT_EQ(core.members().find(10003), -1);
    EXPECT_EQ(host.chat.size(), 2);
}

// A freed entry is reused by the next member, so dave gets carol's. The arrival line is only
// written when the newcomer's own profile is applied, so carol's name never shows.
TEST_F(OverCommandTest, ArrivalLineNeverShowsAnEarlierMembersName) {
    STRU_GAMESETTING setting;
    setting.showuserinout = true;
    ASSERT_TRUE(WriteGameSetting(PlayerSettingPath(docs.path(), 10001), setting));
    enterRoom();
    broadcast(80, QStringLiteral("playerid=10003&roomid=12&state=1"));
    const int entry = core.members().find(10003);
    core.members().at(entry).User.UserName = QStringLiteral("carol");
    core.profilesApplied({entry});
    broadcast(81, QStringLiteral("playerid=10003"));
    host.chat.clear();

    // Dave takes carol's freed entry; his profile has not arrived yet.
    broadcast(80, QStringLiteral("playerid=10004&roomid=12&state=1"));
    const int dave = core.members().find(10004);
    ASSERT_EQ(dave, entry);
    EXPECT_TRUE(core.members().at(dave).User.UserName.isEmpty());
    EXPECT_TRUE(host.chat.isEmpty());

    // A member who leaves before the profile arrives never gets an arrival line.
    broadcast(80, QStringLiteral("playerid=10005&roomid=12&state=1"));
    // Eve leaves before any profile arrives, so she gets a departure line and never an arrival
    // line. The indices -1 and 400, passed along with dave's entry, add nothing.
    broadcast(81, QStringLiteral("playerid=10005"));
    core.members().at(dave).User.UserName = QStringLiteral("dave");
    core.profilesApplied({dave, -1, 400});
    ASSERT_EQ(host.chat.size(), 2);  // eve's departure, then dave's arrival
    EXPECT_TRUE(host.chat[0].contains(QStringLiteral("(10005)离开了游戏")));
    EXPECT_EQ(host.chat[1],
              QStringLiteral("<font color=\"#000099\">dave(10004)来到新手房。</font><br />"));
}

TEST_F(OverCommandTest, Broadcast80WithEveryEntryTakenRecordsNothing) {
    enterRoom();
    // Filling entries 1 to kSearched - 1 (entry 0 is the player) leaves no free entry. Member
    // 99999 is then not recorded, and the count stays at kSearched.
    for (int k = 1; k < RoomMembers::kSearched; ++k) core.members().at(k).User.UserID = 20000 + k;
    broadcast(80, QStringLiteral("playerid=99999&roomid=12&state=1"));
    EXPECT_EQ(core.members().find(99999), -1);
    EXPECT_EQ(core.members().count(), RoomMembers::kSearched);
}

TEST_F(OverCommandTest, UnknownMembersOfOtherBroadcastsGetTheirProfileFetched) {
    enterRoom();
    broadcast(80, QStringLiteral("playerid=10002&roomid=12&state=3&tableid=1&seatindex=0"));
    host.profiles.clear();
    host.log.clear();
    broadcast(84, QStringLiteral("playerid=10009"));  // unknown: fetch and refresh
    broadcast(84, QStringLiteral("playerid=10002"));  // known without a name: fetch only
    // Fetch entries carry 1 for the unknown member and 0 for the known one. Only the known
    // member's broadcasts reach the plug-in, with 84 carrying 1 and 85 carrying 0.
    EXPECT_EQ(host.log.mid(0, 2),
              (QStringList{QStringLiteral("profile 10009 1"), QStringLiteral("profile 10002 0")}));
    EXPECT_EQ(host.pluginMessages, (QList<QList<qint64>>{{23, 1, 10002}}));
    broadcast(85, QStringLiteral("playerid=10002"));
    EXPECT_EQ(host.pluginMessages.last(), (QList<qint64>{23, 0, 10002}));
}

// Handlers registered per command get the matching reply and broadcast. Reply 18 has no handler
// and is dropped, so seen holds one value per handled message, in arrival order.
TEST_F(OverCommandTest, LaterCommandsReachTheirHandlers) {
    enterRoom();
    QList<qint32> seen;
    core.setReplyHandler(13, [&](const STRU_DATA& p) { seen << p.command; });
    core.setBroadcastHandler(20, [&](const STRU_DATA& p) { seen << p.command; });
    reply(13, 1);
    broadcast(20, QStringLiteral("msg=00AB"));
    reply(18, 1);  // nothing
    EXPECT_EQ(seen, (QList<qint32>{1, 20}));
}
