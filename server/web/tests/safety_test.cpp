// What a local user or a hostile client could do with the service's data: read tokens off the
// disk, list login names, take over a nick name, or leave half-written accounts behind.
#include <sys/stat.h>

#include <QFileInfo>
#include <QSqlQuery>

#include "server/web/tests/webfixture.h"

namespace velmora::server {
namespace {

// Base64-encodes the text and then URL-encodes the result, which is the form these tests use for
// username, nickname, card id, question and answer fields sent to registration, checkuser and
// recovery.
QByteArray enc(const QString& text) {
    return protocol::UrlEncodeText(protocol::Base64EncodeText(text)).toLatin1();
}

// Returns the permission bits of a path, including setuid, setgid and sticky, masked to the low
// twelve bits. A failed stat gives 0, so a missing path fails a comparison such as 0600 instead of
// passing it.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Helpers shared by the tests below, built on WebServiceTest's running service, temporary folder,
// clock and request helpers.
class SafetyTest : public WebServiceTest {
protected:
    // Logs the named account in with the password "velmora" on a freshly bootstrapped token. It
    // returns that token so later requests can send it as token=. EXPECT rather than ASSERT lets
    // the calling test go on and report further failures.
    QString loggedIn(const char* name) {
        const QString token = newToken();
        EXPECT_EQ(xmlFields(call("POST", QStringLiteral("/user/login.php"),
                                 loginForm(QString::fromLatin1(name), QStringLiteral("velmora"),
                                           token, "username"))
                                .body)["errid"],
                  QStringLiteral("200"));
        return token;
    }
    // Runs SQL on the service's own connection, not a new one. A TEMP trigger created here exists
    // only on that connection, so it catches exactly the writes the service makes.
    bool exec(const QString& statement) {
        QSqlQuery q(m_service->database().db());
        return q.exec(statement);
    }
};

TEST_F(SafetyTest, TokensAreStoredAsHashesInAFolderOnlyTheOwnerReads) {
    const QString token = loggedIn("alice");
    // A second connection on the same file shows what is written to disk, not what the service
    // hands back.
    WebDatabase reader(WebDatabase::defaultFile(m_dir.path()));
    QSqlQuery q(reader.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT token FROM sessions")));
    QStringList stored;
    while (q.next()) stored.append(q.value(0).toString());
    EXPECT_FALSE(stored.contains(token));
    EXPECT_TRUE(stored.contains(WebDatabase::tokenHash(token)));
    // What the file holds is no token.
    const WebReply withHash = call("POST", QStringLiteral("/user/login.php"),
                                   loginForm(QStringLiteral("bob"), QStringLiteral("velmora"),
                                             WebDatabase::tokenHash(token), "username"));
    // Logging in with the stored hash as the token is refused (403), so a copy of the sessions
    // table gives no usable session.
    EXPECT_EQ(xmlFields(withHash.body)["errid"], QStringLiteral("403"));

    // Folder 0700, database 0600, and its -wal side file 0600 as well.
    EXPECT_EQ(modeOf(m_dir.path()), 0700u);
    const QString file = WebDatabase::defaultFile(m_dir.path());
    EXPECT_EQ(modeOf(file), 0600u);
    // Asserting the -wal file exists first keeps modeOf's 0 for a missing file from showing up as
    // a wrong mode.
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(modeOf(file + QStringLiteral("-wal")), 0600u);
}

// Builds a database the way an older schema left it, with a clear token and loose permissions.
// Reopening must tighten the folder and file modes and still accept the old token.
TEST_F(SafetyTest, AFolderLeftOpenIsClosedAndOldClearTokensStillWork) {
    QTemporaryDir dir;
    const QString file = WebDatabase::defaultFile(dir.path());
    {
        WebDatabase old(file);
        QSqlQuery q(old.db());
        // user_version is reset to 0 and a clear token row is written directly, bypassing the
        // hashing that SessionStore would apply.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = 0")));
        ASSERT_TRUE(q.exec(
            QStringLiteral("INSERT INTO sessions (token, encodekey, user_id, created, last_seen)"
                           " VALUES ('oldClearToken', 'AbCd1234', 10001, %1, %1)")
                .arg(m_now)));
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    WebDatabase reopened(file);
    ASSERT_TRUE(reopened.isOpen()) << reopened.errorText().toStdString();
    EXPECT_EQ(modeOf(dir.path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    SessionStore sessions(reopened);
    // Pinning the clock to m_now, the row's created and last_seen time, keeps the session from
    // counting as idle.
    sessions.setClock([this] { return m_now; });
    EXPECT_TRUE(sessions.check(QStringLiteral("oldClearToken"), 10001));
    QSqlQuery q(reopened.db());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE token = 'oldClearToken'")) &&
        q.next());
    // After the reopen and the check, no row holds the token in clear any more, although check()
    // accepted it.
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// A token that was only bootstrapped is not enough for profile lines or face pages (403). The same
// requests with a logged-in player's token succeed, and userinfo answers a pipe-separated line
// that starts with the id and the user name.
TEST_F(SafetyTest, ProfilesAndFacePagesNeedALoggedInPlayer) {
    const QByteArray anonymous = "token=" + newToken().toLatin1();
    EXPECT_EQ(call("POST", QStringLiteral("/user/userinfo.php"), "userid=10001,10002&" + anonymous)
                  .status,
              403);
    EXPECT_EQ(
        call("GET", QStringLiteral("/user/face.php"), {}, "userid=10001&temp=left&" + anonymous)
            .status,
        403);
    const QByteArray player = "token=" + loggedIn("carol").toLatin1();
    EXPECT_TRUE(call("POST", QStringLiteral("/user/userinfo.php"), "userid=10001&" + player)
                    .body.startsWith("10001|alice|"));
    EXPECT_EQ(call("GET", QStringLiteral("/user/face.php"), {}, "userid=10001&temp=left&" + player)
                  .status,
              200);
}

// Wrong passwords from one address slow that address down for that account, more with every
// failure; the owner elsewhere logs in at once, and the guesser's address waits out its delay.
TEST_F(SafetyTest, WrongPasswordsSlowTheGuesserWithoutLockingTheOwnerOut) {
    // The throttle gets a hand-driven clock, so every wait below is exact rather than real time.
    qint64 now = 1'800'000'000;
    m_service->loginThrottle().setClock([&now] { return now; });
    const QHostAddress guesser(QStringLiteral("10.0.0.66"));
    const QHostAddress owner(QStringLiteral("10.0.0.2"));
    // Builds the request by hand instead of using call() so it can set request.remote, because the
    // throttle is keyed on the address. It returns only the errid field.
    auto login = [&](const char* name, const char* password, const QHostAddress& from) {
        WebRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/user/login.php");
        request.form = ParseForm(loginForm(QString::fromLatin1(name), QString::fromLatin1(password),
                                           newToken(), "username"));
        request.remote = from;
        return xmlFields(m_service->handle(request).body)["errid"];
    };
    // The first kFreeFailures wrong passwords are answered 401 with no delay yet.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_EQ(login("bob", "guess", guesser), QStringLiteral("401"));
    // Now every failure doubles the wait; within it even the right password is refused.
    qint64 wait = 1;
    for (int round = 0; round < 6; ++round, wait *= 2) {
        // 10002 is bob's id, the id whose nickname the editor test reads as "Bob".
        EXPECT_EQ(m_service->loginThrottle().waitSeconds(10002, guesser), wait) << round;
        EXPECT_EQ(login("bob", "velmora", guesser), QStringLiteral("401")) << round;
        // The owner's success from another address does not reset the guesser's pair: the next
        // round still expects the doubled wait.
        EXPECT_EQ(login("bob", "velmora", owner), QStringLiteral("200")) << round;
        now += wait;
        // Once its wait is over, the guesser may try again, and this wrong guess starts the next,
        // doubled wait.
        EXPECT_EQ(login("bob", "guess", guesser), QStringLiteral("401")) << round;
    }
    // The delay belongs to the account-and-address pair, so the same address reaches alice
    // unhindered.
    EXPECT_EQ(login("alice", "velmora", guesser), QStringLiteral("200"))
        << "other accounts are not slowed";
    now += wait;
    EXPECT_EQ(login("bob", "velmora", guesser), QStringLiteral("200"));
    EXPECT_EQ(m_service->loginThrottle().waitSeconds(10002, guesser), 0)
        << "a success clears the pair";

    // An address guessing names is stopped for every account, and only it.
    const QHostAddress sprayer(QStringLiteral("10.0.0.99"));
    // After kMaxAddressFailures failures from one address, that address is refused even with
    // dave's right password. The owner's address is not. Waiting out kWindowSeconds plus one
    // second lets the sprayer in again.
    for (int i = 0; i < LoginThrottle::kMaxAddressFailures; ++i)
        EXPECT_EQ(login("mallory", "guess", sprayer), QStringLiteral("401"));
    EXPECT_EQ(login("dave", "velmora", sprayer), QStringLiteral("401"));
    EXPECT_EQ(login("dave", "velmora", owner), QStringLiteral("200"));
    now += LoginThrottle::kWindowSeconds + 1;
    EXPECT_EQ(login("dave", "velmora", sprayer), QStringLiteral("200"));
}

// The cases run in order against one account, and each checks the stored nickname afterwards.
// Every refusal must leave "Bob" in place, "BOB" then replaces it, and the last case replaces
// "BOB".
TEST_F(SafetyTest, TheProfileEditorKeepsTheNicknameRulesOfRegistration) {
    const QByteArray bob = "token=" + loggedIn("bob").toLatin1();
    struct Case {
        const char* name;
        QByteArray nickname;  // as the form sends it (UTF-8, percent-encoded)
        int status;
        QString stored;
    };
    const Case cases[] = {
        {"another player's nick", "Alice", 409, QStringLiteral("Bob")},
        {"another player's nick in other case", "ALICE", 409, QStringLiteral("Bob")},
        {"field separator", "B%7Cob", 400, QStringLiteral("Bob")},
        {"tab", "B%09ob", 400, QStringLiteral("Bob")},
        {"NUL", "B%00ob", 400, QStringLiteral("Bob")},
        {"blank", "%20%20", 400, QStringLiteral("Bob")},
        {"33 characters", QByteArray(33, 'b'), 400, QStringLiteral("Bob")},
        {"own nick in other case", "BOB", 200, QStringLiteral("BOB")},
        {"a free nick", "%E5%B0%8F%E6%98%8E", 200, QStringLiteral("小明")},
    };
    for (const Case& c : cases) {
        // The edit form sends percent-encoded fields as they stand, without enc(), unlike register
        // and checkuser.
        const WebReply reply = call("POST", QStringLiteral("/user/edit.php"),
                                    bob + "&nickname=" + c.nickname + "&sex=%E7%94%B7&face=3");
        EXPECT_EQ(reply.status, c.status) << c.name;
        // Reading the record back shows that a refused edit wrote nothing, not merely that it was
        // answered with an error.
        EXPECT_EQ(m_service->users().findById(10002)->nickname, c.stored) << c.name;
    }
    // Registration then sees the new nick as taken.
    EXPECT_EQ(call("POST", QStringLiteral("/user/checkuser.php"),
                   "username=" + enc(QStringLiteral("newbie")) +
                       "&nickname=" + enc(QStringLiteral("小明")))
                  .body,
              "303");
}

// A write the database refuses (here a trigger standing in for a full disk) is the service's
// failure: answered 500 and logged, never as a refused value or a dead session, and never
// leaving an account without the recovery data it was registered with.
TEST_F(SafetyTest, RegistrationIsOneWriteAndARefusingDatabaseIsAServerFailure) {
    // The password is sent as the MD5 hex of the clear text. Other text fields go through enc(),
    // and face is sent plain.
    const QByteArray form =
        "username=" + enc(QStringLiteral("erin")) +
        "&password=" + protocol::Md5Hex(QStringLiteral("secret")).toLatin1() +
        "&nickname=" + enc(QStringLiteral("Erin")) + "&sex=" + enc(QStringLiteral("女")) +
        "&face=2&cardid=" + enc(QStringLiteral("1234")) +
        "&question=" + enc(QStringLiteral("宠物？")) + "&answer=" + enc(QStringLiteral("旺财"));
    // A temp trigger in front of each table's insert in turn. With it on user_recovery the users
    // insert alone would succeed, so finding no erin and still 4 accounts shows the whole
    // registration is rolled back as one write. main.%1 names the table in the main schema, since
    // the trigger itself lives in temp.
    for (const char* table : {"user_recovery", "users"}) {
        ASSERT_TRUE(
            exec(QStringLiteral("CREATE TEMP TRIGGER full BEFORE INSERT ON main.%1"
                                " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                     .arg(QLatin1String(table))));
        const WebReply reply = call("POST", QStringLiteral("/user/register.php"), form);
        EXPECT_EQ(reply.status, 500) << table;
        EXPECT_FALSE(m_service->users().findByName(QStringLiteral("erin"))) << table;
        // The fixture holds 4 accounts, so the registration that finally succeeds gets id 10005.
        EXPECT_EQ(m_service->users().count(), 4) << table;
        // The trigger is dropped before the next table so the name "full" can be reused.
        ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER full")));
    }
    EXPECT_EQ(call("POST", QStringLiteral("/user/register.php"), form).body, "300|10005");
    EXPECT_TRUE(m_service->recovery().hasRecovery(10005));

    // The trigger refuses the update that binds the session to the user, so the login is answered
    // 500 and not as a wrong password. The same token then logs in, so the failed write did not
    // end its session.
    const QString token = newToken();
    ASSERT_TRUE(
        exec(QStringLiteral("CREATE TEMP TRIGGER full BEFORE UPDATE OF user_id ON main.sessions"
                            " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    const WebReply login =
        call("POST", QStringLiteral("/user/login.php"),
             loginForm(QStringLiteral("bob"), QStringLiteral("velmora"), token, "username"));
    EXPECT_EQ(login.status, 500);
    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER full")));
    EXPECT_EQ(xmlFields(call("POST", QStringLiteral("/user/login.php"),
                             loginForm(QStringLiteral("bob"), QStringLiteral("velmora"), token,
                                       "username"))
                            .body)["errid"],
              QStringLiteral("200"));

    // A recovery whose new password cannot be kept is the service's failure too, not "the
    // data do not match" (501), and it does not count as a failed attempt.
    const QByteArray recovery = "username=" + enc(QStringLiteral("erin")) +
                                "&cardid=" + enc(QStringLiteral("1234")) +
                                "&question=" + enc(QStringLiteral("宠物？")) +
                                "&answer=" + enc(QStringLiteral("旺财")) + "&logintype=0";
    // New passwords pending recovery cannot be inserted while this trigger exists.
    ASSERT_TRUE(
        exec(QStringLiteral("CREATE TEMP TRIGGER full BEFORE INSERT ON main.pending_passwords"
                            " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    for (int i = 0; i < 6; ++i) {  // more than the failures that would throttle the account
        const WebReply refused = call("POST", QStringLiteral("/user/forget.php"), recovery);
        EXPECT_EQ(refused.status, 500) << i;
        EXPECT_NE(refused.body, "501") << i;
    }
    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER full")));
    // Success after six refused tries shows those failures were not counted toward throttling the
    // account.
    EXPECT_TRUE(call("POST", QStringLiteral("/user/forget.php"), recovery).body.startsWith("500|"));
}

// What a client without an account can make the service store or compute is bounded per
// address: session bootstraps, registrations (two slow hashes each) and drop reports.
TEST_F(SafetyTest, UnauthenticatedWritesAreBoundedPerAddress) {
    // A single millisecond clock serves all three rates. It only moves forward, across cases as
    // well.
    qint64 nowMs = 0;
    // Each limit is {burst, perSecond}. Bootstrap allows 8 at one per 2 s, registration 3 at one
    // per 120 s, and drop reports 5 at one per second.
    m_service->bootstrapRate().setLimit({8, 0.5});
    m_service->registerRate().setLimit({3, 1.0 / 120});
    m_service->dropRate().setLimit({5, 1});
    struct Case {
        const char* what;
        AddressRate* rate;
        std::function<WebRequest(int)> request;
        QByteArray table;
    };
    // Builds a request without an address; from() adds one.
    auto at = [](const char* method, const char* path, const QByteArray& form) {
        WebRequest r;
        r.method = method;
        r.path = QString::fromLatin1(path);
        r.form = ParseForm(form);
        return r;
    };
    const Case cases[] = {
        {"bootstrap", &m_service->bootstrapRate(),
         [&](int) { return at("GET", "/info/getsession.php", {}); }, "sessions"},
        {"registration", &m_service->registerRate(),
         [&](int i) {
             const QString name = QStringLiteral("user%1").arg(i);
             return at("POST", "/user/register.php",
                       "username=" + enc(name) + "&password=" + QByteArray(32, 'a') +
                           "&nickname=" + enc(name) + "&face=1");
         },
         "users"},
        {"drop report", &m_service->dropRate(),
         [&](int) { return at("GET", "/logdrop.php", "drop=1&userid=10001"); }, "drops"},
    };
    // Answers -1 when the count query fails, so a wrong table name cannot pass an equality check.
    auto rows = [this](const QByteArray& table) {
        QSqlQuery q(m_service->database().db());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)) &&
                       q.next()
                   ? q.value(0).toInt()
                   : -1;
    };
    // serial is shared by all cases, so each registration uses a new name: user0, user1 and so on.
    int serial = 0;
    for (const Case& c : cases) {
        c.rate->setClock([&nowMs] { return nowMs; });
        // With these limits, burst is 8 for bootstrap, 3 for registration and 5 for drop reports.
        const int burst = int(c.rate->limit().burst);
        const int before = rows(c.table);
        auto from = [&](const char* address) {
            WebRequest r = c.request(serial++);
            r.remote = QHostAddress(QString::fromLatin1(address));
            return m_service->handle(r).status;
        };
        for (int i = 0; i < burst; ++i) EXPECT_EQ(from("10.1.1.1"), 200) << c.what << " " << i;
        EXPECT_EQ(from("10.1.1.1"), 429) << c.what;
        EXPECT_EQ(rows(c.table), before + burst) << c.what << ": a refused request stores nothing";
        EXPECT_EQ(from("10.1.1.2"), 200) << c.what << ": other addresses go on";
        // One token's refill in milliseconds plus one: 2001 for bootstrap, 120001 for
        // registration, 1001 for drops. The +1 also covers the division by 1.0/120 not coming out
        // whole.
        nowMs += qint64(1000 / c.rate->limit().perSecond) + 1;
        EXPECT_EQ(from("10.1.1.1"), 200) << c.what << ": the rate refills";
    }
}

// A registration uses up one of its address's allowance only when it is done: the account
// created, or refused by rule after its hashes. One that came to nothing (no room on the
// hashing workers, a hash or a database failing) leaves the allowance as it was, so a client
// told "try again" can. Each step drives the registration through dispatch() with the hashing
// outcome it names, from one address with an allowance of 2 that does not refill.
TEST_F(SafetyTest, OnlyARegistrationDoneOrRefusedByRuleUsesUpTheAddresssAllowance) {
    // Burst 2 with a rate of 0, so nothing refills during the test.
    m_service->registerRate().setLimit({2, 0});
    enum class Hashing { LaneFull, Throws, OnTheSpot, NameTakenMeanwhile, DatabaseRefuses };
    const struct {
        const char* what;
        Hashing hashing;
        int status;
        QByteArray body;  // empty: any
    } steps[] = {
        {"lane full", Hashing::LaneFull, 503, {}},
        {"lane full again", Hashing::LaneFull, 503, {}},
        {"lane full a third time", Hashing::LaneFull, 503, {}},
        {"the hash throws", Hashing::Throws, 500, {}},
        {"the database refuses the account", Hashing::DatabaseRefuses, 500, {}},
        {"created", Hashing::OnTheSpot, 200, "300|10005"},
        {"the name taken while hashing", Hashing::NameTakenMeanwhile, 200, "301"},
        {"the allowance used up", Hashing::OnTheSpot, 429, {}},
    };
    int serial = 0;
    for (const auto& step : steps) {
        const QString name = QStringLiteral("newcomer%1").arg(serial++);
        WebRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/user/register.php");
        request.remote = QHostAddress(QStringLiteral("10.2.2.2"));
        request.form = ParseForm("username=" + enc(name) + "&password=" + QByteArray(32, 'a') +
                                 "&nickname=" + enc(name) + "&face=1");
        // Stands in for the hashing pool. Returning false means the lane took no work. Otherwise
        // work and then run synchronously, so the reply is produced before dispatch() returns.
        const WebService::Offload offload = [&](HashPool::Lane lane, std::function<void()> work,
                                                std::function<void(bool)> then) {
            EXPECT_EQ(lane, HashPool::Lane::Account) << step.what;
            switch (step.hashing) {
                case Hashing::LaneFull:
                    return false;
                case Hashing::Throws:
                    // then(false) without work reports a failed hash.
                    then(false);
                    return true;
                // The hash runs, and then an account with the same username is created directly,
                // so the service must check again after hashing and answer 301.
                case Hashing::NameTakenMeanwhile: {
                    work();
                    UserRecord other;
                    other.username = name;
                    other.nickname = name + QStringLiteral("x");
                    EXPECT_TRUE(m_service->users().create(other, QByteArray(32, 'b'), 1000));
                    then(true);
                    return true;
                }
                // The trigger is armed after hashing and before then(), the step that writes the
                // account, and dropped again right after.
                case Hashing::DatabaseRefuses:
                    work();
                    EXPECT_TRUE(exec(QStringLiteral(
                        "CREATE TEMP TRIGGER full BEFORE INSERT ON main.users"
                        " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
                    then(true);
                    EXPECT_TRUE(exec(QStringLiteral("DROP TRIGGER full")));
                    return true;
                case Hashing::OnTheSpot:
                    work();
                    then(true);
                    return true;
            }
            // Every enum value already returns inside the switch; this return only satisfies the
            // compiler.
            return false;
        };
        // The reply is captured through the callback and asserted present, since this offload
        // never defers the work.
        std::optional<WebReply> reply;
        m_service->dispatch(request, offload, [&reply](WebReply r) { reply = std::move(r); });
        ASSERT_TRUE(reply.has_value()) << step.what;
        EXPECT_EQ(reply->status, step.status) << step.what << ": " << reply->body.constData();
        if (!step.body.isEmpty()) {
            EXPECT_EQ(reply->body.toStdString(), step.body.toStdString()) << step.what;
        }
    }
}

// Bootstraps that never log in are gone once they expire, whatever their number.
TEST_F(SafetyTest, SessionsThatNeverLoggedInDoNotOutliveTheirIdleTime) {
    // Twenty tokens bootstrap and never log in, and one more belongs to a player who does.
    for (int i = 0; i < 20; ++i) newToken();
    const QString player = newToken();
    ASSERT_EQ(xmlFields(call("POST", QStringLiteral("/user/login.php"),
                             loginForm(QStringLiteral("bob"), QStringLiteral("velmora"), player,
                                       "username"))
                            .body)["errid"],
              QStringLiteral("200"));
    // Moving the clock one unit past the idle time makes every untouched bootstrap due for
    // purging.
    m_now += m_service->sessions().idleTime().count() + 1;
    m_service->sessions().purge();
    QSqlQuery q(m_service->database().db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(user_id <> 0) FROM sessions")) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "only the player's session is kept for its day of grace";
    EXPECT_EQ(q.value(1).toInt(), 1);
}

// Drop reports are kept for a week: the next report after an hour clears the older ones and
// leaves the others.
TEST_F(SafetyTest, DropReportsOlderThanAWeekArePurged) {
    // Uses the real clock, because the purge run by the report is driven by the current time, not
    // the fixture's.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 day = 24 * 3600;
    // 30 days and 7 days plus a minute are past a week; 7 days less an hour and 1 day are within
    // it.
    for (const qint64 age : {30 * day, 7 * day + 60, 7 * day - 3600, day}) {
        QSqlQuery q(m_service->database().db());
        q.prepare(
            QStringLiteral("INSERT INTO drops (user_id, drop_state, reason, remote, at)"
                           " VALUES (10001, 1, 'old', '', ?)"));
        q.addBindValue(QVariant::fromValue(now - age));
        ASSERT_TRUE(q.exec());
    }
    EXPECT_EQ(
        call("GET", QStringLiteral("/logdrop.php"), {}, "drop=1&userid=10002&modefunc=x").body,
        "OK");
    QSqlQuery q(m_service->database().db());
    // Ordering by time ascending puts the ages in descending order: the oldest kept report first,
    // the new one last.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT at FROM drops ORDER BY at")));
    QList<qint64> ages;
    while (q.next()) ages.append(now - q.value(0).toLongLong());
    ASSERT_EQ(ages.size(), 3) << "two reports older than a week are gone";
    EXPECT_EQ(ages[0], 7 * day - 3600);
    EXPECT_EQ(ages[1], day);
    // The new report's age may reach one second if the clock ticks between reading now and the
    // insert.
    EXPECT_LE(ages[2], 1) << "the new report";
}

}  // namespace
}  // namespace velmora::server
