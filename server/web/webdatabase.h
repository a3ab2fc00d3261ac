#pragma once
// The stand-ins' shared database: SQLite (one file in the data folder, WAL mode, writers wait
// for each other) by default, or a PostgreSQL database (sqldialect.h). Several objects and
// several processes (the web service, room servers, on one machine or many) may open the same
// database: each object holds its own named connection. A connection belongs to the thread
// that opened it.

#include <QSqlDatabase>
#include <QString>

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
};

}  // namespace velmora::server
