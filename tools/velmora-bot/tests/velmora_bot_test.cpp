// velmora-bot from outside: its arguments, and whole games of three bots through the stand-in
// (web service and room servers in this process, the bots a real process with the real game
// plug-in): every game printed with changes that sum to zero, and the profile service's points
// of the three players summing to zero afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <deque>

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
#include "server/web/webdatabase.h"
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

// The points the profile service reports for the ids, asked as dave.
QList<qint64> ProfilePoints(const QString& bootstrapUrl, const QStringList& ids) {
    const auto session = hall::ParseSessionReply(hall::HttpRequest(bootstrapUrl, "GET"));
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

// Bots in this process need a registry of their own (the plug-in's class) and the plug-in
// playing its seat; both are put back afterwards.
struct InProcessBots {
    explicit InProcessBots(const QTemporaryDir& config) {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qputenv("VELMORA_PLUGIN_AUTOPLAY", "1");
    }
    ~InProcessBots() {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qunsetenv("VELMORA_PLUGIN_AUTOPLAY");
    }
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
};

// alice, bob and carol at `table` of room 101 for `games` games.
bot::BotOptions threeBots(const QString& bootstrapUrl, int table, int games) {
    bot::BotOptions options;
    options.bootstrapUrl = bootstrapUrl;
    options.roomId = 101;
    options.users = QStringList{"alice", "bob", "carol"};
    options.password = QStringLiteral("velmora");
    options.table = table;
    options.games = games;
    return options;
}

// An HTTP CONNECT proxy for one bot's room connection that can be frozen: it then stops
// reading on both sides (small read buffers, so the room server's sends back up in TCP too)
// and forwards nothing, as a connection hanging in the network would.
class FreezableProxy : public QObject {
public:
    FreezableProxy() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    void freeze(bool on) {
        m_frozen = on;
        if (!on)
            for (auto& l : m_links) pump(l);
    }
    // Bytes each way that waited in the proxy while frozen.
    qint64 heldFromServer() const {
        qint64 n = 0;
        for (const auto& l : m_links) n += l.upstream->bytesAvailable();
        return n;
    }
    qint64 heldFromBot() const {
        qint64 n = 0;
        for (const auto& l : m_links) n += l.client->bytesAvailable();
        return n;
    }

private:
    struct Link {
        QTcpSocket* client = nullptr;
        QTcpSocket* upstream = nullptr;
        bool open = false;  // the CONNECT was answered
    };
    void accept() {
        while (QTcpSocket* c = m_server.nextPendingConnection()) {
            c->setReadBufferSize(4096);
            auto* up = new QTcpSocket(this);
            up->setReadBufferSize(4096);
            m_links.push_back({c, up, false});
            const size_t index = m_links.size() - 1;
            QObject::connect(c, &QTcpSocket::readyRead, this,
                             [this, index] { pump(m_links[index]); });
            QObject::connect(up, &QTcpSocket::readyRead, this,
                             [this, index] { pump(m_links[index]); });
            QObject::connect(up, &QTcpSocket::connected, this, [this, index] {
                Link& l = m_links[index];
                l.open = true;
                l.client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                pump(l);
            });
            QObject::connect(c, &QTcpSocket::disconnected, up, &QTcpSocket::disconnectFromHost);
            QObject::connect(up, &QTcpSocket::disconnected, c, &QTcpSocket::disconnectFromHost);
        }
    }
    void pump(Link& l) {
        if (!l.open) {
            // "CONNECT host:port HTTP/1.1" and headers up to the blank line.
            const QByteArray head = l.client->peek(4096);
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0 || l.upstream->state() != QAbstractSocket::UnconnectedState) return;
            l.client->read(end + 4);
            const QList<QByteArray> target = head.split(' ').value(1).split(':');
            l.upstream->connectToHost(QString::fromLatin1(target.value(0)),
                                      quint16(target.value(1).toUInt()));
            return;
        }
        if (m_frozen) return;
        if (l.client->bytesAvailable() > 0) l.upstream->write(l.client->readAll());
        if (l.upstream->bytesAvailable() > 0) l.client->write(l.upstream->readAll());
    }

    QTcpServer m_server;
    std::deque<Link> m_links;
    bool m_frozen = false;
};

