/*
 * The core of a room server. It numbers connections and puts each incoming line through the flood,
 * length and login checks. It then unscrambles and parses the request and dispatches it by command
 * to its handler, and sends replies and broadcasts through the packet sink with each recipient's
 * key. Connections and members live in maps, and a member whose conn is 0 has its place held after
 * a drop. tick() ends silent connections, removes members whose hold has run out and forgets
 * expired kick bans. Output that members relay is charged to per-sender and per-room byte buckets
 * before it is sent, and account records pile up until takeRecords() hands them over.
 */
#include "server/room/roomservercore.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <limits>

#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"

// Defined here once; roomrelay.cpp declares it so its log lines share this category.
Q_LOGGING_CATEGORY(lcRoomServer, "velmora.roomserver")

namespace velmora::server {
namespace {

using protocol::STRU_DATA;

// An empty result means the line did not parse; receiveLine counts that as a malformed bad line.
std::optional<STRU_DATA> parseRequest(const QString& text) {
    return protocol::TryParseRequestPacket(text);
}

}  // namespace

// Monotonic, so timeouts and buckets are not thrown off by wall-clock changes; only differences
// between readings mean anything.
qint64 SteadyClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

RoomServerCore::RoomServerCore(const RoomDirectory& rooms, SessionDirectory& sessions,
                               const Clock& clock, PacketSink& sink, QString host, quint16 port,
                               Limits limits)
    : m_directory(rooms),
      m_sessions(sessions),
      m_clock(clock),
      m_sink(sink),
      m_host(std::move(host)),
      m_port(port),
      m_limits(limits) {}

ConnectionId RoomServerCore::openConnection(const QString& peerAddress) {
    // Numbers count up and wrap after 2^31 connections, skipping any still in use.
    auto advance = [this] {
        // After the largest qint32 the next number is 1, so the count restarts at 1 rather than
        // going negative.
        m_nextId = m_nextId == std::numeric_limits<ConnectionId>::max() ? 1 : m_nextId + 1;
    };
    while (m_connections.count(m_nextId)) advance();
    const ConnectionId id = m_nextId;
    advance();
    Connection c;
    c.id = id;
    // All three start now: the login timeout counts from the open, and the line bucket starts full
    // (tokens = lineBurst).
    c.openedMs = c.lastLineMs = c.refillMs = m_clock.nowMs();
    c.tokens = m_limits.lineBurst;
    c.address = peerAddress;
    m_connections[id] = c;
    return id;
}

// Token bucket with fractional tokens. With 100 lines per second, 50 ms since the last refill adds
// 5 tokens, capped at lineBurst (200). A line costs one token, and below one token the line is
// refused.
bool RoomServerCore::takeToken(Connection& c) {
    const qint64 now = m_clock.nowMs();
    c.tokens = std::min<double>(m_limits.lineBurst,
                                c.tokens + (now - c.refillMs) * m_limits.linesPerSecond / 1000.0);
    c.refillMs = now;
    if (c.tokens < 1.0) return false;
    c.tokens -= 1.0;
    return true;
}

void RoomServerCore::receiveLine(ConnectionId id, const QString& wireLine) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    Connection& c = it->second;
    // Set before any check, so even a refused line counts as activity for the idle timeout.
    c.lastLineMs = m_clock.nowMs();
    // Flooding ends the connection outright instead of counting as a bad line, and this is checked
    // before the length check and before login.
    if (!takeToken(c)) {
        endConnection(id, true, "flood");
        return;
    }
    if (wireLine.size() > m_limits.maxLine) {
        endConnection(id, true, "line too long");
        return;
    }
    // Until login succeeds every line is treated as a login line; handleLogin ends the connection
    // on any failure.
    if (!c.loggedIn) {
        handleLogin(c, wireLine);
        return;
    }
    // The key was set at login from the session, so requests are unscrambled with that session's
    // key.
    const auto request = parseRequest(protocol::UnscrambleText(wireLine, c.key));
    if (!request) return badLine(c, "malformed line");
    if (request->datatype != 0) return badLine(c, "not a request");
    if (request->fsocket != c.id) return badLine(c, "wrong connection number");
    // Sequence numbers must rise strictly: a repeated or older number is refused, and lastSeq only
    // moves for accepted lines.
    if (request->seq <= c.lastSeq) return badLine(c, "sequence number out of order");
    c.lastSeq = request->seq;
    dispatch(c, *request);
}

