// velmora-server as one program: where its room servers listen, what its room list then says,
// and what the room servers record in the accounts that the profile service reports.
#include "server/velmora-server/serverapp.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <set>

#include "protocol/publicfunc.h"
#include "server/room/roomserverhost.h"
#include "server/web/gamestore.h"
#include "server/web/sessionstore.h"
#include "testsupport/roomlineclient.h"
#include "testsupport/standinthread.h"
#include "testsupport/waitfor.h"

namespace velmora::server {
namespace {

using testsupport::RoomLineClient;
using testsupport::StandInThread;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "serverapp_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

class ServerAppTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

// The profile service's answer for `ids`, asked with `token`: id -> the 17 fields
// id|name|face|sex|gold|address|vip|picture|sameip|flee|fleenum|points|wins|losses|draws|
// flights|friend.
QHash<qint64, QStringList> fetchProfiles(StandInThread& standIn, const QString& token,
                                         const QString& ids) {
    QHash<qint64, QStringList> out;
    standIn.call([&](ServerApp& server) {
        WebRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/user/userinfo.php");
        request.form = ParseForm("userid=" + ids.toLatin1() + "&token=" + token.toLatin1());
        for (const QByteArray& line : server.web()->handle(request).body.split('\n')) {
            QStringList fields;
            for (const QByteArray& field : line.trimmed().split('|'))
                fields << protocol::UrlDecodeText(QString::fromLatin1(field));
            if (fields.size() == 17) out.insert(fields[0].toLongLong(), fields);
        }
    });
    return out;
}

TEST_F(ServerAppTest, RoomsArgumentTakesAnIpv4AddressAndPort) {
    struct Case {
        QStringList arguments;
        bool ok;
        quint16 port;
    } cases[] = {
        {{"--rooms", "127.0.0.1:18201"}, true, 18201}, {{"--rooms", "127.0.0.1:0"}, true, 0},
        {{"--rooms", ":18301"}, true, 18301},          {{"--rooms", "*:18201"}, false, 0},
        {{"--rooms", "[::1]:18201"}, false, 0},        {{"--rooms", "127.0.0.1:70000"}, false, 0},
        {{"--rooms", "127.0.0.1"}, false, 0},          {{"--rooms"}, false, 0},
    };
    for (const Case& c : cases) {
        QString error;
        const auto options = ParseServerArguments(c.arguments, &error);
        ASSERT_EQ(options.has_value(), c.ok) << c.arguments.join(' ').toStdString();
        if (!c.ok) {
            EXPECT_TRUE(error.contains("--rooms")) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(options->moveRooms);
        EXPECT_EQ(options->roomsPort, c.port);
        EXPECT_EQ(options->roomsHost.toString(), "127.0.0.1");
    }
}

TEST_F(ServerAppTest, DatabaseArgumentTakesAPostgresAddressOnly) {
    QString error;
    const QString url = QStringLiteral("postgresql://velmora:secret@10.0.0.5:5433/velmora");
    const auto options = ParseServerArguments({"--database", url}, &error);
    ASSERT_TRUE(options.has_value()) << error.toStdString();
    EXPECT_EQ(options->database, url);
    EXPECT_TRUE(ParseServerArguments({}, &error)->database.isEmpty());
    for (const QStringList& bad :
         {QStringList{"--database"}, QStringList{"--database", "/var/lib/velmora/web.sqlite"},
          QStringList{"--database", "postgresql://u:p@h:99999/d"}}) {
        error.clear();
        EXPECT_FALSE(ParseServerArguments(bad, &error).has_value()) << bad.join(' ').toStdString();
        EXPECT_TRUE(error.startsWith("--database")) << error.toStdString();
    }
}

TEST_F(ServerAppTest, ARoomPortThatCannotBeBoundFailsTheStart) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir data;
    ServerOptions options;
    options.dataFolder = data.path();
    options.webPort = 0;
    options.demo = true;
    options.pbkdf2Iterations = 1000;
    options.moveRooms = true;
    options.roomsPort = holder.serverPort();
    ServerApp server(options);
    QString error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(holder.serverPort())))
        << error.toStdString();
    EXPECT_TRUE(error.contains("--rooms")) << error.toStdString();
}

