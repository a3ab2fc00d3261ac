// Scale-out: the web service and two room server processes on one PostgreSQL database. Three
// velmora-bot players on each room server play two games at once; every applied change reaches
// the accounts, across a restart of the database server between the games, and the web
// service's profile answer reports each player's sum (the six summing to zero).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <array>
#include <memory>

#include "protocol/publicfunc.h"
#include "server/web/playerstatsstore.h"
#include "server/web/sessionstore.h"
#include "server/web/userstore.h"
#include "server/web/webdatabase.h"
#include "server/web/webservice.h"
#include "testsupport/postgrescluster.h"
#include "testsupport/roomlineclient.h"
#include "testsupport/standinthread.h"
#include "testsupport/waitfor.h"

namespace velmora::server {
namespace {

using testsupport::RoomLineClient;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "scaleout_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

QString program(const char* name) {
    return qEnvironmentVariable("VELMORA_BIN_DIR") + QLatin1Char('/') + QLatin1String(name);
}

// A stand-in program as its own process; its output is collected so that the test can wait
// for the line that says where it listens.
class ServerProcess {
public:
    ServerProcess(const char* name, const QStringList& arguments) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += QString::fromLocal8Bit(m_process.readAll()); });
        m_process.start(program(name), arguments);
    }
    ~ServerProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) m_process.kill();
    }
    // The first capture of `pattern` in the output, once it appears.
    QString waitForLine(const QRegularExpression& pattern) {
        QString found;
        testsupport::waitFor([&] {
            const auto match = pattern.match(m_output);
            if (match.hasMatch()) found = match.captured(1);
            return match.hasMatch() || m_process.state() == QProcess::NotRunning;
        });
        return found;
    }
    const QString& output() const { return m_output; }
    // Stops it as an operator does (SIGTERM); true when it then ended by itself with status 0.
    bool stop() {
        m_process.terminate();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QString m_output;
};

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray httpPost(const QString& url, const QByteArray& body) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    testsupport::waitForSignal(reply.get(), &QNetworkReply::finished);
    return reply->readAll();
}

// velmora-bot as a process: `users` at `table` of `room` for `games` games. Its home and
// configuration are the run's own (the plug-in's class goes into that registry).
std::unique_ptr<QProcess> startBots(const QString& bootstrapUrl, const QTemporaryDir& home,
                                    qint32 room, int table, const QStringList& users, int games) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    p->setProcessEnvironment(env);
    p->start(program("velmora-bot"),
             {QStringLiteral("--bootstrap"), bootstrapUrl, QStringLiteral("--room"),
              QString::number(room), QStringLiteral("--users"), users.join(QLatin1Char(',')),
              QStringLiteral("--password"), QStringLiteral("velmora"), QStringLiteral("--table"),
              QString::number(table), QStringLiteral("--games"), QString::number(games)});
    return p;
}

// The "game K scores S0,S1,S2" lines a bot run printed so far, as the three changes.
std::vector<std::array<qint64, 3>> printedGames(const QString& output) {
    static const QRegularExpression kLine(
        QStringLiteral("^game (\\d+) scores (-?\\d+),(-?\\d+),(-?\\d+)$"),
        QRegularExpression::MultilineOption);
    std::vector<std::array<qint64, 3>> games;
    for (auto it = kLine.globalMatch(output); it.hasNext();) {
        const auto m = it.next();
        games.push_back(
            {m.captured(2).toLongLong(), m.captured(3).toLongLong(), m.captured(4).toLongLong()});
    }
    return games;
}

// Three players sit at `table` of `room`, get ready, and the host (seat 0) reports `list`.
void playOneGame(quint16 port, qint32 room, int table, const std::vector<qint64>& players,
                 const std::vector<SessionInfo>& sessions, const QString& list) {
    std::vector<std::unique_ptr<RoomLineClient>> clients;
    for (size_t i = 0; i < players.size(); ++i) {
        const SessionInfo& s = sessions[size_t(players[i] - 10001)];
        // Right after the database restarted, a room server's first look at the session may
        // fail (its connection is opened again within a second): log in again then.
        std::unique_ptr<RoomLineClient> c;
        ASSERT_TRUE(testsupport::waitFor([&] {
            c = std::make_unique<RoomLineClient>(port, s.token, players[i], s.encodeKey);
            return c->login();
        })) << players[i];
        c->request(11, QStringLiteral("roomid=%1").arg(room));
        ASSERT_TRUE(c->waitFor(11, true).has_value());
        c->request(13,
                   QStringLiteral("roomid=%1&tableid=%2&seatindex=%3").arg(room).arg(table).arg(i));
        const auto seated = c->waitFor(13, true);
        ASSERT_TRUE(seated.has_value());
        ASSERT_EQ(seated->command, 1) << seated->data.toStdString();
        clients.push_back(std::move(c));
    }
    for (auto& c : clients) c->request(16);
    const auto started = clients[0]->next(
        [](const protocol::STRU_DATA& p) { return p.datatype == 1 && p.command == 3; });
    ASSERT_TRUE(started.has_value());
    ASSERT_EQ(protocol::BodyInt(started->data, QStringLiteral("adminid"), 0), players[0]);
    clients[0]->request(42, QStringLiteral("msg=") + protocol::UrlEncodeText(list));
    const auto accepted = clients[0]->waitFor(42, true);
    ASSERT_TRUE(accepted.has_value());
    ASSERT_EQ(accepted->command, 1) << accepted->data.toStdString();
    ASSERT_TRUE(clients[1]->waitFor(42, false).has_value());
}

