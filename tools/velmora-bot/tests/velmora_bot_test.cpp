// velmora-bot from outside: its arguments, and whole games of three bots through the stand-in
// (web service and room servers in this process, the bots a real process with the real game
// plug-in): every game printed with changes that sum to zero, and the profile service's points
// of the three players summing to zero afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "botrunner.h"
#include "hall/foundation/web/httprequest.h"
#include "hall/foundation/web/session.h"
#include "hall/room/gameclientcore.h"
#include "hall/room/roomsession.h"
#include "hall/shell/core/loginmodel.h"
#include "protocol/publicfunc.h"
#include "server/room/roomserverhost.h"
#include "server/room/roomservices.h"
#include "server/room/roomtcpserver.h"
#include "server/velmora-server/serverapp.h"
#include "testsupport/standinthread.h"
#include "testsupport/waitfor.h"

using namespace velmora;
using velmora::bot::ParseBotArguments;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "velmora_bot_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

TEST(BotArguments, AreCheckedWhole) {
    const QStringList base{"--bootstrap", "http://h/s", "--room",     "101",
                           "--users",     "a,b",        "--password", "pw"};
    const auto ok = ParseBotArguments(base + QStringList{"--table", "2", "--games", "3"});
    ASSERT_TRUE(ok.options) << ok.error.toStdString();
    EXPECT_EQ(ok.options->users, (QStringList{"a", "b"}));
    EXPECT_EQ(ok.options->table, 2);
    EXPECT_EQ(ok.options->games, 3);
    EXPECT_EQ(ParseBotArguments(base).options->games, 0);  // until stopped

    const QList<QStringList> bad{
        {},
        base.mid(0, 6),                                     // no password
        base + QStringList{"--games"},                      // a flag without its value
        base + QStringList{"--games", "0"},                 // not a count
        base + QStringList{"--table", "x"},                 // not a number
        base + QStringList{"--colour", "red"},              // unknown
        QStringList(base).replaceInStrings("a,b", "a,,b"),  // an empty name
        QStringList(base).replaceInStrings("a,b", "a,a"),   // a name twice
        QStringList(base).replaceInStrings("101", "-1"),
    };
    for (const QStringList& args : bad) {
        const auto parsed = ParseBotArguments(args);
        EXPECT_FALSE(parsed.options) << args.join(' ').toStdString();
        EXPECT_FALSE(parsed.error.isEmpty());
    }
}

TEST(BotTableChoice, TakesTheFirstTableWithEnoughFreeSeats) {
    // Table 1 full, table 2 has one free seat, table 3 two, table 4 three.
    auto free = [](int t, int s) { return (t == 2 && s == 3) || (t == 3 && s != 1) || t == 4; };
    EXPECT_EQ(bot::FirstTableWithFreeSeats(4, 3, 1, free), 2);
    EXPECT_EQ(bot::FirstTableWithFreeSeats(4, 3, 2, free), 3);
    EXPECT_EQ(bot::FirstTableWithFreeSeats(4, 3, 3, free), 4);
    EXPECT_EQ(bot::FirstTableWithFreeSeats(3, 3, 3, free), 0);
}

class BotRun : public ::testing::Test {
protected:
    testsupport::StandInThread standIn;
    void SetUp() override {
        app();
        QString error;
        ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    }
    std::unique_ptr<QProcess> bots(const QStringList& extra) {
        auto p = std::make_unique<QProcess>();
        p->start(qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/velmora-bot"),
                 QStringList{"--bootstrap", standIn.bootstrapUrl(), "--room", "101", "--password",
                             "velmora"} +
                     extra);
        return p;
    }
    static bool finished(QProcess& p, int ms) {
        return testsupport::waitFor([&] { return p.state() == QProcess::NotRunning; }, ms);
    }
    // The points the profile service reports for the ids, asked as dave.
    QList<qint64> profilePoints(const QStringList& ids) {
        const auto session =
            hall::ParseSessionReply(hall::HttpRequest(standIn.bootstrapUrl(), "GET"));
        if (!session) return {};
        const QString hash = protocol::Md5Hex(QStringLiteral("velmora"));
        const auto login = hall::ParseLoginReply(
            hall::HttpRequest(session->value(QStringLiteral("loginurl")), QStringLiteral("POST"),
                              hall::LoginForm(QStringLiteral("dave"), hash, session->token, false)),
            hash);
        if (!login.ok) return {};
        const QString reply = hall::HttpRequest(
            session->value(QStringLiteral("userinfourl")), QStringLiteral("POST"),
            QStringLiteral("userid=%1&token=%2&gameid=1").arg(ids.join(','), session->token));
        QList<qint64> points;
        for (const QString& line : reply.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            points << line.split(QLatin1Char('|')).value(11).toLongLong();
        return points;
    }
};

TEST_F(BotRun, ThreeBotsFinishGamesWhoseScoresSumToZero) {
    auto p = bots({"--users", "alice,bob,carol", "--games", "2", "--table", "2"});
    ASSERT_TRUE(finished(*p, 240000)) << "still running";
    const QString err = QString::fromUtf8(p->readAllStandardError());
    ASSERT_EQ(p->exitCode(), 0) << err.toStdString();
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString() << err.toStdString();
    static const QRegularExpression kLine(
        QStringLiteral("^game (\\d+) scores (-?\\d+),(-?\\d+),(-?\\d+)$"));
    for (int k = 0; k < lines.size(); ++k) {
        const auto m = kLine.match(lines[k]);
        ASSERT_TRUE(m.hasMatch()) << lines[k].toStdString();
        EXPECT_EQ(m.captured(1).toInt(), k + 1);
        const qint64 s[3] = {m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                             m.captured(4).toLongLong()};
        EXPECT_EQ(s[0] + s[1] + s[2], 0) << lines[k].toStdString();
        EXPECT_NE(s[0], 0) << "a scored game moves every seat";
    }
    const QList<qint64> points = profilePoints({"10001", "10002", "10003"});
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0] + points[1] + points[2], 0);
}

