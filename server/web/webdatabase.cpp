#include "server/web/webdatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace velmora::server {
namespace {

QString nextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("velmora-web-%1").arg(counter.fetchAndAddRelaxed(1));
}

constexpr const char* kSchema[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA busy_timeout=5000",
    "PRAGMA synchronous=NORMAL",
    // salt and hash: PBKDF2-HMAC-SHA256 over the MD5 hex digest the hall sends.
    "CREATE TABLE IF NOT EXISTS users ("
    " id INTEGER PRIMARY KEY,"
    " username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " nickname TEXT NOT NULL DEFAULT '',"
    " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL,"
    " truename TEXT NOT NULL DEFAULT '', sex TEXT NOT NULL DEFAULT '',"
    " face INTEGER NOT NULL DEFAULT 1, money INTEGER NOT NULL DEFAULT 0,"
    " level INTEGER NOT NULL DEFAULT 0, vipid INTEGER NOT NULL DEFAULT 0,"
    " usershow TEXT NOT NULL DEFAULT '', locked INTEGER NOT NULL DEFAULT 0,"
    " created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sessions ("
    " token TEXT PRIMARY KEY, encodekey TEXT NOT NULL,"
    " user_id INTEGER NOT NULL DEFAULT 0,"
    " created INTEGER NOT NULL, last_seen INTEGER NOT NULL,"
    " ended INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id)",
    // The online count and the purge look at live sessions only: their cost follows the live
    // sessions, not the stale ones. The purge's three parts each have an index: sessions
    // ended (ended), sessions idle for a day (last_seen), and bootstraps that were never
    // used (user_id 0); a single statement over all three scanned the whole table. The index
    // on `ended` leaves out the sessions not ended: otherwise the planner takes it for
    // "ended = 0" and walks every stale session. (An index on (user_id, last_seen) was tried
    // and dropped: with 2 million stale sessions the room relays stalled up to 0.4 s.) The
    // plan of every session statement is checked against these indexes by
    // sessionplan_test.cpp.
    "CREATE INDEX IF NOT EXISTS sessions_seen ON sessions(last_seen)",
    "CREATE INDEX IF NOT EXISTS sessions_ended ON sessions(ended) WHERE ended > 0",
    "CREATE TABLE IF NOT EXISTS settings ("
    " user_id INTEGER PRIMARY KEY, sameip INTEGER NOT NULL, flee INTEGER NOT NULL,"
    " fleenum INTEGER NOT NULL, updated INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS shouts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, room_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
    " text TEXT NOT NULL, at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS shouts_room ON shouts(room_id, id)",
    "CREATE TABLE IF NOT EXISTS friends ("
    " user_id INTEGER NOT NULL, friend_id INTEGER NOT NULL, PRIMARY KEY (user_id, friend_id))",
    "CREATE TABLE IF NOT EXISTS drops ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, drop_state INTEGER NOT NULL,"
    " reason TEXT NOT NULL, remote TEXT NOT NULL, at INTEGER NOT NULL)",
    // The game tree. Columns after the first ones carry the list elements of the same names.
    "CREATE TABLE IF NOT EXISTS categories ("
    " id INTEGER PRIMARY KEY, pid INTEGER NOT NULL, sort INTEGER NOT NULL DEFAULT 0,"
    " title TEXT NOT NULL, icon INTEGER NOT NULL, showonline INTEGER NOT NULL,"
    " expanded INTEGER NOT NULL, helptext TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS games ("
    " id INTEGER PRIMARY KEY, fid INTEGER NOT NULL REFERENCES categories(id),"
    " sort INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL, icon INTEGER NOT NULL,"
    " gametype TEXT NOT NULL, helpurl TEXT NOT NULL, width INTEGER NOT NULL,"
    " height INTEGER NOT NULL, helptext TEXT NOT NULL, dllfile TEXT NOT NULL, GUID TEXT NOT NULL,"
    " downloadxml TEXT NOT NULL, version TEXT NOT NULL, page TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rooms ("
    " id INTEGER PRIMARY KEY, gid INTEGER NOT NULL REFERENCES games(id),"
    " sort INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL, icon INTEGER NOT NULL,"
    " servertype TEXT NOT NULL, serverip TEXT NOT NULL, serverport INTEGER NOT NULL,"
    " tablenum INTEGER NOT NULL, roomtype INTEGER NOT NULL, mingold INTEGER NOT NULL,"
    " maxgold INTEGER NOT NULL, goldmultiple INTEGER NOT NULL, minpoint INTEGER NOT NULL,"
    " maxpoint INTEGER NOT NULL, pointmultiple INTEGER NOT NULL, showdesk INTEGER NOT NULL,"
    " showuserinfo INTEGER NOT NULL, enabledchat INTEGER NOT NULL, enabledlook INTEGER NOT NULL,"
    " roomgold INTEGER NOT NULL, maxplayernum INTEGER NOT NULL, playnum INTEGER NOT NULL,"
    " seatnum INTEGER NOT NULL, templates TEXT NOT NULL, videoserver TEXT NOT NULL,"
    " videoport INTEGER NOT NULL, helptext TEXT NOT NULL, rules TEXT NOT NULL,"
    " welcome TEXT NOT NULL)",
    // Players in each room as its room server last reported them (any process on this file).
    "CREATE TABLE IF NOT EXISTS room_online ("
    " room_id INTEGER PRIMARY KEY, count INTEGER NOT NULL, updated INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS user_games ("
    " user_id INTEGER NOT NULL, game_id INTEGER NOT NULL, played INTEGER NOT NULL,"
    " PRIMARY KEY (user_id, game_id))",
    // Written by the room servers: game counters, and the address a room server last saw.
    "CREATE TABLE IF NOT EXISTS player_stats ("
    " user_id INTEGER PRIMARY KEY, point INTEGER NOT NULL DEFAULT 0,"
    " wins INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0,"
    " draws INTEGER NOT NULL DEFAULT 0, flees INTEGER NOT NULL DEFAULT 0,"
    " address TEXT NOT NULL DEFAULT '', seen INTEGER NOT NULL DEFAULT 0)",
    // Recovery data of an account: the question as chosen, and one salted slow hash over the
    // identity card number and the answer (neither is kept as typed). Phone: profile only.
    "CREATE TABLE IF NOT EXISTS user_recovery ("
    " user_id INTEGER PRIMARY KEY, phone TEXT NOT NULL, question TEXT NOT NULL,"
    " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL)",
    // A password issued by the recovery: valid beside the old one until it is first used,
    // then it replaces the old one.
    "CREATE TABLE IF NOT EXISTS pending_passwords ("
    " user_id INTEGER PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL,"
    " iterations INTEGER NOT NULL, created INTEGER NOT NULL)",
    // Failed recovery attempts, keyed "user:<id>" or "addr:<address>", for the throttle.
    "CREATE TABLE IF NOT EXISTS recovery_failures ("
    " key TEXT NOT NULL, at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS recovery_failures_key ON recovery_failures(key, at)",
    "CREATE INDEX IF NOT EXISTS recovery_failures_at ON recovery_failures(at)",
    "CREATE INDEX IF NOT EXISTS drops_at ON drops(at)",
    // Written by the room servers: their seated players' places, so that a room server
    // started again on the same address holds them (docs/room-server.md).
    "CREATE TABLE IF NOT EXISTS room_places ("
    " serverip TEXT NOT NULL, serverport INTEGER NOT NULL, user_id INTEGER NOT NULL,"
    " room_id INTEGER NOT NULL, table_no INTEGER NOT NULL, seat INTEGER NOT NULL,"
    " status INTEGER NOT NULL, playing INTEGER NOT NULL, admin_id INTEGER NOT NULL,"
    " scored INTEGER NOT NULL, updated INTEGER NOT NULL,"
    " PRIMARY KEY (serverip, serverport, user_id))",
};