void RoomServerCore::handleLogin(Connection& c, const QString& wire) {
    const auto login = protocol::ParseLoginLine(wire);
    if (!login) {
        endConnection(c.id, true, "malformed login line");
        return;
    }
    const auto session = m_sessions.findSession(login->token);
    if (!session || session->encodeKey.isEmpty()) {
        // Without a session there is no key the hall could read a reply with.
        endConnection(c.id, true, "unknown token");
        return;
    }
    if (session->userId != login->userId) {
        // The key is set first so that the failed reply that follows is scrambled with the
        // session's key.
        c.key = session->encodeKey;
        send(c.id, 1, 1, kResultFailed, protocol::errorBody(cmd::kLogin, err::kLoginFailed));
        endConnection(c.id, true, "user id does not match the session");
        return;
    }
    const ConnectionId id = c.id;
    // A second login of the same player replaces the first connection, which counts as a drop
    // (the place is then held and restored at once below).
    for (auto& [otherId, other] : m_connections) {
        if (otherId != id && other.loggedIn && other.userId == session->userId) {
            // endConnection erases the other entry from m_connections, so the loop must stop at
            // once.
            endConnection(otherId, true, "replaced by a new login");
            break;
        }
    }
    Connection& conn = m_connections.at(id);
    conn.loggedIn = true;
    conn.userId = session->userId;
    conn.key = session->encodeKey;
    conn.profile = session->profile;
    conn.profile.userId = session->userId;
    // The backlog cap keeps the list bounded when takeRecords() is not called.
    if (!conn.address.isEmpty() && m_records.addresses.size() < kMaxRecordBacklog)
        m_records.addresses.emplace_back(conn.userId, conn.address);

    Member* held = memberOf(conn.userId);
    // A member with conn 0 is a dropped player whose place is held; restorePlace answers the login
    // instead of the plain reply below.
    if (held && held->conn == 0) {
        held->profile = conn.profile;
        restorePlace(conn, *held);
        return;
    }
    send(id, 1, 1, kResultOk, protocol::loginReplyBody({}));
}

void RoomServerCore::dispatch(Connection& c, const protocol::STRU_DATA& p) {
    const Request r{&c, p.seq, p.command, p.data};
    // An oversized body gets a failed reply and also counts toward maxBadLines.
    if (p.data.size() > m_limits.maxBody) {
        fail(r, err::kBodyTooLong);
        return badLine(c, "body too long");
    }
    // Enter-room and keep-alive leave the member's restorePending flag set; any other command
    // clears it.
    if (p.command != cmd::kEnterRoom && p.command != cmd::kKeepAlive) {
        if (Member* m = memberOf(c.userId)) m->restorePending = false;
    }
    switch (p.command) {
        case cmd::kEnterRoom:
            return enterRoom(r);
        case cmd::kLeaveRoom:
            return leaveRoom(r);
        case cmd::kSitDown:
            return sitDown(r, false);
        case cmd::kWatch:
            return sitDown(r, true);
        case cmd::kLeaveTable:
            return leaveTable(r);
        case cmd::kReady:
            return ready(r);
        case cmd::kRoomChat:
            return roomChat(r);
        case cmd::kTableChat:
            return tableChat(r);
        case cmd::kInvite:
            return invite(r);
        case cmd::kGameData:
            return relayGameData(r);
        case cmd::kGameOver:
            return gameOver(r);
        case cmd::kScores:
            return reportScores(r);
        case cmd::kKeepGameData:
            return keepGameData(r);
        case cmd::kAskGameData:
            return askGameData(r);
        case cmd::kKeepAlive:
            // No reply; its only effect is the lastLineMs update in receiveLine.
            return;
        default:
            // An unknown command is answered as failed and also counts as a bad line.
            fail(r, err::kUnknownCommand);
            return badLine(c, "unknown command");
    }
}

QString RoomServerCore::heldNote(qint64 held) {
    // Appended to a log line when the limiter suppressed others with the same key since the last
    // one it let through.
    return held > 0 ? QStringLiteral(" (and %1 more like it since the last such line)").arg(held)
                    : QString();
}

void RoomServerCore::badLine(Connection& c, const char* reason) {
    qint64 held = 0;
    // Log lines are limited per reason, so one noisy reason cannot crowd out the others.
    if (m_logLimiter.allow(QStringLiteral("refused:") + QLatin1String(reason), m_clock.nowMs(),
                           &held))
        qCInfo(lcRoomServer).nospace().noquote() << "connection " << c.id << " user " << c.userId
                                                 << " line refused: " << reason << heldNote(held);
    // With maxBadLines 20, the 21st refused line closes the connection.
    if (++c.badLines > m_limits.maxBadLines) endConnection(c.id, true, "too many refused lines");
}