// The rooms name the video server where it listens: a demo started again on the same data with
// another video port sends the halls there (not to where the last run listened), and rooms of
// other video servers keep theirs.
TEST_F(ServerAppTest, TheRoomsFollowTheVideoServerFromRunToRun) {
    QTemporaryDir data;
    const auto videoOf = [](ServerApp& server) {
        std::map<qint32, QString> out;
        for (const ListFields& room : server.web()->games().roomList(OnlineTotals{})) {
            QHash<QString, QString> f;
            for (const auto& [name, value] : room) f.insert(name, value);
            out[f.value("id").toInt()] = f.value("videoserver") + ':' + f.value("videoport");
        }
        return out;
    };
    for (int run = 0; run < 2; ++run) {
        ServerOptions options;
        options.dataFolder = data.path();
        options.webPort = 0;
        options.demo = true;
        options.rooms = false;
        options.pbkdf2Iterations = 1000;
        options.videoConfig.port = 0;
        ServerApp server(options);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        ASSERT_TRUE(server.video());
        if (run == 0) {
            RoomRecord other;  // a room on a video server of its own
            other.id = 107;
            other.gid = GameStore::kLandlordGame;
            other.title = QStringLiteral("外地房");
            other.serverport = 39999;
            other.templates = QStringLiteral("table.htm");
            other.videoserver = QStringLiteral("192.0.2.5");
            other.videoport = 18200;
            ASSERT_TRUE(server.web()->games().putRoom(other));
        }
        const QString here = QStringLiteral("127.0.0.1:%1").arg(server.video()->host()->port());
        const auto video = videoOf(server);
        for (qint32 id : GameStore::kDemoRooms) EXPECT_EQ(video.at(id), here) << run;
        if (run == 1) EXPECT_EQ(video.at(107), QStringLiteral("192.0.2.5:18200"));
    }
}

TEST_F(ServerAppTest, TheLastPortsRunOutInsteadOfWrapping) {
    QTemporaryDir data;
    ServerOptions options;
    options.dataFolder = data.path();
    options.webPort = 0;
    options.demo = true;
    options.pbkdf2Iterations = 1000;
    options.moveRooms = true;
    options.roomsPort = 65534;  // three demo room servers: 65534, 65535, none left
    ServerApp server(options);
    QString error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_TRUE(error.contains("no port left")) << error.toStdString();
}

// With the web service on its own thread, a web service that is stuck (here: its thread held
// on purpose, as long hashing or a slow request would) does not stop the rooms: players log in,
// enter and chat meanwhile.
TEST_F(ServerAppTest, RoomsKeepRelayingWhileTheWebServiceIsBusy) {
    QTemporaryDir data;
    ServerOptions options;
    options.dataFolder = data.path();
    options.webPort = 0;
    options.demo = true;
    options.pbkdf2Iterations = 1000;
    options.moveRooms = true;
    options.roomsPort = 0;
    options.webThread = true;
    ServerApp server(options);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    ASSERT_NE(server.web()->thread(), QThread::currentThread());
    std::vector<SessionInfo> sessions(2);
    QMetaObject::invokeMethod(
        server.web(),
        [&] {
            for (int i = 0; i < 2; ++i) {
                sessions[size_t(i)] = *server.web()->sessions().create();
                server.web()->sessions().bindUser(sessions[size_t(i)].token, 10001 + i);
            }
        },
        Qt::BlockingQueuedConnection);
    QSemaphore held, release;
    QMetaObject::invokeMethod(server.web(), [&] {
        held.release();
        release.acquire();
    });
    held.acquire();  // the web thread is stuck from here on
    const quint16 port = server.rooms()->host()->servers().front()->serverPort();
    std::vector<std::unique_ptr<RoomLineClient>> players;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<RoomLineClient>(port, sessions[size_t(i)].token, 10001 + i,
                                                  sessions[size_t(i)].encodeKey);
        EXPECT_TRUE(p->login());
        p->request(11, QStringLiteral("roomid=101"));
        EXPECT_TRUE(p->waitFor(11, true).has_value());
        players.push_back(std::move(p));
    }
    players[0]->request(17, QStringLiteral("msg=hello"));
    const auto heard = players[1]->waitFor(17, false);
    release.release();
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(protocol::BodyValue(heard->data, QStringLiteral("msg")), QStringLiteral("hello"));
}

