// The hall's room client against the real room server stand-in on loopback: log in, enter a
// room, see the other members, change rooms on the same connection, lose the connection and
// come back to the same table and seat.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "hall/foundation/chatmarkup.h"
#include "hall/room/roomchat.h"
#include "hall/room/roomsession.h"
#include "roomfakes.h"
#include "server/room/roomdirectory.h"
#include "server/room/roomtcpserver.h"
#include "server/room/sessiondirectory.h"
#include "testsupport/roomlineclient.h"
#include "testsupport/waitfor.h"

using namespace velmora;
using namespace velmora::hall;
using namespace velmora::hall::test;
using velmora::testsupport::RoomLineClient;
using velmora::testsupport::waitFor;

namespace {

// Built on the first call and kept in a static, so every test in the file shares one
// QCoreApplication. SetUp calls it before anything else because the server, the sockets and the
// waitFor loops need an application object.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "roomintegration";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Each key is handed out with its token's session. The hall context's EncodeKey must match the
// logged-in player's key, which is why SetUp pairs kAliceKey with alice's token.
const QString kAliceKey = QStringLiteral("AliceK3y");
const QString kBobKey = QStringLiteral("B0bKey99");

// Each test gets fresh in-memory room and session directories, a listening room server, and a
// reset hall context logged in as alice (10001).
class RoomIntegrationTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    server::MemoryRoomDirectory rooms;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<server::RoomTcpServer> roomServer;
    // Zero until the first listen, so the first start takes any free port. startServer then stores
    // the bound port, and every later start reuses it.
    quint16 port = 0;

    void SetUp() override {
        app();
        // The server takes a free port; the rooms are placed on it.
        startServer();
        // The rooms are added only after startServer, because each RoomInfo records the port that
        // listen actually bound. Rooms 12 and 13 live on this one server, which lets the room
        // change below keep its connection.
        for (qint32 id : {12, 13}) {
            server::RoomInfo info;
            info.id = id;
            info.title = QStringLiteral("房间%1").arg(id);
            info.serverPort = port;
            info.tableCount = 10;
            rooms.addRoom(info);
        }
        // Each session ties a token to a user id, that user's key and a profile. bob's session
        // lets the line client log in as a second member.
        sessions.addSession(QStringLiteral("tok-alice"),
                            {10001, kAliceKey, {10001, QStringLiteral("alice")}});
        sessions.addSession(QStringLiteral("tok-bob"),
                            {10002, kBobKey, {10002, QStringLiteral("bob")}});

        // HallContext is process-wide, so it is cleared here and again in TearDown. This keeps one
        // test's token, key and user out of the next test.
        HallContext::reset();
        auto& c = HallContext::instance();
        c.Token = QStringLiteral("tok-alice");
        c.EncodeKey = kAliceKey;
        c.CurrentUser.UserID = 10001;
        // The trailing slash is part of the path, and the path lies inside the per-test temporary
        // directory.
        c.DocumentsPath = docs.path() + QStringLiteral("/");
    }
    void TearDown() override { HallContext::reset(); }

    // On port 0 the first time; a restart takes the same port again.
    void startServer() {
        // Passing the stored port means a restart after roomServer.reset() listens where the
        // clients were already pointed.
        roomServer = std::make_unique<server::RoomTcpServer>(rooms, sessions,
                                                             QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(roomServer->listen()) << roomServer->errorString().toStdString();
        port = roomServer->serverPort();
    }

    // Builds the client-side description of a room that matches what SetUp registered: same id,
    // same title, the loopback address, the bound port and ten tables.
    STRU_GAMEROOM room(qint32 id) const {
        STRU_GAMEROOM r;
        r.id = id;
        r.title = QStringLiteral("房间%1").arg(id);
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = port;
        r.tablenum = 10;
        return r;
    }
};

}  // namespace

