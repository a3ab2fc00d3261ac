/*
 * Checks how the room client follows a table's game: the golden bytes of the scores and game-start
 * frames, then, with the player seated at table 1, how ready, game-start, game-over and score
 * messages update member records, table play flags, the tables listener and the plug-in host.
 * Replies and broadcasts are fed through TablesFixture, and each test reads only the effects it
 * caused from fakes that SetUp cleared. Score handling also checks the player's gold against the
 * room minimum, which can send a leave-table line and close the plug-in or the whole room.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tablesfixture.h"

using namespace velmora::hall;
using namespace velmora::hall::test;

namespace {

// Turns hand-written hex text into raw bytes, so an expected frame can be spelled out field by
// field.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Percent-encoded score list as the server relays it.
QString scoreBody(const QString& list, int table) {
    // The score list travels percent-encoded inside the msg field, with the table given
    // separately, so the list's own & and = signs don't split the outer fields.
    return QStringLiteral("playerid=10001&tableid=%1&msg=").arg(table) +
           velmora::protocol::UrlEncodeText(list);
}

}  // namespace

TEST(ScoresFrame, GoldenBytes) {
    // Written by hand from the frame layout: kind, 1, count, then id, point change, point total,
    // gold change, gold total (64-bit each) and the card (32-bit), little-endian.
    const QByteArray expected =
        hex("10"
            "01"
            "02000000"
            "1127000000000000"
            "faffffffffffffff"
            "f401000000000000"
            "a8fdffffffffffff"
            "8813000000000000"
            "00000000"
            "224e000000000000"
            "0600000000000000"
            "0600000000000000"
            "5802000000000000"
            "ffffffff7f000000"
            "07000000");
    // One entry is a loss and the other has a gold total too large for 32 bits, so both sign
    // extension and the full 64-bit width show in the bytes.
    const QByteArray frame =
        BuildScoresFrame({{10001, -6, 500, -600, 5000, 0}, {20002, 6, 6, 600, 0x7fffffffffLL, 7}});
    EXPECT_EQ(frame.toHex(), expected.toHex());
    // A frame is a 6-byte head (kind, the constant 1, a 32-bit count) plus 44 bytes per entry,
    // which is five 64-bit values and a 32-bit card: two entries give 6 + 88 = 94.
    EXPECT_EQ(frame.size(), 6 + 44 * 2);
    // An empty list still yields the head alone, with a zero count.
    EXPECT_EQ(BuildScoresFrame({}).toHex(), QByteArray("100100000000"));

    QList<ScoreEntry> many;
    for (int i = 1; i <= 12; ++i) many.append({i, 0, 0, 0, 0, 0});
    // Twelve entries are more than kMaxScoreEntries, so the frame is cut to the cap, and the count
    // field at bytes 2 to 5 reports the kept number rather than twelve.
    const QByteArray capped = BuildScoresFrame(many);
    EXPECT_EQ(capped.size(), 6 + 44 * kMaxScoreEntries);
    EXPECT_EQ(capped.mid(2, 4).toHex(), QByteArray("0a000000"));
}

TEST(GameStartFrame, GoldenBytes) {
    // An id whose eight bytes all differ shows their order in the frame, least significant first,
    // right after the two head bytes.
    const QByteArray frame = BuildGameStartFrame(0x0102030405060708LL);
    ASSERT_EQ(frame.size(), 222);
    EXPECT_EQ(frame.left(10).toHex(), QByteArray("13000807060504030201"));
    // After the ten head bytes, the rest of the 222-byte frame is zero filler.
    EXPECT_EQ(frame.mid(10), QByteArray(212, '\0'));
}

// The fixture seats the player at table 1 seat 2 with known gold and points, puts two more members
// at table 1, and puts one seated member and one watcher at table 3.
class GameStateTest : public ::testing::Test, public TablesFixture {
protected:
    TablesListener listener;
    void SetUp() override {
        tables.tables.setListener(&listener);
        // The player at table 1 seat 2 with its plug-in; two more at table 1, one at table 3.
        tables.seating.seatClick(1, 2);
        // seatClick asks for seat 2, and the server's seatindex 1 confirms it: server seat indexes
        // count from 0, member seats from 1.
        reply(13, 1, QStringLiteral("tableid=1&seatindex=1"));
        // Gold 1000 and points 50 are the starting values that the score and gold-check tests
        // compute from.
        core.members().self().User.Gold = 1000;
        core.members().self().point = 50;
        // Entries 1 and 2 join the player at table 1, entry 3 sits at table 3, and entry 4 only
        // watches there.
        put(1, 20001, 1, 1).User.Gold = 300;
        put(2, 20002, 1, 3).User.Gold = 700;
        put(3, 30001, 3, 1);
        put(4, 30002, 3, 2, kStatusWatching);
        tables.seating.syncTables();
        // Clearing after syncTables leaves each test only the events, written lines and host log
        // entries that it caused itself.
        listener.events.clear();
        transport.written.clear();
        host.log.clear();
    }
};

// The player's own ready reply marks it ready, tells the plug-in and refreshes its seat look. A
// ready broadcast updates any member, but the plug-in only hears of members at the player's table.
TEST_F(GameStateTest, ReadyReplyAndBroadcast) {
    reply(16, 1, QStringLiteral("roomid=12&tableid=1"));
    EXPECT_EQ(core.members().self().status, kStatusReady);
    EXPECT_EQ(host.pluginMessages, (QList<QList<qint64>>{{3, 3, 10001}}));
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("seat 1_2 10001 alice face2/2.png")});

    host.pluginMessages.clear();
    broadcast(16, QStringLiteral("playerid=30001&roomid=12&tableid=3"));
    EXPECT_EQ(core.members().at(3).status, kStatusReady);
    EXPECT_TRUE(host.pluginMessages.isEmpty());  // another table
    // A ready broadcast at the player's table also shows up in the host log as a member-list
    // refresh.
    broadcast(16, QStringLiteral("playerid=20001&roomid=12&tableid=1"));
    EXPECT_EQ(host.pluginMessages, (QList<QList<qint64>>{{3, 3, 20001}}));
    EXPECT_TRUE(host.log.contains(QStringLiteral("refreshList")));
}

// A game-start reply (command 3, result 3) for the player's table sends the plug-in a start frame
// naming the administrator, sets the started flag and marks everyone seated there as playing.
// Member 3, at table 3, stays seated.
TEST_F(GameStateTest, GameStartAtThePlayersTable) {
    reply(3, 3, QStringLiteral("roomid=12&tableid=1&adminid=20001"));
    ASSERT_EQ(host.frames.size(), 1);
    EXPECT_EQ(host.frames[0], BuildGameStartFrame(20001));
    EXPECT_TRUE(core.bGameStarted);
    for (int i : {0, 1, 2}) EXPECT_EQ(core.members().at(i).status, kStatusPlaying) << i;
    EXPECT_EQ(core.members().at(3).status, kStatusSeated);
    EXPECT_TRUE(tables.tables.DeskPlaying(1));
    EXPECT_TRUE(listener.events.contains(QStringLiteral("table 1 playing")));
}

// These game-start messages must not start a game: one with no administrator, one for a table the
// room lacks, and one for table 0. Only the last case, with a named administrator, starts table 3.
// The cases run in order on one fixture, so table 3 stays idle until the last case.
TEST_F(GameStateTest, GameStartElsewhereOrWithoutAdministrator) {
    struct Case {
        const char* body;
        bool table3Plays;
    } cases[] = {
        {"roomid=12&tableid=3&adminid=0", false},
        {"roomid=12&tableid=9&adminid=30001", false},
        {"roomid=12&tableid=0&adminid=30001", false},
        {"roomid=12&tableid=3&adminid=30001", true},
    };
    for (const auto& c : cases) {
        reply(3, 3, QString::fromLatin1(c.body));
        EXPECT_EQ(tables.tables.DeskPlaying(3), c.table3Plays) << c.body;
        EXPECT_EQ(core.members().at(3).status, c.table3Plays ? kStatusPlaying : kStatusSeated)
            << c.body;
    }
    // Even while table 3 plays, its watcher keeps the watching status, no start frame reaches the
    // plug-in, and the player's own flag and status don't change.
    EXPECT_EQ(core.members().at(4).status, kStatusWatching);
    EXPECT_TRUE(host.frames.isEmpty());
    EXPECT_FALSE(core.bGameStarted);
    EXPECT_EQ(core.members().self().status, kStatusSeated);
}

// For another table, game over (command 41) only resets that table and its members. The player's
// reply and a broadcast for the player's table also send the plug-in a message naming the member
// the game-over came from.
TEST_F(GameStateTest, GameOverReplyAndBroadcast) {
    reply(3, 3, QStringLiteral("tableid=1&adminid=20001"));
    reply(3, 3, QStringLiteral("tableid=3&adminid=30001"));
    host.pluginMessages.clear();

    broadcast(41, QStringLiteral("playerid=30001&roomid=12&tableid=3"));
    EXPECT_EQ(core.members().at(3).status, kStatusSeated);
    EXPECT_FALSE(tables.tables.DeskPlaying(3));
    EXPECT_TRUE(host.pluginMessages.isEmpty());

    reply(41, 1, QStringLiteral("roomid=12&tableid=1"));
    EXPECT_EQ(host.pluginMessages, (QList<QList<qint64>>{{3, 50, 10001}}));
    EXPECT_EQ(core.members().self().status, kStatusSeated);
    EXPECT_FALSE(tables.tables.DeskPlaying(1));
    EXPECT_EQ(core.members().at(1).status, kStatusSeated);

    // Table 1 is restarted so that the broadcast case has a game to end.
    reply(3, 3, QStringLiteral("tableid=1&adminid=20001"));
    host.pluginMessages.clear();
    broadcast(41, QStringLiteral("playerid=20002&roomid=12&tableid=1"));
    EXPECT_EQ(host.pluginMessages, (QList<QList<qint64>>{{3, 50, 20002}}));
    // This line has no expectation of its own; the test only requires it to pass without a
    // failure.
    broadcast(41,
              QStringLiteral("playerid=20002&roomid=12&tableid=77"));  // outside the room: nothing
}

// Scores apply only to known members: 99999 is skipped and gets no profile fetch. The repeated
// 20001 entry is not applied twice, since its gold ends at 300 - 200 = 100, not -100. For the
// player, points become 50 + 4 = 54, gold becomes 1000 + 200 = 1200, and prop 5 becomes the card.
TEST_F(GameStateTest, ScoresUpdateMembersAndReachThePlugin) {
    broadcast(42,
              scoreBody(QStringLiteral("masterid=20001&playerid1=20001&point1=-4&gold1=-200&prop1=0"
                                       "&playerid2=99999&point2=9&gold2=9&prop2=0"
                                       "&playerid3=10001&point3=4&gold3=200&prop3=5"
                                       "&playerid4=20001&point4=-4&gold4=-200"),
                        1));
    ASSERT_EQ(host.frames.size(), 1);
    // Each entry reads id, point change, point total, gold change, gold total, card. The -4 total
    // for 20001 means its points started at 0.
    EXPECT_EQ(host.frames[0],
              BuildScoresFrame({{20001, -4, -4, -200, 100, 0}, {10001, 4, 54, 200, 1200, 5}}));
    EXPECT_EQ(core.members().at(1).User.Gold, 100);
    EXPECT_EQ(core.members().self().point, 54);
    // The profiles of members whose scores were applied are fetched again.
    EXPECT_TRUE(host.profiles.contains(20001));
    EXPECT_TRUE(host.profiles.contains(10001));
    EXPECT_FALSE(host.profiles.contains(99999));

    host.frames.clear();
    // A list that names only unknown members still sends the plug-in a scores frame, an empty one.
    broadcast(42, scoreBody(QStringLiteral("playerid1=88888&point1=1"), 1));
    EXPECT_EQ(host.frames, QList<QByteArray>{BuildScoresFrame({})});
}

// The minimum is 800 against the player's 1000 gold, and the cases run in order on one state. The
// first case leaves gold at exactly 800, which is allowed. Scores for table 3 don't trigger the
// check for a player at table 1. The last case's -1 drops gold below 800.
TEST_F(GameStateTest, GoldCheckAfterScores) {
    const_cast<STRU_GAMEROOM&>(core.thisroom()).roomgold = 800;
    struct Case {
        const char* name;
        int table;
        qint64 goldChange;
        bool ends;
    } cases[] = {
        {"exactly at the minimum", 1, -200, false},
        {"another table's scores", 3, -500, false},
        {"below the minimum", 1, -1, true},
    };
    for (const auto& c : cases) {
        transport.written.clear();
        host.messages.clear();
        broadcast(42,
                  scoreBody(QStringLiteral("playerid1=10001&point1=0&gold1=%1").arg(c.goldChange),
                            c.table));
        if (c.ends) {
            // Below the minimum, the client sends a leave line for table 1, shows a message and
            // closes the plug-in, but the room stays shown.
            EXPECT_EQ(sent(), QStringList{QStringLiteral("14|roomid=12&tableid=1")}) << c.name;
            EXPECT_EQ(host.messages, QStringList{QStringLiteral("金币不足，游戏结束！")}) << c.name;
            EXPECT_FALSE(host.plugin) << c.name;
            EXPECT_FALSE(host.hidden) << c.name;  // the broadcast closes the plug-in, not the room
        } else {
            EXPECT_TRUE(sent().isEmpty()) << c.name;
            EXPECT_TRUE(host.plugin) << c.name;
        }
    }
}

// The player is off every table (iDesk 0), and its gold of 1000 is under a minimum of 5000.
// Another table's scores must still neither send a line nor show a message.
TEST_F(GameStateTest, ScoresFromAnotherTableNeverEndAnIdlePlayersRoom) {
    // The player left its table; its gold is below the room's minimum.
    reply(14, 1, QStringLiteral("tableid=1&passcode=0"));
    ASSERT_EQ(core.iDesk, 0);
    const_cast<STRU_GAMEROOM&>(core.thisroom()).roomgold = 5000;
    transport.written.clear();
    broadcast(42, scoreBody(QStringLiteral("playerid1=30001&point1=1&gold1=1"), 3));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
}

// As a score reply, the same shortfall (1000 - 201 = 799, under 800) sends the leave line and
// closes the plug-in, and it also hides the room.
TEST_F(GameStateTest, ScoreReplyBelowTheMinimumClosesThePluginThenTheRoom) {
    const_cast<STRU_GAMEROOM&>(core.thisroom()).roomgold = 800;
    host.log.clear();
    reply(42, 1,
          QStringLiteral("tableid=1&msg=") + velmora::protocol::UrlEncodeText(QStringLiteral(
                                                 "playerid1=10001&point1=-1&gold1=-201")));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("金币不足，游戏结束！")});
    EXPECT_TRUE(host.hidden);
    ASSERT_TRUE(host.log.contains(QStringLiteral("closePlugin")));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("14|roomid=12&tableid=1")});
}

// Every reply that closes the room closes an open plug-in on the way.
TEST_F(GameStateTest, RepliesThatCloseTheRoomCloseThePluginFirst) {
    // The replies that close the room: login refused (10, result 0), room entry refused (11,
    // result 0 with an error code) and room left (12, result 1).
    struct Case {
        const char* name;
        qint32 cmdname;
        qint32 result;
        const char* rest;
    } cases[] = {
        {"login refused", 10, 0, ""},
        {"room entry refused", 11, 0, "errcode=1303"},
        {"room left", 12, 1, "roomid=12"},
    };
    for (const auto& c : cases) {
        // Each case builds its own fixture, seated at table 1 seat 1 with its plug-in open, so one
        // case's closed room doesn't carry into the next.
        auto f = std::make_unique<TablesFixture>();
        f->tables.seating.seatClick(1, 1);
        f->reply(13, 1, QStringLiteral("tableid=1&seatindex=0"));
        ASSERT_TRUE(f->host.plugin) << c.name;
        f->host.log.clear();
        f->reply(c.cmdname, c.result, QString::fromLatin1(c.rest));
        EXPECT_TRUE(f->host.hidden) << c.name;
        EXPECT_FALSE(f->host.plugin) << c.name;
        EXPECT_TRUE(f->host.log.contains(QStringLiteral("closePlugin"))) << c.name;
    }
}
