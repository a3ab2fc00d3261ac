// Entering and leaving rooms, the member list, drops and restored places.
#include <QLoggingCategory>
#include <algorithm>

#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"
#include "server/room/roomservercore.h"

Q_DECLARE_LOGGING_CATEGORY(lcRoomServer)

namespace velmora::server {

namespace {
constexpr int kMaxTables = 1000;
constexpr int kMaxSeats = 10;
}  // namespace

RoomServerCore::Room* RoomServerCore::roomFor(qint32 roomId) {
    const auto it = m_rooms.find(roomId);
    if (it != m_rooms.end()) return &it->second;
    const auto info = m_directory.findRoom(roomId);
    if (!info || info->serverPort != m_port || info->serverHost != m_host) return nullptr;
    Room room;
    room.info = *info;
    room.info.tableCount = std::clamp(info->tableCount, 0, kMaxTables);
    room.info.seatCount = std::clamp(info->seatCount, 1, kMaxSeats);
    room.info.maxMembers = std::max(info->maxMembers, 0);
    room.tables.resize(static_cast<size_t>(room.info.tableCount));
    for (auto& t : room.tables) t.seats.assign(static_cast<size_t>(room.info.seatCount), 0);
    return &m_rooms.emplace(roomId, std::move(room)).first->second;
}

RoomServerCore::Member* RoomServerCore::memberOf(qint64 userId) {
    const auto it = m_members.find(userId);
    return it == m_members.end() ? nullptr : &it->second;
}

RoomServerCore::Member* RoomServerCore::memberInRoom(const Request& r) {
    Member* m = memberOf(r.conn->userId);
    if (!m || m->roomId != protocol::bodyInt32(r.body, "roomid")) {
        fail(r, err::kNotInRoom);
        return nullptr;
    }
    return m;
}

QString RoomServerCore::memberBody(qint64 userId, const Member& m) const {
    return protocol::memberPlaceBody({userId, m.roomId, m.status, m.table, m.seat});
}

// Every member as broadcast 80 (the newcomer included), then 82 with "msg=passcode" for the
// members of password-protected tables, since 80 cannot carry the table's password flag.
void RoomServerCore::sendMemberList(ConnectionId to, const Room& room) {
    for (const qint64 userId : room.members)
        send(to, 2, 0, cmd::kMemberEntered, memberBody(userId, m_members.at(userId)));
    for (const qint64 userId : room.members) {
        const Member& m = m_members.at(userId);
        if (m.table < 1 || room.tables[static_cast<size_t>(m.table - 1)].password.isEmpty())
            continue;
        send(to, 2, 0, cmd::kMemberSeated,
             QStringLiteral("playerid=%1&roomid=%2&tableid=%3&seatindex=%4&state=%5&msg=passcode")
                 .arg(userId)
                 .arg(m.roomId)
                 .arg(m.table)
                 .arg(m.seat)
                 .arg(m.status));
    }
}

void RoomServerCore::enterRoom(const Request& r) {
    const qint32 roomId = protocol::bodyInt32(r.body, "roomid");
    Room* room = roomFor(roomId);
    if (!room) return fail(r, err::kNoSuchRoom);
    const qint64 userId = r.conn->userId;
    Member* current = memberOf(userId);
    if (current && current->roomId == roomId) {
        current->restorePending = false;
        fail(r, err::kAlreadyInRoom);  // the hall goes on loading: give it the members again
        return sendMemberList(r.conn->id, *room);
    }
    if (const qint64 wait = kickBanSecondsLeft(userId, roomId); wait > 0)
        return send(r.conn->id, 1, r.seq, kResultFailed,
                    QStringLiteral("cmdname=%1&errcode=%2&roomid=%3&wait=%4")
                        .arg(cmd::kEnterRoom)
                        .arg(err::kKicked)
                        .arg(roomId)
                        .arg(wait));
    if (static_cast<int>(room->members.size()) >= room->info.maxMembers)
        return fail(r, err::kRoomFull);
    // The hall checks the entry minimum first; a client that does not is refused here. The
    // coins are those the player has now (a member changing rooms has its game results).
    const qint64 gold = current ? current->profile.gold : r.conn->profile.gold;
    if (gold < room->info.roomGold)
        return send(r.conn->id, 1, r.seq, kResultFailed,
                    QStringLiteral("cmdname=%1&errcode=%2&roomid=%3&roomgold=%4")
                        .arg(cmd::kEnterRoom)
                        .arg(err::kNotEnoughGold)
                        .arg(roomId)
                        .arg(room->info.roomGold));
    if (current) {
        // A room change on the same connection: the hall expects reply 12 for the room it
        // leaves, unless its place there was only restored after a drop and never confirmed.
        if (!current->restorePending)
            send(r.conn->id, 1, r.seq, kResultOk,
                 protocol::replyBody(cmd::kLeaveRoom,
                                     QStringLiteral("roomid=%1").arg(current->roomId)));
        removeFromRoom(userId);
    }
    Member m;
    m.profile = r.conn->profile;
    m.profile.gold = gold;
    m.conn = r.conn->id;
    m.roomId = roomId;
    m_members[userId] = m;
    room->members.push_back(userId);
    m_countChanged.insert(roomId);
    reply(r, QStringLiteral("roomid=%1").arg(roomId));
    sendMemberList(r.conn->id, *room);
    broadcastRoom(*room, userId, cmd::kMemberEntered, memberBody(userId, m_members.at(userId)));
}

void RoomServerCore::leaveRoom(const Request& r) {
    Member* m = memberInRoom(r);
    if (!m) return;
    reply(r, QStringLiteral("roomid=%1").arg(m->roomId));
    removeFromRoom(r.conn->userId);
}

// Takes the member off its table (83) and out of the room (81), and forgets it.
void RoomServerCore::removeFromRoom(qint64 userId) {
    Member* m = memberOf(userId);
    if (!m) return;
    Room* room = roomFor(m->roomId);
    if (room) {
        if (m->table > 0) {
            const int table = m->table;
            bool passwordCleared = false;
            leaveTableSilently(*room, userId, *m, &passwordCleared);
            announceUnseated(*room, userId, table, passwordCleared);
        }
        auto& list = room->members;
        list.erase(std::remove(list.begin(), list.end(), userId), list.end());
        m_countChanged.insert(m->roomId);
        broadcastRoom(*room, userId, cmd::kMemberLeft,
                      QStringLiteral("playerid=%1&roomid=%2").arg(userId).arg(m->roomId));
    }
    m_members.erase(userId);
}

// A seated player's place survives a drop for Limits::holdMs; idle members and watchers
// leave at once, since nothing at a table depends on them.
void RoomServerCore::holdOrRemove(qint64 userId) {
    Member* m = memberOf(userId);
    if (!m) return;
    if (m->status < kSeated) return removeFromRoom(userId);
    m->conn = 0;
    m->heldUntilMs = m_clock.nowMs() + m_limits.holdMs;
    m->restorePending = false;
    if (Room* room = roomFor(m->roomId))
        broadcastRoom(*room, userId, cmd::kMemberOffline,
                      QStringLiteral("playerid=%1&roomid=%2&tableid=%3")
                          .arg(userId)
                          .arg(m->roomId)
                          .arg(m->table));
}

void RoomServerCore::restorePlace(Connection& c, Member& m) {
    const qint64 userId = c.userId;
    m.conn = c.id;
    m.heldUntilMs = 0;
    m.restorePending = true;
    Room* room = roomFor(m.roomId);
    const qint64 admin =
        room && m.table > 0 ? room->tables[static_cast<size_t>(m.table - 1)].adminId : 0;
    send(c.id, 1, 1, kResultOk,
         protocol::loginReplyBody({true, m.roomId, m.table, m.seat, m.status, admin}));
    if (!room) return;
    sendMemberList(c.id, *room);
    broadcastRoom(
        *room, userId, cmd::kMemberOnline,
        QStringLiteral("playerid=%1&roomid=%2&tableid=%3").arg(userId).arg(m.roomId).arg(m.table));
}

std::vector<SeatPlace> RoomServerCore::seatPlaces() const {
    std::vector<SeatPlace> out;
    for (const auto& [userId, m] : m_members) {
        if (m.status < kSeated || m.table < 1) continue;
        const auto room = m_rooms.find(m.roomId);
        if (room == m_rooms.end() || m.table > int(room->second.tables.size())) continue;
        const Table& t = room->second.tables[size_t(m.table - 1)];
        out.push_back(
            {userId, m.roomId, m.table, m.seat, m.status, t.playing, t.adminId, t.scoresRecorded});
    }
    std::sort(out.begin(), out.end(),
              [](const SeatPlace& a, const SeatPlace& b) { return a.userId < b.userId; });
    return out;
}

int RoomServerCore::restorePlaces(const std::vector<SeatPlace>& places, qint64 holdMs) {
    int held = 0;
    std::set<Table*> touched;
    const qint64 until = m_clock.nowMs() + std::max<qint64>(holdMs, 0);
    for (const SeatPlace& p : places) {
        Room* room = p.userId > 0 ? roomFor(p.roomId) : nullptr;
        const bool fits = room && p.table >= 1 && p.table <= int(room->tables.size()) &&
                          p.seat >= 0 && p.seat < room->info.seatCount && p.status >= kSeated &&
                          p.status <= kPlaying;
        Table* table = fits ? &room->tables[size_t(p.table - 1)] : nullptr;
        if (!table || table->seats[size_t(p.seat)] != 0 || memberOf(p.userId) ||
            int(room->members.size()) >= room->info.maxMembers) {
            qCWarning(lcRoomServer) << "stored place of user" << p.userId << "in room" << p.roomId
                                    << "table" << p.table << "seat" << p.seat << "not restored";
            continue;
        }
        Member m;
        m.profile.userId = p.userId;
        m.roomId = p.roomId;
        m.table = p.table;
        m.seat = p.seat;
        m.status = p.status;
        m.heldUntilMs = until;
        m_members[p.userId] = m;
        room->members.push_back(p.userId);
        table->seats[size_t(p.seat)] = p.userId;
        // A table is playing when any of its places says so; its host and report state are
        // the same in each of them.
        table->playing = table->playing || p.playing;
        if (p.adminId != 0) table->adminId = p.adminId;
        table->scoresRecorded = table->scoresRecorded || p.scored;
        touched.insert(table);
        m_countChanged.insert(p.roomId);
        ++held;
    }
    // A stored host whose own place was not restored is nobody at this table: without a host
    // the table's host-only requests would be refused for everyone.
    for (Table* table : touched)
        if (table->adminId != 0 && std::find(table->seats.begin(), table->seats.end(),
                                             table->adminId) == table->seats.end())
            table->adminId = 0;
    return held;
}

std::vector<std::pair<qint32, int>> RoomServerCore::takeRoomCountChanges() {
    std::vector<std::pair<qint32, int>> out;
    for (const qint32 roomId : m_countChanged) out.emplace_back(roomId, memberCount(roomId));
    m_countChanged.clear();
    return out;
}

std::vector<std::pair<qint64, qint32>> RoomServerCore::takeGamesPlayed() {
    std::vector<std::pair<qint64, qint32>> out;
    out.swap(m_played);
    return out;
}

}  // namespace velmora::server