TEST_F(ServerAppTest, TheDescriptorLimitIsRaisedToTheHardLimit) {
    const quint64 now = RaiseDescriptorLimit();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, limit.rlim_max);
    EXPECT_EQ(now, quint64(limit.rlim_cur));
}

// The room list names where the room servers really listen, and each serves its rooms there.
TEST_F(ServerAppTest, TwoStandInsRunSideBySideAndTheirRoomListsNameTheirOwnPorts) {
    StandInThread first, second;
    QString error;
    ASSERT_TRUE(first.startAndWait(&error)) << error.toStdString();
    ASSERT_TRUE(second.startAndWait(&error)) << error.toStdString();
    for (StandInThread* standIn : {&first, &second}) {
        ASSERT_EQ(standIn->roomPorts().size(), 3u);
        std::map<qint32, quint16> listed;
        std::set<QString> videoServers;  // every room names its stand-in's video server
        SessionInfo session;
        standIn->call([&](ServerApp& server) {
            for (const ListFields& room : server.web()->games().roomList(OnlineTotals{})) {
                QHash<QString, QString> f;
                for (const auto& [name, value] : room) f.insert(name, value);
                listed[f.value("id").toInt()] = quint16(f.value("serverport").toUInt());
                videoServers.insert(f.value("videoserver") + ':' + f.value("videoport"));
            }
            session = *server.web()->sessions().create();
            server.web()->sessions().bindUser(session.token, 10001);
        });
        EXPECT_EQ(listed[101], standIn->roomPorts()[0]);
        EXPECT_EQ(listed[103], standIn->roomPorts()[1]);
        EXPECT_EQ(listed[105], standIn->roomPorts()[2]);
        ASSERT_NE(standIn->videoPort(), 0);
        EXPECT_EQ(videoServers,
                  std::set<QString>{QStringLiteral("127.0.0.1:%1").arg(standIn->videoPort())});
        RoomLineClient alice(listed[103], session.token, 10001, session.encodeKey);
        ASSERT_TRUE(alice.login());
        alice.request(11, QStringLiteral("roomid=103"));
        const auto entered = alice.waitFor(11, true);
        ASSERT_TRUE(entered.has_value());
        EXPECT_EQ(entered->command, 1) << entered->data.toStdString();
    }
}

