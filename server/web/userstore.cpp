/*
 * Reads and writes player accounts in the users table through the shared WebDatabase connection,
 * binding every value positionally so only fixed SQL fragments are spliced into statement text.
 * All lookups share one column list and one row reader, so kColumns and readRecord must change
 * together. Login is split in two: passwordCheck reads the current hash and any pending one,
 * PasswordCheck::run compares them without the database, and promotePending then swaps a matched
 * pending hash in. create derives an id when none is given, and seedDemo builds on create and
 * count.
 */
#include "server/web/userstore.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "protocol/publicfunc.h"

namespace velmora::server {
namespace {

// The order here fixes readRecord's indexes: id is value(0) and locked is value(10). A new column
// is appended here and read at the next index there.
constexpr const char* kColumns =
    "id, username, nickname, truename, sex, face, money, level, vipid, usershow, locked";

// A null QString binds as SQL NULL; the text columns are NOT NULL.
QString notNull(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// Expects q to sit on a row selected with kColumns. Any nonzero locked value counts as locked.
UserRecord readRecord(const QSqlQuery& q) {
    UserRecord r;
    r.id = q.value(0).toLongLong();
    r.username = q.value(1).toString();
    r.nickname = q.value(2).toString();
    r.truename = q.value(3).toString();
    r.sex = q.value(4).toString();
    r.face = q.value(5).toInt();
    r.money = q.value(6).toLongLong();
    r.level = q.value(7).toInt();
    r.vipid = q.value(8).toInt();
    r.usershow = q.value(9).toString();
    r.locked = q.value(10).toInt() != 0;
    return r;
}

}  // namespace

// where is pasted into the SQL text, so it must hold exactly one ? placeholder, which value fills.
// Only the first row is read. A failed query and no match both give nullopt.
std::optional<UserRecord> UserStore::findBy(const QString& where, const QVariant& value) const {
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral("SELECT %1 FROM users WHERE %2").arg(QLatin1String(kColumns), where));
    q.addBindValue(value);
    if (!q.exec() || !q.next()) return std::nullopt;
    return readRecord(q);
}

std::optional<UserRecord> UserStore::findById(qint64 id) const {
    return findBy(QStringLiteral("id = ?"), QVariant::fromValue(id));
}

std::optional<UserRecord> UserStore::findByName(const QString& username) const {
    // The comparison fragment is built for the current driver, so the caseless match follows that
    // database.
    return findBy(sql::caselessEquals(m_database.driver(), QStringLiteral("username")), username);
}

std::optional<UserRecord> UserStore::findByNickname(const QString& nickname) const {
    // Nicknames are not unique and there is no ORDER BY, so which of several caseless matches
    // comes back is unspecified.
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral("SELECT %1 FROM users WHERE %2 LIMIT 1")
                  .arg(QLatin1String(kColumns),
                       sql::caselessEquals(m_database.driver(), QStringLiteral("nickname"))));
    q.addBindValue(nickname);
    if (!q.exec() || !q.next()) return std::nullopt;
    return readRecord(q);
}

UserStore::PasswordCheck UserStore::passwordCheck(qint64 id) const {
    PasswordCheck check;
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral("SELECT salt, hash, iterations FROM users WHERE id = ?"));
    q.addBindValue(QVariant::fromValue(id));
    // An unknown id returns known false with empty hashes, and run then hashes against a dummy.
    if (!q.exec() || !q.next()) return check;
    check.known = true;
    check.current = {q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt()};
    q.prepare(
        QStringLiteral("SELECT salt, hash, iterations FROM pending_passwords WHERE user_id = ?"));
    q.addBindValue(QVariant::fromValue(id));
    // A failure or no row leaves pending empty, so the login is checked against the current hash
    // alone.
    if (q.exec() && q.next())
        check.pending =
            PasswordHash{q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt()};
    return check;
}

void UserStore::PasswordCheck::run(const QByteArray& md5Hex) {
    if (!known) {
        // The result is discarded. The hashing only makes an unknown account take about as long as
        // a real check.
        VerifyPassword(md5Hex, DummyPasswordHash());
        return;
    }
    currentOk = VerifyPassword(md5Hex, current);
    // pending is tried only when the current password fails, so pendingOk true tells the caller to
    // promote.
    if (!currentOk && pending) pendingOk = VerifyPassword(md5Hex, *pending);
}

