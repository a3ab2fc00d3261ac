// Login, rooms, drops and the checks on every line.
#include <QStringList>

#include "corefixture.h"

namespace velmora::server::test {
namespace {

using protocol::STRU_DATA;

class LoginTest : public CoreFixture {};

// A login line carrying the session's token and user gets exactly one success reply (datatype 1,
// command name "10") addressed to the connection's own id. The reply has dropon 0 because no place
// is being held for 1001, and no connection is closed.
TEST_F(LoginTest, AcceptsTheSessionsTokenAndUser) {
    Client c = connect(1001, 7);
    const auto got = take(c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].datatype, 1);
    EXPECT_EQ(got[0].command, kResultOk);
    EXPECT_EQ(got[0].fsocket, c.id);
    EXPECT_EQ(cmdname(got[0]), "10");
    EXPECT_EQ(value(got[0], "dropon"), 0);
    EXPECT_TRUE(sink.closed.empty());
}

// Each case sends one line as the first line on a fresh connection, and every case must end with
// that connection closed and not counted. Only the mismatched-user case gets a failure reply, with
// kLoginFailed, before the close. The others are closed silently.
TEST_F(LoginTest, RefusesBadLoginLines) {
    const QString good = protocol::BuildLoginLine(2, QStringLiteral("tok1001"), 1001);
    struct Case {
        const char* what;
        QString line;
        bool repliesWithFailure;  // a failure reply is possible only when the session is known
    } cases[] = {
        {"wrong key index", QStringLiteral("5") + good.mid(1), false},
        {"unknown token", protocol::BuildLoginLine(2, QStringLiteral("nosuch"), 1001), false},
        {"user not the session's", protocol::BuildLoginLine(2, QStringLiteral("tok1001"), 1002),
         true},
        {"no key digit", good.mid(1), false},
        {"garbage", QStringLiteral("%FF%00%%zz"), false},
        {"a request line",
         protocol::BuildRequestLine(0, 2, 11, QStringLiteral("roomid=1"),
                                    QStringLiteral("kEy1001zQ")),
         false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // Output from earlier cases is cleared so that each case's checks see only what its own
        // line caused.
        sink.sent.clear();
        sink.closed.clear();
        const ConnectionId id = core->openConnection();
        core->receiveLine(id, tc.line);
        EXPECT_TRUE(sink.closed.count(id));
        if (tc.repliesWithFailure) {
            ASSERT_EQ(sink.sent.size(), 1u);
            EXPECT_EQ(sink.sent[0].second.command, kResultFailed);
            EXPECT_EQ(value(sink.sent[0].second, "errcode"), err::kLoginFailed);
        } else {
            EXPECT_TRUE(sink.sent.empty());
        }
        // A refused login leaves nothing behind, so the count returns to zero after every case.
        EXPECT_EQ(core->connectionCount(), 0);
    }
}

// The quiet connection never logs in, while the idle one logs in and enters room 1. Only the first
// falls to the login timeout. The second is then closed by the idle timeout.
TEST_F(LoginTest, SilentConnectionsAreClosed) {
    const ConnectionId quiet = core->openConnection();
    Client idle = enter(1001);
    // One millisecond past loginTimeoutMs is enough to close a connection that has sent nothing.
    clock.now += limits.loginTimeoutMs + 1;
    core->tick();
    EXPECT_TRUE(sink.closed.count(quiet));
    EXPECT_FALSE(sink.closed.count(idle.id));
    // Adding idleTimeoutMs on top of the time already passed makes the entered client's silence
    // longer than the idle limit.
    clock.now += limits.idleTimeoutMs;
    core->tick();
    EXPECT_TRUE(sink.closed.count(idle.id));
    EXPECT_FALSE(core->member(1001).has_value());  // idle in the room: gone at once
}

class RoomEntryTest : public CoreFixture {};

// B's login reply is discarded first, so that got holds only the entry results. These arrive in
// order: the success reply echoing b.seq, then one command 80 per member in the room. The existing
// member 1001 comes first and the newcomer 1002 last, with state 1 and seatindex -1. A receives a
// single datatype 2 push of 80 for 1002 naming room 1.
TEST_F(RoomEntryTest, NewcomerGetsReplyThenEveryMemberOthersGetIt) {
    Client a = enter(1001);
    Client b = connect(1002);
    take(b);
    request(b, 11, QStringLiteral("roomid=1"));
    const auto got = take(b);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].datatype, 1);
    EXPECT_EQ(got[0].command, kResultOk);
    EXPECT_EQ(cmdname(got[0]), "11");
    EXPECT_EQ(got[0].seq, b.seq);
    EXPECT_EQ(got[1].command, 80);
    EXPECT_EQ(value(got[1], "playerid"), 1001);
    EXPECT_EQ(value(got[2], "playerid"), 1002);
    EXPECT_EQ(value(got[2], "state"), 1);
    EXPECT_EQ(value(got[2], "seatindex"), -1);
    const auto toA = take(a);
    ASSERT_EQ(toA.size(), 1u);
    EXPECT_EQ(toA[0].datatype, 2);
    EXPECT_EQ(toA[0].command, 80);
    EXPECT_EQ(value(toA[0], "playerid"), 1002);
    EXPECT_EQ(value(toA[0], "roomid"), 1);
}

