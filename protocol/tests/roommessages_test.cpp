#include "protocol/roommessages.h"

#include <gtest/gtest.h>

using namespace velmora::protocol;

namespace {

STRU_DATA packet(qint32 datatype, qint32 command, const char* body) {
    return STRU_DATA{datatype, 7, 3, command, QString::fromUtf8(body)};
}

}  // namespace

// Golden texts written from the wire tables, not from the builders.
TEST(RoomRequests, BuildTheDocumentedLines) {
    struct Case {
        const char* name;
        RoomRequest request;
        const char* line;
    } cases[] = {
        {"enter", buildEnterRoom(101), "11|roomid=101"},
        {"leave", buildLeaveRoom(101), "12|roomid=101"},
        {"sit", buildSitDown(101, 4, 2), "13|roomid=101&tableid=4&seatindex=2"},
        {"sit with password", buildSitDown(101, 4, 0, QStringLiteral("ab12")),
         "13|roomid=101&tableid=4&seatindex=0&passcode=ab12"},
        {"leave table", buildLeaveTable(101, 4), "14|roomid=101&tableid=4"},
        {"watch", buildWatch(102, 9, 1), "15|roomid=102&tableid=9&seatindex=1"},
        {"ready", buildReady(), "16|"},
        {"room chat", buildRoomChat(QStringLiteral("你好 a&b")), "17|msg=%C4%E3%BA%C3%20a%26b"},
        {"table chat", buildTableChat(QStringLiteral("gg")), "18|msg=gg"},
        {"invite", buildInvite(10002, QStringLiteral("addfriend")),
         "19|recvid=10002&msg=addfriend"},
        {"game data", buildGameData(QByteArray("\x01\xAB\x00", 3)), "20|msg=01AB00"},
        {"game over", buildGameOver(), "41|"},
        {"scores", buildScores(QStringLiteral("masterid=5&point0=-2")),
         "42|msg=masterid%3D5%26point0%3D-2"},
        {"keep data", buildKeepGameData(QByteArray("\xFF", 1)), "43|msg=FF"},
        {"ask data", buildAskGameData(), "44|"},
        {"keep-alive", buildKeepAlive(), "50|"},
    };
    for (const auto& c : cases) {
        const QString line = QString::number(c.request.command) + QLatin1Char('|') + c.request.body;
        EXPECT_EQ(line.toStdString(), c.line) << c.name;
    }
}

TEST(RoomRequests, SeatRequestReadsBackWhatWasBuiltAndFlagsAMissingSeat) {
    const SeatRequest r = readSeatRequest(buildSitDown(103, 12, 2, QStringLiteral("pw9")).body);
    EXPECT_EQ(r.roomId, 103);
    EXPECT_EQ(r.table, 12);
    EXPECT_EQ(r.seatIndex, 2);
    EXPECT_EQ(r.passcode, QStringLiteral("pw9"));

    // A seat that is missing, negative or beyond 32 bits is -1, never a wrapped number.
    for (const char* body : {"roomid=1&tableid=2", "roomid=1&tableid=2&seatindex=-3",
                             "roomid=1&tableid=2&seatindex=4294967297", "seatindex=x"})
        EXPECT_EQ(readSeatRequest(QString::fromLatin1(body)).seatIndex, -1) << body;
}

TEST(RoomReplies, ReadCommandResultAndError) {
    const STRU_DATA ok = packet(1, kResultOk, "cmdname=11&roomid=101");
    EXPECT_EQ(replyCommand(ok), cmd::kEnterRoom);
    EXPECT_TRUE(replySucceeded(ok));

    const STRU_DATA failed = packet(1, kResultFailed, "cmdname=11&errcode=1303");
    EXPECT_FALSE(replySucceeded(failed));
    EXPECT_EQ(replyError(failed), err::kRoomFull);

    // No cmdname, or one beyond 32 bits, names no command.
    EXPECT_EQ(replyCommand(packet(1, 3, "roomid=1")), 0);
    EXPECT_EQ(replyCommand(packet(1, 1, "cmdname=4294967307")), 0);

    EXPECT_EQ(replyBody(cmd::kEnterRoom, QStringLiteral("roomid=101")),
              QStringLiteral("cmdname=11&roomid=101"));
    EXPECT_EQ(errorBody(cmd::kSitDown, err::kSeatTaken), QStringLiteral("cmdname=13&errcode=1402"));
}

