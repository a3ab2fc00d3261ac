// The name check, registration and password recovery of the hall's wizards. Replies are the
// short codes the wizards read:
//   checkuser: "300" free, "303" nick name taken, "301" user name taken or not usable;
//   register:  "300|<id>" created, "301" user name taken, "302" nick name taken,
//              "304" a value the service does not accept (the hall shows a server error);
//   forget:    "500|<new password>", "501" the data do not match, "502" too many failures.
// Text values arrive Base64 (GBK) and URL-encoded; a value that is not Base64, or a password
// that is not an MD5 hex digest, is a malformed request (400).
#include <QSqlError>

#include "platform/codepage/codepage.h"
#include "protocol/publicfunc.h"
#include "server/web/accountrules.h"
#include "server/web/webservice.h"

namespace velmora::server {
namespace {

constexpr int kMaxUserNameBytes = 14;  // the hall's user name box holds 14 GBK bytes
constexpr int kMaxTrueNameChars = 14;
constexpr int kMaxFieldChars = 64;
const QString kNoQuestion = QStringLiteral("--请选择您的问题--");

bool isMd5Hex(const QByteArray& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool plainText(const QString& text, int maxChars) {
    return PlainAccountText(text, maxChars);
}

bool usableUserName(const QString& name) {
    return !name.isEmpty() && platform::toGbk(name).size() <= kMaxUserNameBytes &&
           plainText(name, kMaxUserNameBytes) && !name.contains(QLatin1Char('|'));
}

bool usableNickname(const QString& nick) {
    return UsableNickname(nick);
}

// The decoded text fields of a request; `error` names the first that is not valid Base64.
struct Decoded {
    QHash<QString, QString> values;
    QByteArray error;
    QString value(const char* name) const { return values.value(QString::fromLatin1(name)); }
};

Decoded decodeFields(const WebRequest& request, std::initializer_list<const char*> required,
                     std::initializer_list<const char*> optional) {
    Decoded d;
    auto take = [&](const char* name, bool mustExist) {
        const auto raw = request.field(QString::fromLatin1(name));
        if (!raw) {
            if (mustExist && d.error.isEmpty()) d.error = QByteArray(name) + " is required";
            return;
        }
        const std::optional<QString> text =
            protocol::TryBase64DecodeText(QString::fromLatin1(*raw));
        if (!text) {
            if (d.error.isEmpty()) d.error = QByteArray(name) + " is not valid Base64";
            return;
        }
        d.values.insert(QString::fromLatin1(name), *text);
    };
    for (const char* name : required) take(name, true);
    for (const char* name : optional) take(name, false);
    return d;
}

}  // namespace

WebReply WebService::checkUser(const WebRequest& request) {
    const Decoded d = decodeFields(request, {"username", "nickname"}, {});
    if (!d.error.isEmpty()) return WebReply::error(400, d.error);
    const QString name = d.value("username").trimmed();
    const QString nick = d.value("nickname").trimmed();
    if (!usableUserName(name) || m_users->findByName(name)) return WebReply::text("301");
    if (!usableNickname(nick) || m_users->findByNickname(nick)) return WebReply::text("303");
    return WebReply::text("300");
}

void WebService::registerUser(const WebRequest& request, const Offload& offload, ReplyFn done) {
    const Decoded d = decodeFields(request, {"username", "nickname"},
                                   {"truename", "sex", "cardid", "question", "answer", "phone"});
    if (!d.error.isEmpty()) return done(WebReply::error(400, d.error));
    const QByteArray password = request.field("password").value_or(QByteArray());
    if (!isMd5Hex(password))
        return done(WebReply::error(400, "password must be 32 lowercase hex digits"));
    const auto face = ParseDecimal(request.field("face").value_or(QByteArray("1")), 1, 30);
    if (!face) return done(WebReply::error(400, "face must be 1 to 30"));

    UserRecord record;
    record.username = d.value("username").trimmed();
    record.nickname = d.value("nickname").trimmed();
    record.truename = d.value("truename").trimmed();
    record.sex = d.value("sex").trimmed();
    record.face = int(*face);
    record.money = m_config.newPlayerGold;
    QString question = d.value("question").trimmed();
    if (question == kNoQuestion) question.clear();
    const QString cardId = d.value("cardid");
    const QString answer = d.value("answer");
    const QString phone = d.value("phone").trimmed();
    const bool sexOk = record.sex.isEmpty() || record.sex == QStringLiteral("男") ||
                       record.sex == QStringLiteral("女") || record.sex == QStringLiteral("保密");
    if (!usableUserName(record.username)) return done(WebReply::text("301"));
    if (!usableNickname(record.nickname)) return done(WebReply::text("302"));
    if (!sexOk || !plainText(record.truename, kMaxTrueNameChars) ||
        !plainText(cardId, kMaxFieldChars) || !plainText(question, kMaxFieldChars) ||
        !plainText(answer, kMaxFieldChars) || !plainText(phone, kMaxFieldChars))
        return done(WebReply::text("304"));
    if (m_users->findByName(record.username)) return done(WebReply::text("301"));
    if (m_users->findByNickname(record.nickname)) return done(WebReply::text("302"));
    // Each account costs two slow hashes and a row: a few per address and hour. The allowance
    // is taken here, so that registrations under way count against their address, and given
    // back when the registration comes to nothing: no room on the hashing workers (503) or a
    // failure of the service (500). It stays used once the account is created or refused by
    // rule after its hashes (301, 302).
    const QHostAddress remote = request.remote;
    if (!m_registerRate.take(remote))
        return done(WebReply::error(429, "too many registrations from this address"));

    // The slow hashes first (on the hashing workers, account lane); then the account and its
    // recovery data in one transaction, so that an account never exists without the recovery
    // data it was registered with.
    struct Hashes {
        PasswordHash password;
        PasswordHash secret;
    };
    auto hashes = std::make_shared<Hashes>();
    const int iterations = m_config.pbkdf2Iterations;
    auto work = [hashes, password, question, cardId, answer, iterations] {
        hashes->password = HashPassword(password, iterations);
        hashes->secret = RecoveryStore::secretHash(question, cardId, answer, iterations);
    };
    auto finish = [this, hashes, record, phone, question, remote, done](bool ok) {
        WebReply reply =
            ok ? storeAccount(record, hashes->password, phone, question, hashes->secret)
               : WebReply::error(500, "the password could not be hashed");
        if (reply.status >= 500) m_registerRate.giveBack(remote);
        done(std::move(reply));
    };
    if (!offload(HashPool::Lane::Account, std::move(work), std::move(finish))) {
        m_registerRate.giveBack(remote);
        done(WebReply::busy());
    }
}

WebReply WebService::storeAccount(const UserRecord& record, const PasswordHash& password,
                                  const QString& phone, const QString& question,
                                  const PasswordHash& secret) {
    // Taken while the hashes were computed: the unique index would refuse the name, but not
    // a nick name that differs only in case.
    if (m_users->findByName(record.username)) return WebReply::text("301");
    if (m_users->findByNickname(record.nickname)) return WebReply::text("302");
    QSqlDatabase db = m_database->db();
    if (!db.transaction()) {
        qWarning("velmora web: registration: the database refuses a transaction: %s",
                 qPrintable(db.lastError().text()));
        return WebReply::error(500, "the account store is unavailable");
    }
    const std::optional<qint64> id = m_users->create(record, password);
    const bool stored =
        id && m_recovery->storeRecovery(*id, phone, question, secret) && db.commit();
    if (stored) return WebReply::text("300|" + QByteArray::number(*id));
    db.rollback();
    if (m_users->findByName(record.username))  // taken meanwhile (the unique index refused it)
        return WebReply::text("301");
    // A full disk or a broken database is the service's failure, not a refused value.
    qWarning("velmora web: registration of %s failed: the database refused the account",
             qPrintable(record.username));
    return WebReply::error(500, "the account could not be stored");
}

// logintype 0: username is the login name; 1: it is the user id. The answer is checked (and a
// new password hashed) on the hashing workers, account lane.
void WebService::forgetPassword(const WebRequest& request, const Offload& offload, ReplyFn done) {
    const Decoded d = decodeFields(request, {"username", "cardid", "question", "answer"}, {});
    if (!d.error.isEmpty()) return done(WebReply::error(400, d.error));
    const auto type = ParseDecimal(request.field("logintype").value_or(QByteArray()), 0, 1);
    if (!type) return done(WebReply::error(400, "logintype must be 0 or 1"));
    const QString account = d.value("username").trimmed();
    std::optional<UserRecord> user;
    if (*type == 1) {
        if (const auto id = ParseDecimal(account.toLatin1(), 1, 999'999'999'999LL))
            user = m_users->findById(*id);
    } else if (usableUserName(account)) {
        user = m_users->findByName(account);
    }
    const QHostAddress remote = request.remote;
    auto check = std::make_shared<RecoveryStore::RecoveryCheck>(
        m_recovery->begin(user ? std::optional<qint64>(user->id) : std::nullopt, remote));
    if (check->throttled) return done(WebReply::text("502"));
    auto work = [check, question = d.value("question"), cardId = d.value("cardid"),
                 answer = d.value("answer")] { check->run(question, cardId, answer); };
    auto finish = [this, check, remote, done](bool ok) {
        if (!ok) return done(WebReply::error(500, "the answer could not be checked"));
        const RecoveryStore::Outcome outcome = m_recovery->finish(*check, remote);
        switch (outcome.result) {
            case RecoveryStore::Result::Issued:
                return done(WebReply::text("500|" + outcome.newPassword.toLatin1()));
            case RecoveryStore::Result::Throttled:
                return done(WebReply::text("502"));
            case RecoveryStore::Result::Failed:
                // The database refused to keep the new password: the service's failure.
                return done(WebReply::error(500, "the new password could not be stored"));
            case RecoveryStore::Result::Wrong:
                break;
        }
        done(WebReply::text("501"));
    };
    if (!offload(HashPool::Lane::Account, std::move(work), std::move(finish)))
        done(WebReply::busy());
}

}  // namespace velmora::server
