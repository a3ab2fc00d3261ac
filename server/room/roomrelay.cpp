// Room and table chat, invitations, game data relay, scores and kept game data.
#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"
#include "server/room/roomservercore.h"
#include "server/room/scoresettlement.h"

Q_DECLARE_LOGGING_CATEGORY(lcRoomServer)

Q_DECLARE_LOGGING_CATEGORY(lcRoomServer)

namespace velmora::server {

using protocol::BodyInt;
using protocol::BodyValue;

namespace {

bool isHexText(const QString& text) {
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

// The suffix of the report's "playerid<suffix>" item naming `userId` (the report names each
// player once).
QString reportSuffix(const QString& list, qint64 userId) {
    for (const QString& item : list.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 8 || !item.startsWith(QLatin1String("playerid"), Qt::CaseInsensitive)) continue;
        bool ok = false;
        if (item.mid(eq + 1).toLongLong(&ok) == userId && ok) return item.mid(8, eq - 8).toLower();
    }
    return QString();
}

bool isPlainNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 18) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

bool isScoreChange(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= -kMaxScoreChange && value <= kMaxScoreChange;
}

}  // namespace

// Everybody at the table (seated and watching); the sender's own copy is its reply.
size_t RoomServerCore::tableAudience(const Table& table) {
    size_t n = table.watchers.size();
    for (const qint64 id : table.seats) n += id != 0 ? 1 : 0;
    return n;
}

RoomServerCore::Member* RoomServerCore::memberAtTable(const Request& r, int minStatus) {
    Member* m = memberOf(r.conn->userId);
    if (!m || m->table < 1) {
        fail(r, err::kNotAtTable);
        return nullptr;
    }
    if (m->status < minStatus) {
        fail(r, err::kNotSeated);
        return nullptr;
    }
    return m;
}

void RoomServerCore::roomChat(const Request& r) {
    Member* m = memberOf(r.conn->userId);
    if (!m) return fail(r, err::kNotInRoom);
    Room& room = *roomFor(m->roomId);
    if (!room.info.chatEnabled) return fail(r, err::kChatDisabled);
    const QString msg = BodyValue(r.body, QStringLiteral("msg"));
    if (msg.isEmpty() || msg.size() > m_limits.maxChat) return fail(r, err::kMalformedBody);
    // Mute and kick are honoured by every hall that receives them; only members with the VIP
    // level the hall demands may send them at all.
    const QString text = protocol::UrlDecodeText(msg);
    const int vip = r.conn->profile.vipLevel;
    if ((text.startsWith(QLatin1String(".point|"), Qt::CaseInsensitive) && vip < 1) ||
        (text.startsWith(QLatin1String(".kick|"), Qt::CaseInsensitive) && vip < 2))
        return fail(r, err::kNotPermitted);
    if (!chargeOutput(r, room, msg.size(), room.members.size() - 1)) return;
    reply(r, QStringLiteral("msg=") + msg);
    broadcastRoom(room, r.conn->userId, cmd::kRoomChat,
                  protocol::roomChatBroadcastBody(r.conn->userId, room.info.id, msg));
    if (text.startsWith(QLatin1String(".kick|"), Qt::CaseInsensitive))
        kick(*m, text.mid(6).trimmed().toLongLong());
}

// The kicked member is taken out of the room at once (its place is not held), told so with an
// unsolicited failed reply 11 (errcode kKicked, "senderid" the kicker) after the kick line, and
// its connection closes once that is sent. It may not enter the room again for kKickBanMs.
void RoomServerCore::kick(const Member& sender, qint64 targetId) {
    const Member* target = memberOf(targetId);
    if (!target || target->roomId != sender.roomId ||
        target->profile.userId == sender.profile.userId)
        return;
    const ConnectionId conn = target->conn;
    const qint32 roomId = target->roomId;
    m_kickedUntil[{targetId, roomId}] = m_clock.nowMs() + kKickBanMs;
    removeFromRoom(targetId);
    if (conn == 0) return;
    send(conn, 1, 0, kResultFailed,
         QStringLiteral("cmdname=%1&errcode=%2&roomid=%3&senderid=%4")
             .arg(cmd::kEnterRoom)
             .arg(err::kKicked)
             .arg(roomId)
             .arg(sender.profile.userId));
    endConnection(conn, true, "kicked");
}

void RoomServerCore::tableChat(const Request& r) {
    Member* m = memberAtTable(r, kWatching);
    if (!m) return;
    const QString msg = BodyValue(r.body, QStringLiteral("msg"));
    if (msg.isEmpty() || msg.size() > m_limits.maxChat) return fail(r, err::kMalformedBody);
    Room& room = *roomFor(m->roomId);
    if (!chargeOutput(r, room, msg.size(), tableAudience(*tableOf(room, m->table)))) return;
    reply(r, QStringLiteral("tableid=%1").arg(m->table));
    broadcastTable(
        room, *tableOf(room, m->table), r.conn->userId, cmd::kTableChat,
        QStringLiteral("playerid=%1&tableid=%2&msg=").arg(r.conn->userId).arg(m->table) + msg);
}

