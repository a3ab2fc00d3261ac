#pragma once
// Typed builders and readers of the room protocol's messages. Every request the hall sends and
// every reply or broadcast either side reads goes through one function here, so that the hall,
// the stand-in room server and the tools never write or pick apart a body by hand.
//
// Bodies are "name=value" items joined by "&". Numbers are decimal; a number that is missing or
// not a 32-bit value reads as 0 (ids as 64-bit). Seats on the wire count from 0 ("seatindex").

#include <QByteArray>
#include <QList>
#include <QString>

#include "protocol/roomcommands.h"
#include "protocol/roompacket.h"

namespace velmora::protocol {

// A request as the room client sends it: "command|body".
struct RoomRequest {
    qint32 command = 0;
    QString body;

    bool operator==(const RoomRequest&) const = default;
};

// Appends "name=value" items with "&" between them.
class BodyWriter {
public:
    BodyWriter& add(const char* name, qint64 value);
    BodyWriter& add(const char* name, const QString& value);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// --- requests (client to server)
RoomRequest buildEnterRoom(qint32 roomId);
RoomRequest buildLeaveRoom(qint32 roomId);
// The passcode item is sent only when a password is given; it travels percent-encoded, so that
// "&", "=" or non-ASCII characters in a password cannot break the body.
RoomRequest buildSitDown(qint32 roomId, qint32 table, qint32 seatIndex,
                         const QString& passcode = {});
RoomRequest buildLeaveTable(qint32 roomId, qint32 table);
RoomRequest buildWatch(qint32 roomId, qint32 table, qint32 seatIndex, const QString& passcode = {});
RoomRequest buildReady();
// Chat text is percent-encoded (GBK) into "msg".
RoomRequest buildRoomChat(const QString& text);
RoomRequest buildTableChat(const QString& text);
// `what` is a table number or "addfriend".
RoomRequest buildInvite(qint64 recipientId, const QString& what);
// Game data frames travel as uppercase hexadecimal in "msg".
RoomRequest buildGameData(const QByteArray& frame);
RoomRequest buildKeepGameData(const QByteArray& frame);
RoomRequest buildGameOver();
// The score list is itself a body; it travels percent-encoded in "msg".
RoomRequest buildScores(const QString& scoreList);
RoomRequest buildAskGameData();
RoomRequest buildKeepAlive();

// --- reading bodies
qint32 bodyInt32(const QString& body, const char* name);
qint64 bodyId(const QString& body, const char* name);

// Requests as the server reads them.
struct SeatRequest {
    qint32 roomId = 0;
    qint32 table = 0;
    qint32 seatIndex = -1;  // -1 when missing
    QString passcode;
};
// The passcode comes back percent-decoded.
SeatRequest readSeatRequest(const QString& body);

// --- replies (datatype 1)
// "cmdname" of a reply: the command it answers, 0 when missing.
qint32 replyCommand(const STRU_DATA& reply);
bool replySucceeded(const STRU_DATA& reply);
qint64 replyError(const STRU_DATA& reply);
// The body of a successful reply and of a failed one, as the server writes them.
QString replyBody(qint32 cmdname, const QString& rest = {});
QString errorBody(qint32 cmdname, qint64 errcode);

// Reply 10 to the login line.
struct LoginReply {
    bool dropOn = false;  // the server still holds the player's place from before a drop
    qint32 roomId = 0;
    qint32 table = 0;
    qint32 seatIndex = 0;
    qint32 state = 0;
    qint64 adminId = 0;
};
LoginReply readLoginReply(const STRU_DATA& reply);
QString loginReplyBody(const LoginReply& reply);

// --- broadcasts (datatype 2)
// Where a member is: broadcasts 80, 82 and the place part of others.
struct MemberPlace {
    qint64 playerId = 0;
    qint32 roomId = 0;
    qint32 state = 0;
    qint32 table = 0;
    qint32 seatIndex = 0;
};
MemberPlace readMemberPlace(const STRU_DATA& broadcast);
QString memberPlaceBody(const MemberPlace& place);
// "playerid" of a broadcast, 0 when missing.
qint64 broadcastPlayer(const STRU_DATA& broadcast);

// Replies 13, 14 and 15 and broadcasts 82 and 83: a table, a seat and whether the table has a
// password ("passcode" 1 in replies, "msg=passcode" in broadcasts).
struct TablePlace {
    qint64 playerId = 0;  // broadcasts only
    qint32 table = 0;
    qint32 seatIndex = 0;
    qint32 state = 0;  // broadcasts only
    bool passcode = false;
};
TablePlace readTablePlace(const STRU_DATA& packet);

// The game start announcement (a reply with result kResultGameStart).
struct GameStart {
    qint32 table = 0;
    qint64 adminId = 0;
};
GameStart readGameStart(const STRU_DATA& packet);

// One player's entry of a score list (the "msg" of reply and broadcast 42).
struct ScoreItem {
    qint64 playerId = 0;
    qint32 point = 0;  // change in this game
    qint32 gold = 0;   // change in this game
    qint32 prop = 0;   // card used
};
// The entries in body order: every item whose name begins with "playerid", with "point",
// "gold" and "prop" of the same suffix (missing or non-32-bit values read as 0).
QList<ScoreItem> readScoreList(const STRU_DATA& packet);
// The score list body as the plug-in reports it (suffixes 1, 2, 3 ...).
QString scoreListBody(const QList<ScoreItem>& items);

// Room chat: reply 17 echoes the sender's "msg"; broadcast 17 carries "playerid" (the sender),
// "roomid" and "msg". `text` is "msg" percent-decoded.
struct RoomChatLine {
    qint64 senderId = 0;  // 0 in a reply
    qint32 roomId = 0;
    QString text;
};
RoomChatLine readRoomChat(const STRU_DATA& packet);
QString roomChatBroadcastBody(qint64 senderId, qint32 roomId, const QString& encodedMsg);

// Broadcast 19: "senderid", "roomid" and "msg" (percent-decoded: "addfriend" or a table number).
struct InvitationNotice {
    qint64 senderId = 0;
    qint32 roomId = 0;
    QString what;
};
InvitationNotice readInvitation(const STRU_DATA& broadcast);
QString invitationBody(qint64 senderId, qint32 roomId, const QString& encodedMsg);

}  // namespace velmora::protocol
