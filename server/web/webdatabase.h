#pragma once
// The stand-ins' shared database: SQLite (one file in the data folder, WAL mode, writers wait
// for each other) by default, or a PostgreSQL database (sqldialect.h). Several objects and
// several processes (the web service, room servers, on one machine or many) may open the same
// database: each object holds its own named connection. A connection belongs to the thread
// that opened it.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "server/web/sqldialect.h"

namespace velmora::server {

class WebDatabase {
public:
    explicit WebDatabase(const QString& filePath);
    explicit WebDatabase(const DatabaseLocation& location);
    ~WebDatabase();
    WebDatabase(const WebDatabase&) = delete;
    WebDatabase& operator=(const WebDatabase&) = delete;

    // False when the file could not be opened or the tables could not be created.
    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }
    QSqlDatabase db() const;
    const QString& filePath() const { return m_path; }  // empty for PostgreSQL
    SqlDriver driver() const { return m_driver; }

    // "<dataFolder>/web.sqlite". The folder is made the owner's only (0700), the files 0600.
    static QString defaultFile(const QString& dataFolder);
    // What the sessions table keeps of a token: SHA-256, Base64 URL-safe without padding. A
    // reader of the file cannot use it as a token.
    static QString tokenHash(const QString& token);

    // PostgreSQL: a connection the server dropped (a restart, a network cut) is opened again,
    // at most once a second: when a statement is about to be prepared on it, and by a check
    // once a second while the owning thread runs its event loop. Statements sent before it is
    // back fail as any refused statement does.
    static constexpr int kReconnectMs = 1000;
    bool reconnectIfLost() const;
    // Runs `statement` now and again on every reconnection (a setting of the connection).
    void runOnEveryConnection(const QString& statement);

private:
    void openSqlite(const QString& filePath);
    void openPostgres(const DatabaseLocation& location);
    bool createSchema();
    bool migrate();

    QString m_path;
    SqlDriver m_driver = SqlDriver::Sqlite;
    QString m_connection;
    bool m_open = false;
    QString m_error;
    QStringList m_connectionStatements;
    mutable QElapsedTimer m_lastReconnect;
    QTimer m_check;
};

}  // namespace velmora::server