// 19: "msg" is "addfriend" or the number of the sender's own table (an invitation).
void RoomServerCore::invite(const Request& r) {
    Member* m = memberOf(r.conn->userId);
    if (!m) return fail(r, err::kNotInRoom);
    const qint64 recipient = BodyInt(r.body, QStringLiteral("recvid"), 0);
    const Member* target = memberOf(recipient);
    if (recipient == r.conn->userId || !target || target->roomId != m->roomId || target->conn == 0)
        return fail(r, err::kBadInvitation);
    const QString msg = BodyValue(r.body, QStringLiteral("msg"));
    const QString text = protocol::UrlDecodeText(msg);
    if (text != QLatin1String("addfriend")) {
        bool ok = false;
        const int table = text.toInt(&ok);
        if (!ok || table < 1 || table != m->table) return fail(r, err::kBadInvitation);
    }
    reply(r, QStringLiteral("recvid=%1").arg(recipient));
    sendToMember(recipient, 2, cmd::kInvite,
                 protocol::invitationBody(r.conn->userId, m->roomId, msg));
}

// 20: to everybody at the table, the sender included (as its reply), since every plug-in
// applies every move on arrival.
void RoomServerCore::relayGameData(const Request& r) {
    Member* m = memberAtTable(r, kWatching);
    if (!m) return;
    const QString msg = BodyValue(r.body, QStringLiteral("msg"));
    if (!isHexText(msg) || msg.size() > m_limits.maxGameData) return fail(r, err::kMalformedBody);
    Room& room = *roomFor(m->roomId);
    if (!chargeOutput(r, room, msg.size(), tableAudience(*tableOf(room, m->table)))) return;
    reply(r, QStringLiteral("msg=") + msg);
    broadcastTable(
        room, *tableOf(room, m->table), r.conn->userId, cmd::kGameData,
        QStringLiteral("playerid=%1&tableid=%2&msg=").arg(r.conn->userId).arg(m->table) + msg);
}

// 42: only the game host reports. "msg" is the percent-encoded list "masterid=...&playerid1=
// ...&point1=...&gold1=...&prop1=..."; every player named must sit at the table, once, and the
// point changes must sum to zero (points move between the players; gold may not, as the house
// takes its share). Anything else is refused with a log line and changes nothing.
void RoomServerCore::reportScores(const Request& r) {
    auto refuse = [&](int errcode, const char* why) {
        qint64 held = 0;
        if (m_logLimiter.allow(QStringLiteral("score report"), m_clock.nowMs(), &held))
            qCInfo(lcRoomServer).nospace().noquote()
                << "score report of user " << r.conn->userId << " refused: " << why
                << (held > 0 ? QStringLiteral(" (and %1 more)").arg(held) : QString());
        fail(r, errcode);
    };
    Member* m = memberAtTable(r, kSeated);
    if (!m) return;
    Room& room = *roomFor(m->roomId);
    Table& table = *tableOf(room, m->table);
    if (table.adminId != r.conn->userId) return refuse(err::kNotTableAdmin, "not the game host");
    // One report per game, while it runs (the host reports before it sends game over).
    if (!table.playing) return refuse(err::kNoGame, "no game at the table");
    if (table.scoresRecorded) return refuse(err::kScoresReported, "the game was reported");
    const QString msg = BodyValue(r.body, QStringLiteral("msg"));
    const QString list = protocol::UrlDecodeText(msg);
    if (msg.isEmpty() || BodyInt(list, QStringLiteral("masterid"), 0) != r.conn->userId)
        return refuse(err::kMalformedBody, "masterid is not the sender");
    struct Entry {
        qint64 userId;
        qint64 point;
        qint64 gold;
    };
    std::vector<Entry> entries;
    QSet<qint64> seen;
    qint64 pointSum = 0;  // each change is bounded by kMaxScoreChange: no overflow
    for (const QString& item : list.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = item.left(eq).toLower();
        if (!name.startsWith(QLatin1String("playerid"))) continue;
        const QString suffix = name.mid(8);
        bool ok = false;
        const qint64 id = item.mid(eq + 1).toLongLong(&ok);
        const QString point = BodyValue(list, QStringLiteral("point") + suffix);
        const QString gold = BodyValue(list, QStringLiteral("gold") + suffix);
        if (eq < 0 || !ok || seen.contains(id))
            return refuse(err::kMalformedBody, "a player is named twice or not by number");
        if (std::find(table.seats.begin(), table.seats.end(), id) == table.seats.end())
            return refuse(err::kMalformedBody, "a player named is not seated at the table");
        if ((!point.isEmpty() && !isScoreChange(point)) ||
            (!gold.isEmpty() && !isScoreChange(gold)))
            return refuse(err::kMalformedBody, "a change is not a number in range");
        seen.insert(id);
        entries.push_back({id, point.toLongLong(), gold.toLongLong()});
        pointSum += entries.back().point;
    }
    if (pointSum != 0) return refuse(err::kMalformedBody, "the point changes do not sum to zero");
    table.lastScores = list;
    settleScores(r, room, table, list, [&] {
        std::vector<ReportedScore> reported;
        for (const Entry& e : entries) {
            ReportedScore score;
            score.userId = e.userId;
            score.point = e.point;
            score.gold = e.gold;
            reported.push_back(score);
        }
        return reported;
    }());
}

