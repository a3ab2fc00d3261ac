#pragma once
// The players' accounts in the web service's database.

#include <QString>
#include <optional>

#include "server/web/passwordhash.h"
#include "server/web/webdatabase.h"

namespace velmora::server {

struct UserRecord {
    qint64 id = 0;
    QString username;
    QString nickname;
    QString truename;
    QString sex;
    int face = 1;
    qint64 money = 0;
    int level = 0;
    int vipid = 0;
    QString usershow;
    bool locked = false;
};

class UserStore {
public:
    explicit UserStore(WebDatabase& database) : m_database(database) {}

    std::optional<UserRecord> findById(qint64 id) const;
    std::optional<UserRecord> findByName(const QString& username) const;
    // The account whose nick name equals `nickname` without regard to case.
    std::optional<UserRecord> findByNickname(const QString& nickname) const;
    // What a login checks the MD5 hex digest the hall sent against: the account's hash, and
    // the hash of a password issued by the recovery (RecoveryStore) when there is one. The
    // check itself (slow) runs on the hashing workers: PasswordCheck::run.
    struct PasswordCheck {
        bool known = false;  // the account exists
        PasswordHash current;
        std::optional<PasswordHash> pending;
        bool currentOk = false;
        bool pendingOk = false;
        // Thread-safe, no database: an unknown account costs the same as a wrong password.
        void run(const QByteArray& md5Hex);
        bool ok() const { return currentOk || pendingOk; }
    };
    PasswordCheck passwordCheck(qint64 id) const;
    // After a login matched the pending password: its first use makes it the account's only
    // password, provided it is still the pending one (a newer recovery may have replaced it).
    bool promotePending(qint64 id, const PasswordHash& pending);

    // Creates an account; `record.id` 0 takes the next free id (at least kFirstUserId).
    // Nothing when the name is taken or the database refuses.
    std::optional<qint64> create(const UserRecord& record, const QByteArray& md5Hex,
                                 int iterations = kDefaultPbkdf2Iterations);
    // The same with the password already hashed (hashing is slow: done before a transaction).
    std::optional<qint64> create(const UserRecord& record, const PasswordHash& hash);
    bool updateProfile(qint64 id, const QString& nickname, const QString& sex, int face);
    qint64 count() const;

    // Demo accounts alice, bob, carol and dave (password "velmora", ids from 10001), added
    // only to a database that has no account yet. Returns the number added.
    int seedDemo(int iterations = kDefaultPbkdf2Iterations);

    static constexpr qint64 kFirstUserId = 10001;

private:
    std::optional<UserRecord> findBy(const QString& where, const QVariant& value) const;

    WebDatabase& m_database;
};

}  // namespace velmora::server
