// Seating, ready and game start, game data relay, scores, kept game data, chat.
#include "corefixture.h"

namespace velmora::server::test {
namespace {

// Adds a full table: three seated players, a watcher and an idle member of room 1, plus a helper
// that makes all three ready.
class TableTest : public CoreFixture {
protected:
    // Three players seated at table 1 of room 1 (seats 0, 1, 2), a watcher and an idle member.
    void seatThree() {
        for (int i = 0; i < 3; ++i) {
            // Each enter clears the sink, and seatThree clears it once more at the end, so tests
            // start with nothing pending.
            p[i] = enter(1001 + i);
            sit(p[i], 1, i);
        }
        watcher = enter(1004);
        // Command 15 watches seat 0 of table 1.
        request(watcher, 15, QStringLiteral("roomid=1&tableid=1&seatindex=0"));
        idle = enter(1005);
        sink.sent.clear();
    }
    void startGame() {
        // The third ready starts the game, as LastReadyStartsTheGameForTheWholeRoom shows.
        for (auto& c : p) request(c, 16);
        sink.sent.clear();
    }
    Client p[3];
    Client watcher;
    Client idle;
};

TEST_F(TableTest, SitRepliesThenTellsTheRoom) {
    Client a = enter(1001);
    Client b = enter(1002);
    sit(a, 3, 2);
    const auto got = take(a);
    ASSERT_EQ(got.size(), 1u);
    // The sitter's reply carries its table and seat, with passcode 0 since no password was set.
    EXPECT_EQ(got[0].command, kResultOk);
    EXPECT_EQ(cmdname(got[0]), "13");
    EXPECT_EQ(value(got[0], "tableid"), 3);
    EXPECT_EQ(value(got[0], "seatindex"), 2);
    EXPECT_EQ(value(got[0], "passcode"), 0);
    const auto toB = take(b);
    ASSERT_EQ(toB.size(), 1u);
    // Every other member of the room hears of the seat through broadcast 82; its empty msg goes
    // with a table without a password.
    EXPECT_EQ(toB[0].command, 82);
    EXPECT_EQ(value(toB[0], "playerid"), 1001);
    EXPECT_EQ(value(toB[0], "state"), kSeated);
    EXPECT_EQ(protocol::BodyValue(toB[0].data, QStringLiteral("msg")), QString());
}

TEST_F(TableTest, SeatingRules) {
    Client owner = enter(1001);
    Client other = enter(1002);
    // The owner sits at table 1 seat 0 with password s3cret, which then guards the other seats and
    // watching at that table.
    sit(owner, 1, 0, 1, QStringLiteral("&passcode=s3cret"));
    sink.sent.clear();
    struct Case {
        const char* what;
        bool watch;
        QString body;
        int errcode;  // 0: accepted
    } cases[] = {
        {"table 0", false, QStringLiteral("tableid=0&seatindex=0"), err::kNoSuchSeat},
        {"table beyond the room", false, QStringLiteral("tableid=5&seatindex=0"), err::kNoSuchSeat},
        {"seat beyond the table", false, QStringLiteral("tableid=2&seatindex=3"), err::kNoSuchSeat},
        {"negative seat", false, QStringLiteral("tableid=2&seatindex=-1"), err::kNoSuchSeat},
        {"seat taken", false, QStringLiteral("tableid=1&seatindex=0&passcode=s3cret"),
         err::kSeatTaken},
        {"no password", false, QStringLiteral("tableid=1&seatindex=1"), err::kWrongPassword},
        {"wrong password", false, QStringLiteral("tableid=1&seatindex=1&passcode=guess"),
         err::kWrongPassword},
        {"watch without password", true, QStringLiteral("tableid=1&seatindex=0"),
         err::kWrongPassword},
        {"watch an empty seat", true, QStringLiteral("tableid=1&seatindex=2&passcode=s3cret"),
         err::kNoSuchSeat},
        {"watch with password", true, QStringLiteral("tableid=1&seatindex=0&passcode=s3cret"), 0},
        {"sit with password", false, QStringLiteral("tableid=1&seatindex=1&passcode=s3cret"), 0},
    };
    // The cases run in order on one state. Each refused one changes nothing; the last two are
    // accepted, so 1002 first watches and then takes seat 1.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        request(other, tc.watch ? 15 : 13, QStringLiteral("roomid=1&") + tc.body);
        const auto got = take(other);
        ASSERT_EQ(got.size(), 1u);
        if (tc.errcode == 0) {
            EXPECT_EQ(got[0].command, kResultOk);
            // An accepted reply at this table carries passcode 1, where a table without a password
            // gives 0.
            EXPECT_EQ(value(got[0], "passcode"), 1);
        } else {
            EXPECT_EQ(got[0].command, kResultFailed);
            EXPECT_EQ(value(got[0], "errcode"), tc.errcode);
        }
    }
    EXPECT_EQ(core->member(1002)->seat, 1);
    EXPECT_EQ(core->member(1002)->status, kSeated);
}

TEST_F(TableTest, PasswordIsAnnouncedAndClearedWithTheLastLeaver) {
    Client owner = enter(1001);
    Client other = enter(1002);
    sit(owner, 2, 0, 1, QStringLiteral("&passcode=pw"));
    const auto seated = take(other);
    ASSERT_EQ(seated.size(), 1u);
    // Setting a password makes the seat broadcast carry msg passcode.
    EXPECT_EQ(protocol::BodyValue(seated[0].data, QStringLiteral("msg")), "passcode");
    // A newcomer learns the password flag with the member list.
    Client late = enter(1003);
    take(owner);
    take(other);
    request(late, 11, QStringLiteral("roomid=1"));
    // Entering again brings the reply, three 80 packets and one 82 for the seated owner.
    EXPECT_EQ(commands(take(late)), (std::vector<qint32>{-11, 80, 80, 80, 82}));

    // The owner is the last at table 2, so leaving clears its password: the reply says passcode 0
    // and broadcast 83 carries msg passcode.
    request(owner, 14, QStringLiteral("roomid=1&tableid=2"));
    const auto left = take(owner);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(cmdname(left[0]), "14");
    EXPECT_EQ(value(left[0], "passcode"), 0);
    const auto toOther = take(other);
    ASSERT_EQ(toOther.size(), 1u);
    EXPECT_EQ(toOther[0].command, 83);
    EXPECT_EQ(protocol::BodyValue(toOther[0].data, QStringLiteral("msg")), "passcode");
    sit(other, 2, 0);  // free table: no password asked
    // With nobody left at table 2, 1002 sits there without a password.
    EXPECT_EQ(take(other)[0].command, kResultOk);
}

TEST_F(TableTest, WatchingForbiddenRoomNeedsVip) {
    RoomInfo r = *rooms.findRoom(2);
    // Room 2 has watching turned off; 1012 is the fixture's only VIP user, and only its watch is
    // accepted.
    r.watchEnabled = false;
    rooms.addRoom(r);
    Client a = enter(1001, 2);
    Client plain = enter(1002, 2);
    Client vip = enter(1012, 2);
    sit(a, 1, 0, 2);
    sink.sent.clear();
    request(plain, 15, QStringLiteral("roomid=2&tableid=1&seatindex=0"));
    EXPECT_EQ(value(take(plain)[0], "errcode"), err::kWatchForbidden);
    request(vip, 15, QStringLiteral("roomid=2&tableid=1&seatindex=0"));
    EXPECT_EQ(take(vip)[0].command, kResultOk);
}

TEST_F(TableTest, LastReadyStartsTheGameForTheWholeRoom) {
    seatThree();
    request(p[0], 16);
    request(p[1], 16);
    // Two of three ready start nothing.
    EXPECT_FALSE(core->tablePlaying(1, 1));
    sink.sent.clear();
    request(p[2], 16);
    // Reply 16 first, then the game start; the others get broadcast 16 before it.
    const auto last = take(p[2]);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(cmdname(last[0]), "16");
    EXPECT_EQ(last[1].datatype, 1);
    EXPECT_EQ(last[1].command, kResultGameStart);
    EXPECT_EQ(value(last[1], "tableid"), 1);
    // adminid names the table's host, 1001, who sits at seat 0.
    EXPECT_EQ(value(last[1], "adminid"), 1001);
    for (Client* c : {&p[0], &p[1], &watcher, &idle}) {
        const auto got = take(*c);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].command, 16);
        EXPECT_EQ(value(got[0], "playerid"), 1003);
        EXPECT_EQ(got[1].command, kResultGameStart);
    }
    EXPECT_TRUE(core->tablePlaying(1, 1));
    // takeGamesPlayed pairs each player with the room's game id 7 and empties itself, so a second
    // call returns nothing.
    EXPECT_EQ(core->takeGamesPlayed(),
              (std::vector<std::pair<qint64, qint32>>{{1001, 7}, {1002, 7}, {1003, 7}}));
    EXPECT_TRUE(core->takeGamesPlayed().empty());
    // Seated players turn to kPlaying; the watcher stays kWatching.
    EXPECT_EQ(core->member(1002)->status, kPlaying);
    EXPECT_EQ(core->member(1004)->status, kWatching);
    // Ready again while playing is refused.
    request(p[0], 16);
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kSeatTaken);
}

