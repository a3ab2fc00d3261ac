/*
 * Turns the login dialog's state into registry values, a POST body and a parsed reply.
 * RememberedAccounts::load reads "user<n>", "pass<n>" and "type<n>" values from one registry key
 * into an ordered list with no repeated names, and save writes them back with the current account
 * as entry 0. LoginModel holds that list and the password hash to send. LoginForm puts that hash
 * into the request body, and ParseLoginReply turns the server's XML reply into a LoginResult whose
 * Password is that same hash.
 */
#include "hall/shell/core/loginmodel.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

#include "hall/foundation/localsettings.h"
#include "platform/codepage/codepage.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
namespace {

// "user12" -> 12; -1 when the rest is not a decimal number.
int entryNumber(const QString& name) {
    bool ok = false;
    const int n = name.mid(4).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// Keeps the number part and swaps the four-letter prefix: ("user12", "pass") gives "pass12".
QString withPrefix(const QString& userName, const QString& prefix) {
    return prefix + userName.mid(4);
}

}  // namespace

QList<RememberedAccount> RememberedAccounts::load() const {
    QList<RememberedAccount> accounts;
    const std::vector<platform::RegistryStore::Value> values = m_store.values(kRegistryUserKey);
    // Keyed by lower-cased name so the pass and type lookups below find a value however its name
    // was cased.
    QHash<QString, QString> byName;
    struct Entry {
        int number;
        QString name;
        QString user;
    };
    std::vector<Entry> users;
    for (const auto& [name, text] : values) {
        byName.insert(name.toLower(), text);
        if (name.left(4).compare(QLatin1String("user"), Qt::CaseInsensitive) == 0)
            users.push_back({entryNumber(name), name, text});
    }
    // Entry 0 is the last login and must come first whatever order the values were stored in.
    std::stable_sort(users.begin(), users.end(), [](const Entry& a, const Entry& b) {
        // Names whose number part does not parse (entryNumber -1) sort after every numbered entry,
        // and the stable sort keeps their stored order; user3, userX, user0 come out as user0,
        // user3, userX.
        return (a.number < 0 ? INT_MAX : a.number) < (b.number < 0 ? INT_MAX : b.number);
    });
    QSet<QString> seen;
    for (const Entry& e : users) {
        if (accounts.size() >= kMaxRememberedAccounts) break;
        // Empty account names are skipped and only the first entry of a name is kept, so with
        // user0=A and user2=A the password and type come from user0.
        if (e.user.isEmpty() || seen.contains(e.user)) continue;
        seen.insert(e.user);
        // A missing pass<n> or type<n> gives an empty string for that field.
        accounts.append({e.user, byName.value(withPrefix(e.name, QStringLiteral("pass")).toLower()),
                         byName.value(withPrefix(e.name, QStringLiteral("type")).toLower())});
    }
    return accounts;
}

bool RememberedAccounts::save(const RememberedAccount& current,
                              const QList<RememberedAccount>& listed) {
    std::vector<platform::RegistryStore::Value> values;
    auto add = [&values](int n, const RememberedAccount& a) {
        values.emplace_back(QStringLiteral("user") + QString::number(n), a.user);
        values.emplace_back(QStringLiteral("pass") + QString::number(n), a.pass);
        values.emplace_back(QStringLiteral("type") + QString::number(n), a.type);
    };
    add(0, current);
    for (int i = 0; i < listed.size(); ++i) {
        // Entry numbers follow the position in `listed`, so skipping the current account leaves a
        // gap: listed A, B, C with current B writes user0=B, user1=A, user3=C. load sorts by
        // number and does not need consecutive numbers.
        if (listed[i].user != current.user) add(i + 1, listed[i]);
    }
    // Deleting the key first and then writing would lose every account when the write
    // fails; one replacement of the values either happens whole or not at all.
    if (!m_store.writeStrings(kRegistryUserKey, values)) return false;
    // Names compare lower-cased, as in load, so a stored "User1" matches the written "user1" and
    // is kept.
    QSet<QString> keep;
    for (const auto& value : values) keep.insert(value.first.toLower());
    for (const QString& name : m_store.valueNames(kRegistryUserKey)) {
        if (!keep.contains(name.toLower()))
            m_store.deleteValue(kRegistryUserKey, name);  // a leftover only repeats an account
    }
    return true;
}

LoginModel::Selection LoginModel::select(int index) {
    Selection s;
    // An index outside the list leaves the stored hash untouched and returns the default
    // selection: by name, no saved password, empty box.
    if (index < 0 || index >= m_accounts.size()) return s;
    const RememberedAccount& a = m_accounts[index];
    // The remembered hash, possibly empty, is what gets sent until passwordChanged replaces it.
    m_loginPass = a.pass;
    // Any type other than "username", including an empty one, selects login by user id.
    s.byUserId = a.type != kLoginTypeUserName;
    if (!a.pass.isEmpty()) {
        s.savePassword = true;
        s.passwordText = kPasswordPlaceholder;
    }
    return s;
}

void LoginModel::passwordChanged(const QString& text) {
    // Only the MD5 hex digest of the typed text is stored.
    m_loginPass = Md5Hex(text);
}

QString LoginForm(const QString& account, const QString& passwordHash, const QString& token,
                  bool byUserId) {
    // The account is encoded to GBK, then Base64, then URL-encoded because Base64 can hold "+",
    // "/" and "="; the hash and token are appended as given.
    const QString base64 = QString::fromLatin1(platform::toGbk(account).toBase64());
    return QStringLiteral("username=") + UrlEncodeText(base64) + QStringLiteral("&password=") +
           passwordHash + QStringLiteral("&token=") + token + QStringLiteral("&logintype=") +
           (byUserId ? kLoginTypeUserId : kLoginTypeUserName);
}

namespace {

// Surrounding blanks are trimmed; empty or non-numeric text returns the fallback.
qint64 toInt64(const QString& text, qint64 fallback) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

qint32 toInt32(const QString& text, qint32 fallback) {
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

LoginResult ParseLoginReply(const QString& reply, const QString& passwordHash) {
    static const QString kFailed = QStringLiteral("登录失败，请检查你的用户名密码是否正确!");
    LoginResult result;
    if (reply.trimmed().isEmpty()) {
        result.message = kFailed;
        return result;
    }
    QXmlStreamReader reader(reply);
    // The root element is read and passed over; its children are the fields.
    if (!reader.readNextStartElement()) {
        result.message = kFailed;
        return result;
    }
    QHash<QString, QString> elements;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        // IncludeChildElements gathers the text of nested elements too, so a field with inner
        // markup still yields its text.
        const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        // The first occurrence of a repeated element wins.
        if (!elements.contains(name)) elements.insert(name, text);
    }
    while (!reader.atEnd()) reader.readNext();
    if (reader.hasError()) {
        result.message = kFailed;
        return result;
    }
    const QString errid = elements.value(QStringLiteral("errid")).trimmed();
    // errid 405 and 406 have their own messages; any value other than 200, including a missing
    // errid, gives the generic failure.
    if (errid == QLatin1String("405")) {
        result.message = QStringLiteral("登录失败，您的账号正在使用中，请稍后再试。");
        return result;
    }
    if (errid == QLatin1String("406")) {
        result.message = QStringLiteral("登录失败，您的账号被管理员锁定，请与管理员联系后再试。");
        return result;
    }
    if (errid != QLatin1String("200")) {
        result.message = QStringLiteral("登录失败，请检查你的用户名密码是否正确。");
        return result;
    }
    auto value = [&elements](const char* name) {
        // Each field arrives Base64-encoded; a missing element passes an empty string to the
        // decoder.
        return Base64DecodeText(elements.value(QLatin1String(name)));
    };
    result.ok = true;
    STRU_USERINFO& u = result.user;
    u.UserName = value("username");
    u.UserID = toInt64(value("id"), 0);
    const qint64 face = toInt64(value("face"), 1);
    // A face number outside 0..65535, or one that does not parse (fallback 1), becomes 1 so it
    // fits the 16-bit field.
    u.FaceNum = face >= 0 && face <= 0xFFFF ? quint16(face) : 1;
    u.Gold = toInt64(value("money"), 0);
    u.Level = toInt32(value("level"), 0);
    u.VIPLevel = toInt32(value("vipid"), 0);
    u.Password = passwordHash;
    // Usershow is set only when the reply has a show element; otherwise it keeps its default.
    if (elements.contains(QStringLiteral("show"))) u.Usershow = value("show");
    return result;
}

}  // namespace velmora::hall
