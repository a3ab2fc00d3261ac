/*
 * Builds the body text of each room request and of the server's replies and broadcasts, and reads
 * typed records back out of received bodies. BodyWriter is the one place that joins "name=value"
 * items. The build functions give it the fields of one command and pair the result with a command
 * number in a RoomRequest. The read functions pull fields with BodyInt and BodyValue and narrow
 * them to 32 bits. Writers and readers come in matching pairs (loginReplyBody and readLoginReply,
 * memberPlaceBody and readMemberPlace, scoreListBody and readScoreList), so a field renamed in one
 * must be renamed in the other.
 */
#include "protocol/roommessages.h"

#include <limits>

#include "protocol/publicfunc.h"

namespace velmora::protocol {

// QString::number writes the value in decimal with a leading "-" for negatives, so no escaping is
// ever needed for numeric items.
BodyWriter& BodyWriter::add(const char* name, qint64 value) {
    return add(name, QString::number(value));
}

// The value is appended unescaped, so a value holding "&" or "=" would split the item; callers
// percent-encode free text first. The separator goes in only once text exists, so add("a",
// 1).add("b", 2) yields "a=1&b=2" with no leading "&".
BodyWriter& BodyWriter::add(const char* name, const QString& value) {
    if (!m_text.isEmpty()) m_text.append(QLatin1Char('&'));
    m_text.append(QLatin1String(name));
    m_text.append(QLatin1Char('='));
    m_text.append(value);
    return *this;
}

namespace {

// Sit-down and watch differ only in command number, so both share this body.
RoomRequest seatRequest(qint32 command, qint32 roomId, qint32 table, qint32 seatIndex,
                        const QString& passcode) {
    BodyWriter body;
    body.add("roomid", roomId).add("tableid", table).add("seatindex", seatIndex);
    // An empty passcode leaves the item out rather than sending "passcode=", and readSeatRequest
    // reads an empty value in both cases.
    if (!passcode.isEmpty()) body.add("passcode", UrlEncodeText(passcode));
    return {command, body.text()};
}

// Unlike BodyWriter, this adds no escaping of its own; each caller passes text that is already
// URL- or hex-encoded.
RoomRequest message(qint32 command, const QString& msg) {
    return {command, QStringLiteral("msg=") + msg};
}

}  // namespace

RoomRequest buildEnterRoom(qint32 roomId) {
    return {cmd::kEnterRoom, BodyWriter().add("roomid", roomId).text()};
}

RoomRequest buildLeaveRoom(qint32 roomId) {
    return {cmd::kLeaveRoom, BodyWriter().add("roomid", roomId).text()};
}

RoomRequest buildSitDown(qint32 roomId, qint32 table, qint32 seatIndex, const QString& passcode) {
    return seatRequest(cmd::kSitDown, roomId, table, seatIndex, passcode);
}

RoomRequest buildLeaveTable(qint32 roomId, qint32 table) {
    return {cmd::kLeaveTable, BodyWriter().add("roomid", roomId).add("tableid", table).text()};
}

RoomRequest buildWatch(qint32 roomId, qint32 table, qint32 seatIndex, const QString& passcode) {
    return seatRequest(cmd::kWatch, roomId, table, seatIndex, passcode);
}

// Commands without parameters carry an empty body; TryParseRequestPacket accepts such a line
// because it still ends with "|".
RoomRequest buildReady() {
    return {cmd::kReady, QString()};
}

RoomRequest buildRoomChat(const QString& text) {
    return message(cmd::kRoomChat, UrlEncodeText(text));
}

RoomRequest buildTableChat(const QString& text) {
    return message(cmd::kTableChat, UrlEncodeText(text));
}

RoomRequest buildInvite(qint64 recipientId, const QString& what) {
    return {cmd::kInvite, BodyWriter().add("recvid", recipientId).add("msg", what).text()};
}

// Hex digits carry arbitrary bytes through the text body without clashing with "&", "=" or "|".
RoomRequest buildGameData(const QByteArray& frame) {
    return message(cmd::kGameData, HexEncodeBytes(frame));
}

RoomRequest buildKeepGameData(const QByteArray& frame) {
    return message(cmd::kKeepGameData, HexEncodeBytes(frame));
}

RoomRequest buildGameOver() {
    return {cmd::kGameOver, QString()};
}

RoomRequest buildScores(const QString& scoreList) {
    return message(cmd::kScores, UrlEncodeText(scoreList));
}

RoomRequest buildAskGameData() {
    return {cmd::kAskGameData, QString()};
}

RoomRequest buildKeepAlive() {
    return {cmd::kKeepAlive, QString()};
}

// Values outside the qint32 range read as 0 rather than being truncated, so "roomid=4294967297"
// gives 0, not 1.
qint32 bodyInt32(const QString& body, const char* name) {
    const qint64 v = BodyInt(body, QLatin1String(name));
    return (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
               ? 0
               : static_cast<qint32>(v);
}

qint64 bodyId(const QString& body, const char* name) {
    return BodyInt(body, QLatin1String(name));
}

SeatRequest readSeatRequest(const QString& body) {
    SeatRequest r;
    r.roomId = bodyInt32(body, "roomid");
    r.table = bodyInt32(body, "tableid");
    // The default -1 keeps a missing seat apart from seat 0. Negative values and values above the
    // qint32 maximum also read as -1, so "seatindex=-5" gives -1.
    const qint64 seat = BodyInt(body, QStringLiteral("seatindex"), -1);
    r.seatIndex =
        (seat < 0 || seat > std::numeric_limits<qint32>::max()) ? -1 : static_cast<qint32>(seat);
    // A missing item comes back from BodyValue as an empty value, which decodes to an empty
    // passcode.
    r.passcode = UrlDecodeText(BodyValue(body, QStringLiteral("passcode")));
    return r;
}

// In a reply the packet's command field holds the result code, so the command being answered
// travels in the body as "cmdname".
qint32 replyCommand(const STRU_DATA& reply) {
    return bodyInt32(reply.data, "cmdname");
}

bool replySucceeded(const STRU_DATA& reply) {
    return reply.command == kResultOk;
}

qint64 replyError(const STRU_DATA& reply) {
    return bodyId(reply.data, "errcode");
}

// rest is appended after "&" even when it is empty, so a bare success body is "cmdname=12&";
// readers still find cmdname.
QString replyBody(qint32 cmdname, const QString& rest) {
    return QStringLiteral("cmdname=") + QString::number(cmdname) + QLatin1Char('&') + rest;
}

QString errorBody(qint32 cmdname, qint64 errcode) {
    return BodyWriter().add("cmdname", cmdname).add("errcode", errcode).text();
}

LoginReply readLoginReply(const STRU_DATA& reply) {
    const QString& b = reply.data;
    LoginReply r;
    // Only an exact 1 counts as true, so "dropon=2" reads as false.
    r.dropOn = bodyInt32(b, "dropon") == 1;
    r.roomId = bodyInt32(b, "roomid");
    r.table = bodyInt32(b, "tableid");
    r.seatIndex = bodyInt32(b, "seatindex");
    r.state = bodyInt32(b, "state");
    r.adminId = bodyId(b, "adminid");
    return r;
}

QString loginReplyBody(const LoginReply& r) {
    BodyWriter body;
    // dropon is always written, as 0 or 1. The place fields follow only when it is 1; otherwise
    // readLoginReply finds them missing and reads them as 0.
    body.add("cmdname", cmd::kLogin).add("dropon", r.dropOn ? 1 : 0);
    if (r.dropOn)
        body.add("roomid", r.roomId)
            .add("tableid", r.table)
            .add("seatindex", r.seatIndex)
            .add("state", r.state)
            .add("adminid", r.adminId);
    return body.text();
}

MemberPlace readMemberPlace(const STRU_DATA& broadcast) {
    const QString& b = broadcast.data;
    // The brace order must follow MemberPlace's fields (playerId, roomId, state, table,
    // seatIndex), not the order of names in the body.
    return {bodyId(b, "playerid"), bodyInt32(b, "roomid"), bodyInt32(b, "state"),
            bodyInt32(b, "tableid"), bodyInt32(b, "seatindex")};
}

QString memberPlaceBody(const MemberPlace& m) {
    return BodyWriter()
        .add("playerid", m.playerId)
        .add("roomid", m.roomId)
        .add("state", m.state)
        .add("tableid", m.table)
        .add("seatindex", m.seatIndex)
        .text();
}

qint64 broadcastPlayer(const STRU_DATA& broadcast) {
    return bodyId(broadcast.data, "playerid");
}

RoomChatLine readRoomChat(const STRU_DATA& packet) {
    const QString& b = packet.data;
    return {bodyId(b, "playerid"), bodyInt32(b, "roomid"),
            UrlDecodeText(BodyValue(b, QStringLiteral("msg")))};
}

QString roomChatBroadcastBody(qint64 senderId, qint32 roomId, const QString& encodedMsg) {
    return BodyWriter()
        .add("playerid", senderId)
        .add("roomid", roomId)
        .add("msg", encodedMsg)
        .text();
}

InvitationNotice readInvitation(const STRU_DATA& broadcast) {
    const QString& b = broadcast.data;
    return {bodyId(b, "senderid"), bodyInt32(b, "roomid"),
            UrlDecodeText(BodyValue(b, QStringLiteral("msg")))};
}

QString invitationBody(qint64 senderId, qint32 roomId, const QString& encodedMsg) {
    return BodyWriter()
        .add("senderid", senderId)
        .add("roomid", roomId)
        .add("msg", encodedMsg)
        .text();
}

TablePlace readTablePlace(const STRU_DATA& packet) {
    const QString& b = packet.data;
    TablePlace t;
    t.playerId = bodyId(b, "playerid");
    t.table = bodyInt32(b, "tableid");
    t.seatIndex = bodyInt32(b, "seatindex");
    t.state = bodyInt32(b, "state");
    // Either form sets the flag: "passcode=1" as replies carry it, or "msg=passcode" (any letter
    // case) as broadcasts carry it.
    t.passcode = bodyInt32(b, "passcode") == 1 ||
                 BodyValue(b, QStringLiteral("msg"))
                         .compare(QLatin1String("passcode"), Qt::CaseInsensitive) == 0;
    return t;
}

GameStart readGameStart(const STRU_DATA& packet) {
    return {bodyInt32(packet.data, "tableid"), bodyId(packet.data, "adminid")};
}

QList<ScoreItem> readScoreList(const STRU_DATA& packet) {
    // The score list is a body of its own, percent-encoded inside "msg". It is decoded first and
    // then split and searched like any other body.
    const QString list = UrlDecodeText(BodyValue(packet.data, QStringLiteral("msg")));
    QList<ScoreItem> items;
    const QLatin1String prefix("playerid");
    for (const QString& item : list.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = item.left(eq).trimmed();
        // Only "playerid<suffix>" items start an entry. Their point, gold and prop are looked up
        // by name, so entries follow the order of the playerid items.
        if (!name.startsWith(prefix, Qt::CaseInsensitive)) continue;
        // The suffix is whatever follows "playerid", e.g. "2" for "playerid2". A bare "playerid"
        // gives an empty suffix and looks up "point", "gold" and "prop".
        const QByteArray suffix = name.mid(prefix.size()).toLatin1();
        bool ok = false;
        ScoreItem s;
        s.playerId = item.mid(eq + 1).trimmed().toLongLong(&ok);
        // A non-numeric id still produces an entry, with playerId 0.
        if (!ok) s.playerId = 0;
        // Each field is searched in the whole decoded list; with suffix "2" this reads "point2",
        // and a missing field reads as 0.
        s.point = bodyInt32(list, QByteArray("point" + suffix).constData());
        s.gold = bodyInt32(list, QByteArray("gold" + suffix).constData());
        s.prop = bodyInt32(list, QByteArray("prop" + suffix).constData());
        items.append(s);
    }
    return items;
}

QString scoreListBody(const QList<ScoreItem>& items) {
    BodyWriter body;
    int n = 0;
    for (const ScoreItem& s : items) {
        // Suffixes count from 1, so three items write playerid1..prop1 through playerid3..prop3.
        // The output is not percent-encoded; buildScores does that when it is sent.
        const QByteArray i = QByteArray::number(++n);
        body.add(QByteArray("playerid" + i).constData(), s.playerId)
            .add(QByteArray("point" + i).constData(), s.point)
            .add(QByteArray("gold" + i).constData(), s.gold)
            .add(QByteArray("prop" + i).constData(), s.prop);
    }
    return body.text();
}

}  // namespace velmora::protocol