TEST_F(TableTest, GameDataGoesToTheWholeTableSenderIncluded) {
    seatThree();
    Client elsewhere = enter(1006);
    sit(elsewhere, 2, 0);
    sink.sent.clear();
    request(p[1], 20, QStringLiteral("msg=03A1B2"));
    const auto own = take(p[1]);
    ASSERT_EQ(own.size(), 1u);
    // The sender gets its own frame back as a reply (datatype 1). The other players and the
    // watcher get it as broadcast 20 (datatype 2) naming the sender.
    EXPECT_EQ(own[0].datatype, 1);
    EXPECT_EQ(cmdname(own[0]), "20");
    EXPECT_EQ(protocol::BodyValue(own[0].data, QStringLiteral("msg")), "03A1B2");
    for (Client* c : {&p[0], &p[2], &watcher}) {
        const auto got = take(*c);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].datatype, 2);
        EXPECT_EQ(got[0].command, 20);
        EXPECT_EQ(protocol::BodyValue(got[0].data, QStringLiteral("msg")), "03A1B2");
        EXPECT_EQ(value(got[0], "playerid"), 1002);
    }
    // Frames stay at the table: the idle member and the player at table 2 get nothing.
    EXPECT_TRUE(take(idle).empty());
    EXPECT_TRUE(take(elsewhere).empty());
    // Refused bodies: an odd number of hex digits, non-hex characters, no msg at all, and 1202 hex
    // digits, which only its length sets apart.
    for (const QString& bad :
         {QStringLiteral("msg=03A"), QStringLiteral("msg=ZZ"), QStringLiteral("x=1"),
          QStringLiteral("msg=") + QString(1202, QLatin1Char('0'))}) {
        request(p[1], 20, bad);
        EXPECT_EQ(value(take(p[1])[0], "errcode"), err::kMalformedBody)
            << bad.left(20).toStdString();
    }
    // A refused frame is answered to its sender only and relayed to nobody.
    EXPECT_TRUE(sink.sent.empty());
}