TEST(RoomReplies, LoginReplyRoundTripsWithAndWithoutAHeldPlace) {
    EXPECT_EQ(loginReplyBody(LoginReply{}), QStringLiteral("cmdname=10&dropon=0"));
    const LoginReply held{true, 102, 7, 2, 5, 10003};
    const QString body = loginReplyBody(held);
    EXPECT_EQ(body,
              QStringLiteral(
                  "cmdname=10&dropon=1&roomid=102&tableid=7&seatindex=2&state=5&adminid=10003"));
    const LoginReply back = readLoginReply(STRU_DATA{1, 4, 1, kResultOk, body});
    EXPECT_TRUE(back.dropOn);
    EXPECT_EQ(back.roomId, 102);
    EXPECT_EQ(back.table, 7);
    EXPECT_EQ(back.seatIndex, 2);
    EXPECT_EQ(back.state, 5);
    EXPECT_EQ(back.adminId, 10003);
    // Only "1" means a held place.
    EXPECT_FALSE(readLoginReply(packet(1, 1, "cmdname=10&dropon=2")).dropOn);
}

TEST(RoomBroadcasts, MemberPlaceRoundTripsAndToleratesJunk) {
    const MemberPlace place{10002, 101, 3, 4, 1};
    const QString body = memberPlaceBody(place);
    EXPECT_EQ(body, QStringLiteral("playerid=10002&roomid=101&state=3&tableid=4&seatindex=1"));
    const MemberPlace back = readMemberPlace(STRU_DATA{2, 0, 0, cmd::kMemberEntered, body});
    EXPECT_EQ(back.playerId, 10002);
    EXPECT_EQ(back.roomId, 101);
    EXPECT_EQ(back.state, 3);
    EXPECT_EQ(back.table, 4);
    EXPECT_EQ(back.seatIndex, 1);

    const MemberPlace junk =
        readMemberPlace(packet(2, 80, "playerid=abc&tableid=99999999999&state="));
    EXPECT_EQ(junk.playerId, 0);
    EXPECT_EQ(junk.table, 0);
    EXPECT_EQ(junk.state, 0);
    EXPECT_EQ(broadcastPlayer(packet(2, 81, "roomid=1&playerid=10004")), 10004);
}

// A password with body separators or Chinese text travels percent-encoded and reads back whole.
TEST(RoomRequests, PasswordIsPercentEncodedAndReadsBackWhole) {
    const QString password = QStringLiteral("a&b=c 密");
    const RoomRequest sit = buildSitDown(101, 4, 1, password);
    EXPECT_EQ(sit.body,
              QStringLiteral("roomid=101&tableid=4&seatindex=1&passcode=a%26b%3Dc%20%C3%DC"));
    EXPECT_EQ(readSeatRequest(sit.body).passcode, password);
    const RoomRequest watch = buildWatch(101, 4, 1, QStringLiteral("x&seatindex=2"));
    EXPECT_EQ(readSeatRequest(watch.body).seatIndex, 1);
    EXPECT_EQ(readSeatRequest(watch.body).passcode, QStringLiteral("x&seatindex=2"));
}