// A room server writes its results once a second; one stopped by the operator (SIGTERM) right
// after a game was settled writes that game before it ends (SQLite: the same for every
// database).
TEST(ScaleOut, ARoomServerStoppedRightAfterAGameWritesItsResults) {
    app();
    testsupport::StandInThread::Options options;
    options.rooms = false;
    testsupport::StandInThread standIn(options);
    QString error;
    ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    WebDatabase database(WebDatabase::defaultFile(standIn.dataFolder()));
    ASSERT_TRUE(database.isOpen()) << database.errorText().toStdString();
    SessionStore sessionStore(database);
    std::vector<SessionInfo> sessions;
    for (qint64 id = 10001; id <= 10003; ++id) {
        sessions.push_back(*sessionStore.create());
        ASSERT_TRUE(sessionStore.bindUser(sessions.back().token, id));
    }
    const quint16 port = freePort();
    QSqlQuery q(database.db());
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE rooms SET serverip = '127.0.0.1', serverport = %1"
                                      " WHERE id = 101")
                           .arg(port)));
    ServerProcess room("velmora-roomserver",
                       {QStringLiteral("--data"), standIn.dataFolder(), QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_EQ(room.waitForLine(QRegularExpression(QStringLiteral("room server on (\\S+)"))),
              QStringLiteral("127.0.0.1:%1").arg(port))
        << room.output().toStdString();
    playOneGame(port, 101, 1, {10001, 10002, 10003}, sessions,
                QStringLiteral("masterid=10001&playerid1=10001&point1=2&playerid2=10002&"
                               "point2=-1&playerid3=10003&point3=-1"));
    ASSERT_TRUE(room.stop()) << room.output().toStdString();
    // The game is in the accounts once the process has ended.
    PlayerStatsStore stats(database);
    EXPECT_EQ(stats.stats(10001).point, 2);
    EXPECT_EQ(stats.stats(10002).point, -1);
    EXPECT_EQ(stats.stats(10003).point, -1);
}

TEST(ScaleOut, TwoRoomServerProcessesAndTheWebServiceShareOnePostgresDatabase) {
    app();
    testsupport::PostgresCluster postgres;
    QString why;
    if (!postgres.start(&why)) {
        if (postgres.unavailable()) GTEST_SKIP() << "PostgreSQL unavailable: " << why.toStdString();
        FAIL() << why.toStdString();
    }
    const QString url = postgres.url();
    QTemporaryDir data;
    ServerProcess web(
        "velmora-server",
        {QStringLiteral("--data"), data.path(), QStringLiteral("--database"), url,
         QStringLiteral("--web"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--demo"),
         QStringLiteral("--no-rooms"), QStringLiteral("--no-video")});
    const QString base =
        web.waitForLine(QRegularExpression(QStringLiteral("web service on (http://\\S+)")));
    ASSERT_FALSE(base.isEmpty()) << web.output().toStdString();

    // The test's own connection: three players more besides the four demo players (six bots
    // play at once; gus reads the profiles), and the rooms placed on two room servers (101 on the
    // first, 103 and 105 on the second).
    QString error;
    const auto location = DatabaseLocation::parse(url, &error);
    ASSERT_TRUE(location.has_value()) << error.toStdString();
    WebDatabase database(*location);
    ASSERT_TRUE(database.isOpen()) << database.errorText().toStdString();
    UserStore users(database);
    for (const char* name : {"erin", "fay", "gus"}) {
        UserRecord r;
        r.username = r.nickname = QString::fromLatin1(name);
        r.sex = QStringLiteral("女");
        r.money = 1000;
        ASSERT_TRUE(users.create(r, protocol::Md5Hex(QStringLiteral("velmora")).toLatin1(), 1000)
                        .has_value())
            << name;
    }
    const quint16 ports[] = {freePort(), freePort()};
    QSqlQuery q(database.db());
    ASSERT_TRUE(
        q.exec(QStringLiteral("UPDATE rooms SET serverport = %1 WHERE id = 101").arg(ports[0])));
    ASSERT_TRUE(q.exec(
        QStringLiteral("UPDATE rooms SET serverport = %1 WHERE id IN (103, 105)").arg(ports[1])));

    std::vector<std::unique_ptr<ServerProcess>> rooms;
    for (const quint16 port : ports) {
        rooms.push_back(std::make_unique<ServerProcess>(
            "velmora-roomserver",
            QStringList{QStringLiteral("--database"), url, QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:%1").arg(port)}));
        ASSERT_EQ(
            rooms.back()->waitForLine(QRegularExpression(QStringLiteral("room server on (\\S+)"))),
            QStringLiteral("127.0.0.1:%1").arg(port))
            << rooms.back()->output().toStdString();
    }
    auto serverLogs = [&] {
        QString all = web.output();
        for (const auto& r : rooms) all += r->output();
        return all.toStdString();
    };

    // Three bots on each room server at once, two games each.
    const QString bootstrap = base + QStringLiteral("/info/getsession.php");
    const QStringList trios[] = {{"alice", "bob", "carol"}, {"dave", "erin", "fay"}};
    QTemporaryDir homes[2];
    std::unique_ptr<QProcess> bots[] = {startBots(bootstrap, homes[0], 101, 1, trios[0], 2),
                                        startBots(bootstrap, homes[1], 103, 2, trios[1], 2)};
    QString printed[2];
    auto collect = [&] {
        for (int i = 0; i < 2; ++i)
            printed[i] += QString::fromUtf8(bots[i]->readAllStandardOutput());
    };
    // A room server stores its seated players' places (docs/room-server.md): the three of the
    // table, playing.
    auto stored = [&](quint16 port, const char* condition) {
        QSqlQuery count(database.db());
        return count.exec(QStringLiteral("SELECT COUNT(*) FROM room_places WHERE serverport = %1"
                                         " AND %2")
                              .arg(port)
                              .arg(QLatin1String(condition))) &&
               count.next() && count.value(0).toInt() == 3;
    };
    auto storedPlaying = [&](quint16 port) { return stored(port, "status = 5 AND playing = 1"); };
    // The second server is only watched: its games are short, so it is enough to see its three
    // players' places stored at all (seated or playing), whichever moment the poll catches.
    auto storedSeated = [&](quint16 port) { return stored(port, "status >= 3"); };
    // The first room server is stopped mid-game, once it has stored its three places as
    // playing. It writes what it gathered before it ends.
    bool secondStored = false;
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            collect();
            secondStored = secondStored || storedSeated(ports[1]);
            return storedPlaying(ports[0]) || bots[0]->state() == QProcess::NotRunning;
        },
        180000))
        << printed[0].toStdString() << serverLogs();
    ASSERT_EQ(bots[0]->state(), QProcess::Running) << serverLogs();
    ASSERT_TRUE(rooms[0]->stop()) << rooms[0]->output().toStdString();
    // The database restarts while that room server is down: every process opens its
    // connection again, and the room server started again on the same address reads its
    // players' places back from the database; its bots come back to their seats and play on.
    ASSERT_TRUE(postgres.restart(&why)) << why.toStdString();
    rooms[0] = std::make_unique<ServerProcess>(
        "velmora-roomserver",
        QStringList{QStringLiteral("--database"), url, QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:%1").arg(ports[0])});
    ASSERT_EQ(rooms[0]->waitForLine(QRegularExpression(QStringLiteral("room server on (\\S+)"))),
              QStringLiteral("127.0.0.1:%1").arg(ports[0]))
        << rooms[0]->output().toStdString();
    EXPECT_TRUE(rooms[0]->output().contains(QStringLiteral("holds 3 places")))
        << rooms[0]->output().toStdString();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                collect();
                secondStored = secondStored || storedSeated(ports[1]);
                return bots[i]->state() == QProcess::NotRunning;
            },
            180000))
            << "still running: " << printed[i].toStdString()
            << bots[i]->readAllStandardError().toStdString() << serverLogs();
        collect();
        EXPECT_EQ(bots[i]->exitCode(), 0)
            << bots[i]->readAllStandardError().toStdString() << serverLogs();
    }
    EXPECT_TRUE(secondStored) << "the second room server never stored its places";

    // id|name|face|sex|gold|address|vip|picture|sameip|flee|fleenum|points|wins|losses|...
    const QByteArray token = [&] {
        SessionStore sessionStore(database);
        const auto s = sessionStore.create();
        // Binding a session ends the player's others: gus, who does not play.
        return s && sessionStore.bindUser(s->token, 10007) ? s->token.toLatin1() : QByteArray();
    }();
    ASSERT_FALSE(token.isEmpty());
    auto profilePoints = [&] {
        QHash<qint64, qint64> out;
        const QByteArray body =
            httpPost(base + QStringLiteral("/user/userinfo.php"),
                     "userid=10001,10002,10003,10004,10005,10006&token=" + token);
        for (const QByteArray& line : body.split('\n')) {
            const QStringList fields = QString::fromLatin1(line.trimmed()).split(QLatin1Char('|'));
            if (fields.size() == 17) out.insert(fields[0].toLongLong(), fields[11].toLongLong());
        }
        return out;
    };
    // Each player's printed changes (the users sit in seat order at an empty table; the changes
    // are the ones the room server applied) add up to the points the profile service reports.
    const qint64 firstIds[] = {10001, 10004};
    QHash<qint64, qint64> expected;
    for (int i = 0; i < 2; ++i) {
        const auto games = printedGames(printed[i]);
        ASSERT_EQ(games.size(), 2u) << printed[i].toStdString();
        for (const auto& g : games) {
            EXPECT_EQ(g[0] + g[1] + g[2], 0) << printed[i].toStdString();
            EXPECT_NE(g[0], 0) << "a scored game moves every seat";
            for (int seat = 0; seat < 3; ++seat) expected[firstIds[i] + seat] += g[size_t(seat)];
        }
    }
    // The room servers write settled games once a second.
    QHash<qint64, qint64> got;
    auto text = [](const QHash<qint64, qint64>& points) {
        std::string out;
        for (qint64 id = 10001; id <= 10006; ++id)
            out += std::to_string(id) + "=" + std::to_string(points.value(id)) + " ";
        return out;
    };
    EXPECT_TRUE(testsupport::waitFor([&] { return (got = profilePoints()) == expected; }))
        << "expected " << text(expected) << "got " << text(got) << "\n"
        << printed[0].toStdString() << printed[1].toStdString() << serverLogs();

    qint64 sum = 0;
    for (auto it = got.cbegin(); it != got.cend(); ++it) sum += it.value();
    EXPECT_EQ(got.size(), 6);
    EXPECT_EQ(sum, 0);
}