// Each refusal is a failure reply naming command "11" with the errcode listed in the case. The
// last check shows that none of the four requests moved 1001 out of room 1.
TEST_F(RoomEntryTest, RefusesWithTheHallsErrorCodes) {
    Client a = enter(1001);
    struct Case {
        const char* what;
        QString body;
        int errcode;
    } cases[] = {
        {"unknown room", QStringLiteral("roomid=77"), err::kNoSuchRoom},
        {"room of another server", QStringLiteral("roomid=9"), err::kNoSuchRoom},
        {"no room id", QStringLiteral("x=1"), err::kNoSuchRoom},
        {"the room it is in", QStringLiteral("roomid=1"), err::kAlreadyInRoom},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        request(a, 11, tc.body);
        const auto got = take(a);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0].command, kResultFailed);
        EXPECT_EQ(cmdname(got[0]), "11");
        EXPECT_EQ(value(got[0], "errcode"), tc.errcode);
    }
    EXPECT_EQ(core->member(1001)->roomId, 1);
}

// Asking for the current room still yields the room's member listing after the failure reply.
TEST_F(RoomEntryTest, AlreadyInRoomStillListsTheMembers) {
    Client a = enter(1001);
    request(a, 11, QStringLiteral("roomid=1"));
    EXPECT_EQ(commands(take(a)), (std::vector<qint32>{-11, 80}));
}

// Five entries fill room 1, so the sixth is refused with kRoomFull and the member count stays at
// 5.
TEST_F(RoomEntryTest, FullRoomRefusesTheNextMember) {
    for (qint64 u = 1001; u <= 1005; ++u) enter(u);
    EXPECT_EQ(core->memberCount(1), 5);
    Client late = connect(1006);
    take(late);
    request(late, 11, QStringLiteral("roomid=1"));
    const auto got = take(late);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(value(got[0], "errcode"), err::kRoomFull);
    EXPECT_EQ(core->memberCount(1), 5);
}

// Every test player has 1000 coins.
TEST_F(RoomEntryTest, TheServerEnforcesTheRoomsCoinMinimum) {
    // Room 21's minimum equals the test player's 1000 coins, and room 22's is one coin more. Both
    // rooms use this server's port, so neither is refused as another server's room.
    for (const auto& [id, gold] : {std::pair{21, 1000}, std::pair{22, 1001}}) {
        RoomInfo r;
        r.id = id;
        r.serverPort = kPort;
        r.tableCount = 2;
        r.roomGold = gold;
        rooms.addRoom(r);
    }
    Client a = enter(1001);  // room 1: no minimum
    request(a, 11, QStringLiteral("roomid=22"));
    auto got = take(a);
    // The refusal is the only line sent; no leave reply for room 1 comes before it.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, kResultFailed);
    EXPECT_EQ(cmdname(got[0]), QStringLiteral("11"));
    EXPECT_EQ(value(got[0], "errcode"), err::kNotEnoughGold);
    // The refusal carries the minimum the room asks, 1001 here.
    EXPECT_EQ(value(got[0], "roomgold"), 1001);
    EXPECT_EQ(core->memberCount(22), 0);
    EXPECT_EQ(core->member(1001)->roomId, 1) << "a refused room change keeps the old room";
    // Exactly the minimum admits.
    request(a, 11, QStringLiteral("roomid=21"));
    // The successful move first leaves room 1 and then enters room 21. The listing then holds one
    // 80, since 1001 is room 21's only member.
    EXPECT_EQ(commands(take(a)), (std::vector<qint32>{-12, -11, 80}));
    EXPECT_EQ(core->member(1001)->roomId, 21);
}

