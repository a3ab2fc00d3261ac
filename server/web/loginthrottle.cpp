/*
 * Throttles logins by counting recent failures, stored as timestamped rows in the
 * recovery_failures table under one key per address and one per player-and-address pair.
 * recordFailure adds rows, waitSeconds turns the counts inside the window into a wait, and
 * recordSuccess clears the pair's rows.
 */
#include "server/web/loginthrottle.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace velmora::server {
namespace {

// A null address, as for a local connection, is keyed as "local".
QString addressText(const QHostAddress& remote) {
    return remote.isNull() ? QStringLiteral("local") : remote.toString();
}
QString addressKey(const QHostAddress& remote) {
    return QStringLiteral("login:addr:") + addressText(remote);
}
QString pairKey(qint64 userId, const QHostAddress& remote) {
    return QStringLiteral("login:pair:%1@").arg(userId) + addressText(remote);
}

}  // namespace

qint64 LoginThrottle::now() const {
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

LoginThrottle::Count LoginThrottle::count(const QString& key) const {
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral(
        "SELECT COUNT(*), COALESCE(MAX(at), 0) FROM recovery_failures WHERE key = ? AND at > ?"));
    q.addBindValue(key);
    q.addBindValue(QVariant::fromValue(now() - kWindowSeconds));
    // A failed query gives a default-constructed Count.
    if (!q.exec() || !q.next()) return {};
    return {q.value(0).toInt(), q.value(1).toLongLong()};
}

void LoginThrottle::add(const QString& key) {
    QSqlQuery q(m_database.db());
    // Rows older than the window are pruned on each insert, so the table keeps only what count()
    // can still see.
    q.prepare(QStringLiteral("DELETE FROM recovery_failures WHERE at <= ?"));
    q.addBindValue(QVariant::fromValue(now() - kWindowSeconds));
    q.exec();
    q.prepare(QStringLiteral("INSERT INTO recovery_failures (key, at) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(QVariant::fromValue(now()));
    q.exec();
}

qint64 LoginThrottle::waitSeconds(std::optional<qint64> userId, const QHostAddress& remote) const {
    const Count address = count(addressKey(remote));
    // Blocked until the latest address failure leaves the window; at least 1, so a block never
    // reads as 0.
    if (address.failures >= kMaxAddressFailures)
        return std::max<qint64>(1, address.last + kWindowSeconds - now());
    if (!userId) return 0;
    const Count pair = count(pairKey(*userId, remote));
    if (pair.failures < kFreeFailures) return 0;
    // Each failure past the free ones doubles the wait: three past gives 1<<3 = 8 seconds unless
    // kMaxWaitSeconds is smaller. The shift is capped at 30 so it cannot overflow.
    const int doublings = std::min(pair.failures - kFreeFailures, 30);
    const qint64 wait = std::min<qint64>(qint64(1) << doublings, kMaxWaitSeconds);
    return std::max<qint64>(0, pair.last + wait - now());
}

void LoginThrottle::recordFailure(std::optional<qint64> userId, const QHostAddress& remote) {
    add(addressKey(remote));
    if (userId) add(pairKey(*userId, remote));
}

void LoginThrottle::recordSuccess(qint64 userId, const QHostAddress& remote) {
    QSqlQuery q(m_database.db());
    // Only the pair's failures are cleared; the address's failures stay until they age out of the
    // window.
    q.prepare(QStringLiteral("DELETE FROM recovery_failures WHERE key = ?"));
    q.addBindValue(pairKey(userId, remote));
    q.exec();
}

}  // namespace velmora::server
