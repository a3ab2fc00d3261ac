#include "server/web/recoverystore.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "protocol/publicfunc.h"
#include "server/web/passwordhash.h"

namespace velmora::server {
namespace {

// Letters and digits without the look-alikes 0/O, 1/l/I.
constexpr char kPasswordAlphabet[] = "23456789abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";

}  // namespace

qint64 RecoveryStore::now() const {
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

QByteArray RecoveryStore::secretBytes(const QString& cardId, const QString& answer) {
    return cardId.trimmed().toUpper().toUtf8() + '\n' + answer.trimmed().toUtf8();
}

PasswordHash RecoveryStore::secretHash(const QString& question, const QString& cardId,
                                       const QString& answer, int iterations) {
    const bool usable =
        !question.trimmed().isEmpty() && !cardId.trimmed().isEmpty() && !answer.trimmed().isEmpty();
    return usable ? HashPassword(secretBytes(cardId, answer), iterations) : PasswordHash{{}, {}, 0};
}

bool RecoveryStore::setRecovery(qint64 userId, const QString& phone, const QString& question,
                                const QString& cardId, const QString& answer, int iterations) {
    return storeRecovery(userId, phone, question, secretHash(question, cardId, answer, iterations));
}

bool RecoveryStore::storeRecovery(qint64 userId, const QString& phone, const QString& question,
                                  const PasswordHash& secret) {
    const bool usable = !secret.hash.isEmpty();
    QSqlQuery q(m_database.db());
    q.prepare(sql::upsert(QStringLiteral("user_recovery"),
                          QStringLiteral("user_id, phone, question, salt, hash, iterations"),
                          QStringLiteral("user_id")));
    q.addBindValue(QVariant::fromValue(userId));
    q.addBindValue(phone.isNull() ? QStringLiteral("") : phone);
    q.addBindValue(usable ? question.trimmed() : QStringLiteral(""));
    q.addBindValue(secret.salt.isNull() ? QByteArray("") : secret.salt);
    q.addBindValue(secret.hash.isNull() ? QByteArray("") : secret.hash);
    q.addBindValue(secret.iterations);
    if (!q.exec()) {
        qWarning("velmora web: cannot store recovery data: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool RecoveryStore::hasRecovery(qint64 userId) const {
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral("SELECT 1 FROM user_recovery WHERE user_id = ? AND question <> ''"));
    q.addBindValue(QVariant::fromValue(userId));
    return q.exec() && q.next();
}

RecoveryStore::RecoveryCheck RecoveryStore::begin(std::optional<qint64> userId,
                                                  const QHostAddress& remote) const {
    RecoveryCheck check;
    check.userId = userId;
    check.throttled = m_throttle.throttled(userId, remote);
    if (check.throttled || !userId) return check;
    QSqlQuery q(m_database.db());
    q.prepare(
        QStringLiteral("SELECT question, salt, hash, iterations FROM user_recovery"
                       " WHERE user_id = ?"));
    q.addBindValue(QVariant::fromValue(*userId));
    if (q.exec() && q.next()) {
        check.storedQuestion = q.value(0).toString();
        check.stored = {q.value(1).toByteArray(), q.value(2).toByteArray(), q.value(3).toInt()};
    }
    return check;
}

void RecoveryStore::RecoveryCheck::run(const QString& question, const QString& cardId,
                                       const QString& answer) {
    if (throttled) return;
    if (storedQuestion.isEmpty()) {
        VerifyPassword(secretBytes(cardId, answer), DummyPasswordHash());
        return;
    }
    // The hash is checked even for a wrong question, so that the time does not tell.
    const bool secretOk = VerifyPassword(secretBytes(cardId, answer), stored);
    ok = secretOk && storedQuestion == question.trimmed();
    if (!ok) return;
    newPassword = randomPassword();
    newHash = HashPassword(protocol::Md5Hex(newPassword).toLatin1(), stored.iterations);
}

RecoveryStore::Outcome RecoveryStore::finish(const RecoveryCheck& check,
                                             const QHostAddress& remote) {
    // Asked again now: answers sent side by side all passed the first look in begin() before
    // any of their failures was counted.
    if (check.throttled || m_throttle.throttled(check.userId, remote))
        return {Result::Throttled, {}};
    if (!check.ok) {
        m_throttle.recordFailure(check.userId, remote);
        return {Result::Wrong, {}};
    }
    QSqlQuery q(m_database.db());
    q.prepare(sql::upsert(QStringLiteral("pending_passwords"),
                          QStringLiteral("user_id, salt, hash, iterations, created"),
                          QStringLiteral("user_id")));
    q.addBindValue(QVariant::fromValue(*check.userId));
    q.addBindValue(check.newHash.salt);
    q.addBindValue(check.newHash.hash);
    q.addBindValue(check.newHash.iterations);
    q.addBindValue(QVariant::fromValue(now()));
    if (!q.exec()) {
        qWarning("velmora web: cannot store a new password: %s", qPrintable(q.lastError().text()));
        return {Result::Failed, {}};
    }
    m_throttle.recordSuccess(*check.userId);
    return {Result::Issued, check.newPassword};
}

QString RecoveryStore::randomPassword() {
    // Bytes at or above the largest multiple of the alphabet size are drawn again, so that
    // every character is equally likely.
    constexpr int kAlphabetSize = int(sizeof(kPasswordAlphabet)) - 1;
    constexpr int kLimit = 256 - 256 % kAlphabetSize;
    QString password;
    while (password.size() < kNewPasswordLength) {
        for (char byte : RandomBytes(kNewPasswordLength)) {
            if (quint8(byte) < kLimit && password.size() < kNewPasswordLength)
                password.append(QLatin1Char(kPasswordAlphabet[quint8(byte) % kAlphabetSize]));
        }
    }
    return password;
}

}  // namespace velmora::server