// B's leave yields only its own reply, and A hears a single 81 for 1002, so the room drops from 2
// members to 1.
TEST_F(RoomEntryTest, LeaveRepliesThenTellsTheOthers) {
    Client a = enter(1001);
    Client b = enter(1002);
    take(a);
    request(b, 12, QStringLiteral("roomid=1"));
    EXPECT_EQ(commands(take(b)), (std::vector<qint32>{-12}));
    const auto toA = take(a);
    ASSERT_EQ(toA.size(), 1u);
    EXPECT_EQ(toA[0].command, 81);
    EXPECT_EQ(value(toA[0], "playerid"), 1002);
    EXPECT_EQ(core->memberCount(1), 1);

    // Naming a room other than the one it is in is refused with kNotInRoom rather than leaving
    // room 1.
    request(a, 12, QStringLiteral("roomid=2"));
    const auto wrong = take(a);
    ASSERT_EQ(wrong.size(), 1u);
    EXPECT_EQ(value(wrong[0], "errcode"), err::kNotInRoom);
}

// A is seated at table 1, seat 0 of room 1 when it asks for room 2 on the same connection. It gets
// the leave reply for room 1 before the entry reply for room 2.
TEST_F(RoomEntryTest, RoomChangeOnOneConnectionLeavesTheOldRoomFirst) {
    Client a = enter(1001);
    Client b = enter(1002);
    Client c = enter(1003, 2);
    sit(a, 1, 0);
    take(a);
    take(b);
    take(c);
    request(a, 11, QStringLiteral("roomid=2"));
    const auto got = take(a);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(cmdname(got[0]), "12");  // the hall clears its room change flag on it
    EXPECT_EQ(value(got[0], "roomid"), 1);
    EXPECT_EQ(cmdname(got[1]), "11");
    EXPECT_EQ(value(got[1], "roomid"), 2);
    // B, still in room 1, receives 83 then 81 as the seated player goes. C in room 2 receives 80
    // as it arrives.
    EXPECT_EQ(commands(take(b)), (std::vector<qint32>{83, 81}));
    EXPECT_EQ(commands(take(c)), (std::vector<qint32>{80}));
    EXPECT_EQ(core->member(1001)->roomId, 2);
    // The table is not carried over: after the move, 1001 is at table 0, not table 1.
    EXPECT_EQ(core->member(1001)->table, 0);
}

// "out" is logged in but in no room, and "in" is in room 1 without a table. Every case gets
// exactly one datatype 1 failure reply whose command name equals the request's command. For "out",
// command 20 yields kNotAtTable rather than kNotInRoom. Unknown commands 99 and 40 get
// kUnknownCommand.
TEST_F(RoomEntryTest, RequestsForARoomOrTableThePlayerIsNotInAreRefused) {
    Client out = connect(1001);
    Client in = enter(1002);
    take(out);
    struct Case {
        Client* who;
        qint32 command;
        QString body;
        int errcode;
    } cases[] = {
        {&out, 13, QStringLiteral("roomid=1&tableid=1&seatindex=0"), err::kNotInRoom},
        {&out, 14, QStringLiteral("roomid=1&tableid=1"), err::kNotInRoom},
        {&out, 17, QStringLiteral("msg=hi"), err::kNotInRoom},
        {&out, 20, QStringLiteral("msg=0300"), err::kNotAtTable},
        {&in, 13, QStringLiteral("roomid=2&tableid=1&seatindex=0"), err::kNotInRoom},
        {&in, 14, QStringLiteral("roomid=1&tableid=1"), err::kNotAtTable},
        {&in, 16, QString(), err::kNotSeated},
        {&in, 18, QStringLiteral("msg=hi"), err::kNotAtTable},
        {&in, 20, QStringLiteral("msg=0300"), err::kNotAtTable},
        {&in, 41, QString(), err::kNotSeated},
        {&in, 44, QString(), err::kNotAtTable},
        {&in, 99, QStringLiteral("x=1"), err::kUnknownCommand},
        {&in, 40, QStringLiteral("msg=x"), err::kUnknownCommand},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.command);
        request(*tc.who, tc.command, tc.body);
        const auto got = take(*tc.who);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].datatype, 1);
        EXPECT_EQ(got[0].command, kResultFailed);
        EXPECT_EQ(cmdname(got[0]).toInt(), tc.command);
        EXPECT_EQ(value(got[0], "errcode"), tc.errcode);
    }
    EXPECT_TRUE(sink.sent.empty());  // nobody else heard of it
}