TEST_F(TableTest, EveryMemberOfATableGetsItsFramesInOneOrder) {
    seatThree();
    // Frames from all three players, interleaved, with a refused one among them.
    const int from[] = {0, 1, 2, 1, 0, 2, 2, 0, 1};
    QStringList order;
    for (int i = 0; i < int(std::size(from)); ++i) {
        // Each message is 03 followed by i as two upper-case hex digits, as 030A for i = 10, so
        // every frame can be told apart.
        const QString msg = QStringLiteral("03%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        request(p[from[i]], 20, QStringLiteral("msg=") + msg);
        order << msg;
        if (i == 4) request(p[1], 20, QStringLiteral("msg=0"));  // odd length: refused
    }
    for (Client* c : {&p[0], &p[1], &p[2], &watcher}) {
        QStringList got;
        for (const STRU_DATA& d : take(*c)) {
            // The sender's own frames come back as kResultOk replies with cmdname 20, so both
            // kinds are collected to compare each member's order with the sending order.
            const bool frame = (d.datatype == 2 && d.command == 20) ||
                               (d.datatype == 1 && cmdname(d) == "20" && d.command == kResultOk);
            if (frame) got << protocol::BodyValue(d.data, QStringLiteral("msg"));
        }
        EXPECT_EQ(got, order);
    }
}

TEST_F(TableTest, GameOverIsBroadcastOnceAndConfirmedToEveryReporter) {
    seatThree();
    startGame();
    // The first game-over report ends the game: its sender gets the reply, and the whole room, the
    // idle member included, gets broadcast 41.
    request(p[0], 41);
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{-41}));
    EXPECT_EQ(commands(take(idle)), (std::vector<qint32>{41}));
    EXPECT_FALSE(core->tablePlaying(1, 1));
    EXPECT_EQ(core->member(1003)->status, kSeated);
    sink.sent.clear();
    // A later game-over report of the same game is confirmed to its sender, with nothing
    // broadcast.
    request(p[1], 41);
    EXPECT_EQ(take(p[1])[0].command, kResultOk);
    EXPECT_TRUE(sink.sent.empty());
}

TEST_F(TableTest, LeavingDuringAGameEndsItForTheOthers) {
    seatThree();
    startGame();
    // A player leaving the table mid-game ends the game for everyone; the others hear only
    // broadcast 83 and are seated again.
    request(p[2], 14, QStringLiteral("roomid=1&tableid=1"));
    EXPECT_EQ(commands(take(p[2])), (std::vector<qint32>{-14}));
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{83}));
    EXPECT_FALSE(core->tablePlaying(1, 1));
    EXPECT_EQ(core->member(1001)->status, kSeated);
}

TEST_F(TableTest, ScoresFromTheHostAreStoredRepliedAndSentToTheTable) {
    seatThree();
    startGame();
    // With the fixture's 1000 coins per player and the room's multiples left unset, every loser
    // pays in full, so the settled list equals the report, prop1=0 included.
    const QString list = QStringLiteral(
        "masterid=1001&playerid1=1001&point1=2&gold1=200&prop1=0&"
        "playerid2=1002&point2=-1&gold2=-100&playerid3=1003&point3=-1&gold3=-100");
    const QString msg = protocol::UrlEncodeText(list);
    request(p[1], 42, QStringLiteral("msg=") + msg);
    // 1002 is not the host, so the same list is refused from it.
    EXPECT_EQ(value(take(p[1])[0], "errcode"), err::kNotTableAdmin);
    request(p[0], 42,
            QStringLiteral("msg=") +
                protocol::UrlEncodeText(QStringLiteral("masterid=1001&playerid1=1005&point1=5")));
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kMalformedBody);
    request(p[0], 42,
            QStringLiteral("msg=") +
                protocol::UrlEncodeText(QStringLiteral("masterid=1001&playerid1=1002&point1=x")));
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kMalformedBody);
    EXPECT_TRUE(core->lastScores(1, 1).isEmpty());

    request(p[0], 42, QStringLiteral("msg=") + msg);
    const auto own = take(p[0]);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(cmdname(own[0]), "42");
    EXPECT_EQ(protocol::UrlDecodeText(protocol::BodyValue(own[0].data, QStringLiteral("msg"))),
              list);
    for (Client* c : {&p[1], &p[2], &watcher}) {
        const auto got = take(*c);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].command, 42);
        // The table's players and the watcher get the msg exactly as encoded; the idle member gets
        // nothing.
        EXPECT_EQ(protocol::BodyValue(got[0].data, QStringLiteral("msg")), msg);
    }
    EXPECT_TRUE(take(idle).empty());
    // lastScores keeps the decoded list.
    EXPECT_EQ(core->lastScores(1, 1), list);
}