bool UserStore::promotePending(qint64 id, const PasswordHash& pending) {
    QSqlDatabase db = m_database.db();
    if (!db.transaction()) return false;
    QSqlQuery drop(db);
    // Matching the hash as well as user_id drops the row only while it still holds this pending
    // hash. If a newer recovery replaced it, no row is affected and everything rolls back, keeping
    // the old password.
    drop.prepare(QStringLiteral("DELETE FROM pending_passwords WHERE user_id = ? AND hash = ?"));
    drop.addBindValue(QVariant::fromValue(id));
    drop.addBindValue(pending.hash);
    QSqlQuery promote(db);
    promote.prepare(
        QStringLiteral("UPDATE users SET salt = ?, hash = ?, iterations = ? WHERE id = ?"));
    promote.addBindValue(pending.salt);
    promote.addBindValue(pending.hash);
    promote.addBindValue(pending.iterations);
    promote.addBindValue(QVariant::fromValue(id));
    // Short-circuit order: promote runs only after exactly one pending row was dropped, and commit
    // only after both statements succeed.
    if (!drop.exec() || drop.numRowsAffected() != 1 || !promote.exec() || !db.commit()) {
        db.rollback();
        qWarning("velmora web: cannot make the new password of %lld the only one", id);
        return false;
    }
    return true;
}

std::optional<qint64> UserStore::create(const UserRecord& record, const QByteArray& md5Hex,
                                        int iterations) {
    return create(record, HashPassword(md5Hex, iterations));
}

std::optional<qint64> UserStore::create(const UserRecord& record, const PasswordHash& hash) {
    QSqlDatabase db = m_database.db();
    QSqlQuery q(db);
    qint64 id = record.id;
    // An id of zero or less takes MAX(id)+1, but never less than kFirstUserId. An empty table
    // gives max(1, 10001) = 10001, and a top id of 10500 gives 10501. Reading MAX and inserting
    // are separate statements.
    if (id <= 0) {
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM users")) || !q.next())
            return std::nullopt;
        id = std::max(q.value(0).toLongLong() + 1, kFirstUserId);
    }
    q.prepare(QStringLiteral(
        "INSERT INTO users (id, username, nickname, salt, hash, iterations, truename, sex, face,"
        " money, level, vipid, usershow, locked, created)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(QVariant::fromValue(id));
    q.addBindValue(notNull(record.username));
    q.addBindValue(notNull(record.nickname));
    q.addBindValue(hash.salt);
    q.addBindValue(hash.hash);
    q.addBindValue(hash.iterations);
    q.addBindValue(notNull(record.truename));
    q.addBindValue(notNull(record.sex));
    q.addBindValue(record.face);
    q.addBindValue(QVariant::fromValue(record.money));
    q.addBindValue(record.level);
    q.addBindValue(record.vipid);
    q.addBindValue(notNull(record.usershow));
    q.addBindValue(record.locked ? 1 : 0);
    q.addBindValue(QVariant::fromValue(QDateTime::currentSecsSinceEpoch()));
    // A taken username or a clashing id fails here through the table's constraints and gives
    // nullopt.
    if (!q.exec()) {
        qWarning("velmora web: cannot create account %s: %s", qPrintable(record.username),
                 qPrintable(q.lastError().text()));
        return std::nullopt;
    }
    return id;
}

bool UserStore::updateProfile(qint64 id, const QString& nickname, const QString& sex, int face) {
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral("UPDATE users SET nickname = ?, sex = ?, face = ? WHERE id = ?"));
    q.addBindValue(notNull(nickname));
    q.addBindValue(notNull(sex));
    q.addBindValue(face);
    q.addBindValue(QVariant::fromValue(id));
    // Zero affected rows means no such id and gives false.
    return q.exec() && q.numRowsAffected() == 1;
}

qint64 UserStore::count() const {
    QSqlQuery q(m_database.db());
    // A failed query reads as 0.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM users")) || !q.next()) return 0;
    return q.value(0).toLongLong();
}

int UserStore::seedDemo(int iterations) {
    // Only an empty table is seeded, so calling this at every start adds accounts once.
    if (count() > 0) return 0;
    struct Demo {
        const char* name;
        const char* nick;
        const char* sex;
        int face;
        qint64 money;
        int level;
        int vip;
    };
    static constexpr Demo kDemo[] = {
        {"alice", "Alice", "女", 2, 5000, 37, 1},
        {"bob", "Bob", "男", 1, 3000, 12, 0},
        {"carol", "Carol", "女", 4, 2500, 5, 0},
        {"dave", "Dave", "男", 3, 1000, 1, 0},
    };
    // Every demo account shares one password, stored as the hex digest a login sends.
    const QByteArray digest = protocol::Md5Hex(QStringLiteral("velmora")).toLatin1();
    int added = 0;
    // Ids are fixed at 10001 to 10004. A failed create leaves a gap and is not counted.
    qint64 id = kFirstUserId;
    for (const Demo& d : kDemo) {
        UserRecord r;
        r.id = id++;
        r.username = QString::fromLatin1(d.name);
        r.nickname = QString::fromLatin1(d.nick);
        r.sex = QString::fromUtf8(d.sex);
        r.face = d.face;
        r.money = d.money;
        r.level = d.level;
        r.vipid = d.vip;
        if (create(r, digest, iterations)) ++added;
    }
    return added;
}

}  // namespace velmora::server