class BotRun : public ::testing::Test {
protected:
    // alice, bob and carol at `table` of room 101 for `games` games.
    bot::BotOptions inProcessOptions(int table, int games) const {
        return threeBots(standIn.bootstrapUrl(), table, games);
    }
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
    QList<qint64> profilePoints(const QStringList& ids) {
        return ProfilePoints(standIn.bootstrapUrl(), ids);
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

// The plug-ins' own view of the game, read through their probe after every frame each one was
// handed or sent: the three replicas go through the same states, move by move, in both games.
TEST_F(BotRun, EveryPlugInHoldsTheSameGameAfterEveryMove) {
    QTemporaryDir config;
    InProcessBots environment(config);
    bot::BotRunner runner(inProcessOptions(4, 2), qEnvironmentVariable("VELMORA_BIN_DIR") + '/');
    int exitCode = -1;
    QObject::connect(&runner, &bot::BotRunner::finished, [&](int code) { exitCode = code; });
    runner.start();
    // Each replica's states in the order it went through them (a repeat is one state).
    std::array<QList<QByteArray>, 3> states;
    for (int i = 0; i < 3; ++i) {
        bot::BotPlayer& b = runner.bot(i);
        b.setFrameObserver([&states, &b, i] {
            const QByteArray state = b.gameState();
            // The states of the game's moves: from the deal through the bidding and the play.
            // An own move applied before its echo is this member's alone until the echo. The
            // start and the end of a game are no moves: the host deals as the game starts and
            // closes the game with its last move, the others get each step as a frame of its
            // own, so those passing states differ by design.
            if (state.endsWith(";pending") || state.endsWith(";over") || state.endsWith(";idle"))
                return;
            if (!state.isEmpty() && (states[i].isEmpty() || states[i].back() != state))
                states[i].append(state);
        });
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return exitCode >= 0; }, 240000))
        << "games finished: " << runner.gamesFinished();
    ASSERT_EQ(exitCode, 0);
    ASSERT_EQ(runner.gamesFinished(), 2);

    // Compared until the shortest record ends (the bots leave one after the other).
    for (auto& list : states) ASSERT_FALSE(list.isEmpty());
    if (qEnvironmentVariableIsSet("VELMORA_DUMP_STATES"))
        for (int i = 0; i < 3; ++i)
            for (const QByteArray& st : states[i]) std::printf("R%d %s\n", i, st.constData());
    const qsizetype common = std::min({states[0].size(), states[1].size(), states[2].size()});
    int deals = 0;
    for (qsizetype k = 0; k < common; ++k) {
        ASSERT_EQ(states[1][k].toStdString(), states[0][k].toStdString()) << "state " << k;
        ASSERT_EQ(states[2][k].toStdString(), states[0][k].toStdString()) << "state " << k;
        if (k > 0 && states[0][k].endsWith(";bidding") && !states[0][k - 1].endsWith(";bidding"))
            ++deals;
    }
    EXPECT_GE(deals, 1) << "both games' moves were compared";
    // A game has a deal, bids and at least 17 plays or passes: the probe saw each move.
    EXPECT_GT(common, 2 * 20);
}

// A fourth bot in the same process whose room connection hangs (nothing it sends arrives,
// nothing for it is delivered) while it sits at another table: the three others finish their
// games all the same, and the hung bot is still at its table once the connection moves again.
TEST_F(BotRun, OneBotsStalledConnectionDoesNotHoldUpTheOthers) {
    QTemporaryDir config;
    InProcessBots environment(config);
    const QString bin = qEnvironmentVariable("VELMORA_BIN_DIR") + QLatin1Char('/');
    FreezableProxy proxy;
    ASSERT_NE(proxy.port(), 0);
    bot::BotSettings settings;
    settings.bootstrapUrl = standIn.bootstrapUrl();
    settings.roomId = 101;
    settings.password = QStringLiteral("velmora");
    settings.appPath = bin;
    settings.documentsPath = config.path() + QStringLiteral("/dave/");
    settings.roomProxy.ProxyOn = true;
    settings.roomProxy.server = QStringLiteral("127.0.0.1");
    settings.roomProxy.port = QString::number(proxy.port());
    settings.roomProxy.ProxyType = 0;
    bot::BotPlayer dave(settings, QStringLiteral("dave"));
    QString failure;
    QObject::connect(&dave, &bot::BotPlayer::failed, [&](const QString& why) { failure = why; });
    dave.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return dave.entered() || !failure.isEmpty(); }, 60000));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    dave.sit(6, 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return dave.seated() || !failure.isEmpty(); }, 30000));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    proxy.freeze(true);
    dave.say(QStringLiteral("有人吗"));  // written into the hung connection

    bot::BotRunner runner(inProcessOptions(5, 2), bin);
    int exitCode = -1;
    QObject::connect(&runner, &bot::BotRunner::finished, [&](int code) { exitCode = code; });
    runner.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return exitCode >= 0; }, 240000))
        << "games finished: " << runner.gamesFinished();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(runner.gamesFinished(), 2);
    // The stall was real throughout: dave's line never left the proxy, and the room's news
    // of the others (entries, seats, game starts) waited for it there.
    EXPECT_GT(proxy.heldFromBot(), 0);
    EXPECT_GT(proxy.heldFromServer(), 0);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();

    proxy.freeze(false);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return proxy.heldFromBot() == 0 && proxy.heldFromServer() == 0; }, 30000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return dave.seated() && !dave.core().bDrop() && dave.core().iDesk == 6; }, 60000));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// The room server as a process of its own on the stand-in's database, killed in the middle of
