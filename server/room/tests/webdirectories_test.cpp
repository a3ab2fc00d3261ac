// The directories over the web service's database: a session the web service created lets its
// player into a room that the game tree places on this server.
#include "server/room/webdirectories.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "corefixture.h"
#include "server/web/gamestore.h"
#include "server/web/playerstatsstore.h"
#include "server/web/sessionstore.h"
#include "server/web/userstore.h"

namespace velmora::server::test {
namespace {

class WebDirectoriesTest : public ::testing::Test {
protected:
    WebDirectoriesTest()
        : database(dir.filePath(QStringLiteral("web.sqlite"))),
          sessionStore(database),
          users(database),
          games(database) {
        users.seedDemo(1);
        games.seedDemo({UserStore::kFirstUserId});
    }
    QTemporaryDir dir;
    WebDatabase database;
    SessionStore sessionStore;
    UserStore users;
    GameStore games;
    PlayerStatsStore stats{database};
    WebSessionDirectory sessions{sessionStore, users, &stats};
    WebRoomDirectory rooms{games};
};

TEST_F(WebDirectoriesTest, RoomsComeFromTheGameTree) {
    ASSERT_TRUE(database.isOpen());
    const auto all = rooms.allRooms();
    ASSERT_EQ(all.size(), 3u);
    const auto grab = rooms.findRoom(GameStore::kGrabRoom);
    ASSERT_TRUE(grab.has_value());
    EXPECT_TRUE(grab->grab);
    EXPECT_EQ(grab->serverHost, "127.0.0.1");
    EXPECT_GE(grab->serverPort, 18101);
    EXPECT_LE(grab->serverPort, 18103);
    EXPECT_GT(grab->tableCount, 0);
    EXPECT_EQ(grab->seatCount, 3);
    EXPECT_EQ(grab->gameId, GameStore::kLandlordGame);
    EXPECT_EQ(grab->roomGold, 0);
    // The middle room's entry minimum reaches the room server, which enforces it.
    ASSERT_TRUE(rooms.findRoom(103).has_value());
    EXPECT_EQ(rooms.findRoom(103)->roomGold, 500);
    EXPECT_FALSE(rooms.findRoom(4242).has_value());
}

TEST_F(WebDirectoriesTest, OnlyBoundLiveSessionsOfUnlockedAccountsPass) {
    const auto session = sessionStore.create();
    ASSERT_TRUE(session.has_value());
    EXPECT_FALSE(sessions.findSession(session->token).has_value());  // not logged in yet
    ASSERT_TRUE(sessionStore.bindUser(session->token, UserStore::kFirstUserId));
    const auto found = sessions.findSession(session->token);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->userId, UserStore::kFirstUserId);
    EXPECT_EQ(found->encodeKey, session->encodeKey);
    EXPECT_FALSE(found->profile.name.isEmpty());
    EXPECT_FALSE(sessions.findSession(QStringLiteral("no such token")).has_value());
    sessionStore.end(session->token);
    EXPECT_FALSE(sessions.findSession(session->token).has_value());
}

TEST_F(WebDirectoriesTest, CoreLetsAWebSessionIntoADemoRoom) {
    const auto session = sessionStore.create();
    ASSERT_TRUE(session && sessionStore.bindUser(session->token, UserStore::kFirstUserId));
    const RoomInfo room = *rooms.findRoom(GameStore::kDemoRooms[0]);
    FakeClock clock;
    RecordingSink sink;
    RoomServerCore core(rooms, sessions, clock, sink, room.serverHost, room.serverPort);
    const ConnectionId id = core.openConnection();
    core.receiveLine(id, protocol::BuildLoginLine(6, session->token, UserStore::kFirstUserId));
    core.receiveLine(id,
                     protocol::BuildRequestLine(id, 2, 11, QStringLiteral("roomid=%1").arg(room.id),
                                                session->encodeKey));
    ASSERT_GE(sink.sent.size(), 2u);
    EXPECT_EQ(cmdname(sink.sent[1].second), "11");
    EXPECT_EQ(sink.sent[1].second.command, kResultOk);
    EXPECT_EQ(core.takeRoomCountChanges(), (std::vector<std::pair<qint32, int>>{{room.id, 1}}));
    EXPECT_TRUE(core.takeRoomCountChanges().empty());
}

// Results add up over batches, coins land in the account, the latest address wins, a player
// nothing was recorded for reads as zeros, and an unknown player's entry is left out.
TEST_F(WebDirectoriesTest, GameResultsAddUpInTheAccountsAndReachTheRoomProfile) {
    const qint64 alice = UserStore::kFirstUserId;
    const qint64 moneyBefore = users.findById(alice)->money;
    ASSERT_TRUE(
        stats.apply({{alice, QStringLiteral("10.0.0.1")}, {4242, QStringLiteral("10.0.0.2")}},
                    {{alice, 5, 50, 1, 0, 0, 0}, {4242, 9, 9, 1, 0, 0, 0}}));
    ASSERT_TRUE(stats.apply({{alice, QStringLiteral("10.0.0.3")}},
                            {{alice, -2, -20, 0, 1, 0, 0}, {alice, 0, 0, 0, 0, 1, 1}}));
    const PlayerStats s = stats.stats(alice);
    EXPECT_EQ(s.point, 3);
    EXPECT_EQ(std::tie(s.wins, s.losses, s.draws, s.flees), std::tuple(1, 1, 1, 1));
    EXPECT_EQ(s.address, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(users.findById(alice)->money, moneyBefore + 30);
    EXPECT_FALSE(users.findById(4242).has_value());
    EXPECT_EQ(stats.stats(4242).point, 0);
    EXPECT_TRUE(stats.stats(alice + 1).address.isEmpty());

    const auto session = sessionStore.create();
    ASSERT_TRUE(session && sessionStore.bindUser(session->token, alice));
    const auto found = sessions.findSession(session->token);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->profile.point, 3);
    EXPECT_EQ(found->profile.gold, moneyBefore + 30);
}

// The room server never asks for more coins than a player has; should its view be behind the
// account, the account still stops at zero. The room's multiples reach the room server.
TEST_F(WebDirectoriesTest, AnAccountsCoinsStopAtZeroAndRoomsCarryTheirMultiples) {
    const qint64 alice = UserStore::kFirstUserId;
    const qint64 moneyBefore = users.findById(alice)->money;
    ASSERT_TRUE(stats.apply({}, {{alice, -3, -(moneyBefore + 500), 0, 1, 0, 0}}));
    EXPECT_EQ(users.findById(alice)->money, 0);
    EXPECT_EQ(stats.stats(alice).point, -3);
    ASSERT_TRUE(stats.apply({}, {{alice, 1, 25, 1, 0, 0, 0}}));
    EXPECT_EQ(users.findById(alice)->money, 25);

    ASSERT_TRUE(QSqlQuery(database.db())
                    .exec(QStringLiteral("UPDATE rooms SET pointmultiple = 3, goldmultiple = 0"
                                         " WHERE id = %1")
                              .arg(GameStore::kGrabRoom)));
    const auto grab = rooms.findRoom(GameStore::kGrabRoom);
    ASSERT_TRUE(grab.has_value());
    EXPECT_EQ(grab->pointMultiple, 3);
    EXPECT_EQ(grab->goldMultiple, 0);
}

// A database another process holds locked refuses the whole batch (nothing half-written), and
// the same batch goes in once the lock is gone.
TEST_F(WebDirectoriesTest, ALockedDatabaseRefusesTheWholeBatchAndTakesItLater) {
    const qint64 alice = UserStore::kFirstUserId;
    const qint64 moneyBefore = users.findById(alice)->money;
    ASSERT_TRUE(QSqlQuery(database.db()).exec(QStringLiteral("PRAGMA busy_timeout=50")));
    WebDatabase other(database.filePath());
    QSqlQuery lock(other.db());
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const std::vector<SeenAddress> addresses{{alice, QStringLiteral("10.0.0.9")}};
    const std::vector<StatsChange> changes{{alice, 7, 70, 1, 0, 0, 0}};
    EXPECT_FALSE(stats.apply(addresses, changes));
    ASSERT_TRUE(lock.exec(QStringLiteral("COMMIT")));
    EXPECT_EQ(stats.stats(alice).point, 0);
    EXPECT_EQ(users.findById(alice)->money, moneyBefore);
    ASSERT_TRUE(stats.apply(addresses, changes));
    EXPECT_EQ(stats.stats(alice).point, 7);
    EXPECT_EQ(stats.stats(alice).address, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(users.findById(alice)->money, moneyBefore + 70);
}

}  // namespace
}  // namespace velmora::server::test