// Schema versions (PRAGMA user_version): 1 keeps only a hash of each session token.
constexpr int kSchemaVersion = 1;

// The folder and the database files are the owner's alone: they hold the session hashes,
// the password hashes and the players' addresses.
void restrictAccess(const QString& filePath) {
    const QString folder = QFileInfo(filePath).absolutePath();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const int fd =
        ::open(QFile::encodeName(filePath).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray name = QFile::encodeName(filePath + QLatin1String(suffix));
        if (::access(name.constData(), F_OK) == 0) ::chmod(name.constData(), 0600);
    }
}

}  // namespace

WebDatabase::WebDatabase(const QString& filePath) : m_connection(nextConnectionName()) {
    openSqlite(filePath);
}

WebDatabase::WebDatabase(const DatabaseLocation& location) : m_connection(nextConnectionName()) {
    if (location.driver == SqlDriver::Postgres)
        openPostgres(location);
    else
        openSqlite(location.filePath);
}

void WebDatabase::openSqlite(const QString& filePath) {
    m_path = filePath;
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    restrictAccess(filePath);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(filePath);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open()) {
        m_error = database.lastError().text();
        return;
    }
    m_open = createSchema();
}

void WebDatabase::openPostgres(const DatabaseLocation& location) {
    m_driver = SqlDriver::Postgres;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        // addDatabase is still called, so that the destructor finds a connection to remove.
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
        m_error =
            QStringLiteral("Qt Sql has no PostgreSQL driver here (Debian package libqt6sql6-psql)");
        return;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    database.setHostName(location.host);
    database.setPort(location.port);
    database.setUserName(location.user);
    database.setPassword(location.password);
    database.setDatabaseName(location.name);
    QString options = QStringLiteral("connect_timeout=10");
    if (!location.options.isEmpty()) options += QLatin1Char(';') + location.options;
    database.setConnectOptions(options);
    if (!database.open()) {
        m_error = location.describe() + QStringLiteral(": ") + database.lastError().text();
        return;
    }
    // "already exists, skipping" notices of the schema statements at every start are noise.
    QSqlQuery(database).exec(QStringLiteral("SET client_min_messages TO WARNING"));
    // A dropped connection shows only once a statement fails on it: look once a second.
    m_check.setInterval(kReconnectMs);
    QObject::connect(&m_check, &QTimer::timeout, [this] {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) QSqlQuery(db).exec(QStringLiteral("SELECT 1"));
        reconnectIfLost();
    });
    m_check.start();
    m_open = createSchema();
}

