// zephcast-probe: its command line, and probes meeting through the stand-in video server.
#include "zephcastprobe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "server/video/videoserverhost.h"

namespace velmora::zephcast {
namespace {

TEST(ProbeArguments, CommandLineIsCheckedWhole) {
    const QStringList base = {"--server", "127.0.0.1:18200", "--user", "10001", "--password",
                              "",         "--room",          "4201"};
    QString error;
    const auto ok =
        ParseProbeArguments(base + QStringList{"--say", "你好", "--seconds", "2.5"}, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(ok->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ok->port, 18200);
    EXPECT_EQ(ok->room, 4201);
    EXPECT_EQ(ok->say, QStringLiteral("你好"));
    EXPECT_DOUBLE_EQ(ok->seconds, 2.5);
    EXPECT_DOUBLE_EQ(ParseProbeArguments(base, &error)->seconds, 5);
    const QStringList bad[] = {
        {"--server", "127.0.0.1", "--user", "1", "--password", "", "--room", "1"},
        {"--server", "127.0.0.1:70000", "--user", "1", "--password", "", "--room", "1"},
        {"--server", "127.0.0.1:1", "--user", "1", "--room", "1"},
        {"--server", "127.0.0.1:1", "--user", "1", "--password", "", "--room", "x"},
        base + QStringList{"--seconds", "-1"},
        base + QStringList{"--say"},
        base + QStringList{"--loud", "1"},
    };
    for (const QStringList& args : bad)
        EXPECT_FALSE(ParseProbeArguments(args, &error)) << args.join(' ').toStdString();
}

TEST(ProbeArguments, NotificationLinesNameTheEvent) {
    EXPECT_EQ(NotificationLine(kOnUserAtRoom, 10002, 1), QStringLiteral("user-enter 10002"));
    EXPECT_EQ(NotificationLine(kOnUserAtRoom, 10002, 0), QStringLiteral("user-leave 10002"));
    EXPECT_EQ(NotificationLine(kOnLoginSystem, 10001, 0), QStringLiteral("login 10001 0"));
}

class TokenLogins : public server::VideoLoginCheck {
public:
    std::optional<server::VideoAccount> check(const std::string& name, const std::string& password,
                                              const std::string&) override {
        const auto id = server::memberIdFromName(name);
        if (!id || password != "t" + name) return std::nullopt;
        return server::VideoAccount{*id};
    }
};

class ProbeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "zephcast_probe_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        server::VideoHostConfig config;
        config.port = 0;
        m_server = std::make_unique<server::VideoServerHost>(config, m_logins);
        QString error;
        ASSERT_TRUE(m_server->listen(&error)) << error.toStdString();
    }
    std::unique_ptr<QProcess> probe(const QStringList& extra) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        p->setProcessEnvironment(env);
        p->start(qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/zephcast-probe"),
                 QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(m_server->port()),
                             "--room", "4201"} +
                     extra);
        return p;
    }
    static bool finished(QProcess& p) {
        return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
    }
    static QStringList lines(QProcess& p) {
        return QString::fromUtf8(p.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    TokenLogins m_logins;
    std::unique_ptr<server::VideoServerHost> m_server;
};

TEST_F(ProbeRun, TwoProbesMeetAndOneSaysSomething) {
    auto first = probe({"--user", "10001", "--password", "t10001", "--seconds", "4"});
    // The second starts once the first is in the room.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server->core() && m_server->core()->roomMembers(4201) == 1; }, 10000));
    auto second =
        probe({"--user", "10002", "--password", "t10002", "--say", "你好 hello", "--seconds", "1"});
    ASSERT_TRUE(finished(*second));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    const QStringList secondLines = lines(*second);
    EXPECT_TRUE(secondLines.contains(QStringLiteral("login 10002 0")))
        << secondLines.join('|').toStdString();
    EXPECT_TRUE(secondLines.contains(QStringLiteral("enter-room 4201 0")));
    EXPECT_TRUE(secondLines.contains(QStringLiteral("online 2 4201")));
    ASSERT_TRUE(finished(*first));
    EXPECT_EQ(first->exitCode(), 0);
    const QStringList firstLines = lines(*first);
    const qsizetype enter = firstLines.indexOf(QStringLiteral("user-enter 10002"));
    const qsizetype text = firstLines.indexOf(QStringLiteral("text 10002 你好 hello"));
    const qsizetype leave = firstLines.indexOf(QStringLiteral("user-leave 10002"));
    EXPECT_TRUE(enter >= 0 && text > enter && leave > text) << firstLines.join('|').toStdString();
}

TEST_F(ProbeRun, RefusedLoginExitsWithOne) {
    auto p = probe({"--user", "10001", "--password", "wrong", "--seconds", "1"});
    ASSERT_TRUE(finished(*p));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(lines(*p).contains(QStringLiteral("login 0 1")));
}

}  // namespace
}  // namespace velmora::zephcast
