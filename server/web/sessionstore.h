#pragma once
// The sessions of the web service, kept in its database so that another process (a room
// server) can check a token against the same file. A session starts at the bootstrap (user 0),
// is bound to a user by the login, stays alive while requests carrying its token arrive, and
// ends by the exit notice, by a newer login of the same user, or after `idle` without a request.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "server/web/webdatabase.h"

namespace velmora::server {

inline constexpr std::chrono::seconds kDefaultSessionIdle{600};

// The statements SessionStore runs over the sessions table, which holds every stale session
// of the last day as well (millions under a bootstrap flood): each looks rows up through an
// index, so that its cost follows the live sessions and not the stale ones. The index each
// one must use is checked against the database's query plan (sessionplan_test.cpp); a
// statement added here belongs in that test's table.
namespace sessionsql {
inline constexpr char kFind[] =
    "SELECT encodekey, user_id FROM sessions WHERE token = ? AND ended = 0 AND last_seen >= ?";
inline constexpr char kTouch[] = "UPDATE sessions SET last_seen = ? WHERE token = ?";
inline constexpr char kEndOthersOfUser[] =
    "UPDATE sessions SET ended = ? WHERE user_id = ? AND token <> ? AND ended = 0";
inline constexpr char kBind[] = "UPDATE sessions SET user_id = ? WHERE token = ?";
inline constexpr char kEnd[] = "UPDATE sessions SET ended = ? WHERE token = ? AND ended = 0";
inline constexpr char kNoteAddress[] =
    "UPDATE sessions SET last_address = ?"
    " WHERE token = ? AND ended = 0 AND last_seen >= ? AND last_address <> ?";
inline constexpr char kLastAddressOfUser[] =
    "SELECT last_address FROM sessions WHERE user_id = ? AND ended = 0 AND last_seen >= ?"
    " ORDER BY last_seen DESC LIMIT 1";
inline constexpr char kOnlineUsers[] =
    "SELECT COUNT(DISTINCT user_id) FROM sessions"
    " WHERE user_id <> 0 AND ended = 0 AND last_seen >= ?";
// The purge, in three statements (one over all three conditions scanned the whole table):
// sessions ended a day ago, sessions idle for a day, and bootstraps never logged in that
// expired (bound: the start of the idle time).
inline constexpr char kPurgeEnded[] = "DELETE FROM sessions WHERE ended > 0 AND ended < ?";
inline constexpr char kPurgeIdle[] = "DELETE FROM sessions WHERE last_seen < ?";
inline constexpr char kPurgeBootstraps[] =
    "DELETE FROM sessions WHERE user_id = 0 AND last_seen < ?";
}  // namespace sessionsql

struct SessionInfo {
    QString token;
    QString encodeKey;
    qint64 userId = 0;  // 0 until the login
};

class SessionStore {
public:
    // Uses `database` (its connection, in its thread).
    SessionStore(WebDatabase& database, std::chrono::seconds idle = kDefaultSessionIdle);

    std::chrono::seconds idleTime() const { return m_idle; }

    // A new session: a URL-safe token of 256 random bits and an 8-character letters-and-digits
    // key. Nothing when the database refuses.
    std::optional<SessionInfo> create();
    // The live session of `token`; when `touch` is set its idle time starts again.
    std::optional<SessionInfo> find(const QString& token, bool touch = true);
    // True when `token` is a live session bound to `userId` (the room server's check).
    bool check(const QString& token, qint64 userId, bool touch = true);
    // Binds a live session to a user and ends every other live session of that user.
    bool bindUser(const QString& token, qint64 userId);
    // Ends a live session. False when there was none.
    bool end(const QString& token);
    // Remembers the address a request carrying `token` came from (live sessions only).
    void noteAddress(const QString& token, const QString& address);
    // The address of the last request of the user's live session (a user has at most one);
    // nothing when the user has no live session.
    std::optional<QString> lastAddressOfUser(qint64 userId);
    // Live sessions bound to a user.
    qint64 onlineUsers();
    // Deletes sessions that ended or expired more than a day ago.
    void purge();

    // Test and operator seam: the current time in seconds (default: the system clock).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    static bool isTokenText(const QString& token);

private:
    qint64 now() const { return m_clock(); }
    qint64 liveSince() const { return now() - m_idle.count(); }

    WebDatabase& m_database;
    std::chrono::seconds m_idle;
    std::function<qint64()> m_clock;
    qint64 m_lastPurge = 0;
};

}  // namespace velmora::server
