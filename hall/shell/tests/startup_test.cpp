/*
 * Drives RunStartup through a fake StartupHost that records each step, so each test checks both
 * the returned StartupEnd and the exact sequence: lock, session, login, main window, exit notice.
 * The fake writes into the HallContext singleton as the real steps would, which is why the fixture
 * resets it before and after every test. Decisions such as another instance running or the login
 * failing are plain fields that the test sets before running.
 */
#include "hall/shell/core/startup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hall/foundation/hallcontext.h"

using namespace velmora::hall;

namespace {

// Records the steps the sequence takes; each decision is set by the test.
class FakeStartupHost : public StartupHost {
public:
    // Gives each host its own program folder and registry file.
    QTemporaryDir dir;
    velmora::platform::RegistryStore store{dir.path() + QStringLiteral("/registry.json")};
    bool otherInstance = false;
    bool sessionOk = true;
    bool loginOk = true;
    QString exitMessage;  // set by the "main window"
    // The answer returned when the sequence asks about logging in again.
    bool retry = false;
    QStringList steps;
    QString reloginText;
    QString exitUrl;

    bool acquireSingleInstance() override {
        steps << "lock";
        return !otherInstance;
    }
    void activateRunningInstance() override { steps << "raise"; }
    void releaseSingleInstance() override { steps << "unlock"; }
    QString programFolder() override { return dir.path() + QStringLiteral("/"); }
    QString documentsFolder() override { return dir.path() + QStringLiteral("/docs/"); }
    velmora::platform::RegistryStore& registry() override { return store; }
    // On success the session supplies the token and the exiturl service value that the exit notice
    // is built from.
    bool getSession() override {
        steps << "session";
        if (sessionOk) {
            HallContext::instance().Token = QStringLiteral("T9");
            HallContext::instance().ServiceValues.insert(QStringLiteral("exiturl"),
                                                         QStringLiteral("http://h/user/exit.php"));
        }
        return sessionOk;
    }
    // The sequence learns the login outcome only through LoginOK in the shared context.
    void runLogin() override {
        steps << "login";
        HallContext::instance().LoginOK = loginOk;
    }
    void runMainWindow() override {
        steps << "main";
        // A non-empty ExitMessage is what makes the sequence ask about logging in again.
        HallContext::instance().ExitMessage = exitMessage;
    }
    bool askRelogin(const QString& text) override {
        steps << "ask";
        reloginText = text;
        return retry;
    }
    bool restartProgram() override {
        steps << "restart";
        return true;
    }
    void sendExitRequest(const QString& url) override {
        steps << "exit";
        exitUrl = url;
    }
};

class StartupTest : public ::testing::Test {
protected:
    // HallContext is shared by the whole process; resetting it on both sides keeps one test's
    // token and flags out of the next.
    void SetUp() override { HallContext::reset(); }
    void TearDown() override { HallContext::reset(); }
    FakeStartupHost host;
};

}  // namespace

TEST_F(StartupTest, ASecondInstanceRaisesTheFirstAndSendsNothing) {
    host.otherInstance = true;
    // A second instance raises the first one and stops before any network step.
    EXPECT_EQ(RunStartup(host), StartupEnd::SecondInstance);
    EXPECT_EQ(host.steps, (QStringList{"lock", "raise"}));
}

TEST_F(StartupTest, ANormalRunEndsWithTheExitNotice) {
    EXPECT_EQ(RunStartup(host), StartupEnd::Closed);
    EXPECT_EQ(host.steps, (QStringList{"lock", "session", "login", "main", "exit"}));
    // The token is appended to exiturl as a query.
    EXPECT_EQ(host.exitUrl, QStringLiteral("http://h/user/exit.php?token=T9"));
    const HallContext& c = HallContext::instance();
    EXPECT_EQ(c.AppPath, host.dir.path() + QStringLiteral("/"));
    // With no game.ini in the folder, UpdateTime falls back to built-in text.
    EXPECT_EQ(c.UpdateTime, QStringLiteral("1.3.64.51"));  // no game.ini
    EXPECT_FALSE(c.DebugLogOn);
}

TEST_F(StartupTest, CancelledLoginOpensNoMainWindowButSendsTheExitNotice) {
    host.loginOk = false;
    EXPECT_EQ(RunStartup(host), StartupEnd::LoginCancelled);
    // A failed login still sends the exit notice, because the session provided an address.
    EXPECT_EQ(host.steps, (QStringList{"lock", "session", "login", "exit"}));
}

TEST_F(StartupTest, NoSessionSkipsTheLoginAndHasNoAddressToNotify) {
    host.sessionOk = false;
    EXPECT_EQ(RunStartup(host), StartupEnd::NoSession);
    // Without a session there is no exiturl, so no exit step is taken.
    EXPECT_EQ(host.steps, (QStringList{"lock", "session"}));
}

TEST_F(StartupTest, AnExpiredSessionOffersANewLogin) {
    host.exitMessage = QStringLiteral("过期");
    host.retry = true;
    // Choosing retry releases the lock before the restart, so the new process can take it, and the
    // exit notice is still sent last.
    EXPECT_EQ(RunStartup(host), StartupEnd::Restarted);
    EXPECT_EQ(host.steps, (QStringList{"lock", "session", "login", "main", "ask", "unlock",
                                       "restart", "exit"}));
    // The question is the exit message, a \r, then fixed text.
    EXPECT_EQ(host.reloginText, QStringLiteral("过期\r重试重新登录，取消退出游戏"));

    // The same host is reused: declining the retry closes normally, without unlock or restart.
    host.steps.clear();
    host.retry = false;
    EXPECT_EQ(RunStartup(host), StartupEnd::Closed);
    EXPECT_EQ(host.steps, (QStringList{"lock", "session", "login", "main", "ask", "exit"}));
}