// a game and started again on the same address: every bot comes back to its seat, the games
// go on to their end, and the points the profile service reports sum to zero.
TEST(BotRestart, TheRoomServerKilledMidGameAndStartedAgainBringsEverySeatBack) {
    app();
    testsupport::StandInThread::Options standInOptions;
    standInOptions.rooms = false;
    testsupport::StandInThread standIn(standInOptions);
    QString error;
    ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    server::WebDatabase database(server::WebDatabase::defaultFile(standIn.dataFolder()));
    ASSERT_TRUE(database.isOpen()) << database.errorText().toStdString();
    quint16 port = 0;
    {
        QTcpServer probe;  // a free port for both runs of the room server
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QSqlQuery q(database.db());
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE rooms SET serverip = '127.0.0.1', serverport = %1"
                                      " WHERE id = 101")
                           .arg(port)));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    auto roomServer = [&] {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(
            qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/velmora-roomserver"),
            {QStringLiteral("--data"), standIn.dataFolder(), QStringLiteral("--listen"), address});
        return p;
    };
    auto listening = [&](QProcess& p, QString& output) {
        return testsupport::waitFor([&] {
                   output += QString::fromLocal8Bit(p.readAll());
                   return output.contains(QStringLiteral("room server on ") + address) ||
                          p.state() == QProcess::NotRunning;
               }) &&
               p.state() == QProcess::Running;
    };
    QString output;
    auto first = roomServer();
    ASSERT_TRUE(listening(*first, output)) << output.toStdString();

    QTemporaryDir config;
    InProcessBots environment(config);
    bot::BotRunner runner(threeBots(standIn.bootstrapUrl(), 2, 2),
                          qEnvironmentVariable("VELMORA_BIN_DIR") + QLatin1Char('/'));
    int exitCode = -1;
    QObject::connect(&runner, &bot::BotRunner::finished, [&](int code) { exitCode = code; });
    runner.start();
    auto allPlaying = [&] {
        for (int i = 0; i < 3; ++i)
            if (!runner.bot(i).playing() || runner.bot(i).core().bDrop()) return false;
        return true;
    };
    // Playing, and the room server has stored the three places as playing.
    auto storedPlaying = [&] {
        QSqlQuery count(database.db());
        return count.exec(QStringLiteral("SELECT COUNT(*) FROM room_places WHERE serverport = %1"
                                         " AND status = 5 AND playing = 1")
                              .arg(port)) &&
               count.next() && count.value(0).toInt() == 3;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return allPlaying() && storedPlaying(); }, 90000))
        << "no game started";

    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            for (int i = 0; i < 3; ++i)
                if (!runner.bot(i).core().bDrop()) return false;
            return true;
        },
        30000))
        << "the bots did not notice";
    output.clear();
    auto second = roomServer();
    ASSERT_TRUE(listening(*second, output)) << output.toStdString();
    ASSERT_TRUE(testsupport::waitFor(allPlaying, 60000)) << output.toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runner.bot(i).core().iDesk, 2);
        EXPECT_TRUE(runner.bot(i).pluginOpen());
    }

    ASSERT_TRUE(testsupport::waitFor([&] { return exitCode >= 0; }, 240000))
        << "games finished: " << runner.gamesFinished() << "\n"
        << (output + QString::fromLocal8Bit(second->readAll())).toStdString();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(runner.gamesFinished(), 2);
    // The room server writes each game's results within a second (a win, loss or draw for
    // each of the three); then the profile service reports them.
    auto counted = [&] {
        QSqlQuery stats(database.db());
        return stats.exec(QStringLiteral("SELECT SUM(wins + losses + draws) FROM player_stats"
                                         " WHERE user_id IN (10001, 10002, 10003)")) &&
                       stats.next()
                   ? stats.value(0).toInt()
                   : -1;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return counted() >= 6; }, 15000)) << counted();
    const QList<qint64> points = ProfilePoints(standIn.bootstrapUrl(), {"10001", "10002", "10003"});
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0] + points[1] + points[2], 0);
    second->terminate();
    second->waitForFinished(10000);
}

// The bots in this process: one bot's connection is cut during a game; its room client
// reconnects to the same seat, its plug-in stays and is brought back in step, and the table
// finishes its games.
TEST_F(BotRun, ABotWhoseConnectionIsCutMidGameComesBackAndTheGamesGoOn) {
    QTemporaryDir config;
    InProcessBots environment(config);
    bot::BotRunner runner(inProcessOptions(3, 2),
                          qEnvironmentVariable("VELMORA_BIN_DIR") + QLatin1Char('/'));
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
