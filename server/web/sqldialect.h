#pragma once
// Where the stand-ins keep their shared state, and the few SQL texts that differ between the
// two databases they run on: SQLite (one file in the data folder, the default) and PostgreSQL
// (named by a postgresql:// address, shared by processes on many machines). Everything else
// the stores send is plain SQL that both accept; an upsert is written as
// "INSERT ... ON CONFLICT (...) DO UPDATE", which both accept too.

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::server {

enum class SqlDriver { Sqlite, Postgres };

struct DatabaseLocation {
    SqlDriver driver = SqlDriver::Sqlite;
    QString filePath;  // SQLite
    // PostgreSQL
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString name;
    QString options;  // libpq options from the address's query ("sslmode=require;...")

    // SQLite in "<dataFolder>/web.sqlite" when `url` is empty; else `url` (see parse()).
    static std::optional<DatabaseLocation> resolve(const QString& dataFolder, const QString& url,
                                                   QString* error);
    // "postgresql://USER:PASSWORD@HOST:PORT/DBNAME[?option=value&...]" ("postgres://" too;
    // user name and password percent-encoded; PORT defaults to 5432; options are libpq's, such
    // as sslmode). Nothing, with a reason, for anything else.
    static std::optional<DatabaseLocation> parse(const QString& url, QString* error);
    // For logs: the address without its password, or the file.
    QString describe() const;
};

namespace sql {

// The schema statement for `driver`; empty when the statement does not apply to it. The
// statements are written for SQLite; PostgreSQL gets 64-bit integers, identity columns, BYTEA,
// no PRAGMA, no COLLATE NOCASE (a unique index on lower() instead, see extraSchema) and no
// foreign keys (SQLite does not enforce them either, and the lists skip orphans).
QString schemaStatement(SqlDriver driver, const QString& sqliteStatement);
QStringList extraSchema(SqlDriver driver);

// "INSERT INTO table (columns) VALUES (?, ...) ON CONFLICT (keys) DO UPDATE SET c =
// excluded.c, ..." for every column not in `keys`. `columns` and `keys` comma-separated.
QString upsert(const QString& table, const QString& columns, const QString& keys);
// "INSERT INTO table (columns) VALUES (?, ...) ON CONFLICT DO NOTHING".
QString insertIgnore(const QString& table, const QString& columns);
// "column equals ? without regard to (ASCII) case", for a WHERE clause.
QString caselessEquals(SqlDriver driver, const QString& column);
// How long a connection waits for a lock before its statement fails; empty: not settable.
QString lockWait(SqlDriver driver, int milliseconds);

}  // namespace sql
}  // namespace velmora::server
