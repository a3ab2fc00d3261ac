// Scale-out: the web service and two room server processes on one PostgreSQL database. A
// score report accepted by either room server reaches the accounts, and the web service's
// profile answer reports the sum of both games, across a restart of the database server.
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
#include <memory>

#include "protocol/publicfunc.h"
#include "server/web/sessionstore.h"
#include "server/web/webdatabase.h"
#include "server/web/webservice.h"
#include "testsupport/postgrescluster.h"
#include "testsupport/roomlineclient.h"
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

    // The test's own connection: sessions for the four demo players, and the rooms placed on
    // two room servers (101 on the first, 103 and 105 on the second).
    QString error;
    const auto location = DatabaseLocation::parse(url, &error);
    ASSERT_TRUE(location.has_value()) << error.toStdString();
    WebDatabase database(*location);
    ASSERT_TRUE(database.isOpen()) << database.errorText().toStdString();
    SessionStore sessionStore(database);
    std::vector<SessionInfo> sessions;
    for (qint64 id = 10001; id <= 10004; ++id) {
        sessions.push_back(*sessionStore.create());
        ASSERT_TRUE(sessionStore.bindUser(sessions.back().token, id));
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

    playOneGame(ports[0], 101, 1, {10001, 10002, 10003}, sessions,
                QStringLiteral("masterid=10001&playerid1=10001&point1=2&playerid2=10002&point2=-1&"
                               "playerid3=10003&point3=-1"));
    // The database restarts between the games: every process opens its connection again, and
    // the first game's results, if not written yet, are written then.
    ASSERT_TRUE(postgres.restart(&why)) << why.toStdString();
    playOneGame(ports[1], 103, 2, {10004, 10002, 10003}, sessions,
                QStringLiteral("masterid=10004&playerid1=10004&point1=4&playerid2=10002&point2=-2&"
                               "playerid3=10003&point3=-2"));

    // id|name|face|sex|gold|address|vip|picture|sameip|flee|fleenum|points|wins|losses|...
    auto profiles = [&] {
        QHash<qint64, QStringList> out;
        const QByteArray body =
            httpPost(base + QStringLiteral("/user/userinfo.php"),
                     "userid=10001,10002,10003,10004&token=" + sessions[0].token.toLatin1());
        for (const QByteArray& line : body.split('\n')) {
            const QStringList fields = QString::fromLatin1(line.trimmed()).split(QLatin1Char('|'));
            if (fields.size() == 17) out.insert(fields[0].toLongLong(), fields);
        }
        return out;
    };
    const struct {
        qint64 id;
        const char* gold;
        const char* points;
        const char* wins;
        const char* losses;
    } expected[] = {{10001, "5002", "2", "1", "0"},
                    {10002, "2997", "-3", "0", "2"},
                    {10003, "2497", "-3", "0", "2"},
                    {10004, "1004", "4", "1", "0"}};
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto p = profiles();
        return p.value(10004).value(11) == "4" && p.value(10001).value(11) == "2";
    })) << web.output().toStdString();
    const auto got = profiles();
    for (const auto& e : expected) {
        const QStringList f = got.value(e.id);
        ASSERT_EQ(f.size(), 17) << e.id;
        EXPECT_EQ(f[4], e.gold) << e.id;
        EXPECT_EQ(f[11], e.points) << e.id;
        EXPECT_EQ(f[12], e.wins) << e.id;
        EXPECT_EQ(f[13], e.losses) << e.id;
    }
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