// Three players finish a game in room 101: the host's score report reaches the accounts, a
// second report of the same game does not, and the profile service reports the points, coins,
// counters and the address the room server saw.
TEST_F(ServerAppTest, ReportedScoresAndTheSeenAddressReachTheProfiles) {
    StandInThread standIn;
    QString error;
    ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    std::vector<SessionInfo> sessions(3);
    standIn.call([&](ServerApp& server) {
        for (int i = 0; i < 3; ++i) {
            sessions[size_t(i)] = *server.web()->sessions().create();
            server.web()->sessions().bindUser(sessions[size_t(i)].token, 10001 + i);
        }
    });
    std::vector<std::unique_ptr<RoomLineClient>> players;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<RoomLineClient>(standIn.roomPorts()[0], sessions[size_t(i)].token,
                                                  10001 + i, sessions[size_t(i)].encodeKey);
        ASSERT_TRUE(p->login());
        p->request(11, QStringLiteral("roomid=101"));
        ASSERT_TRUE(p->waitFor(11, true).has_value());
        p->request(13, QStringLiteral("roomid=101&tableid=1&seatindex=%1").arg(i));
        ASSERT_TRUE(p->waitFor(13, true).has_value());
        players.push_back(std::move(p));
    }
    for (auto& p : players) p->request(16);
    const auto started = players[0]->next(
        [](const protocol::STRU_DATA& p) { return p.datatype == 1 && p.command == 3; });
    ASSERT_TRUE(started.has_value());
    ASSERT_EQ(protocol::BodyInt(started->data, QStringLiteral("adminid"), 0), 10001);
    const QString list = QStringLiteral(
        "masterid=10001&playerid1=10001&point1=4&gold1=40&"
        "playerid2=10002&point2=-2&gold2=-20&playerid3=10003&point3=-2&gold3=-20");
    for (int report = 0; report < 2; ++report) {
        players[0]->request(42, QStringLiteral("msg=") + protocol::UrlEncodeText(list));
        const auto answered = players[0]->waitFor(42, true);
        ASSERT_TRUE(answered.has_value());
        // One report per game: the second is refused.
        EXPECT_EQ(answered->command, report == 0 ? 1 : 0) << report;
        if (report == 1)
            EXPECT_EQ(protocol::BodyInt(answered->data, QStringLiteral("errcode"), 0),
                      protocol::err::kScoresReported);
    }

    // id|name|face|sex|gold|address|vip|picture|sameip|flee|fleenum|points|wins|losses|draws|flights|friend
    auto profiles = [&] {
        QHash<qint64, QStringList> out;
        standIn.call([&](ServerApp& server) {
            WebRequest request;
            request.method = "POST";
            request.path = QStringLiteral("/user/userinfo.php");
            request.form =
                ParseForm("userid=10001,10002,10003&token=" + sessions[0].token.toLatin1());
            for (const QByteArray& line : server.web()->handle(request).body.split('\n')) {
                QStringList fields;
                for (const QByteArray& field : line.trimmed().split('|'))
                    fields << protocol::UrlDecodeText(QString::fromLatin1(field));
                if (fields.size() == 17) out.insert(fields[0].toLongLong(), fields);
            }
        });
        return out;
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return profiles().value(10001).value(11) == "4"; }))
        << profiles().value(10001).join('|').toStdString();
    const auto got = profiles();
    struct Expected {
        qint64 id;
        const char* gold;
        const char* points;
        const char* wins;
        const char* losses;
    } expected[] = {{10001, "5040", "4", "1", "0"},
                    {10002, "2980", "-2", "0", "1"},
                    {10003, "2480", "-2", "0", "1"}};
    for (const Expected& e : expected) {
        const QStringList f = got.value(e.id);
        ASSERT_EQ(f.size(), 17) << e.id;
        EXPECT_EQ(f[4], e.gold) << e.id;
        EXPECT_EQ(f[5], "127.0.0.1") << e.id;
        EXPECT_EQ(f[11], e.points) << e.id;
        EXPECT_EQ(f[12], e.wins) << e.id;
        EXPECT_EQ(f[13], e.losses) << e.id;
        EXPECT_EQ(f[14], "0") << e.id;
        EXPECT_EQ(f[15], "0") << e.id;
    }
}

