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
