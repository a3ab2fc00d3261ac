// Seating and watching, leaving a table, ready, game start and game over.
#include <algorithm>

#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"
#include "server/room/roomservercore.h"

namespace velmora::server {

using protocol::BodyInt;
using protocol::BodyValue;

// Table numbers are 1-based: number 1 maps to tables[0]. Any number below 1 or above the vector's
// size gives nullptr, so callers can pass an unchecked value; with 3 tables, both 0 and 4 return
// nullptr.
RoomServerCore::Table* RoomServerCore::tableOf(Room& room, int number) {
    if (number < 1 || number > static_cast<int>(room.tables.size())) return nullptr;
    return &room.tables[static_cast<size_t>(number - 1)];
}

namespace {
// A free seat holds 0. sitDown passes copies with the caller already removed, so the caller does
// not count as an occupant; leaveTableSilently passes the live table after removing the member.
bool tableEmpty(const std::vector<qint64>& seats, const std::vector<qint64>& watchers) {
    return watchers.empty() &&
           std::all_of(seats.begin(), seats.end(), [](qint64 id) { return id == 0; });
}
}  // namespace

// Request 13 (sit down) and 15 (watch the player on a seat).
void RoomServerCore::sitDown(const Request& r, bool watch) {
    Member* m = memberInRoom(r);
    if (!m) return;
    Room& room = *roomFor(m->roomId);
    const protocol::SeatRequest request = protocol::readSeatRequest(r.body);
    const qint64 number = request.table;
    const qint64 seat = request.seatIndex;
    // The 64-bit table number is checked against room.info.tableCount before it is narrowed to
    // int, so a huge value cannot wrap into a valid index; tableOf still checks the vector size as
    // well.
    Table* table =
        number <= room.info.tableCount ? tableOf(room, static_cast<int>(number)) : nullptr;
    // The seat must lie in 0..seatCount-1: with seatCount 4, both -1 and 4 fail with kNoSuchSeat.
    if (!table || seat < 0 || seat >= room.info.seatCount) return fail(r, err::kNoSuchSeat);
    const qint64 userId = r.conn->userId;
    const auto s = static_cast<size_t>(seat);
    // A member whose status is at or above kReady cannot change place, since the ready state would
    // otherwise be carried to another seat.
    if (m->status >= kReady) return fail(r, err::kSeatTaken);
    // A repeated request for the seat already held is answered as a success but changes nothing
    // and broadcasts nothing.
    if (!watch && m->table == number && m->seat == seat && m->status == kSeated)
        return reply(r, QStringLiteral("roomid=%1&tableid=%2&seatindex=%3&passcode=%4")
                            .arg(m->roomId)
                            .arg(number)
                            .arg(seat)
                            .arg(table->password.isEmpty() ? 0 : 1));
    if (watch) {
        // Watching needs a seated player other than the caller. A room with watching disabled
        // still admits profiles whose vipLevel is above 1.
        if (table->seats[s] == 0 || table->seats[s] == userId) return fail(r, err::kNoSuchSeat);
        if (!room.info.watchEnabled && r.conn->profile.vipLevel <= 1)
            return fail(r, err::kWatchForbidden);
    } else if (table->seats[s] != 0) {
        return fail(r, err::kSeatTaken);
    }
    // The table counts as unoccupied when nobody but the player is there; the first comer
    // then sets the password, everybody else must know it.
    std::vector<qint64> others = table->watchers;
    others.erase(std::remove(others.begin(), others.end(), userId), others.end());
    std::vector<qint64> seats = table->seats;
    std::replace(seats.begin(), seats.end(), userId, qint64(0));
    const bool unoccupied = tableEmpty(seats, others);
    const QString& passcode = request.passcode;
    // The password is checked only when someone else is present. On an unoccupied table any
    // passcode passes, because the arriving player may set a new one.
    if (!unoccupied && !table->password.isEmpty() && passcode != table->password)
        return fail(r, err::kWrongPassword);

    int oldTable = 0;
    bool oldPasswordCleared = false;
    // Leaving runs only after all checks, so a failed request never unseats the member. It may end
    // a running game at the old table or clear that table's password; both are announced after the
    // reply.
    if (m->table > 0) {  // moving without leaving first: leave the old place now
        oldTable = m->table;
        leaveTableSilently(room, userId, *m, &oldPasswordCleared);
    }
    // Only a player who sits down at an unoccupied table sets the password, cut to 64 characters.
    // An empty passcode leaves the table open, and a watcher never sets one.
    if (unoccupied && !watch) table->password = passcode.left(64);
    m->table = static_cast<int>(number);
    m->seat = static_cast<int>(seat);
    m->status = watch ? kWatching : kSeated;
    if (watch)
        table->watchers.push_back(userId);
    else
        table->seats[s] = userId;
    // Clients only learn a 0 or 1 flag, in the reply and as "&msg=passcode" in the broadcast,
    // never the password itself.
    const int hasPassword = table->password.isEmpty() ? 0 : 1;
    reply(r, QStringLiteral("roomid=%1&tableid=%2&seatindex=%3&passcode=%4")
                 .arg(m->roomId)
                 .arg(number)
                 .arg(seat)
                 .arg(hasPassword));
    // The old table's leave is announced before the new seat, so the room sees the two changes in
    // the order they happened.
    if (oldTable > 0) announceUnseated(room, userId, oldTable, oldPasswordCleared);
    QString body = QStringLiteral("playerid=%1&roomid=%2&tableid=%3&seatindex=%4&state=%5")
                       .arg(userId)
                       .arg(m->roomId)
                       .arg(number)
                       .arg(seat)
                       .arg(m->status);
    if (hasPassword) body += QStringLiteral("&msg=passcode");
    broadcastRoom(room, userId, cmd::kMemberSeated, body);
}

void RoomServerCore::leaveTable(const Request& r) {
    Member* m = memberInRoom(r);
    if (!m) return;
    // A missing tableid reads as 0, which never matches a member's table, so the request fails
    // with kNotAtTable.
    const qint64 number = BodyInt(r.body, QStringLiteral("tableid"), 0);
    if (m->table < 1 || m->table != number) return fail(r, err::kNotAtTable);
    Room& room = *roomFor(m->roomId);
    bool passwordCleared = false;
    leaveTableSilently(room, r.conn->userId, *m, &passwordCleared);
    // The table is read after leaving, so the flag in the reply shows whether the password
    // survived; it is cleared when the table became empty.
    const Table& table = room.tables[static_cast<size_t>(number - 1)];
    reply(r, QStringLiteral("roomid=%1&tableid=%2&passcode=%3")
                 .arg(room.info.id)
                 .arg(number)
                 .arg(table.password.isEmpty() ? 0 : 1));
    announceUnseated(room, r.conn->userId, static_cast<int>(number), passwordCleared);
}

// Takes the member off its table without telling anybody. Leaving while playing ends the game
// at the table (the others go back to seated, as the hall does on broadcast 83).
void RoomServerCore::leaveTableSilently(Room& room, qint64 userId, Member& m,
                                        bool* passwordCleared) {
    *passwordCleared = false;
    // For a number outside the tables, only the member's own fields are reset.
    Table* table = tableOf(room, m.table);
    if (table) {
        // Any status at or above kSeated means the member holds a seat; a lower status is handled
        // as a watcher.
        if (m.status >= kSeated) {
            std::replace(table->seats.begin(), table->seats.end(), userId, qint64(0));
            // Only a member whose own status is kPlaying gets a result recorded. A ready member
            // leaving a running game stops the game without one.
            if (table->playing && m.status == kPlaying) recordResult({userId, 0, 0, 0, 0, 0, 1});
            // Any seated departure ends a running game. The other players drop from kPlaying to
            // kSeated and must ready again before the next start.
            if (table->playing) {
                table->playing = false;
                table->keptData.clear();
                for (const qint64 id : table->seats)
                    if (id != 0 && m_members.at(id).status == kPlaying)
                        m_members.at(id).status = kSeated;
            }
            if (table->adminId == userId) table->adminId = 0;
        } else {
            auto& w = table->watchers;
            w.erase(std::remove(w.begin(), w.end(), userId), w.end());
        }
        // Emptiness is judged after the removal. passwordCleared is true only when a password
        // existed, so the broadcast mentions it only when clients must drop a lock mark.
        if (tableEmpty(table->seats, table->watchers)) {
            *passwordCleared = !table->password.isEmpty();
            table->password.clear();
            table->keptData.clear();
            table->adminId = 0;
        }
    }
    // A seat of -1 means no seat.
    m.table = 0;
    m.seat = -1;
    m.status = kIdle;
}

void RoomServerCore::announceUnseated(Room& room, qint64 userId, int table, bool passwordCleared) {
    QString body = QStringLiteral("playerid=%1&roomid=%2&tableid=%3&state=%4")
                       .arg(userId)
                       .arg(room.info.id)
                       .arg(table)
                       .arg(int(kIdle));
    // The state is always kIdle, because leaveTableSilently has just set it.
    if (passwordCleared) body += QStringLiteral("&msg=passcode");
    broadcastRoom(room, userId, cmd::kMemberUnseated, body);
}

void RoomServerCore::ready(const Request& r) {
    Member* m = memberOf(r.conn->userId);
    // Watchers have a status below kSeated, so they cannot ready.
    if (!m || m->table < 1 || m->status < kSeated) return fail(r, err::kNotSeated);
    Room& room = *roomFor(m->roomId);
    if (m->status == kPlaying) return fail(r, err::kSeatTaken);
    // A member that is already ready gets the reply again, but neither a broadcast nor a start
    // attempt. Only the step from kSeated to kReady can start a game.
    const bool changed = m->status == kSeated;
    m->status = kReady;
    reply(r, QStringLiteral("roomid=%1&tableid=%2").arg(room.info.id).arg(m->table));
    if (!changed) return;
    broadcastRoom(room, r.conn->userId, cmd::kReady,
                  QStringLiteral("playerid=%1&roomid=%2&tableid=%3")
                      .arg(r.conn->userId)
                      .arg(room.info.id)
                      .arg(m->table));
    startGameIfReady(room, m->table);
}

// Every seat taken and ready: the game starts. The game host ("adminid") is the player on the
// lowest seat whose connection is up. Everybody in the room learns it, since the hall shows
// play on every table.
void RoomServerCore::startGameIfReady(Room& room, int number) {
    Table* table = tableOf(room, number);
    if (!table || table->playing) return;
    // One empty seat or one player who is not ready stops the start: a 4-seat table with 3 ready
    // players and a free seat waits.
    for (const qint64 id : table->seats)
        if (id == 0 || m_members.at(id).status != kReady) return;
    table->playing = true;
    table->keptData.clear();
    table->scoresRecorded = false;
    // The host is chosen afresh for each game: the first seat, in vector order, whose member has a
    // non-zero connection.
    table->adminId = 0;
    for (const qint64 id : table->seats) {
        Member& m = m_members.at(id);
        m.status = kPlaying;
        if (table->adminId == 0 && m.conn != 0) table->adminId = id;
        // Collected until the shell takes them (once a second); a core without a shell that
        // takes them stops collecting rather than growing without end.
        if (m_played.size() < kMaxPlayedBacklog) m_played.emplace_back(id, room.info.gameId);
    }
    // When no player has a connection, the player on the first seat becomes host anyway.
    if (table->adminId == 0) table->adminId = table->seats.front();
    const QString body = QStringLiteral("cmdname=%1&roomid=%2&tableid=%3&adminid=%4")
                             .arg(cmd::kGameStartName)
                             .arg(room.info.id)
                             .arg(number)
                             .arg(table->adminId);
    // Everyone in the room with a connection receives the start, the players included.
    for (const qint64 id : room.members) {
        const Member& m = m_members.at(id);
        if (m.conn != 0) send(m.conn, 1, 0, kResultGameStart, body);
    }
}

// Every plug-in of the table reports the end; the first report ends the game and is broadcast,
// the later ones are confirmed to their senders only.
void RoomServerCore::gameOver(const Request& r) {
    Member* m = memberOf(r.conn->userId);
    if (!m || m->table < 1 || m->status < kSeated) return fail(r, err::kNotSeated);
    Room& room = *roomFor(m->roomId);
    Table& table = room.tables[static_cast<size_t>(m->table - 1)];
    // A report counts while the game runs, or after it ended from a member back at kSeated. A
    // player who has readied again after the end gets kNoGame.
    if (!table.playing && m->status != kSeated) return fail(r, err::kNoGame);
    // Only the first report sees playing set. It ends the game and broadcasts; later reports only
    // get the reply.
    const bool ended = table.playing;
    if (ended) {
        table.playing = false;
        for (const qint64 id : table.seats)
            if (id != 0 && m_members.at(id).status == kPlaying) m_members.at(id).status = kSeated;
    }
    reply(r, QStringLiteral("roomid=%1&tableid=%2").arg(room.info.id).arg(m->table));
    if (ended)
        broadcastRoom(room, r.conn->userId, cmd::kGameOver,
                      QStringLiteral("playerid=%1&roomid=%2&tableid=%3")
                          .arg(r.conn->userId)
                          .arg(room.info.id)
                          .arg(m->table));
}

}  // namespace velmora::server
