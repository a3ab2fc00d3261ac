// Three halls' room clients with the real game plug-in library, created by class id, on the
// room server stand-in: they sit at one table, a frame one plug-in sends up reaches all three
// plug-ins (the sender's own through its reply), and a hall that loses its connection while
// playing keeps its plug-in, which hears of the drop and of the return (frame 23).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "contract/PluginFrames.h"
#include "hall/room/pluginhost.h"
#include "hall/room/roomsession.h"
#include "hall/room/roomtablesclient.h"
#include "platform/com/cocreate.h"
#include "server/room/roomdirectory.h"
#include "server/room/roomtcpserver.h"
#include "server/room/sessiondirectory.h"
#include "tablesfixture.h"
#include "testsupport/waitfor.h"

using namespace velmora;
using namespace velmora::hall;
using namespace velmora::hall::test;
using velmora::testsupport::waitFor;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "pluginrelay";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

const QString kKey = QStringLiteral("PlgK3y55");
const QString kQuellmark = QStringLiteral("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}");

struct QuietWindow : PluginWindow {
    void showWebDialog(const QString&, const QString&, int, int) override {}
    void openHomePage(const QString&) override {}
    void refreshOwnProfile() override {}
    void askLeaveSharedAddress(std::function<void()>) override {}
};

// One hall: the room client with fakes for the window and the services, the real plug-in host.
struct Hall {
    explicit Hall(qint64 id) : userId(id) {
        PluginHostOptions o;
        o.post = [](std::function<void()> task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                      Qt::QueuedConnection);
        };
        o.download = [](const QString&, const QString&) { return false; };
        o.delivered = [this](const QByteArray& frame, com::HRESULT result) {
            frames << frame;
            if (com::failed(result)) ++failures;
        };
        host = std::make_unique<GamePluginHost>(std::move(o));
        session = std::make_unique<RoomSession>(view, view, *host);
        tables = std::make_unique<RoomTablesClient>(session->core(), view, view, *host, prompts);
        host->attach(session->core(), view, window);
    }
    ~Hall() {
        tables.reset();
        session.reset();
        host.reset();
    }
    GameClientCore& core() { return session->core(); }
    bool got(const QByteArray& frame) const { return frames.contains(frame); }

    qint64 userId;
    FakeHost view;
    FakePrompts prompts;
    QuietWindow window;
    QList<QByteArray> frames;  // every frame handed to the plug-in
    int failures = 0;
    std::unique_ptr<GamePluginHost> host;
    std::unique_ptr<RoomSession> session;
    std::unique_ptr<RoomTablesClient> tables;
};

class PluginRelayIntegrationTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    server::MemoryRoomDirectory rooms;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<server::RoomTcpServer> roomServer;
    quint16 port = 0;

    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        // A registry of our own: the plug-in's class is not registered until the host does it.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        const QString bin = qEnvironmentVariable("VELMORA_BIN_DIR");
        ASSERT_FALSE(bin.isEmpty());
        ASSERT_TRUE(QFile::exists(bin + QStringLiteral("/games/libquellmark.so")));
        roomServer = std::make_unique<server::RoomTcpServer>(rooms, sessions,
                                                             QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(roomServer->listen()) << roomServer->errorString().toStdString();
        port = roomServer->serverPort();
        server::RoomInfo info;
        info.id = 21;
        info.title = QStringLiteral("斗地主一区");
        info.serverPort = port;
        info.tableCount = 4;
        info.seatCount = 3;
        info.watchEnabled = true;
        rooms.addRoom(info);
        for (const auto& [id, name] :
             {std::pair{10001, "alice"}, std::pair{10002, "bob"}, std::pair{10003, "carol"}})
            sessions.addSession(QStringLiteral("tok-%1").arg(id),
                                {id, kKey, {id, QString::fromLatin1(name)}});
        HallContext::reset();
        auto& c = HallContext::instance();
        c.EncodeKey = kKey;
        c.DocumentsPath = dir.path() + QStringLiteral("/docs/");
        c.AppPath = bin + QStringLiteral("/");
    }
    void TearDown() override {
        com::CoFreeUnusedLibraries();
        HallContext::reset();
    }

    STRU_GAMEROOM room() const {
        STRU_GAMEROOM r;
        r.id = 21;
        r.title = QStringLiteral("斗地主一区");
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = port;
        r.tablenum = 4;
        r.seatnum = 3;
        r.enabledlook = true;
        r.showdesk = true;
        r.parent.id = 1;
        r.parent.title = QStringLiteral("斗地主");
        r.parent.GUID = kQuellmark;
        r.parent.dllfile = QStringLiteral("libquellmark.so");
        return r;
    }
    // The hall context is process-wide: whatever logs in next runs as `hall`'s player.
    static void actAs(const Hall& hall) {
        auto& c = HallContext::instance();
        c.CurrentUser.UserID = hall.userId;
        c.Token = QStringLiteral("tok-%1").arg(hall.userId);
    }
    void enter(Hall& hall) {
        actAs(hall);
        hall.core().LoadDesktop(room());
        ASSERT_TRUE(waitFor([&] { return !hall.core().splashVisible(); }))
            << hall.view.splashText.toStdString();
    }
    // The halls enter the room and sit at table 1, one seat each from seat 1 on.
    void enterAndSit(const std::vector<Hall*>& halls) {
        for (Hall* h : halls) enter(*h);
        for (std::size_t i = 0; i < halls.size(); ++i) sit(*halls[i], int(i) + 1);
    }
    void sit(Hall& hall, int seat) {
        hall.tables->seating.seatClick(1, seat);
        ASSERT_TRUE(waitFor([&] { return hall.host->pluginOpen(); }, 15000))
            << hall.view.messages.join(QLatin1Char(';')).toStdString();
    }
};