TEST_F(TableTest, ScoreReportsThatCannotBeTrueChangeNothing) {
    seatThree();
    startGame();
    // Draining the records first leaves only what the reports below add.
    core->takeRecords();
    // Points must name only players of this table, each once, and sum to zero, and masterid must
    // be the sender.
    struct Case {
        const char* what;
        int from;  // index into p, -1 the watcher
        QString list;
        int errcode;
    } cases[] = {
        {"not the game host", 1, "masterid=1002&playerid1=1002&point1=1&playerid2=1003&point2=-1",
         err::kNotTableAdmin},
        {"a watcher", -1, "masterid=1004&playerid1=1002&point1=1&playerid2=1003&point2=-1",
         err::kNotSeated},
        {"masterid of another", 0, "masterid=1002&playerid1=1002&point1=1&playerid2=1003&point2=-1",
         err::kMalformedBody},
        {"a player of another table", 0,
         "masterid=1001&playerid1=1002&point1=1&playerid2=1005&point2=-1", err::kMalformedBody},
        {"the watcher as a player", 0,
         "masterid=1001&playerid1=1002&point1=1&playerid2=1004&point2=-1", err::kMalformedBody},
        {"a player twice", 0, "masterid=1001&playerid1=1002&point1=1&playerid2=1002&point2=-1",
         err::kMalformedBody},
        {"points that do not sum to zero", 0,
         "masterid=1001&playerid1=1001&point1=3&playerid2=1002&point2=-1&playerid3=1003&point3=-1",
         err::kMalformedBody},
        {"points created from nothing", 0, "masterid=1001&playerid1=1002&point1=5",
         err::kMalformedBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Client& from = c.from < 0 ? watcher : p[c.from];
        request(from, 42, QStringLiteral("msg=") + protocol::UrlEncodeText(c.list));
        const auto got = take(from);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(value(got[0], "errcode"), c.errcode);
        EXPECT_TRUE(sink.sent.empty());  // nobody else heard of it
        sink.sent.clear();
    }
    EXPECT_TRUE(core->lastScores(1, 1).isEmpty());
    EXPECT_TRUE(core->takeRecords().results.empty());
    // The game can still be reported properly, once; gold need not balance (the house's share).
    request(p[0], 42,
            QStringLiteral("msg=") +
                protocol::UrlEncodeText(QStringLiteral(
                    "masterid=1001&playerid1=1001&point1=2&gold1=190&playerid2=1002&point2=-1&"
                    "gold2=-100&playerid3=1003&point3=-1&gold3=-100")));
    // Points 2, −1, −1 sum to zero. Coins 190, −100, −100 settle with won 190 and nothing unpaid,
    // so the pot is 190 and the winner's 190 is paid in full.
    EXPECT_EQ(take(p[0]).at(0).command, kResultOk);
    // The accepted report adds one record per player.
    EXPECT_EQ(core->takeRecords().results.size(), 3u);
}

TEST_F(TableTest, GameResultsAreRecordedOncePerGameAndALeaverFlees) {
    seatThree();
    core->takeRecords();
    auto report = [&](const QString& list) {
        request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(list));
        return take(p[0]).at(0);
    };
    startGame();
    ASSERT_TRUE(core->tablePlaying(1, 1));
    // One more than kMaxScoreChange, for a gained point or a lost gold, is refused as malformed.
    const QString tooMuch = QString::number(kMaxScoreChange + 1);
    for (const QString& item :
         {QStringLiteral("point1=") + tooMuch, QStringLiteral("gold1=-") + tooMuch})
        EXPECT_EQ(value(report(QStringLiteral("masterid=1001&playerid1=1001&") + item), "errcode"),
                  err::kMalformedBody)
            << item.toStdString();
    // Points 2, −3, 1 sum to zero; coins are 200, −100, −1.
    EXPECT_EQ(
        report(QStringLiteral("masterid=1001&playerid1=1001&point1=2&gold1=200&playerid2=1002&"
                              "point2=-3&gold2=-100&playerid3=1003&point3=1&gold3=-1"))
            .command,
        kResultOk);
    sink.sent.clear();
    // One report per game: a second one is refused and nobody hears of it.
    EXPECT_EQ(
        value(report(QStringLiteral("masterid=1001&playerid1=1001&point1=2&gold1=200")), "errcode"),
        err::kScoresReported);
    EXPECT_TRUE(sink.sent.empty());
    struct Expected {
        qint64 userId, point, gold;
        int wins, losses, draws, flees;
    };
    auto check = [&](const std::vector<Expected>& expected) {
        const RoomRecords records = core->takeRecords();
        ASSERT_EQ(records.results.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const PlayerResult& r = records.results[i];
            const Expected& e = expected[i];
            EXPECT_EQ(r.userId, e.userId);
            EXPECT_EQ(r.point, e.point) << e.userId;
            EXPECT_EQ(r.gold, e.gold) << e.userId;
            EXPECT_EQ(std::tie(r.wins, r.losses, r.draws, r.flees),
                      std::tie(e.wins, e.losses, e.draws, e.flees))
                << e.userId;
        }
    };
    // 1003 gained a point but lost a coin, and is counted as a draw.
    check({{1001, 2, 200, 1, 0, 0, 0}, {1002, -3, -100, 0, 1, 0, 0}, {1003, 1, -1, 0, 0, 1, 0}});

    // Once the game is over the host may report nothing more for it.
    for (auto& c : p) request(c, 41);
    take(p[0]);
    // kNoGame answers it, and check({}) shows that no record was added.
    EXPECT_EQ(value(report(QStringLiteral("masterid=1001&playerid1=1001&point1=2")), "errcode"),
              err::kNoGame);
    check({});

    // The next game: the one who leaves it flees; the others and the watcher do not.
    startGame();
    ASSERT_TRUE(core->tablePlaying(1, 1));
    // The watcher leaves the table first and adds no record.
    request(watcher, 14, QStringLiteral("roomid=1&tableid=1"));
    // Command 12 leaves the room mid-game; 1002 is recorded with zero points and coins and one
    // flee.
    request(p[1], 12, QStringLiteral("roomid=1"));
    check({{1002, 0, 0, 0, 0, 0, 1}});
    request(p[2], 14, QStringLiteral("roomid=1&tableid=1"));  // the game is over by now
    check({});
}

