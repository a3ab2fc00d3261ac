// Three room clients (cores with fakes, no widgets) on the real room server stand-in: seats seen
// by the others, a table password refused and accepted, a member watching.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "hall/room/roomsession.h"
#include "hall/room/roomtablesclient.h"
#include "server/room/roomdirectory.h"
#include "server/room/roomtcpserver.h"
#include "server/room/sessiondirectory.h"
#include "tablesfixture.h"
#include "testsupport/waitfor.h"

using namespace velmora;
using namespace velmora::hall;
using namespace velmora::hall::test;
using velmora::testsupport::waitFor;

namespace {

// Qt allows one application object per process, so it is built once in a static and returned on
// each call; the static argc and argv outlive it as QCoreApplication requires.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "tablesintegration";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// One hall's room client. The hall context is process-wide: each client's login runs with its
// own user in it, and the clients share one session key so that every core reads every line.
const QString kKey = QStringLiteral("TabK3y77");

// session is declared before tables, whose constructor takes session.core(); member returns null
// while the id is missing from the member list.
struct Hall {
    FakeHost host;
    FakePrompts prompts;
    RoomSession session{host, host, host};
    RoomTablesClient tables{session.core(), host, host, host, prompts};
    GameClientCore& core() { return session.core(); }
    const STRU_ROOMUSER* member(qint64 id) {
        const int i = core().members().find(id);
        return i < 0 ? nullptr : &core().members().at(i);
    }
};

class TablesIntegrationTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    server::MemoryRoomDirectory rooms;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<server::RoomTcpServer> roomServer;
    quint16 port = 0;

    // Port 0 lets the system choose a free port, which the room record and room() then carry; each
    // user gets the token tok-<id> and the shared key.
    void SetUp() override {
        app();
        roomServer = std::make_unique<server::RoomTcpServer>(rooms, sessions,
                                                             QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(roomServer->listen()) << roomServer->errorString().toStdString();
        port = roomServer->serverPort();
        server::RoomInfo info;
        info.id = 21;
        info.title = QStringLiteral("斗地主一区");
        info.serverPort = port;
        info.tableCount = 4;
        info.seatCount = 3;
        info.watchEnabled = true;
        rooms.addRoom(info);
        for (const auto& [id, name] :
             {std::pair{10001, "alice"}, std::pair{10002, "bob"}, std::pair{10003, "carol"}})
            sessions.addSession(QStringLiteral("tok-%1").arg(id),
                                {id, kKey, {id, QString::fromLatin1(name)}});
        // HallContext is reset before and after each test so one test's user, token and key do not
        // reach the next.
        HallContext::reset();
        HallContext::instance().EncodeKey = kKey;
        HallContext::instance().DocumentsPath = docs.path() + QStringLiteral("/");
    }
    void TearDown() override { HallContext::reset(); }

    // Has to match the room registered in SetUp: same id, port, 4 tables, 3 seats and watching on.
    STRU_GAMEROOM room() const {
        STRU_GAMEROOM r;
        r.id = 21;
        r.title = QStringLiteral("斗地主一区");
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = port;
        r.tablenum = 4;
        r.seatnum = 3;
        r.enabledlook = true;
        r.showdesk = true;
        return r;
    }

    // The context holds one user at a time, so each hall's user and token are set just before its
    // load, and the wait keeps the next hall from changing them mid-login; the splash text shows
    // on timeout.
    void enter(Hall& hall, qint64 userId) {
        auto& c = HallContext::instance();
        c.CurrentUser.UserID = userId;
        c.Token = QStringLiteral("tok-%1").arg(userId);
        hall.core().LoadDesktop(room());
        ASSERT_TRUE(waitFor([&] { return !hall.core().splashVisible(); }))
            << hall.host.splashText.toStdString();
    }
};

}  // namespace

TEST_F(TablesIntegrationTest, SeatsPasswordsAndWatchingAcrossHalls) {
    Hall alice;
    Hall bob;
    enter(alice, 10001);
    enter(bob, 10002);
    // Waits until alice's member list holds bob, so both halls are in the room before seating
    // starts.
    ASSERT_TRUE(waitFor([&] { return alice.member(10002) != nullptr; }));

    // Alice protects the table she opens.
    STRU_GAMESETTING setting = alice.core().thisGameSetting();
    setting.deskpassword = true;
    // The & and the non-Latin character check that the password survives the request encoding and
    // the server's comparison.
    setting.password = QStringLiteral("s3cret&密");
    alice.core().setGameSetting(setting);
    alice.tables.seating.seatClick(1, 1);
    ASSERT_TRUE(waitFor([&] { return alice.core().members().self().status == kStatusSeated; }));
    EXPECT_EQ(alice.tables.tables.seat(1, 1).userId, 10001);
    // Bob's hall must hear alice's sit, together with the table's password flag.
    ASSERT_TRUE(waitFor([&] { return bob.tables.tables.seat(1, 1).userId == 10001; }));
    EXPECT_TRUE(bob.tables.tables.DeskPassword(1));

    // Bob: the wrong password is refused, the right one seats him beside her.
    bob.prompts.password = QStringLiteral("guess");
    bob.tables.seating.seatClick(1, 2);
    ASSERT_TRUE(
        waitFor([&] { return bob.host.messages.contains(QStringLiteral("桌子密码有误。")); }));
    // The refusal clears bob's pending place and takes no seat.
    EXPECT_EQ(bob.core().iDesk, 0);
    EXPECT_EQ(bob.tables.tables.seat(1, 2), SeatLook{});
    bob.prompts.password = setting.password;
    bob.tables.seating.seatClick(1, 2);
    // Waiting on alice's view shows the sit reached the other hall as well.
    ASSERT_TRUE(waitFor([&] { return alice.tables.tables.seat(1, 2).userId == 10002; }));
    EXPECT_EQ(bob.core().members().self().table, 1);
    EXPECT_EQ(bob.tables.tables.seat(1, 2).userId, 10002);
    EXPECT_EQ(bob.tables.tables.seatedCount(1), 2);
    EXPECT_TRUE(bob.host.log.contains(QStringLiteral("openPlugin")));

    // Carol watches alice: password, then the watch question.
    Hall carol;
    enter(carol, 10003);
    // Carol entered after both sat, so the two seats and the password flag come from the room
    // state she loads.
    ASSERT_TRUE(waitFor([&] { return carol.tables.tables.seatedCount(1) == 2; }));
    EXPECT_TRUE(carol.tables.tables.DeskPassword(1));
    carol.prompts.password = setting.password;
    carol.prompts.watch = true;
    // Seat 1 is alice's, so carol is asked the password and then whether to watch.
    carol.tables.seating.seatClick(1, 1);
    ASSERT_TRUE(waitFor([&] { return carol.core().members().self().status == kStatusWatching; }));
    EXPECT_EQ(carol.prompts.watchAsked, 1);
    EXPECT_EQ(carol.core().members().self().table, 1);
    ASSERT_TRUE(waitFor([&] {
        const STRU_ROOMUSER* seen = alice.member(10003);
        return seen && seen->status == kStatusWatching && seen->table == 1;
    }));
    // A watcher takes no seat.
    EXPECT_EQ(alice.tables.tables.seatedCount(1), 2);
    EXPECT_EQ(alice.tables.tables.seat(1, 3), SeatLook{});

    // The join button puts carol on the free seat of the fullest table.
    const std::optional<SeatChoice> choice = carol.tables.seating.chooseJoinSeat();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(*choice, (SeatChoice{1, 3}));
}
