// The query plans of the session statements on SQLite: each must find its rows through its
// index, never by walking the sessions table, which holds every stale session of the last day
// as well. The statements are the ones SessionStore runs (sessionstore.h) and the schema is the
// service's own, so a changed statement or index is checked as it is. The service runs no
// ANALYZE: the plans are those of the planner without statistics, as in service.
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include "server/web/tests/webfixture.h"

namespace velmora::server {
namespace {

// The detail lines of the plan of `sql`, every "?" bound to 0.
QStringList queryPlan(const QSqlDatabase& db, const char* sql) {
    const QString statement = QString::fromLatin1(sql);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + statement)) {
        ADD_FAILURE() << sql << ": " << q.lastError().text().toStdString();
        return {};
    }
    for (qsizetype i = 0; i < statement.count(QLatin1Char('?')); ++i)
        q.addBindValue(QVariant::fromValue(qint64(0)));
    if (!q.exec()) {
        ADD_FAILURE() << sql << ": " << q.lastError().text().toStdString();
        return {};
    }
    QStringList details;
    while (q.next()) details.append(q.value(3).toString());
    return details;
}

class SessionPlanTest : public WebServiceTest {};

TEST_F(SessionPlanTest, EverySessionStatementSearchesThroughItsIndex) {
    ASSERT_EQ(m_service->database().driver(), SqlDriver::Sqlite);
    const QString byToken = QStringLiteral("sqlite_autoindex_sessions_1");  // the primary key
    const struct {
        const char* what;
        const char* sql;
        QString index;
    } cases[] = {
        {"session of a token", sessionsql::kFind, byToken},
        {"keep-alive", sessionsql::kTouch, byToken},
        {"login ends the player's other sessions", sessionsql::kEndOthersOfUser,
         QStringLiteral("sessions_user")},
        {"login binds the session", sessionsql::kBind, byToken},
        {"exit", sessionsql::kEnd, byToken},
        {"address of a request", sessionsql::kNoteAddress, byToken},
        {"a player's last address", sessionsql::kLastAddressOfUser,
         QStringLiteral("sessions_user")},
        // Not sessions_ended for "ended = 0": that walks every stale session.
        {"online count", sessionsql::kOnlineUsers, QStringLiteral("sessions_seen")},
        {"purge: ended a day ago", sessionsql::kPurgeEnded, QStringLiteral("sessions_ended")},
        {"purge: idle for a day", sessionsql::kPurgeIdle, QStringLiteral("sessions_seen")},
        {"purge: expired bootstraps", sessionsql::kPurgeBootstraps,
         QStringLiteral("sessions_user")},
    };
    for (const auto& c : cases) {
        const QStringList plan = queryPlan(m_service->database().db(), c.sql);
        const QRegularExpression wanted(QStringLiteral("^SEARCH (TABLE )?sessions USING "
                                                       "(COVERING )?INDEX %1 \\(")
                                            .arg(QRegularExpression::escape(c.index)));
        bool searched = false;
        for (const QString& step : plan) {
            EXPECT_FALSE(QRegularExpression(QStringLiteral("^SCAN (TABLE )?sessions\\b"))
                             .match(step)
                             .hasMatch())
                << c.what << ": walks the sessions table: " << step.toStdString();
            searched = searched || wanted.match(step).hasMatch();
        }
        EXPECT_TRUE(searched) << c.what << ": not through " << c.index.toStdString() << ": "
                              << plan.join(QStringLiteral(" | ")).toStdString();
    }
}

}  // namespace
}  // namespace velmora::server