// Room 1 counts points three times and coins a hundred times; player 1003 has 30 coins. The
// report carries points only (as the plug-in's does): the coins follow the points.
TEST_F(TableTest, AcceptedScoresAreSettledWithTheRoomMultiplesAndCoinsStopAtZero) {
    RoomInfo room = *rooms.findRoom(1);
    room.pointMultiple = 3;
    room.goldMultiple = 100;
    rooms.addRoom(room);
    SessionRecord poor = *sessions.findSession(QStringLiteral("tok1003"));
    poor.profile.gold = 30;
    sessions.addSession(QStringLiteral("tok1003"), poor);
    // The core is made anew after the room and the session are changed.
    makeCore();
    seatThree();
    core->takeRecords();
    const QString report = QStringLiteral(
        "masterid=1001&playerid1=1001&point1=2&prop1=4&playerid2=1002&point2=-1&"
        "playerid3=1003&point3=-1");
    // Points 2, −1, −1 become 6, −3, −3. Coins follow the points as 200, −100, −100. 1003 pays
    // only its 30, so the pot is 200 − 70 = 130 and the winner gets 130.
    startGame();
    request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(report));
    const QString applied = QStringLiteral(
        "masterid=1001&playerid1=1001&point1=6&gold1=130&prop1=4&"
        "playerid2=1002&point2=-3&gold2=-100&playerid3=1003&point3=-3&gold3=-30");
    const auto own = take(p[0]);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].command, kResultOk);
    EXPECT_EQ(protocol::UrlDecodeText(protocol::BodyValue(own[0].data, QStringLiteral("msg"))),
              applied);
    for (Client* c : {&p[1], &p[2], &watcher}) {
        const auto got = take(*c);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(protocol::UrlDecodeText(protocol::BodyValue(got[0].data, QStringLiteral("msg"))),
                  applied);
    }
    // The stored list is the applied one, not the report.
    EXPECT_EQ(core->lastScores(1, 1), applied);
    RoomRecords records = core->takeRecords();
    ASSERT_EQ(records.results.size(), 3u);
    const std::pair<qint64, qint64> expected[] = {{6, 130}, {-3, -100}, {-3, -30}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records.results[i].point, expected[i].first) << i;
        EXPECT_EQ(records.results[i].gold, expected[i].second) << i;
        EXPECT_EQ(records.results[i].wins, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(records.results[i].losses, i == 0 ? 0 : 1) << i;
    }

    // The next game: 1003 has nothing left to lose, so the winner gets what 1002 pays.
    for (auto& c : p) request(c, 41);
    startGame();
    // 1003 now holds 30 − 30 = 0 and pays nothing, so the pot is 200 − 100 = 100.
    request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(report));
    take(p[0]);
    records = core->takeRecords();
    ASSERT_EQ(records.results.size(), 3u);
    EXPECT_EQ(records.results[0].gold, 100);
    EXPECT_EQ(records.results[1].gold, -100);
    EXPECT_EQ(records.results[2].gold, 0);
}

// A refused report changes nothing anywhere: no records, nothing to the table, no stored list.
TEST_F(TableTest, RefusedScoreReportsChangeNothing) {
    seatThree();
    startGame();
    core->takeRecords();
    const QString good = QStringLiteral(
        "masterid=1001&playerid1=1001&point1=2&playerid2=1002&point2=-1&playerid3=1003&"
        "point3=-1");
    struct Refusal {
        const char* what;
        int sender;  // index into p
        QString list;
        int errcode;
    };
    // The first and last refusals send the same list. From 1002, who is not the host, it gets
    // kNotTableAdmin; from the host, whose id differs from masterid, it gets kMalformedBody.
    const Refusal refusals[] = {
        {"not the game host", 1, QString(good).replace("masterid=1001", "masterid=1002"),
         err::kNotTableAdmin},
        {"a player not at the table", 0, good + QStringLiteral("&playerid4=1005&point4=0"),
         err::kMalformedBody},
        {"a player named twice", 0, good + QStringLiteral("&playerid4=1002&point4=0"),
         err::kMalformedBody},
        {"masterid not the sender", 0, QString(good).replace("masterid=1001", "masterid=1002"),
         err::kMalformedBody},
    };
    for (const Refusal& f : refusals) {
        request(p[f.sender], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(f.list));
        const auto answer = take(p[f.sender]);
        ASSERT_EQ(answer.size(), 1u) << f.what;
        EXPECT_EQ(value(answer[0], "errcode"), f.errcode) << f.what;
        EXPECT_TRUE(sink.sent.empty()) << f.what;
        EXPECT_TRUE(core->takeRecords().results.empty()) << f.what;
        EXPECT_TRUE(core->lastScores(1, 1).isEmpty()) << f.what;
    }
    // The good report is accepted once, and its stored list is kept for comparison after the
    // second one.
    request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(good));
    sink.sent.clear();
    EXPECT_EQ(core->takeRecords().results.size(), 3u);
    const QString stored = core->lastScores(1, 1);
    // The second report of the same game.
    request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(good));
    EXPECT_EQ(value(take(p[0]).at(0), "errcode"), err::kScoresReported);
    EXPECT_TRUE(sink.sent.empty());
    // The refused second report adds no record and leaves the stored list as it was.
    EXPECT_TRUE(core->takeRecords().results.empty());
    EXPECT_EQ(core->lastScores(1, 1), stored);
}