void RoomServerCore::endConnection(ConnectionId id, bool closeSocket, const char* reason) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    const qint64 userId = it->second.loggedIn ? it->second.userId : 0;
    qint64 held = 0;
    if (m_logLimiter.allow(QStringLiteral("ends:") + QLatin1String(reason), m_clock.nowMs(), &held))
        qCInfo(lcRoomServer).nospace().noquote()
            << "connection " << id << " user " << userId << " ends: " << reason << heldNote(held);
    // Erased before the socket closes and before the member is held or removed.
    m_connections.erase(it);
    if (closeSocket) m_sink.closeConnection(id);
    // Connections that never logged in have no member to hold.
    if (userId == 0) return;
    Member* m = memberOf(userId);
    // Only when the member still points at this connection; a connection ended after the member
    // moved to a newer one leaves the member alone.
    if (m && m->conn == id) holdOrRemove(userId);
}

void RoomServerCore::connectionLost(ConnectionId id) {
    // The peer has already closed, so the socket is not closed again.
    endConnection(id, false, "peer closed");
}

void RoomServerCore::closeForViolation(ConnectionId id, const char* reason) {
    endConnection(id, true, reason);
}

void RoomServerCore::tick() {
    const qint64 now = m_clock.nowMs();
    std::vector<ConnectionId> stale;
    // Ids are collected first because endConnection erases from m_connections.
    for (const auto& [id, c] : m_connections) {
        if (!c.loggedIn && now - c.openedMs > m_limits.loginTimeoutMs)
            stale.push_back(id);
        else if (c.loggedIn && now - c.lastLineMs > m_limits.idleTimeoutMs)
            stale.push_back(id);
    }
    for (const ConnectionId id : stale) endConnection(id, true, "silent");
    std::vector<qint64> expired;
    for (const auto& [userId, m] : m_members)
        if (m.conn == 0 && m.heldUntilMs <= now) expired.push_back(userId);
    for (const qint64 userId : expired) removeFromRoom(userId);
    std::erase_if(m_kickedUntil, [now](const auto& entry) { return entry.second <= now; });
}

// ---- sending

void RoomServerCore::send(ConnectionId to, qint32 datatype, qint32 seq, qint32 command,
                          const QString& body) {
    const auto it = m_connections.find(to);
    if (it == m_connections.end()) return;
    // A recipient that is no longer connected is skipped without notice, and each packet is
    // scrambled with the recipient's own key.
    m_sink.sendPacket(to, STRU_DATA{datatype, to, seq, command, body}, it->second.key);
}

void RoomServerCore::reply(const Request& r, const QString& body) {
    // A reply carries the request's sequence number; unsolicited packets from sendToMember carry
    // 0.
    send(r.conn->id, 1, r.seq, kResultOk, protocol::replyBody(r.command, body));
}

void RoomServerCore::fail(const Request& r, int errcode) {
    send(r.conn->id, 1, r.seq, kResultFailed, protocol::errorBody(r.command, errcode));
}

void RoomServerCore::sendToMember(qint64 userId, qint32 datatype, qint32 command,
                                  const QString& body) {
    const auto it = m_members.find(userId);
    // Members whose place is held (conn 0) receive nothing.
    if (it != m_members.end() && it->second.conn != 0)
        send(it->second.conn, datatype, 0, command, body);
}

void RoomServerCore::broadcastRoom(const Room& room, qint64 except, qint32 command,
                                   const QString& body) {
    for (const qint64 userId : room.members)
        if (userId != except) sendToMember(userId, 2, command, body);
}

namespace {
// Refills a byte bucket (-1: not used yet, hence full).
void refillBytes(double& level, qint64& atMs, qint64 nowMs, qint64 perSecond, qint64 burst) {
    // A level of -1 marks a bucket never used, which starts full at burst.
    level = level < 0 ? double(burst)
                      : std::min<double>(double(burst),
                                         level + double(nowMs - atMs) * double(perSecond) / 1000.0);
    atMs = nowMs;
}
// Bytes a relayed packet costs besides its body (header and line end; scrambling is 1:1).
constexpr qsizetype kPacketOverhead = 32;
}  // namespace