TEST(RoomReplies, TablePlaceReadsBothFormsOfThePasswordFlag) {
    struct Case {
        const char* body;
        qint32 table;
        qint32 seatIndex;
        bool passcode;
    } cases[] = {
        {"cmdname=13&roomid=1&tableid=3&seatindex=2&passcode=1", 3, 2, true},
        {"cmdname=13&roomid=1&tableid=3&seatindex=0&passcode=0", 3, 0, false},
        {"playerid=5&tableid=7&seatindex=1&state=3&msg=passcode", 7, 1, true},
        {"playerid=5&tableid=7&state=1", 7, 0, false},
        {"tableid=x&seatindex=99999999999", 0, 0, false},
    };
    for (const auto& c : cases) {
        const TablePlace t = readTablePlace(packet(2, 82, c.body));
        EXPECT_EQ(t.table, c.table) << c.body;
        EXPECT_EQ(t.seatIndex, c.seatIndex) << c.body;
        EXPECT_EQ(t.passcode, c.passcode) << c.body;
    }
    const GameStart start =
        readGameStart(packet(1, kResultGameStart, "cmdname=3&roomid=1&tableid=4&adminid=10002"));
    EXPECT_EQ(start.table, 4);
    EXPECT_EQ(start.adminId, 10002);
}

TEST(RoomReplies, ScoreListReadsEntriesInBodyOrderAndSkipsJunk) {
    // As the server relays it: the plug-in's list percent-encoded in "msg".
    const QString list = QStringLiteral(
        "masterid=10001&playerid2=10002&point2=-6&gold2=-600&prop2=0&playerid1=10001&point1=6&"
        "gold1=600&prop1=3"
        "&playeridX=abc&pointX=1");
    const STRU_DATA p = packet(2, 42, "");
    STRU_DATA scores = p;
    scores.data = QStringLiteral("playerid=10001&tableid=1&msg=") + buildScores(list).body.mid(4);
    const QList<ScoreItem> items = readScoreList(scores);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].playerId, 10002);
    EXPECT_EQ(items[0].point, -6);
    EXPECT_EQ(items[0].gold, -600);
    EXPECT_EQ(items[1].playerId, 10001);
    EXPECT_EQ(items[1].prop, 3);
    EXPECT_EQ(items[2].playerId, 0);  // not a number: no member has id 0
    EXPECT_EQ(items[2].point, 1);

    const QList<ScoreItem> written{{10001, 6, 600, 3}, {10002, -6, -600, 0}};
    EXPECT_EQ(scoreListBody(written),
              QStringLiteral("playerid1=10001&point1=6&gold1=600&prop1=3&playerid2=10002&point2=-6&"
                             "gold2=-600&prop2=0"));
}

TEST(RoomBroadcasts, ChatAndInvitationBodiesReadBackDecoded) {
    const QString chat = roomChatBroadcastBody(10002, 12, QStringLiteral("%C4%E3%BA%C3%26x%3D1"));
    EXPECT_EQ(chat, QStringLiteral("playerid=10002&roomid=12&msg=%C4%E3%BA%C3%26x%3D1"));
    const RoomChatLine line = readRoomChat(STRU_DATA{2, 0, 0, cmd::kRoomChat, chat});
    EXPECT_EQ(line.senderId, 10002);
    EXPECT_EQ(line.roomId, 12);
    EXPECT_EQ(line.text, QStringLiteral("你好&x=1"));
    // A reply echoes only "msg".
    const RoomChatLine echo = readRoomChat(packet(1, 1, "cmdname=17&msg=a%7Cb"));
    EXPECT_EQ(echo.senderId, 0);
    EXPECT_EQ(echo.text, QStringLiteral("a|b"));

    const QString invite = invitationBody(10001, 12, QStringLiteral("addfriend"));
    EXPECT_EQ(invite, QStringLiteral("senderid=10001&roomid=12&msg=addfriend"));
    const InvitationNotice n = readInvitation(STRU_DATA{2, 0, 0, cmd::kInvite, invite});
    EXPECT_EQ(n.senderId, 10001);
    EXPECT_EQ(n.what, QStringLiteral("addfriend"));
    EXPECT_EQ(readInvitation(packet(2, 19, "senderid=x&msg=")).senderId, 0);
}
