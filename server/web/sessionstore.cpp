#include "server/web/sessionstore.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include "server/web/passwordhash.h"

namespace velmora::server {
namespace {

constexpr int kTokenBytes = 32;
constexpr int kEncodeKeyLength = 8;

QString newEncodeKey() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString key;
    while (key.size() < kEncodeKeyLength) {
        for (char byte : RandomBytes(16)) {
            const unsigned value = static_cast<unsigned char>(byte);
            if (value < 62 * 4 && key.size() < kEncodeKeyLength)  // no modulo bias
                key.append(QLatin1Char(kAlphabet[value % 62]));
        }
    }
    return key;
}

}  // namespace

SessionStore::SessionStore(WebDatabase& database, std::chrono::seconds idle)
    : m_database(database),
      m_idle(idle),
      m_clock([] { return QDateTime::currentSecsSinceEpoch(); }) {}

bool SessionStore::isTokenText(const QString& token) {
    if (token.isEmpty() || token.size() > 128) return false;
    for (QChar c : token) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!ok) return false;
    }
    return true;
}

std::optional<SessionInfo> SessionStore::create() {
    if (now() - m_lastPurge > 60) purge();
    SessionInfo info;
    info.token = QString::fromLatin1(
        RandomBytes(kTokenBytes)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    info.encodeKey = newEncodeKey();
    QSqlQuery q(m_database.db());
    q.prepare(
        QStringLiteral("INSERT INTO sessions (token, encodekey, user_id, created, last_seen) "
                       "VALUES (?, ?, 0, ?, ?)"));
    q.addBindValue(WebDatabase::tokenHash(info.token));
    q.addBindValue(info.encodeKey);
    q.addBindValue(QVariant::fromValue(now()));
    q.addBindValue(QVariant::fromValue(now()));
    if (!q.exec()) return std::nullopt;
    return info;
}

std::optional<SessionInfo> SessionStore::find(const QString& token, bool touch) {
    if (!isTokenText(token)) return std::nullopt;
    QSqlQuery q(m_database.db());
    q.prepare(QString::fromLatin1(sessionsql::kFind));
    q.addBindValue(WebDatabase::tokenHash(token));
    q.addBindValue(QVariant::fromValue(liveSince()));
    if (!q.exec() || !q.next()) return std::nullopt;
    SessionInfo info{token, q.value(0).toString(), q.value(1).toLongLong()};
    q.finish();
    if (touch) {
        QSqlQuery update(m_database.db());
        update.prepare(QString::fromLatin1(sessionsql::kTouch));
        update.addBindValue(QVariant::fromValue(now()));
        update.addBindValue(WebDatabase::tokenHash(token));
        update.exec();
    }
    return info;
}

bool SessionStore::check(const QString& token, qint64 userId, bool touch) {
    const std::optional<SessionInfo> info = find(token, touch);
    return info && userId != 0 && info->userId == userId;
}

bool SessionStore::bindUser(const QString& token, qint64 userId) {
    if (!find(token, true)) return false;
    QSqlDatabase db = m_database.db();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(sessionsql::kEndOthersOfUser));
    q.addBindValue(QVariant::fromValue(now()));
    q.addBindValue(QVariant::fromValue(userId));
    q.addBindValue(WebDatabase::tokenHash(token));
    bool ok = q.exec();
    q.prepare(QString::fromLatin1(sessionsql::kBind));
    q.addBindValue(QVariant::fromValue(userId));
    q.addBindValue(WebDatabase::tokenHash(token));
    ok = ok && q.exec();
    return ok ? db.commit() : (db.rollback(), false);
}

bool SessionStore::end(const QString& token) {
    if (!find(token, false)) return false;
    QSqlQuery q(m_database.db());
    q.prepare(QString::fromLatin1(sessionsql::kEnd));
    q.addBindValue(QVariant::fromValue(now()));
    q.addBindValue(WebDatabase::tokenHash(token));
    return q.exec() && q.numRowsAffected() == 1;
}

void SessionStore::noteAddress(const QString& token, const QString& address) {
    if (!isTokenText(token)) return;
    QSqlQuery q(m_database.db());
    q.prepare(QString::fromLatin1(sessionsql::kNoteAddress));
    q.addBindValue(address);
    q.addBindValue(WebDatabase::tokenHash(token));
    q.addBindValue(QVariant::fromValue(liveSince()));
    q.addBindValue(address);
    q.exec();
}

std::optional<QString> SessionStore::lastAddressOfUser(qint64 userId) {
    if (userId <= 0) return std::nullopt;
    QSqlQuery q(m_database.db());
    q.prepare(QString::fromLatin1(sessionsql::kLastAddressOfUser));
    q.addBindValue(QVariant::fromValue(userId));
    q.addBindValue(QVariant::fromValue(liveSince()));
    if (!q.exec() || !q.next()) return std::nullopt;
    return q.value(0).toString();
}

qint64 SessionStore::onlineUsers() {
    QSqlQuery q(m_database.db());
    q.prepare(QString::fromLatin1(sessionsql::kOnlineUsers));
    q.addBindValue(QVariant::fromValue(liveSince()));
    if (!q.exec() || !q.next()) return 0;
    return q.value(0).toLongLong();
}

void SessionStore::purge() {
    m_lastPurge = now();
    const qint64 before = liveSince() - 24 * 3600;
    // A bootstrap that never logged in goes as soon as it expires: it costs a row only while
    // it could still be used.
    const struct {
        const char* sql;
        qint64 bound;
    } parts[] = {
        {sessionsql::kPurgeEnded, before},
        {sessionsql::kPurgeIdle, before},
        {sessionsql::kPurgeBootstraps, liveSince()},
    };
    for (const auto& part : parts) {
        QSqlQuery q(m_database.db());
        q.prepare(QString::fromLatin1(part.sql));
        q.addBindValue(QVariant::fromValue(part.bound));
        q.exec();
    }
}

}  // namespace velmora::server