QByteArray tableFrame(qint64 from, quint8 code, const QByteArray& payload) {
    return *contract::buildTableFrame(from, code, payload, false);
}

}  // namespace

TEST_F(PluginRelayIntegrationTest, ThreeHallsShareTheTableAndADroppedHallComesBack) {
    Hall alice(10001);
    Hall bob(10002);
    Hall carol(10003);
    std::vector<Hall*> halls{&alice, &bob, &carol};
    // The first plug-in is created after its library was registered and a second to wait.
    enterAndSit(halls);
    for (Hall* h : halls) {
        EXPECT_EQ(h->failures, 0) << h->userId;
        EXPECT_TRUE(h->core().bInGaming) << h->userId;
        // Frame 20 first, then the table list.
        ASSERT_GE(h->frames.size(), 2) << h->userId;
        EXPECT_EQ(quint8(h->frames[0][0]), contract::FrameKind::kRoomSettings);
        EXPECT_EQ(quint8(h->frames[1][0]), contract::FrameKind::kUserList);
    }
    // What carol's plug-in sent up as it started reaches the three plug-ins, hers included.
    const QByteArray joined = tableFrame(10003, contract::SubCode::kUserJoined, {});
    for (Hall* h : halls) EXPECT_TRUE(waitFor([&] { return h->got(joined); })) << h->userId;
    // Everybody's list names the three of them.
    for (Hall* h : halls)
        EXPECT_TRUE(waitFor([&] {
            for (auto it = h->frames.crbegin(); it != h->frames.crend(); ++it)
                if (quint8((*it)[0]) == contract::FrameKind::kUserList)
                    return contract::readUserList(*it)
                               .value_or(std::vector<contract::STRU_PLUGIN_USERINFO>{})
                               .size() == 3u;
            return false;
        })) << h->userId;

    // A game frame from bob's plug-in goes through the server to all three, in one order.
    const QByteArray move1 = tableFrame(10002, 1, "play:33");
    const QByteArray move2 = tableFrame(10002, 1, "play:44");
    bob.host->onPrepOrder(move1);
    bob.host->onPrepOrder(move2);
    for (Hall* h : halls) {
        ASSERT_TRUE(waitFor([&] { return h->got(move2); })) << h->userId;
        EXPECT_LT(h->frames.indexOf(move1), h->frames.indexOf(move2)) << h->userId;
    }

    // Everybody ready: the game starts and each plug-in hears of it with the game host.
    for (Hall* h : halls)
        h->host->onPrepOrder(tableFrame(h->userId, contract::SubCode::kReady, {}));
    const QByteArray start = contract::buildGameStart(10001);
    for (Hall* h : halls) {
        ASSERT_TRUE(waitFor([&] { return h->got(start); })) << h->userId;
        EXPECT_EQ(h->core().members().self().status, kStatusPlaying);
    }

    // Bob's connection is cut while playing: his plug-in stays and hears of the drop, the
    // others hear of it too; after the reconnection all of them hear he is back.
    actAs(bob);
    bob.session->socket().close();
    bob.core().onDisconnected();
    EXPECT_TRUE(bob.host->pluginOpen());
    EXPECT_TRUE(bob.got(contract::buildOffline(10002, true)));
    for (Hall* h : {&alice, &carol})
        EXPECT_TRUE(waitFor([&] { return h->got(contract::buildOffline(10002, true)); }))
            << h->userId;
    ASSERT_TRUE(waitFor([&] { return !bob.core().bDrop() && !bob.core().splashVisible(); }, 20000))
        << bob.view.splashText.toStdString();
    for (Hall* h : halls)
        EXPECT_TRUE(waitFor([&] { return h->got(contract::buildOffline(10002, false)); }))
            << h->userId;
    EXPECT_TRUE(bob.host->pluginOpen());
    EXPECT_EQ(bob.core().iDesk, 1);
    EXPECT_EQ(bob.core().members().self().status, kStatusPlaying);

    // Game data flows again, bob's own included.
    const QByteArray move3 = tableFrame(10002, 1, "play:55");
    bob.host->onPrepOrder(move3);
    for (Hall* h : halls) EXPECT_TRUE(waitFor([&] { return h->got(move3); })) << h->userId;
    for (Hall* h : halls) EXPECT_EQ(h->failures, 0) << h->userId;

    // Alice's plug-in ends its session: the hall leaves the table, tells the plug-in, and
    // releases it from the event loop.
    alice.host->onClosedCOM();
    EXPECT_FALSE(alice.host->pluginOpen());
    EXPECT_TRUE(alice.got(contract::buildMemberLeft(10001)));
    EXPECT_TRUE(waitFor([&] { return alice.host->releases() == 1; }));
}