// An accepted report: the room's multiples and the coin rule (scoresettlement.h) give the
// changes applied, and those are what the members, the accounts, the reply and the broadcast
// get. Win, loss or draw follows the sign of the reported point + gold.
void RoomServerCore::settleScores(const Request& r, Room& room, Table& table, const QString& list,
                                  std::vector<ReportedScore> reported) {
    for (ReportedScore& e : reported) {
        const QString suffix = reportSuffix(list, e.userId);
        e.goldGiven = !BodyValue(list, QStringLiteral("gold") + suffix).isEmpty();
        e.prop = BodyValue(list, QStringLiteral("prop") + suffix);
        if (!isPlainNumber(e.prop)) e.prop.clear();
        const Member& player = m_members.at(e.userId);
        e.holdingPoint = player.profile.point;
        e.holdingGold = player.profile.gold;
    }
    const std::vector<SettledScore> settled =
        SettleScores(reported, room.info.pointMultiple, room.info.goldMultiple);
    table.scoresRecorded = true;
    for (size_t i = 0; i < settled.size(); ++i) {
        const SettledScore& s = settled[i];
        Member& player = m_members.at(s.userId);
        player.profile.point += s.point;
        player.profile.gold += s.gold;
        // The connection's copy is what the player brings into the next room it enters.
        if (const auto c = m_connections.find(player.conn); c != m_connections.end()) {
            c->second.profile.point = player.profile.point;
            c->second.profile.gold = player.profile.gold;
        }
        if (s.goldCut)
            qCInfo(lcRoomServer) << "room" << room.info.id << "player" << s.userId
                                 << "coin change cut to" << s.gold;
        const ReportedScore& e = reported[i];
        const qint64 sum = e.point + (e.goldGiven ? e.gold : e.point);
        recordResult(
            {s.userId, s.point, s.gold, sum > 0 ? 1 : 0, sum < 0 ? 1 : 0, sum == 0 ? 1 : 0, 0});
    }
    table.lastScores = SettledScoreList(r.conn->userId, settled);
    const QString msg = protocol::UrlEncodeText(table.lastScores);
    const int number = static_cast<int>(&table - room.tables.data()) + 1;
    reply(r, QStringLiteral("tableid=%1&msg=").arg(number) + msg);
    broadcastTable(
        room, table, r.conn->userId, cmd::kScores,
        QStringLiteral("playerid=%1&tableid=%2&msg=").arg(r.conn->userId).arg(number) + msg);
}

// 43 and 44: the game host's backup of the table state, kept until the next game starts or
// the table empties, and handed back to the host only (it holds every hand).
void RoomServerCore::keepGameData(const Request& r) {
    Member* m = memberAtTable(r, kSeated);
    if (!m) return;
    Table& table = *tableOf(*roomFor(m->roomId), m->table);
    if (table.adminId != r.conn->userId) return fail(r, err::kNotTableAdmin);
    const QString msg = BodyValue(r.body, QStringLiteral("msg"));
    if (!isHexText(msg)) return fail(r, err::kMalformedBody);
    table.keptData = msg;
    reply(r, QStringLiteral("tableid=%1").arg(m->table));
}

void RoomServerCore::askGameData(const Request& r) {
    Member* m = memberAtTable(r, kSeated);
    if (!m) return;
    const Table& table = *tableOf(*roomFor(m->roomId), m->table);
    if (table.adminId != r.conn->userId) return fail(r, err::kNotTableAdmin);
    if (table.keptData.isEmpty()) return fail(r, err::kNoKeptData);
    reply(r, QStringLiteral("tableid=%1&msg=").arg(m->table) + table.keptData);
}

void RoomServerCore::sendSystemMessage(qint32 roomId, int number, const QString& text) {
    Room* room = roomFor(roomId);
    const Table* table = room ? tableOf(*room, number) : nullptr;
    if (!table || text.isEmpty()) return;
    broadcastTable(
        *room, *table, 0, cmd::kSystemMessage,
        QStringLiteral("senderid=0&tableid=%1&msg=").arg(number) + protocol::UrlEncodeText(text));
}

}  // namespace velmora::server