TEST_F(RoomIntegrationTest, EntersSeesMembersChangesRoomAndComesBackAfterADrop) {
    // bob logs in on his own connection and sends request 11 with roomid=12. The test relies on
    // that placing him in room 12, so the client has another member to see.
    RoomLineClient bob(port, QStringLiteral("tok-bob"), 10002, kBobKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));

    FakeHost host;
    RoomSession session(host, host, host);
    GameClientCore& core = session.core();
    core.LoadDesktop(room(12));
    // On a timeout, the failure message shows the splash's last text, which tells how far entering
    // got.
    ASSERT_TRUE(waitFor([&] { return !core.splashVisible(); })) << host.splashText.toStdString();
    EXPECT_GT(core.iSocket(), 0);
    // bob can show up after alice's own entry completes, so this waits up to 1.5 s rather than
    // checking once.
    EXPECT_TRUE(waitFor([&] { return core.members().find(10002) >= 0; }, 1500));
    EXPECT_GE(core.members().find(10001), 0);

    // Another room on the same server: the connection stays.
    const quint64 generation = session.socket().generation();
    core.LoadDesktop(room(13));
    // bNewRoom is waited out as well, because the splash alone is not taken as proof that the room
    // change has finished.
    ASSERT_TRUE(waitFor([&] { return !core.splashVisible() && !core.bNewRoom(); }));
    EXPECT_EQ(session.socket().generation(), generation);
    EXPECT_EQ(core.members().find(10002), -1);  // bob stayed in room 12
    EXPECT_FALSE(host.hidden);

    // Sit down at table 3, seat 2, then lose the connection.
    qint32 seated = 0;
    // The handler stores the reply's command. Zero means no reply yet, and 1 is the expected
    // answer.
    core.setReplyHandler(13, [&](const STRU_DATA& p) { seated = p.command; });
    // The seat argument is one below the seat number: 1 here is checked as iSeat 2 after the
    // rejoin.
    core.SendData(buildSitDown(13, 3, 1));
    ASSERT_TRUE(waitFor([&] { return seated != 0; }));
    ASSERT_EQ(seated, 1);
    // The client closes its own socket and then calls onDisconnected directly. That way the drop
    // flag and the countdown can be checked on the very next lines.
    session.socket().close();
    core.onDisconnected();
    EXPECT_TRUE(core.bDrop());
    EXPECT_TRUE(core.timerRunning(RoomTimer::Countdown));
    // Coming back goes through the countdown, so this allows 10 s. Success means the drop flag is
    // cleared and the splash is gone.
    ASSERT_TRUE(waitFor([&] { return !core.bDrop() && !core.splashVisible(); }, 10000))
        << host.splashText.toStdString();
    // The table and seat must be restored both in the core's own fields and in the member list's
    // entry for this player.
    EXPECT_EQ(core.iDesk, 3);
    EXPECT_EQ(core.iSeat, 2);
    EXPECT_EQ(core.members().self().table, 3);
    EXPECT_EQ(core.members().self().status, kStatusSeated);
    EXPECT_TRUE(host.log.contains(QStringLiteral("openPlugin")));
    // Exactly two drop reports are expected. The first is drop=0 with a modefunc value this test
    // does not pin down, and the second is drop=1.
    ASSERT_EQ(host.drops.size(), 2);
    EXPECT_TRUE(host.drops[0].startsWith(QStringLiteral("drop=0&userid=10001&modefunc=")));
    EXPECT_EQ(host.drops[1], QStringLiteral("drop=1&userid=10001"));
}

TEST_F(RoomIntegrationTest, ServerRestartIsSurvived) {
    FakeHost host;
    RoomSession session(host, host, host);
    GameClientCore& core = session.core();
    core.LoadDesktop(room(12));
    ASSERT_TRUE(waitFor([&] { return !core.splashVisible(); }));
    // The client only reads its socket here, so the drop must come from the server's side closing.
    roomServer.reset();  // the server goes away: the client notices without sending anything
    ASSERT_TRUE(waitFor([&] { return core.bDrop(); }));
    // startServer reuses the stored port, so the client's attempts to come back reach the new
    // server at the old address.
    startServer();
    ASSERT_TRUE(waitFor([&] { return !core.bDrop() && !core.splashVisible(); }, 10000))
        << host.splashText.toStdString();
    // After coming back, the client is in room 12 again and its own entry is back in the member
    // list.
    EXPECT_EQ(core.thisroom().id, 12);
    EXPECT_GE(core.members().find(10001), 0);
}

namespace {

// A chat view that does nothing but remember the last setSendEnabled value, so the test can wait
// on the sender's side.
struct QuietChatView : RoomChatView {
    bool enabled = true;
    void setSendEnabled(bool e) override { enabled = e; }
    bool animationShowing() const override { return false; }
    void playAnimation(const QString&) override {}
    void askYesNo(const QString&, std::function<void()>) override {}
    void showWebDialog(const QString&, int, int) override {}
};

}  // namespace