// Room 101 counts points twice and coins ten times, and carol (10003) has 15 coins. Refused
// reports change nothing; the accepted one reaches the accounts as settled (carol pays what
// she has, the winner gets what was paid), and the game is among the players' recently played.
TEST_F(ServerAppTest, AnAcceptedReportIsSettledIntoTheAccountsAndRefusedOnesChangeNothing) {
    StandInThread standIn;
    QString error;
    ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    std::vector<SessionInfo> sessions(3);
    standIn.call([&](ServerApp& server) {
        QSqlQuery q(server.web()->database().db());
        ASSERT_TRUE(q.exec(QStringLiteral(
            "UPDATE rooms SET pointmultiple = 2, goldmultiple = 10 WHERE id = 101")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE users SET money = 15 WHERE id = 10003")));
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM user_games")));
        for (int i = 0; i < 3; ++i) {
            sessions[size_t(i)] = *server.web()->sessions().create();
            server.web()->sessions().bindUser(sessions[size_t(i)].token, 10001 + i);
        }
    });
    const QString ids = QStringLiteral("10001,10002,10003");
    const auto before = fetchProfiles(standIn, sessions[0].token, ids);
    ASSERT_EQ(before.size(), 3);
    std::vector<std::unique_ptr<RoomLineClient>> players;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<RoomLineClient>(standIn.roomPorts()[0], sessions[size_t(i)].token,
                                                  10001 + i, sessions[size_t(i)].encodeKey);
        ASSERT_TRUE(p->login());
        p->request(11, QStringLiteral("roomid=101"));
        ASSERT_TRUE(p->waitFor(11, true).has_value());
        p->request(13, QStringLiteral("roomid=101&tableid=1&seatindex=%1").arg(i));
        ASSERT_TRUE(p->waitFor(13, true).has_value());
        players.push_back(std::move(p));
    }
    for (auto& p : players) p->request(16);
    ASSERT_TRUE(
        players[0]
            ->next([](const protocol::STRU_DATA& p) { return p.datatype == 1 && p.command == 3; })
            .has_value());
    auto report = [&](int sender, const QString& list) {
        players[size_t(sender)]->request(42,
                                         QStringLiteral("msg=") + protocol::UrlEncodeText(list));
        return players[size_t(sender)]->waitFor(42, true);
    };
    const QString list = QStringLiteral(
        "masterid=10001&playerid1=10001&point1=4&playerid2=10002&point2=-2&"
        "playerid3=10003&point3=-2");
    const auto notHost = report(1, QString(list).replace("masterid=10001", "masterid=10002"));
    ASSERT_TRUE(notHost.has_value());
    EXPECT_EQ(protocol::BodyInt(notHost->data, QStringLiteral("errcode"), 0),
              protocol::err::kNotTableAdmin);
    const auto notSeated = report(0, list + QStringLiteral("&playerid4=10004&point4=0"));
    ASSERT_TRUE(notSeated.has_value());
    EXPECT_EQ(notSeated->command, 0);

    const auto accepted = report(0, list);
    ASSERT_TRUE(accepted.has_value());
    ASSERT_EQ(accepted->command, 1);
    const QString applied = QStringLiteral(
        "masterid=10001&playerid1=10001&point1=8&gold1=35&playerid2=10002&point2=-4&gold2=-20&"
        "playerid3=10003&point3=-4&gold3=-15");
    EXPECT_EQ(protocol::UrlDecodeText(protocol::BodyValue(accepted->data, QStringLiteral("msg"))),
              applied);
    const auto heard = players[2]->waitFor(42, false);
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(protocol::UrlDecodeText(protocol::BodyValue(heard->data, QStringLiteral("msg"))),
              applied);
    EXPECT_EQ(report(0, list)->command, 0);  // once per game

    ASSERT_TRUE(testsupport::waitFor([&] {
        return fetchProfiles(standIn, sessions[0].token, ids).value(10001).value(11) == "8";
    }));
    const auto after = fetchProfiles(standIn, sessions[0].token, ids);
    const struct {
        qint64 id;
        qint64 gold;
        const char* points;
    } expected[] = {{10001, 35, "8"}, {10002, -20, "-4"}, {10003, -15, "-4"}};
    for (const auto& e : expected) {
        EXPECT_EQ(after.value(e.id).value(4).toLongLong(),
                  before.value(e.id).value(4).toLongLong() + e.gold)
            << e.id;
        EXPECT_EQ(after.value(e.id).value(11), e.points) << e.id;
    }
    EXPECT_EQ(after.value(10003).value(4), "0");

    // The started game is the players' recently played game in the game list.
    standIn.call([&](ServerApp& server) {
        for (const SessionInfo& s : sessions) {
            WebRequest request;
            request.method = "POST";
            request.path = QStringLiteral("/game/gamelist.php");
            request.form = ParseForm("token=" + s.token.toLatin1());
            EXPECT_TRUE(server.web()->handle(request).body.contains(
                "<usergame><gameid>" + EncodeBase64Gbk(QStringLiteral("1")) + "</gameid>"));
        }
    });
}

}  // namespace
}  // namespace velmora::server

// The program refuses to start when its video port is taken (by a second stand-in, say), as
// it does for the room ports, instead of running without video.
TEST(ServerProgram, AVideoPortThatCannotBeBoundEndsTheStart) {
    QUdpSocket holder;  // the video server listens on TCP and UDP; holding UDP is enough
    QTcpServer tcpHolder;
    ASSERT_TRUE(tcpHolder.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, tcpHolder.serverPort()));
    QTemporaryDir data;
    QProcess p;
    p.start(qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/velmora-server"),
            {"--data", data.path(), "--web", "127.0.0.1:0", "--no-rooms", "--video",
             QStringLiteral("127.0.0.1:%1").arg(tcpHolder.serverPort())});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("--video"))) << err.toStdString();
}
