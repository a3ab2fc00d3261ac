// The video login against the web service's real sessions.
#include "server/video/weblogincheck.h"

#include "../../web/tests/webfixture.h"
#include "server/web/userstore.h"

namespace velmora::server {
namespace {

// Runs the video login check against a web service fixture. loginFrom posts the web login form
// from a given address and requires errid 200.
class VideoWebLogin : public WebServiceTest {
protected:
    // Logs alice (10001) in from `address`; returns her token.
    QString loginFrom(const QString& address) {
        const QString token = newToken();
        WebRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/user/login.php");
        request.form = ParseForm(
            loginForm(QStringLiteral("alice"), QStringLiteral("velmora"), token, "username"));
        request.remote = QHostAddress(address);
        EXPECT_EQ(xmlFields(m_service->handle(request).body)["errid"], QStringLiteral("200"));
        return token;
    }
    std::optional<VideoAccount> check(const std::string& name, const QString& password,
                                      const std::string& address) {
        // A new WebVideoLogin is built over the service's sessions and users on each call, so
        // every check sees the current session state.
        WebVideoLogin login(m_service->sessions(), m_service->users());
        return login.check(name, password.toStdString(), address);
    }
};

TEST_F(VideoWebLogin, TokenOrSameAddressLogsTheMemberIn) {
    const QString token = loginFrom(QStringLiteral("::ffff:192.0.2.7"));
    struct Case {
        const char* name;
        std::string user;
        QString password;
        std::string address;
        bool ok;
    };
    const Case cases[] = {
        {"live token", "10001", token, "198.51.100.1", true},
        {"token of another member", "10002", token, "192.0.2.7", false},
        {"wrong token", "10001", QString(43, QLatin1Char('A')), "192.0.2.7", false},
        {"empty password, same address", "10001", QString(), "192.0.2.7", true},
        {"empty password, other address", "10001", QString(), "192.0.2.8", false},
        {"empty password, member without session", "10002", QString(), "192.0.2.7", false},
        {"name that is not an id", "alice", token, "192.0.2.7", false},
        {"id with a leading zero", "010001", token, "192.0.2.7", false},
    };
    for (const Case& c : cases) {
        const auto account = check(c.user, c.password, c.address);
        EXPECT_EQ(account.has_value(), c.ok) << c.name;
        if (account) {
            EXPECT_EQ(account->userId, 10001) << c.name;
        }
    }
}

TEST_F(VideoWebLogin, TheLastWebRequestDecidesAndAnEndedSessionCountsNoMore) {
    const QString token = loginFrom(QStringLiteral("192.0.2.7"));
    WebRequest online;
    online.method = "GET";
    online.path = QStringLiteral("/info/online.php");
    online.query = ParseForm("token=" + token.toLatin1());
    online.remote = QHostAddress(QStringLiteral("203.0.113.9"));
    m_service->handle(online);
    EXPECT_FALSE(check("10001", QString(), "192.0.2.7"));
    EXPECT_TRUE(check("10001", QString(), "203.0.113.9"));

    // Past the session's life, neither the token nor the empty password logs the member in.
    m_now += 601;  // idle past the session's life
    EXPECT_FALSE(check("10001", QString(), "203.0.113.9"));
    EXPECT_FALSE(check("10001", token, "203.0.113.9"));
}

}  // namespace
}  // namespace velmora::server