TEST_F(CoreFixture, TheAddressAConnectionComesFromIsRecordedAtLogin) {
    // Only a successful login on a connection opened with an address is recorded: 1002's
    // connection has no address, and the other token is unknown.
    const ConnectionId known = core->openConnection(QStringLiteral("10.1.2.3"));
    core->receiveLine(known, protocol::BuildLoginLine(2, QStringLiteral("tok1001"), 1001));
    Client unknownAddress = connect(1002);
    const ConnectionId wrong = core->openConnection(QStringLiteral("10.9.9.9"));
    core->receiveLine(wrong, protocol::BuildLoginLine(2, QStringLiteral("no such token"), 1003));
    const RoomRecords records = core->takeRecords();
    ASSERT_EQ(records.addresses.size(), 1u);
    EXPECT_EQ(records.addresses[0].first, 1001);
    EXPECT_EQ(records.addresses[0].second, QStringLiteral("10.1.2.3"));
    // takeRecords drains, so a second call is empty.
    EXPECT_TRUE(core->takeRecords().empty());
}

TEST_F(TableTest, KeptGameDataIsForTheHostOnly) {
    seatThree();
    startGame();
    // Nothing is kept yet, so fetching (44) gets kNoKeptData.
    request(p[0], 44);
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kNoKeptData);
    request(p[1], 43, QStringLiteral("msg=0395AA"));
    EXPECT_EQ(value(take(p[1])[0], "errcode"), err::kNotTableAdmin);
    // Only the host may keep data (43). A later keep replaces the earlier one, as the fetch of
    // 0395BEEF shows.
    request(p[0], 43, QStringLiteral("msg=0395"));
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{-43}));
    request(p[0], 43, QStringLiteral("msg=0395BEEF"));
    take(p[0]);
    EXPECT_TRUE(sink.sent.empty());  // kept, not relayed
    request(p[0], 44);
    const auto got = take(p[0]);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, kResultOk);
    EXPECT_EQ(protocol::BodyValue(got[0].data, QStringLiteral("msg")), "0395BEEF");
    // Another player's fetch is refused as well.
    request(p[2], 44);
    EXPECT_EQ(value(take(p[2])[0], "errcode"), err::kNotTableAdmin);
    // The host's drop and return keeps the data and the host.
    core->connectionLost(p[0].id);
    Client back = connect(1001);
    // The first packet after the new login names the host, still 1001.
    EXPECT_EQ(value(take(back)[0], "adminid"), 1001);
    request(back, 44);
    // The kept data survives the drop.
    EXPECT_EQ(protocol::BodyValue(take(back)[0].data, QStringLiteral("msg")), "0395BEEF");
}

TEST_F(TableTest, DropWhilePlayingKeepsTheGameAndReportsThePlayingState) {
    seatThree();
    startGame();
    // Another player's drop sends 84 to the table but keeps the game playing.
    core->connectionLost(p[1].id);
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{84}));
    EXPECT_TRUE(core->tablePlaying(1, 1));
    sink.sent.clear();
    request(p[0], 20, QStringLiteral("msg=0301"));  // the table plays on meanwhile
    // Frames still reach the other players during the drop.
    EXPECT_EQ(commands(take(p[2])), (std::vector<qint32>{20}));
    Client back = connect(1002);
    const auto got = take(back);
    // The returning player's first packet puts it back at table 1 as playing.
    EXPECT_EQ(value(got[0], "state"), kPlaying);
    EXPECT_EQ(value(got[0], "tableid"), 1);
}