// Every kind of statement the web service sends, on PostgreSQL: registration (an account and
// its recovery data in one transaction), names without regard to case, upserts of settings and
// of the recovery's pending password, autoincrement rows (shouts, drops), a friendship stored
// twice, the profile edit, the lists, and a recovery.
TEST(ScaleOut, TheWebServiceWorksOnPostgres) {
    app();
    testsupport::PostgresCluster postgres;
    QString why;
    if (!postgres.start(&why)) {
        if (postgres.unavailable()) GTEST_SKIP() << "PostgreSQL unavailable: " << why.toStdString();
        FAIL() << why.toStdString();
    }
    QTemporaryDir data;
    WebServiceConfig config;
    config.dataFolder = data.path();
    config.database = postgres.url();
    config.port = 0;
    config.demo = true;
    config.pbkdf2Iterations = 1000;
    config.bootstrapRate = config.registerRate = config.dropRate = {1e6, 1e6};
    WebService service(config);
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    ASSERT_EQ(service.database().driver(), SqlDriver::Postgres);
    auto call = [&](const char* method, const char* path, const QByteArray& form) {
        WebRequest request;
        request.method = method;
        request.path = QString::fromLatin1(path);
        request.form = ParseForm(form);
        return service.handle(request);
    };
    auto b64 = [](const QString& text) {
        return protocol::UrlEncodeText(protocol::Base64EncodeText(text)).toLatin1();
    };
    auto login = [&](const QString& name, const QString& password) {
        const QByteArray session = call("GET", "/info/getsession.php", {}).body;
        const QString token = QString::fromLatin1(
            session.mid(session.indexOf("<token>") + 7,
                        session.indexOf("</token>") - session.indexOf("<token>") - 7));
        const QByteArray reply =
            call("POST", "/user/login.php",
                 "username=" + b64(name) + "&password=" + protocol::Md5Hex(password).toLatin1() +
                     "&token=" + token.toLatin1() + "&logintype=username")
                .body;
        return reply.contains("<errid>200</errid>") ? "token=" + token.toLatin1() : QByteArray();
    };

    // Registration, and names compared without regard to case.
    const QByteArray registration =
        "username=" + b64(QStringLiteral("Erin")) +
        "&password=" + protocol::Md5Hex(QStringLiteral("secret123")).toLatin1() +
        "&nickname=" + b64(QStringLiteral("艾琳")) + "&truename=" + b64(QStringLiteral("张三")) +
        "&sex=" + b64(QStringLiteral("女")) +
        "&face=12&cardid=" + b64(QStringLiteral("11010119900101123X")) +
        "&question=" + b64(QStringLiteral("我的宠物名字？")) +
        "&answer=" + b64(QStringLiteral("旺财")) + "&phone=" + b64(QStringLiteral("13800000000")) +
        "&logintype=0";
    const WebReply registered = call("POST", "/user/register.php", registration);
    ASSERT_TRUE(registered.body.startsWith("300|")) << registered.body.toStdString();
    EXPECT_EQ(call("POST", "/user/register.php", registration).body, "301");
    EXPECT_EQ(call("POST", "/user/checkuser.php",
                   "username=" + b64(QStringLiteral("ERIN")) + "&nickname=" + b64("x"))
                  .body,
              "301");
    EXPECT_EQ(call("POST", "/user/checkuser.php",
                   "username=" + b64(QStringLiteral("fay")) + "&nickname=" + b64("ALICE"))
                  .body,
              "303");
    const QByteArray erin = login(QStringLiteral("erin"), QStringLiteral("secret123"));
    ASSERT_FALSE(erin.isEmpty());
    const QByteArray alice = login(QStringLiteral("Alice"), QStringLiteral("velmora"));
    ASSERT_FALSE(alice.isEmpty());

    // Upserts, autoincrement rows, a friendship accepted twice, the profile edit.
    for (const char* flee : {"1", "0"})
        EXPECT_EQ(call("POST", "/user/savesetting.php",
                       erin + "&setsameip=1&setflee=" + flee + "&setfleenum=7")
                      .status,
                  200);
    EXPECT_EQ(call("POST", "/chat/speak.php", alice + "&roomid=101&text=hello").status, 200);
    EXPECT_TRUE(call("GET", "/chat/getspeak.php", "roomid=101&gameid=1").status == 200);
    EXPECT_EQ(call("GET", "/logdrop.php", "drop=1&userid=10001&modefunc=x").status, 200);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call("POST", "/user/friend.php", erin + "&friendid=10001&accept=1").status, 200);
    EXPECT_EQ(call("POST", "/user/edit.php",
                   erin + "&nickname=" + QUrl::toPercentEncoding(QStringLiteral("艾琳2")) +
                       "&sex=" + QUrl::toPercentEncoding(QStringLiteral("女")) + "&face=3")
                  .status,
              200);
    const QByteArray profiles =
        call("POST", "/user/userinfo.php",
             "userid=10001," + registered.body.mid(4).trimmed() + "&" + alice)
            .body;
    EXPECT_EQ(profiles.count('\n'), 2) << profiles.toStdString();
    EXPECT_TRUE(profiles.contains("|1\r\n")) << profiles.toStdString();  // friends
    EXPECT_TRUE(call("POST", "/game/gamelist.php", alice).body.contains("<usergame>"));
    EXPECT_EQ(call("POST", "/game/roomlist.php", "rooms=").body.count("<room>"), 3);
    EXPECT_TRUE(call("GET", "/info/online.php", alice).body.startsWith("all=2"));

    // A recovery: a wrong answer is counted, the right one issues a pending password (stored
    // twice: the second replaces the first), which then logs in.
    const QByteArray forget = "username=" + b64(QStringLiteral("erin")) +
                              "&cardid=" + b64(QStringLiteral("11010119900101123x")) +
                              "&question=" + b64(QStringLiteral("我的宠物名字？")) +
                              "&logintype=0&answer=";
    EXPECT_EQ(call("POST", "/user/forget.php", forget + b64(QStringLiteral("错"))).body, "501");
    call("POST", "/user/forget.php", forget + b64(QStringLiteral("旺财")));
    const QByteArray issued =
        call("POST", "/user/forget.php", forget + b64(QStringLiteral("旺财"))).body;
    ASSERT_TRUE(issued.startsWith("500|")) << issued.toStdString();
    EXPECT_FALSE(
        login(QStringLiteral("erin"), QString::fromLatin1(issued.mid(4).trimmed())).isEmpty());
}

}  // namespace
}  // namespace velmora::server
