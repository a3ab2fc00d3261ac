#pragma once
// Failed logins slow down further attempts for the same account from the same address: after
// kFreeFailures failures of an (account, address) pair within the window, the pair waits
// 2^(failures - kFreeFailures) seconds (at most kMaxWaitSeconds) after its last failure, and an
// attempt within the wait is refused without checking the password. The owner logging in from
// an address that has not failed is never slowed by a guesser elsewhere. An address that
// collects kMaxAddressFailures failures within the window (guessing many accounts, or unknown
// ones) is refused for every account until they age out. A success clears the pair.
// Kept in the web database, so that every process sharing it sees the same counts.

#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

#include "server/web/webdatabase.h"

namespace velmora::server {

class LoginThrottle {
public:
    static constexpr int kFreeFailures = 3;
    static constexpr qint64 kMaxWaitSeconds = 300;
    static constexpr int kMaxAddressFailures = 50;
    static constexpr qint64 kWindowSeconds = 15 * 60;

    explicit LoginThrottle(WebDatabase& database) : m_database(database) {}

    // Seconds the attempt for the account (nothing: unknown) from `remote` must still wait;
    // 0 when it may be checked.
    qint64 waitSeconds(std::optional<qint64> userId, const QHostAddress& remote) const;
    void recordFailure(std::optional<qint64> userId, const QHostAddress& remote);
    void recordSuccess(qint64 userId, const QHostAddress& remote);

    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    struct Count {
        int failures = 0;
        qint64 last = 0;
    };
    qint64 now() const;
    Count count(const QString& key) const;
    void add(const QString& key);

    WebDatabase& m_database;
    std::function<qint64()> m_clock;
};

}  // namespace velmora::server
