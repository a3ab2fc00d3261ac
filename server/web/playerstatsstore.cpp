#include "server/web/playerstatsstore.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

Q_LOGGING_CATEGORY(lcPlayerStats, "velmora.web.stats")

namespace velmora::server {

bool PlayerStatsStore::apply(const std::vector<SeenAddress>& addresses,
                             const std::vector<StatsChange>& changes) {
    if (addresses.empty() && changes.empty()) return true;
    QSqlDatabase db = m_database.db();
    if (!db.transaction()) {
        qCWarning(lcPlayerStats) << "cannot begin:" << db.lastError().text();
        return false;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSqlQuery seen(db);
    seen.prepare(QStringLiteral(
        "INSERT INTO player_stats (user_id, address, seen)"
        " SELECT id, CAST(? AS TEXT), CAST(? AS BIGINT) FROM users WHERE id = ?"
        " ON CONFLICT(user_id) DO UPDATE SET address = excluded.address, seen = excluded.seen"));
    QSqlQuery counters(db);
    counters.prepare(
        QStringLiteral("INSERT INTO player_stats (user_id, point, wins, losses, draws, flees)"
                       " SELECT id, CAST(? AS BIGINT), CAST(? AS BIGINT), CAST(? AS BIGINT),"
                       " CAST(? AS BIGINT), CAST(? AS BIGINT) FROM users WHERE id = ?"
                       " ON CONFLICT(user_id) DO UPDATE SET"
                       " point = player_stats.point + excluded.point,"
                       " wins = player_stats.wins + excluded.wins,"
                       " losses = player_stats.losses + excluded.losses,"
                       " draws = player_stats.draws + excluded.draws,"
                       " flees = player_stats.flees + excluded.flees"));
    // The room server never takes more coins than a player has (scoresettlement.h); should its
    // view be behind the account (another process changed it), the account still stops at
    // zero, and the log says so.
    QSqlQuery gold(db);
    gold.prepare(QStringLiteral(
        "UPDATE users SET money = CASE WHEN money + ? < 0 THEN 0 ELSE money + ? END WHERE id = ?"));
    QSqlQuery holding(db);
    holding.prepare(QStringLiteral("SELECT money FROM users WHERE id = ?"));
    bool ok = true;
    for (const SeenAddress& a : addresses) {
        seen.addBindValue(a.address);
        seen.addBindValue(QVariant::fromValue(now));
        seen.addBindValue(QVariant::fromValue(a.userId));
        ok = ok && seen.exec();
    }
    for (const StatsChange& c : changes) {
        counters.addBindValue(QVariant::fromValue(c.point));
        counters.addBindValue(c.wins);
        counters.addBindValue(c.losses);
        counters.addBindValue(c.draws);
        counters.addBindValue(c.flees);
        counters.addBindValue(QVariant::fromValue(c.userId));
        ok = ok && counters.exec();
        if (c.gold < 0) {
            holding.addBindValue(QVariant::fromValue(c.userId));
            if (holding.exec() && holding.next() && holding.value(0).toLongLong() + c.gold < 0)
                qCWarning(lcPlayerStats) << "player" << c.userId << "has" << holding.value(0)
                                         << "coins, not" << -c.gold << "; the account stops at 0";
            holding.finish();
        }
        if (c.gold != 0) {
            gold.addBindValue(QVariant::fromValue(c.gold));
            gold.addBindValue(QVariant::fromValue(c.gold));
            gold.addBindValue(QVariant::fromValue(c.userId));
            ok = ok && gold.exec();
        }
    }
    if (ok && db.commit()) return true;
    qCWarning(lcPlayerStats) << "cannot record game results:" << seen.lastError().text()
                             << counters.lastError().text() << gold.lastError().text()
                             << db.lastError().text();
    db.rollback();
    return false;
}

PlayerStats PlayerStatsStore::stats(qint64 userId) const {
    PlayerStats s;
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral(
        "SELECT point, wins, losses, draws, flees, address FROM player_stats WHERE user_id = ?"));
    q.addBindValue(QVariant::fromValue(userId));
    if (q.exec() && q.next()) {
        s.point = q.value(0).toLongLong();
        s.wins = q.value(1).toLongLong();
        s.losses = q.value(2).toLongLong();
        s.draws = q.value(3).toLongLong();
        s.flees = q.value(4).toLongLong();
        s.address = q.value(5).toString();
    }
    return s;
}

}  // namespace velmora::server