// Two halls' room clients in one room: what one says the other shows. The hall's context is
// process-wide, so both sessions share one key and each hall enters with its own player set.
TEST_F(RoomIntegrationTest, OneMemberChatsAndTheOtherShowsTheLine) {
    // Both players share one key because EncodeKey sits in the process-wide context and cannot
    // differ between two sessions in one process.
    const QString key = QStringLiteral("SharedK1");
    sessions.addSession(QStringLiteral("tok-carol"),
                        {10003, key, {10003, QStringLiteral("carol")}});
    sessions.addSession(QStringLiteral("tok-dave"), {10004, key, {10004, QStringLiteral("dave")}});
    auto& c = HallContext::instance();
    c.EncodeKey = key;
    STRU_GAMEROOM r = room(12);
    r.enabledchat = true;

    SystemRoomClock clock;
    FakeHost carolHost;
    RoomSession carol(carolHost, carolHost, carolHost);
    QuietChatView carolView;
    RoomChat carolChat(carol.core(), carolHost, carolView, carolHost, clock);
    carolChat.install();
    // The context is switched to carol after her chat is installed and just before her
    // LoadDesktop. dave's values are set only after her splash has gone.
    c.Token = QStringLiteral("tok-carol");
    c.CurrentUser.UserID = 10003;
    c.CurrentUser.UserName = QStringLiteral("carol");
    carol.core().LoadDesktop(r);
    ASSERT_TRUE(waitFor([&] { return !carol.core().splashVisible(); }))
        << carolHost.splashText.toStdString();

    FakeHost daveHost;
    RoomSession dave(daveHost, daveHost, daveHost);
    QuietChatView daveView;
    RoomChat daveChat(dave.core(), daveHost, daveView, daveHost, clock);
    daveChat.install();
    c.Token = QStringLiteral("tok-dave");
    c.CurrentUser.UserID = 10004;
    c.CurrentUser.UserName = QStringLiteral("dave");
    dave.core().LoadDesktop(r);
    ASSERT_TRUE(waitFor([&] { return !dave.core().splashVisible(); }))
        << daveHost.splashText.toStdString();
    // dave must list carol before her entry's name can be patched and before she speaks.
    ASSERT_TRUE(waitFor([&] { return dave.core().members().find(10003) >= 0; }));
    // Names come from the web service's profiles, which this test does not run.
    dave.core().members().at(dave.core().members().find(10003)).User.UserName =
        QStringLiteral("carol");
    // Lines produced while entering are cleared, so the checks below see only the message.
    daveHost.chat.clear();
    carolHost.chat.clear();

    // The colour is carried in the text as a [COLOR=…/COLOR] prefix, as the expected line shows,
    // and the smiley markup is left as written.
    ChatFormat red;
    red.colour = QStringLiteral("#ff0000");
    ASSERT_EQ(carolChat.send(QStringLiteral("大家好 [IMG=smile/IMG]"), red),
              RoomChat::SendResult::Sent);
    // The wait also needs carol's view to have send enabled, so both the receiving side and the
    // sending side are done.
    ASSERT_TRUE(waitFor([&] { return !daveHost.chat.isEmpty() && carolView.enabled; }));
    // dave's line is built by ChatToHtml from carol's id, her patched name, the marked-up text and
    // dave's own id. The test therefore follows whatever HTML that function produces.
    const QString expected =
        ChatToHtml(10003, QStringLiteral("carol"),
                   QStringLiteral("[COLOR=#ff0000/COLOR]大家好 [IMG=smile/IMG]"), 10004, c.AppPath);
    EXPECT_EQ(daveHost.chat.first(), expected);
    ASSERT_EQ(carolHost.chat.size(), 1);  // the echo
    EXPECT_TRUE(carolHost.chat.first().contains(
        QStringLiteral("<font color=\"#ff0000\">大家好 <img src=")));

    // A kick from a member without the VIP level is refused by the server and never shown.
    ASSERT_TRUE(waitFor([&] { return carol.core().members().find(10004) >= 0; }));
    // The kick goes out through SendData rather than carolChat.send, after carol's chat has been
    // reset.
    carolChat.reset();
    daveHost.chat.clear();
    carol.core().SendData(buildRoomChat(QStringLiteral(".kick|10004")));
    // carol's list was not cleared, so two lines means the earlier echo plus the server's refusal.
    // dave's list, cleared just before, must stay empty.
    ASSERT_TRUE(waitFor([&] { return carolHost.chat.size() == 2; }));
    EXPECT_EQ(carolHost.chat.last(), QStringLiteral("您没有权限！<br />"));
    EXPECT_TRUE(daveHost.chat.isEmpty());
}