// A room server started again (a new core) with the places the last one stored: every player
// logging in again gets its seat, status and host back, the game goes on and its report is
// accepted once; places that do not fit this server are left out; unclaimed places run out.
TEST_F(TableTest, PlacesOfAnEarlierRunAreHeldAndRestoredAtLogin) {
    seatThree();
    startGame();
    // Only the three seated players have places, each playing at table 1 with host 1001.
    const std::vector<SeatPlace> places = core->seatPlaces();
    ASSERT_EQ(places.size(), 3u);  // the watcher and the idle member have no place
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(places[size_t(i)], (SeatPlace{1001 + i, 1, 1, i, kPlaying, true, 1001, false}));
    }

    makeCore();  // the process was killed: nothing survives but what was stored
    sink.sent.clear();
    std::vector<SeatPlace> stored = places;
    stored.push_back({1006, 9, 1, 0, kSeated, false, 0, false});     // another server's room
    stored.push_back({1007, 1, 5, 0, kSeated, false, 0, false});     // no such table
    stored.push_back({1008, 1, 2, 3, kSeated, false, 0, false});     // no such seat
    stored.push_back({1009, 1, 1, 0, kSeated, false, 0, false});     // the seat is 1001's
    stored.push_back({1010, 1, 2, 0, kWatching, false, 0, false});   // not a seated status
    stored.push_back({1011, 1, 3, 1, kSeated, false, 0, false});     // seated, never comes back
    stored.push_back({1012, 1, 4, 0, kSeated, false, 1099, false});  // a host not stored there
    // Five places are held: the three stored ones, plus 1011's and 1012's; the five others fail
    // for the reasons noted beside them.
    EXPECT_EQ(core->restorePlaces(stored, 60000), 5);
    // 1012's host 1099 is not stored at table 4, so the table is held without a host.
    EXPECT_EQ(core->tableAdmin(1, 4), 0);
    EXPECT_EQ(core->memberCount(1), 5);
    EXPECT_TRUE(core->tablePlaying(1, 1));
    EXPECT_EQ(core->tableAdmin(1, 1), 1001);

    for (int i = 0; i < 3; ++i) {
        p[i] = connect(1001 + i);
        const auto got = take(p[i]);
        ASSERT_FALSE(got.empty());
        // Each login finds its place: dropon is 1, and the room, table, seat, playing state and
        // host are the stored ones.
        EXPECT_EQ(value(got[0], "dropon"), 1);
        EXPECT_EQ(value(got[0], "roomid"), 1);
        EXPECT_EQ(value(got[0], "tableid"), 1);
        EXPECT_EQ(value(got[0], "seatindex"), i);
        EXPECT_EQ(value(got[0], "state"), kPlaying);
        EXPECT_EQ(value(got[0], "adminid"), 1001);
    }
    request(p[1], 20, QStringLiteral("msg=0301"));  // the game goes on
    EXPECT_EQ(commands(take(p[2])), (std::vector<qint32>{20}));
    sink.sent.clear();
    const QString report = QStringLiteral(
        "masterid=1001&playerid1=1001&point1=2&playerid2=1002&point2=-1&playerid3=1003&point3=-1");
    request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(report));
    // The restored game takes one report, and a second is refused.
    EXPECT_EQ(cmdname(take(p[0])[0]), "42");
    request(p[0], 42, QStringLiteral("msg=") + protocol::UrlEncodeText(report));
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kScoresReported);

    // One millisecond past the 60000 ms hold, tick drops 1011 and 1012, who never logged in.
    clock.now += 60001;
    core->tick();
    EXPECT_FALSE(core->member(1011).has_value());
    EXPECT_FALSE(core->member(1012).has_value());
    EXPECT_EQ(core->memberCount(1), 3);
    // Only the three returned players keep places.
    EXPECT_EQ(core->seatPlaces().size(), 3u);
}

// A place stored after the report keeps the table from taking a second one.
TEST_F(TableTest, ARestoredTableRemembersItsGameWasReported) {
    seatThree();
    startGame();
    request(p[0], 42,
            QStringLiteral("msg=") + protocol::UrlEncodeText(QStringLiteral(
                                         "masterid=1001&playerid1=1001&point1=1&playerid2=1002&"
                                         "point2=-1&playerid3=1003&point3=0")));
    ASSERT_EQ(cmdname(take(p[0])[0]), "42");
    const std::vector<SeatPlace> places = core->seatPlaces();
    ASSERT_EQ(places.size(), 3u);
    // The host's place, first in the list, records that the game was reported.
    EXPECT_TRUE(places[0].scored);
    makeCore();
    // All three places are restored in the new core.
    EXPECT_EQ(core->restorePlaces(places, 60000), 3);
    p[0] = connect(1001);
    sink.sent.clear();
    request(p[0], 42,
            QStringLiteral("msg=") + protocol::UrlEncodeText(QStringLiteral(
                                         "masterid=1001&playerid1=1001&point1=1&playerid2=1002&"
                                         "point2=-1&playerid3=1003&point3=0")));
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kScoresReported);
}

TEST_F(TableTest, ChatAndInvitations) {
    seatThree();
    // Room chat (17) reaches every room member, seated players included, and msg is passed on as
    // sent, still encoded.
    request(idle, 17, QStringLiteral("msg=hello%20all"));
    EXPECT_EQ(commands(take(idle)), (std::vector<qint32>{-17}));
    const auto heard = take(p[0]);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(value(heard[0], "playerid"), 1005);
    EXPECT_EQ(protocol::BodyValue(heard[0].data, QStringLiteral("msg")), "hello%20all");
    sink.sent.clear();

    // Member 1005 has VIP level 0, so its .KICK line is refused.
    request(idle, 17,
            QStringLiteral("msg=") + protocol::UrlEncodeText(QStringLiteral(".KICK|1001")));
    EXPECT_EQ(value(take(idle)[0], "errcode"), err::kNotPermitted);
    // Table chat (18) reaches the table's watcher but not the idle member.
    request(p[0], 18, QStringLiteral("msg=gg"));
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{-18}));
    EXPECT_EQ(commands(take(watcher)), (std::vector<qint32>{18}));
    EXPECT_TRUE(take(idle).empty());

    // An invitation (19) with msg 1 reaches 1005 and names the sender.
    request(p[0], 19, QStringLiteral("recvid=1005&msg=1"));
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{-19}));
    const auto invited = take(idle);
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(value(invited[0], "senderid"), 1001);
    EXPECT_EQ(value(invited[0], "msg"), 1);
    request(p[0], 19, QStringLiteral("recvid=1005&msg=2"));  // not the sender's table
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kBadInvitation);
    // An unknown recipient is refused; an addfriend from the idle member to a seated player is
    // delivered.
    request(p[0], 19, QStringLiteral("recvid=4242&msg=addfriend"));
    EXPECT_EQ(value(take(p[0])[0], "errcode"), err::kBadInvitation);
    request(idle, 19, QStringLiteral("recvid=1001&msg=addfriend"));
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{19}));

    sink.sent.clear();
    // A system message to table 1 of room 1 reaches its players and watcher, not the idle member.
    core->sendSystemMessage(1, 1, QStringLiteral("维护"));
    EXPECT_EQ(commands(take(p[2])), (std::vector<qint32>{40}));
    EXPECT_EQ(commands(take(watcher)), (std::vector<qint32>{40}));
    EXPECT_TRUE(take(idle).empty());
}