class LineCheckTest : public CoreFixture {};

// Every line here is either unreadable or fails one of the header checks: a missing final piece,
// the wrong key, a different fsocket, a seq equal to the last one, or a first field other than 0.
// Each is dropped with no reply and no close.
TEST_F(LineCheckTest, MalformedAndOutOfOrderLinesAreDroppedWithoutReply) {
    Client a = enter(1001);
    const QString lines[] = {
        QStringLiteral("garbage"),
        protocol::ScrambleText(QStringLiteral("0|%1_%2|11").arg(a.id).arg(a.seq + 1),
                               a.key),  // 3 pieces, no "|" end
        protocol::BuildRequestLine(a.id, a.seq + 1, 17, QStringLiteral("msg=x"),
                                   QStringLiteral("otherKey")),
        protocol::BuildRequestLine(a.id + 1, a.seq + 1, 17, QStringLiteral("msg=x"),
                                   a.key),  // wrong fsocket
        protocol::BuildRequestLine(a.id, a.seq, 17, QStringLiteral("msg=x"),
                                   a.key),  // seq not raised
        protocol::ScrambleText(QStringLiteral("1|%1_%2|17|msg=x").arg(a.id).arg(a.seq + 1),
                               a.key),  // not a request
    };
    for (const QString& line : lines) core->receiveLine(a.id, line);
    EXPECT_TRUE(take(a).empty());
    EXPECT_TRUE(sink.closed.empty());
    // The keep-alive and chat that follow still succeed, so the dropped lines did not disturb the
    // connection's seq or key.
    request(a, 50);  // keep-alive with an empty body: accepted, no reply
    request(a, 17, QStringLiteral("msg=ok"));
    EXPECT_EQ(commands(take(a)), (std::vector<qint32>{-17}));
}

// Junk from many connections costs one log line per kind and interval, and the next line of
// the kind tells how many were held back.
TEST_F(LineCheckTest, RepeatedWarningsAreLoggedOncePerIntervalWithACount) {
    // The handler must be a capture-less lambda to convert to QtMessageHandler, so the collected
    // text is kept in a static list that the lambda can reach.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged.append(text); });
    auto countOf = [](const char* what) {
        return std::count_if(logged.begin(), logged.end(), [what](const QString& line) {
            return line.contains(QLatin1String(what));
        });
    };
    constexpr int kJunkConnections = 30;
    // Thirty unknown-token logins and ten garbage lines should each produce a single log line
    // within the first interval.
    for (int i = 0; i < kJunkConnections; ++i) {
        const ConnectionId id = core->openConnection();
        core->receiveLine(id, protocol::BuildLoginLine(2, QStringLiteral("no such token"), 1001));
    }
    Client a = enter(1001);
    for (int i = 0; i < 10; ++i) core->receiveLine(a.id, QStringLiteral("garbage"));
    EXPECT_EQ(countOf("ends: unknown token"), 1);
    EXPECT_EQ(countOf("line refused"), 1);
    // Moving forward one full interval lets each kind log again. The new line reports how many
    // were held back: 9 of the 10 garbage lines, and 29 of the 30 token failures.
    clock.now += RepeatLimiter::kDefaultIntervalMs;
    core->receiveLine(a.id, QStringLiteral("garbage"));
    const ConnectionId late = core->openConnection();
    core->receiveLine(late, protocol::BuildLoginLine(2, QStringLiteral("no such token"), 1001));
    // The previous handler is restored before the ASSERTs, so a failed assertion cannot return
    // early and leave the test's handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(countOf("line refused"), 2);
    EXPECT_TRUE(
        logged.filter(QStringLiteral("line refused")).last().contains(QLatin1String("and 9 more")));
    ASSERT_EQ(countOf("ends: unknown token"), 2);
    EXPECT_TRUE(logged.filter(QStringLiteral("unknown token"))
                    .last()
                    .contains(QStringLiteral("and %1 more").arg(kJunkConnections - 1)));
}