// A bot joining a table where two others already sit takes the free seat (the seats come from
// the member records, as bots fetch no profiles) and the three play a game.
TEST_F(BotRun, ABotJoinsATableWhereTwoOthersSit) {
    auto pair = bots({"--users", "carol,dave", "--table", "2"});
    ASSERT_TRUE(pair->waitForStarted());
    // Both sit at table 2 of room 101 (the first room server's).
    auto seated = [&] {
        int n = 0;
        standIn.call([&n](server::ServerApp& app) {
            n = app.rooms()->host()->servers().front()->core().seatedCount(101, 2);
        });
        return n;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return seated() == 2; }, 60000)) << seated();
    auto third = bots({"--users", "alice", "--table", "2", "--games", "1"});
    ASSERT_TRUE(finished(*third, 120000)) << "still running";
    EXPECT_EQ(third->exitCode(), 0) << third->readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(third->readAllStandardOutput()).startsWith("game 1 scores "));
    pair->terminate();
    EXPECT_TRUE(finished(*pair, 30000));
}

TEST_F(BotRun, AFailedLoginEndsTheRunWithItsReason) {
    auto p = bots({"--users", "alice,nobody", "--games", "1"});
    ASSERT_TRUE(finished(*p, 60000));
    EXPECT_NE(p->exitCode(), 0);
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("nobody"))) << err.toStdString();
    EXPECT_TRUE(p->readAllStandardOutput().isEmpty());
}

// The bots in this process: one bot's connection is cut during a game; its room client
// reconnects to the same seat, its plug-in stays and is brought back in step, and the table
// finishes its games.
TEST_F(BotRun, ABotWhoseConnectionIsCutMidGameComesBackAndTheGamesGoOn) {
    QTemporaryDir config;
    struct Environment {
        QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        ~Environment() {
            qputenv("XDG_CONFIG_HOME", savedConfig);
            qunsetenv("VELMORA_PLUGIN_AUTOPLAY");
        }
    } restore;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("VELMORA_PLUGIN_AUTOPLAY", "1");

    bot::BotOptions options;
    options.bootstrapUrl = standIn.bootstrapUrl();
    options.roomId = 101;
    options.users = QStringList{"alice", "bob", "carol"};
    options.password = QStringLiteral("velmora");
    options.table = 3;
    options.games = 2;
    bot::BotRunner runner(options, qEnvironmentVariable("VELMORA_BIN_DIR") + QLatin1Char('/'));
    int exitCode = -1;
    QObject::connect(&runner, &bot::BotRunner::finished, [&](int code) { exitCode = code; });
    runner.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return runner.bot(1).playing(); }, 60000))
        << "no game started";

    bot::BotPlayer& bob = runner.bot(1);
    bob.session().socket().close();
    bob.core().onDisconnected();
    EXPECT_TRUE(bob.pluginOpen());
    ASSERT_TRUE(testsupport::waitFor([&] { return !bob.core().bDrop(); }, 30000))
        << "bob did not come back";
    EXPECT_EQ(bob.core().iDesk, 3);
    EXPECT_TRUE(bob.pluginOpen());

    ASSERT_TRUE(testsupport::waitFor([&] { return exitCode >= 0; }, 240000))
        << "games finished: " << runner.gamesFinished();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(runner.gamesFinished(), 2);
}

}  // namespace