TEST_F(TableTest, KickByAVipRemovesTheMemberWithoutHoldingItsSeat) {
    seatThree();
    // The idle member leaves so that 1012 can enter.
    request(idle, 12, QStringLiteral("roomid=1"));  // room 1 holds five
    Client admin = enter(1012);                     // VIP level 2
    sink.sent.clear();
    request(admin, 17,
            QStringLiteral("msg=") + protocol::UrlEncodeText(QStringLiteral(".kick|1002")));
    // The kicker gets its reply, then broadcasts 83 and 81, the same two that the other seated
    // players get.
    EXPECT_EQ(commands(take(admin)), (std::vector<qint32>{-17, 83, 81}));
    // The kick line reaches it first, then the notice that it was kicked, then the close.
    const auto kicked = take(p[1]);
    EXPECT_EQ(commands(kicked), (std::vector<qint32>{17, -11}));
    ASSERT_EQ(kicked.size(), 2u);
    EXPECT_EQ(kicked[1].datatype, 1);
    // The notice is an unrequested failed reply to entering (cmdname 11), with seq 0 and the
    // kicker's id.
    EXPECT_EQ(kicked[1].seq, 0);
    EXPECT_EQ(kicked[1].command, kResultFailed);
    EXPECT_EQ(value(kicked[1], "errcode"), err::kKicked);
    EXPECT_EQ(value(kicked[1], "roomid"), 1);
    EXPECT_EQ(value(kicked[1], "senderid"), 1012);
    EXPECT_TRUE(sink.closed.count(p[1].id));
    EXPECT_EQ(commands(take(p[0])), (std::vector<qint32>{17, 83, 81}));
    EXPECT_FALSE(core->member(1002).has_value());
    sit(admin, 1, 1);  // the seat is free at once
    EXPECT_EQ(take(admin)[0].command, kResultOk);
}

TEST_F(TableTest, AKickedMemberMayNotEnterThatRoomAgainForTheBanTime) {
    Client admin = enter(1012);
    Client target = enter(1005);
    request(admin, 17,
            QStringLiteral("msg=") + protocol::UrlEncodeText(QStringLiteral(".kick|1005")));
    ASSERT_TRUE(sink.closed.count(target.id));
    struct Case {
        qint64 after;  // ms since the kick
        qint32 room;
        int errcode;  // 0: entered
        int wait;     // seconds announced
    };
    // Right after the kick the whole ban is announced in seconds. 1500 ms before its end the wait
    // is rounded up to 2. Room 2 is not banned, and at exactly kKickBanMs entry is allowed again.
    const Case cases[] = {
        {0, 1, err::kKicked, int(kKickBanMs / 1000)},
        {kKickBanMs - 1500, 1, err::kKicked, 2},
        {kKickBanMs - 1500, 2, 0, 0},  // another room of the same server
        {kKickBanMs, 1, 0, 0},
    };
    const qint64 kickedAt = clock.now;
    for (const Case& c : cases) {
        clock.now = kickedAt + c.after;
        Client again = connect(1005);
        request(again, 11, QStringLiteral("roomid=%1").arg(c.room));
        const auto got = take(again);
        ASSERT_GE(got.size(), 2u) << c.after;
        // got[0] answers the login; got[1] answers the entry.
        const STRU_DATA& entry = got[1];
        EXPECT_EQ(cmdname(entry).toInt(), 11);
        EXPECT_EQ(entry.command, c.errcode == 0 ? kResultOk : kResultFailed)
            << c.after << " " << c.room;
        if (c.errcode != 0) {
            EXPECT_EQ(value(entry, "errcode"), c.errcode) << c.after;
            EXPECT_EQ(value(entry, "wait"), c.wait) << c.after;
        }
        // A member who got in leaves the room, and each connection is dropped, so the next case
        // starts fresh.
        if (c.errcode == 0) request(again, 12, QStringLiteral("roomid=%1").arg(c.room));
        core->connectionLost(again.id);
        sink.sent.clear();
    }
}

TEST_F(TableTest, ChatOffRoomRefusesRoomChat) {
    RoomInfo r = *rooms.findRoom(2);
    r.chatEnabled = false;
    rooms.addRoom(r);
    Client a = enter(1001, 2);
    request(a, 17, QStringLiteral("msg=hi"));
    // Room 2 has chat off, so room chat is refused with kChatDisabled.
    EXPECT_EQ(value(take(a)[0], "errcode"), err::kChatDisabled);
}

}  // namespace
}  // namespace velmora::server::test