// The same table with the plug-in's test game view in every hall: the request one view sends
// (its ping when the room settings arrive) reaches every view through the server, its own
// included; bob's connection is cut while playing and restored, and his plug-in asks the
// others for their state and ends with every seat back in step.
TEST_F(PluginRelayIntegrationTest, TestViewsHearEachOtherAndADroppedPlugInGetsBackInStep) {
    const QString log = dir.path() + QStringLiteral("/views.log");
    struct TestViews {
        explicit TestViews(const QString& file) {
            qputenv("VELMORA_PLUGIN_TESTVIEW", "1");
            qputenv("VELMORA_PLUGIN_TESTVIEW_PING", "1");
            qputenv("VELMORA_PLUGIN_TESTVIEW_LOG", file.toLocal8Bit());
        }
        ~TestViews() {
            qunsetenv("VELMORA_PLUGIN_TESTVIEW");
            qunsetenv("VELMORA_PLUGIN_TESTVIEW_PING");
            qunsetenv("VELMORA_PLUGIN_TESTVIEW_LOG");
        }
    } views(log);
    auto lines = [&log] {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    Hall alice(10001);
    Hall bob(10002);
    Hall carol(10003);
    std::vector<Hall*> halls{&alice, &bob, &carol};
    enterAndSit(halls);

    // Each view's ping reaches every view already at the table, the sender's own included
    // (3/1 through the server: "<receiver> OnHostRequest <sender> ping:<sender>"). A view pings
    // as it starts, so the ones who sat later did not hear the earlier pings.
    for (std::size_t t = 0; t < halls.size(); ++t)
        for (std::size_t f = t; f < halls.size(); ++f) {
            Hall* to = halls[t];
            Hall* from = halls[f];
            const QString line =
                QStringLiteral("%1 OnHostRequest %2 ping:%2").arg(to->userId).arg(from->userId);
            EXPECT_TRUE(waitFor([&] { return lines().contains(line); })) << line.toStdString();
        }

    // A game runs: everybody ready, the server starts it.
    for (Hall* h : halls)
        h->host->onPrepOrder(tableFrame(h->userId, contract::SubCode::kReady, {}));
    for (Hall* h : halls)
        ASSERT_TRUE(waitFor([&] { return h->got(contract::buildGameStart(10001)); })) << h->userId;

    // Bob drops and comes back: his share marks the other seats unsynced and asks (3/51); the
    // others answer with their state (3/52) and his view ends with every seat in step.
    const qsizetype before = lines().size();
    actAs(bob);
    bob.session->socket().close();
    bob.core().onDisconnected();
    ASSERT_TRUE(waitFor([&] { return !bob.core().bDrop() && !bob.core().splashVisible(); }, 20000))
        << bob.view.splashText.toStdString();
    auto bobsLastSync = [&] {
        const QStringList all = lines();
        for (qsizetype i = all.size() - 1; i >= before; --i)
            if (all[i].startsWith(QStringLiteral("10002 OnSyncState"))) return all[i];
        return QString();
    };
    EXPECT_TRUE(waitFor([&] {
        const QString last = bobsLastSync();
        return !last.isEmpty() && last.endsWith(QStringLiteral("seats=0000000000"));
    })) << bobsLastSync().toStdString();
    // His plug-in asked (3/51) and the others' answers (3/52) came down to it.
    auto carried = [&](quint8 code) {
        return std::count_if(bob.frames.begin(), bob.frames.end(), [code](const QByteArray& f) {
            const auto t = contract::readTableFrame(f);
            return t && t->subCode == code;
        });
    };
    EXPECT_GE(carried(contract::SubCode::kReconnect), 1);
    EXPECT_GE(carried(contract::SubCode::kSyncState), 2);
    for (Hall* h : halls) EXPECT_EQ(h->failures, 0) << h->userId;
}