WebDatabase::~WebDatabase() {
    {
        QSqlDatabase database = QSqlDatabase::database(m_connection, false);
        if (database.isValid()) database.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase WebDatabase::db() const {
    if (m_driver == SqlDriver::Postgres && m_open) reconnectIfLost();
    return QSqlDatabase::database(m_connection, false);
}

void WebDatabase::runOnEveryConnection(const QString& statement) {
    m_connectionStatements << statement;
    QSqlQuery(db()).exec(statement);
}

bool WebDatabase::reconnectIfLost() const {
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    if (database.isOpen()) return true;
    if (m_lastReconnect.isValid() && !m_lastReconnect.hasExpired(kReconnectMs)) return false;
    m_lastReconnect.start();
    if (!database.open()) {
        qWarning("velmora: database connection lost, reconnecting failed: %s",
                 qPrintable(database.lastError().text()));
        return false;
    }
    QSqlQuery query(database);
    query.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    for (const QString& statement : m_connectionStatements) query.exec(statement);
    qWarning("velmora: database connection lost and opened again");
    return true;
}

QString WebDatabase::defaultFile(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("web.sqlite"));
}

bool WebDatabase::createSchema() {
    QSqlDatabase database = db();
    QSqlQuery query(database);
    // Several processes may start on one new PostgreSQL database at once: one of them creates
    // the tables while the others wait (SQLite serialises the writers by itself).
    const bool postgres = m_driver == SqlDriver::Postgres;
    if (postgres && (!database.transaction() ||
                     !query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(7160419)")))) {
        m_error = database.lastError().text() + query.lastError().text();
        return false;
    }
    QStringList statements;
    for (const char* statement : kSchema)
        statements << sql::schemaStatement(m_driver, QString::fromLatin1(statement));
    statements << sql::extraSchema(m_driver);
    for (const QString& statement : statements) {
        if (statement.isEmpty()) continue;
        if (!query.exec(statement)) {
            m_error = query.lastError().text();
            if (postgres) database.rollback();
            return false;
        }
    }
    // Columns added after the first release: added to older files, refused (and ignored) when
    // the file has them already. The address of the last web request of a session is what the
    // video server checks the plug-in's password-less login against.
    const QString addAddress = sql::schemaStatement(
        m_driver,
        QStringLiteral("ALTER TABLE sessions ADD COLUMN last_address TEXT NOT NULL DEFAULT ''"));
    if (postgres) {
        if (!query.exec(addAddress) || !database.commit()) {
            m_error = query.lastError().text() + database.lastError().text();
            database.rollback();
            return false;
        }
        // A PostgreSQL database is made with hashed tokens from the start.
        return true;
    }
    query.exec(addAddress);
    return migrate();
}

QString WebDatabase::tokenHash(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Version 0 kept session tokens as issued: each becomes its hash, so live sessions survive.
bool WebDatabase::migrate() {
    QSqlDatabase database = db();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) return false;
    if (query.value(0).toInt() >= kSchemaVersion) return true;
    query.finish();
    if (!database.transaction()) {
        m_error = database.lastError().text();
        return false;
    }
    // Another process may have migrated meanwhile: look again inside the transaction.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next() ||
        query.value(0).toInt() >= kSchemaVersion) {
        query.finish();
        database.rollback();
        return true;
    }
    query.finish();
    QStringList tokens;
    query.exec(QStringLiteral("SELECT token FROM sessions"));
    while (query.next()) tokens.append(query.value(0).toString());
    QSqlQuery update(database);
    update.prepare(QStringLiteral("UPDATE sessions SET token = ? WHERE token = ?"));
    bool ok = true;
    for (const QString& token : tokens) {
        update.addBindValue(tokenHash(token));
        update.addBindValue(token);
        ok = ok && update.exec();
    }
    ok = ok && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    if (!ok || !database.commit()) {
        m_error = query.lastError().text();
        database.rollback();
        return false;
    }
    return true;
}

}  // namespace velmora::server
