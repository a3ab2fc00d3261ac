#pragma once
// Password recovery of the web service. An account may carry a question and a secret made of
// its identity card number and the answer; the secret is kept only as a salted slow hash.
// A successful recovery issues a random password that works beside the old one until it is
// first used to log in (UserStore::promotePending then makes it the only password).
//
// The slow hashes of a recovery run on the web service's hashing workers: begin() reads what
// they need, RecoveryCheck::run (no database) checks the answer and makes the new password, and
// finish() records the outcome.
//
// Throttle (FailureThrottle "recovery"): kMaxAccountFailures failures for an account or
// kMaxAddressFailures from an address within kFailureWindow seconds refuse further attempts.

#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

#include "server/web/failurethrottle.h"
#include "server/web/passwordhash.h"
#include "server/web/webdatabase.h"

namespace velmora::server {

class RecoveryStore {
public:
    static constexpr int kMaxAccountFailures = 5;
    static constexpr int kMaxAddressFailures = 20;
    static constexpr qint64 kFailureWindow = 15 * 60;
    static constexpr int kNewPasswordLength = 10;

    explicit RecoveryStore(WebDatabase& database)
        : m_database(database),
          m_throttle(database, QStringLiteral("recovery"),
                     {kMaxAccountFailures, kMaxAddressFailures, kFailureWindow}) {}

    // Stores the recovery data of an account (replacing any). An empty question, card number
    // or answer leaves the account without recovery.
    bool setRecovery(qint64 userId, const QString& phone, const QString& question,
                     const QString& cardId, const QString& answer, int iterations);
    // The same in two steps: the slow hash first (empty when the question, card number or
    // answer is empty), then the write, so that the write may join a short transaction.
    static PasswordHash secretHash(const QString& question, const QString& cardId,
                                   const QString& answer, int iterations);
    bool storeRecovery(qint64 userId, const QString& phone, const QString& question,
                       const PasswordHash& secret);
    bool hasRecovery(qint64 userId) const;

    enum class Result { Issued, Wrong, Throttled, Failed };
    struct Outcome {
        Result result = Result::Wrong;
        QString newPassword;  // Issued only
    };

    struct RecoveryCheck {
        std::optional<qint64> userId;  // nothing: no such account
        bool throttled = false;
        QString storedQuestion;  // empty: the account cannot be recovered
        PasswordHash stored{{}, {}, 0};
        // Filled by run():
        bool ok = false;
        QString newPassword;
        PasswordHash newHash;
        // Thread-safe, no database. Costs the same hashing for an unknown account, an account
        // without recovery data and a wrong answer; on a match draws the new password and
        // hashes it with the account's iterations.
        void run(const QString& question, const QString& cardId, const QString& answer);
    };
    // `userId` nothing: no such account.
    RecoveryCheck begin(std::optional<qint64> userId, const QHostAddress& remote) const;
    // Records the checked attempt: a failure, or the new password as the pending one.
    Outcome finish(const RecoveryCheck& check, const QHostAddress& remote);

    // A random password of kNewPasswordLength letters and digits without look-alikes.
    static QString randomPassword();

    void setClock(std::function<qint64()> clock) {
        m_throttle.setClock(clock);
        m_clock = std::move(clock);
    }

    // The bytes the secret hash covers: card number trimmed and in upper case, a line feed,
    // the answer trimmed (UTF-8).
    static QByteArray secretBytes(const QString& cardId, const QString& answer);

private:
    qint64 now() const;
    WebDatabase& m_database;
    FailureThrottle m_throttle;
    std::function<qint64()> m_clock;
};

}  // namespace velmora::server