// A sender pays for what its line costs to deliver (size x recipients), and a room for all of
// its senders: chat at the limits cannot take the output that other rooms need.
TEST_F(LineCheckTest, RelaysAreChargedByBytesDeliveredToTheSenderAndTheRoom) {
    limits.senderBytesPerSecond = 10000;
    limits.senderByteBurst = 20000;
    limits.roomBytesPerSecond = 30000;
    limits.roomByteBurst = 50000;
    makeCore();
    // Room 2 has 11 members, so one chat line is delivered to 10 others. The 1000-character body
    // thus costs about 10 KB per relay against the sender's 20 KB burst and the room's 50 KB
    // burst.
    std::vector<Client> members;
    for (qint64 u = 1001; u <= 1011; ++u)
        members.push_back(enter(u, 2));  // 11 members: 10 recipients
    Client other = enter(1012, 1);
    sink.sent.clear();
    const QString line =
        QStringLiteral("msg=") + QString(1000, QLatin1Char('x'));  // ~10 KB delivered
    auto chat = [&](Client& c) {
        // Earlier pushes are drained so that own holds only the reply to this request.
        take(c);  // what others said before
        request(c, 17, line);
        const auto own = take(c);
        EXPECT_EQ(own.size(), 1u);
        const bool relayed = !own.empty() && own[0].command == kResultOk;
        if (!relayed) {
            // A refused relay gets kOutputBudget rather than any other error.
            EXPECT_EQ(value(own.at(0), "errcode"), err::kOutputBudget);
        }
        return relayed;
    };
    EXPECT_TRUE(chat(members[0]));
    EXPECT_FALSE(chat(members[0])) << "the sender's burst is spent";
    sink.sent.clear();
    request(members[0], 17, line);
    ASSERT_EQ(sink.sent.size(), 1u) << "a refused line reaches nobody but its sender";
    sink.sent.clear();
    // Others in the room go on until the room's budget is spent (50 KB: five lines in all).
    int relayed = 1;
    for (size_t i = 1; i < members.size(); ++i) relayed += chat(members[i]) ? 1 : 0;
    EXPECT_EQ(relayed, 4);
    EXPECT_TRUE(chat(other)) << "another room has its own budget";
    // Budgets refill with time.
    clock.now += 1000;
    EXPECT_TRUE(chat(members[0]));
    EXPECT_TRUE(chat(members[5])) << "the room got 30 KB in a second";
}

TEST_F(LineCheckTest, TooManyRefusedLinesCloseTheConnection) {
    Client a = enter(1001);
    Client b = enter(1002);
    // Sending maxBadLines + 1 refused lines is one more than allowed, which closes A. A was
    // unseated, so B hears 81 for it at once.
    for (int i = 0; i <= limits.maxBadLines; ++i) core->receiveLine(a.id, QStringLiteral("bad"));
    EXPECT_TRUE(sink.closed.count(a.id));
    EXPECT_FALSE(sink.closed.count(b.id));
    EXPECT_EQ(commands(take(b)), (std::vector<qint32>{81}));
}

TEST_F(LineCheckTest, LongBodiesAreRefusedAndFloodsClosed) {
    limits.maxBody = 100;
    limits.lineBurst = 30;
    limits.linesPerSecond = 10;
    makeCore();
    Client a = enter(1001);
    Client b = enter(1002);
    // The 200-character body is over maxBody of 100, so it is refused with kBodyTooLong and not
    // relayed.
    request(a, 17, QStringLiteral("msg=") + QString(200, QLatin1Char('a')));
    const auto got = take(a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(value(got[0], "errcode"), err::kBodyTooLong);
    // A steady 10 lines a second is fine, a burst beyond the bucket is not.
    for (int i = 0; i < 50; ++i) {
        clock.now += 100;
        request(b, 50);
    }
    EXPECT_FALSE(sink.closed.count(b.id));
    // A sends 40 lines with no time passing, which is more than the 30-line burst, so A is closed
    // while B is not.
    for (int i = 0; i < 40; ++i) request(a, 50);
    EXPECT_TRUE(sink.closed.count(a.id));
    EXPECT_FALSE(sink.closed.count(b.id));
}

class DropTest : public CoreFixture {};

// 1001 is seated at table 2, seat 1. Losing its connection sends B an 84 but keeps 1001 as an
// offline member, so the room still counts 2.
TEST_F(DropTest, SeatedPlayerIsHeldAndRestoredWithDropon) {
    Client a = enter(1001);
    Client b = enter(1002);
    sit(a, 2, 1);
    take(a);
    take(b);
    core->connectionLost(a.id);
    const auto offline = take(b);
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0].command, 84);
    EXPECT_EQ(value(offline[0], "playerid"), 1001);
    EXPECT_FALSE(core->member(1001)->online);
    EXPECT_EQ(core->memberCount(1), 2);

    // At holdMs - 1 the hold is still running, so the tick keeps the place. The new login is then
    // restored with dropon 1, the same room, table and seat, and state 3. After the login reply
    // come 80 for both members, and B receives 85.
    clock.now += limits.holdMs - 1;
    core->tick();
    Client again = connect(1001);
    const auto got = take(again);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(cmdname(got[0]), "10");
    EXPECT_EQ(got[0].command, kResultOk);
    EXPECT_EQ(value(got[0], "dropon"), 1);
    EXPECT_EQ(value(got[0], "roomid"), 1);
    EXPECT_EQ(value(got[0], "tableid"), 2);
    EXPECT_EQ(value(got[0], "seatindex"), 1);
    EXPECT_EQ(value(got[0], "state"), 3);
    EXPECT_EQ(commands({got.begin() + 1, got.end()}), (std::vector<qint32>{80, 80}));
    EXPECT_EQ(commands(take(b)), (std::vector<qint32>{85}));
    EXPECT_TRUE(core->member(1001)->online);
    // The hall does not enter again after dropon=1: its place works at once.
    request(again, 16);
    EXPECT_EQ(commands(take(again)), (std::vector<qint32>{-16}));
}