bool RoomServerCore::chargeOutput(const Request& r, Room& room, qsizetype bodySize,
                                  size_t recipients) {
    // For example, a 100-character chat to 9 recipients costs (100 + 32) × 9 = 1188 bytes.
    const double cost = double(bodySize + kPacketOverhead) * double(recipients);
    const qint64 now = m_clock.nowMs();
    Connection& c = *r.conn;
    refillBytes(c.outputBytes, c.outputMs, now, m_limits.senderBytesPerSecond,
                m_limits.senderByteBurst);
    refillBytes(room.outputBytes, room.outputMs, now, m_limits.roomBytesPerSecond,
                m_limits.roomByteBurst);
    // Both buckets must cover the cost; if either cannot, neither is charged and the sender gets a
    // failed reply.
    if (c.outputBytes < cost || room.outputBytes < cost) {
        fail(r, err::kOutputBudget);
        return false;
    }
    c.outputBytes -= cost;
    room.outputBytes -= cost;
    return true;
}

void RoomServerCore::broadcastTable(const Room&, const Table& table, qint64 except, qint32 command,
                                    const QString& body) {
    // Empty seats hold 0 and are skipped.
    for (const qint64 userId : table.seats)
        if (userId != 0 && userId != except) sendToMember(userId, 2, command, body);
    for (const qint64 userId : table.watchers)
        if (userId != except) sendToMember(userId, 2, command, body);
}

// ---- records for the accounts

void RoomServerCore::recordResult(const PlayerResult& result) {
    // Collected until the shell takes them (once a second); without a shell that takes them
    // the core stops collecting rather than growing without end.
    if (m_records.results.size() < kMaxRecordBacklog) m_records.results.push_back(result);
}

RoomRecords RoomServerCore::takeRecords() {
    RoomRecords out;
    // Leaves m_records default-constructed and empty, so collecting starts again below the backlog
    // cap.
    std::swap(out, m_records);
    return out;
}

qint64 RoomServerCore::kickBanSecondsLeft(qint64 userId, qint32 roomId) const {
    const auto it = m_kickedUntil.find({userId, roomId});
    const qint64 left = it == m_kickedUntil.end() ? 0 : it->second - m_clock.nowMs();
    // Rounds up: 1500 ms left gives (1500 + 999) / 1000 = 2 seconds, and 1 ms left gives 1.
    return left <= 0 ? 0 : (left + 999) / 1000;
}

// ---- read access

std::optional<MemberView> RoomServerCore::member(qint64 userId) const {
    const auto it = m_members.find(userId);
    if (it == m_members.end()) return std::nullopt;
    const Member& m = it->second;
    // The last field reports whether the member has a live connection (conn != 0) rather than a
    // held place.
    return MemberView{userId, m.roomId, m.table, m.seat, m.status, m.conn != 0};
}

int RoomServerCore::memberCount(qint32 roomId) const {
    const auto it = m_rooms.find(roomId);
    return it == m_rooms.end() ? 0 : static_cast<int>(it->second.members.size());
}

namespace {
// Table numbers are 1-based. The template serves both const and non-const room maps, and the null
// is cast so that both returns have the same pointer type.
template <typename Rooms>
auto* findTable(Rooms& rooms, qint32 roomId, int table) {
    const auto it = rooms.find(roomId);
    if (it == rooms.end() || table < 1 || table > static_cast<int>(it->second.tables.size()))
        return static_cast<decltype(&it->second.tables[0])>(nullptr);
    return &it->second.tables[static_cast<size_t>(table - 1)];
}
}  // namespace

QString RoomServerCore::keptGameData(qint32 roomId, int table) const {
    const auto* t = findTable(m_rooms, roomId, table);
    return t ? t->keptData : QString();
}

QString RoomServerCore::lastScores(qint32 roomId, int table) const {
    const auto* t = findTable(m_rooms, roomId, table);
    return t ? t->lastScores : QString();
}

qint64 RoomServerCore::tableAdmin(qint32 roomId, int table) const {
    const auto* t = findTable(m_rooms, roomId, table);
    return t ? t->adminId : 0;
}

int RoomServerCore::seatedCount(qint32 roomId, int table) const {
    const auto* t = findTable(m_rooms, roomId, table);
    if (!t) return 0;
    // Seats holding 0 are empty and are not counted.
    return static_cast<int>(
        std::count_if(t->seats.begin(), t->seats.end(), [](qint64 id) { return id != 0; }));
}

bool RoomServerCore::tablePlaying(qint32 roomId, int table) const {
    const auto* t = findTable(m_rooms, roomId, table);
    return t && t->playing;
}

}  // namespace velmora::server