TEST_F(DropTest, PlaceIsFreedWhenTheHoldRunsOut) {
    Client a = enter(1001);
    Client b = enter(1002);
    sit(a, 2, 1);
    core->connectionLost(a.id);
    take(b);
    // Exactly holdMs after the drop, the tick frees the place. B sees 83 then 81, and 1001 is no
    // longer a member.
    clock.now += limits.holdMs;
    core->tick();
    EXPECT_EQ(commands(take(b)), (std::vector<qint32>{83, 81}));
    EXPECT_FALSE(core->member(1001).has_value());
    Client again = connect(1001);
    const auto got = take(again);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(value(got[0], "dropon"), 0);
    // The next login of 1001 starts fresh with dropon 0, and B can take table 2, seat 1.
    sit(b, 2, 1);  // the seat is free again
    EXPECT_EQ(take(b)[0].command, kResultOk);
}

TEST_F(DropTest, IdlePlayersAndWatchersLeaveAtOnce) {
    Client a = enter(1001);
    Client b = enter(1002);
    Client w = enter(1003);
    sit(a, 1, 0);
    // Command 15 with a seat that A already holds makes W a watcher rather than a seated player.
    request(w, 15, QStringLiteral("roomid=1&tableid=1&seatindex=0"));
    EXPECT_EQ(core->member(1003)->status, kWatching);
    take(a);
    core->connectionLost(b.id);
    core->connectionLost(w.id);
    // Neither B (idle) nor W (watching) is held. A hears 81 for B, then 83 and 81 for W, leaving
    // only A in the room.
    EXPECT_EQ(commands(take(a)), (std::vector<qint32>{81, 83, 81}));
    EXPECT_EQ(core->memberCount(1), 1);
}

TEST_F(DropTest, SecondLoginReplacesTheFirstConnectionAndKeepsThePlace) {
    Client a = enter(1001);
    Client b = enter(1002);
    sit(a, 1, 2);
    take(b);
    // Logging in again as 1001 while still connected closes the first connection. The new
    // connection takes over the seated place, with dropon 1 and seat 2. B sees the switch as 84
    // followed by 85.
    Client again = connect(1001);
    EXPECT_TRUE(sink.closed.count(a.id));
    const auto got = take(again);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(value(got[0], "dropon"), 1);
    EXPECT_EQ(value(got[0], "seatindex"), 2);
    EXPECT_EQ(commands(take(b)), (std::vector<qint32>{84, 85}));
    // The old connection's late close changes nothing.
    core->connectionLost(a.id);
    EXPECT_TRUE(core->member(1001)->online);
}

TEST_F(DropTest, RestoredPlayerInAnotherRoomGetsNoLeaveReply) {
    Client a = enter(1001);
    sit(a, 1, 0);
    core->connectionLost(a.id);
    Client again = connect(1001);
    take(again);
    // The hall's room is 2 (dropon named room 1): it enters room 2 and must not see reply 12,
    // which would close its room window.
    request(again, 11, QStringLiteral("roomid=2"));
    // Unlike the move in RoomChangeOnOneConnectionLeavesTheOldRoomFirst, the first reply here is
    // the entry reply "11" with no leave reply before it, yet 1001 still ends up in room 2.
    const auto got = take(again);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(cmdname(got[0]), "11");
    EXPECT_EQ(core->member(1001)->roomId, 2);
}

}  // namespace
}  // namespace velmora::server::test
