// The room window against the real room server stand-in on loopback (offscreen): the member
// list fills, the exit button leaves the room, failures reach the player through the message
// seam, a seat kept over a drop ends in "创建游戏失败。" when the plug-in cannot be created.
#include "hall/room/ui/tfrmgameclient.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>

#include "hall/foundation/localsettings.h"
#include "hall/room/tableseating.h"
#include "hall/room/ui/membercard.h"
#include "hall/room/ui/roomchatpanel.h"
#include "hall/room/ui/roommembermodel.h"
#include "hall/room/ui/tablespage.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/tfrmgamesetting.h"
#include "hall/widgets/web/hallweb.h"
#include "platform/codepage/codepage.h"
#include "platform/com/registerlibrary.h"
#include "platform/ini/inifile.h"
#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"
#include "protocol/roompacket.h"
#include "server/room/roomdirectory.h"
#include "server/room/roomtcpserver.h"
#include "server/room/sessiondirectory.h"
#include "testsupport/roomlineclient.h"
#include "testsupport/waitfor.h"
#include "windowtestapp.h"

using namespace velmora;
using namespace velmora::hall;
using namespace velmora::protocol;
using velmora::testsupport::RoomLineClient;
using velmora::testsupport::waitFor;

namespace {

// Every SetUp calls this first, so widgets and web views always have the shared application.
QApplication& app() {
    return test::windowTestApp();
}

// Each session is registered with its own key; a line client and the hall context must use the key
// of their token, or the server cannot read them.
const QString kAliceKey = QStringLiteral("AliceK3y");
const QString kBobKey = QStringLiteral("B0bKey99");

struct RecordedMessage {
    QString text, caption;
};

// Records each message's text and caption and answers Ok at once, so no test blocks on a dialog.
class RecordingPresenter : public MessagePresenter {
public:
    QList<RecordedMessage> shown;
    QMessageBox::StandardButton show(QWidget*, const QString& text, const QString& caption,
                                     QMessageBox::Icon, QMessageBox::StandardButtons) override {
        shown.append({text, caption});
        return QMessageBox::Ok;
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& m : shown) out << m.text;
        return out;
    }
};

// The web service as the window sees it: profiles in the room format, drop reports.
struct FakeWeb {
    QStringList requests;
    bool profilesDown = false;
    QString operator()(const QString& url, const QString& method, const QString& form, int, int) {
        requests << method + QLatin1Char(' ') + url +
                        (form.isEmpty() ? QString() : QLatin1Char(' ') + form);
        // Any address but the profile page, such as a drop report, gets "OK".
        if (!url.endsWith(QStringLiteral("/user/userinfo.php"))) return QStringLiteral("OK");
        // The empty reply is what the room treats as a failed profile lookup.
        if (profilesDown) return QString();
        // The ids are the value of the first form field: "userid=10001,10002&token=…" gives
        // "10001,10002".
        const QString ids = form.section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1);
        QStringList lines;
        // One line per requested id, in the order asked. The own id gets a name of its own, so
        // tests can tell the self profile from the other member's.
        for (const QString& id : ids.split(QLatin1Char(','))) {
            const QString name =
                id == QStringLiteral("10001") ? QStringLiteral("爱丽丝") : QStringLiteral("bob");
            lines << id + QLatin1Char('|') + UrlEncodeText(name) +
                         QStringLiteral("|3|%E5%A5%B3|1500|127.0.0.1|0||0|0|0|42|7|3|1|2|0");
        }
        return lines.join(QStringLiteral("\r\n"));
    }
};

class TfrmGameClientTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    server::MemoryRoomDirectory rooms;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<server::RoomTcpServer> roomServer;
    quint16 port = 0;
    RecordingPresenter messages;
    // Shared so that the copy captured by the window's web function and the test's copy are one
    // object: the test can still read the requests and switch profilesDown after the window is
    // made.
    std::shared_ptr<FakeWeb> web = std::make_shared<FakeWeb>();
    std::unique_ptr<TfrmGameClient> window;
    // The (room, count) pairs the window reports, in the order reported.
    QList<QPair<qint32, qint32>> onlineCounts;

    void SetUp() override {
        app();
        // The server takes a free port; the room is placed on it.
        roomServer = std::make_unique<server::RoomTcpServer>(rooms, sessions,
                                                             QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(roomServer->listen());
        port = roomServer->serverPort();
        server::RoomInfo info;
        info.id = 12;
        info.title = QStringLiteral("新手房");
        info.serverPort = port;
        info.tableCount = 10;
        rooms.addRoom(info);
        sessions.addSession(QStringLiteral("tok-alice"),
                            {10001, kAliceKey, {10001, QStringLiteral("alice")}});
        sessions.addSession(QStringLiteral("tok-bob"),
                            {10002, kBobKey, {10002, QStringLiteral("bob")}});

        // The context is reset before it is filled, so nothing leaks between tests. The host of
        // userinfourl is also where drop reports go: "/logdrop.php" on that host.
        HallContext::reset();
        auto& c = HallContext::instance();
        c.Token = QStringLiteral("tok-alice");
        c.EncodeKey = kAliceKey;
        c.CurrentUser.UserID = 10001;
        c.DocumentsPath = docs.path() + QStringLiteral("/");
        c.ServiceValues.insert(QStringLiteral("userinfourl"),
                               QStringLiteral("http://127.0.0.1:18080/user/userinfo.php"));
        // The presenter is set before the window exists, so that no message of its start-up
        // reaches a real dialog.
        SetMessagePresenter(&messages);

        auto fake = web;
        // The lambda holds its own shared pointer, so the web object lives as long as the window
        // keeps the function.
        window = std::make_unique<TfrmGameClient>(
            nullptr, [fake](const QString& u, const QString& m, const QString& f, int r, int t) {
                return (*fake)(u, m, f, r, t);
            });
        window->services().onRoomOnline = [this](qint32 room, qint32 count) {
            onlineCounts.append({room, count});
        };
        window->resize(1000, 640);
    }
    // The window goes first, while the recorder and the context are still in place for anything it
    // does on shutdown.
    void TearDown() override {
        window.reset();
        SetMessagePresenter(nullptr);
        HallContext::reset();
    }

    // parent.id 1 becomes the profile form's "gameid=1". The three titles make the window title
    // "斗地主 - 新手房" and the label "  棋牌游戏->斗地主->新手房". goldmultiple 1 gives the member list its gold
    // column (nine columns).
    STRU_GAMEROOM room(qint32 id) const {
        STRU_GAMEROOM r;
        r.id = id;
        r.title = QStringLiteral("新手房");
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = port;
        r.tablenum = 10;
        r.showdesk = true;
        r.showuserinfo = true;
        r.goldmultiple = 1;
        r.parent.id = 1;
        r.parent.title = QStringLiteral("斗地主");
        r.parent.parent.title = QStringLiteral("棋牌游戏");
        return r;
    }
    QString playerFolder() const { return PlayerFolder(docs.path(), 10001); }
    // Reads [GAME] lastroomid from the player's setting file; empty when the key or the file is
    // missing.
    QString lastRoomId() const {
        return platform::IniFile(PlayerSettingPath(docs.path(), 10001))
            .readString(QStringLiteral("GAME"), QStringLiteral("lastroomid"), QString());
    }
    // The row of `id` in the member list, -1 when none.
    int rowOf(const QString& id) const {
        const RoomMemberModel& m = window->memberModel();
        // Matches the text of column 0, the numeric account, against `id`.
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.data(m.index(r, 0)).toString() == id) return r;
        return -1;
    }
};

TEST_F(TfrmGameClientTest, EntersSeesTheOtherMemberAndLeavesWithTheExitButton) {
    RoomLineClient bob(port, QStringLiteral("tok-bob"), 10002, kBobKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));
    // The other member is in room 12 before the window enters, so it must arrive with the room's
    // member list.
    ASSERT_TRUE(bob.next([](const STRU_DATA& p) { return p.datatype == 1; }));

    // Pictures of the player's folder: only its own *.bmp and *.png go when the room closes.
    QDir().mkpath(playerFolder() + QStringLiteral("sub"));
    // The files are created empty. After the room closes, "notes.txt" must survive, the png and
    // upper-case BMP must be gone, and the subfolder must be left as it is.
    for (const char* name : {"10002.png", "old.BMP", "notes.txt", "sub/keep.png"}) {
        QFile f(playerFolder() + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    window->LoadDesktop(room(12));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("斗地主 - 新手房"));
    EXPECT_EQ(window->lblTitle->text(), QStringLiteral("  棋牌游戏->斗地主->新手房"));
    // Right after LoadDesktop the splash shows and the right panel is disabled until the entry
    // completes. The last room id is already written.
    EXPECT_TRUE(window->pnlSplash->isVisible());
    EXPECT_FALSE(window->pnlRight->isEnabled());
    EXPECT_EQ(lastRoomId(), QStringLiteral("12"));
    EXPECT_EQ(window->memberModel().columnCount(), 9);  // the room has gold

    ASSERT_TRUE(waitFor([&] { return !window->core().splashVisible(); }))
        << window->lblSplash->text().toStdString();
    EXPECT_FALSE(window->pnlSplash->isVisible());
    EXPECT_TRUE(window->pnlRight->isEnabled());
    EXPECT_TRUE(window->btnJoin->isEnabled());
    // The name and gold come from the profile reply, so this waits up to 1500 ms for it.
    ASSERT_TRUE(waitFor([&] { return rowOf(QStringLiteral("10002")) >= 0; }, 1500));
    const RoomMemberModel& model = window->memberModel();
    const int bobRow = rowOf(QStringLiteral("10002"));
    EXPECT_EQ(model.data(model.index(bobRow, 1)).toString(), QStringLiteral("bob"));
    // The status text of an idle member.
    EXPECT_EQ(model.data(model.index(bobRow, 2)).toString(), QStringLiteral("空闲"));
    EXPECT_EQ(model.data(model.index(bobRow, 3)).toString(), QStringLiteral("1500"));
    ASSERT_TRUE(waitFor([&] { return rowOf(QStringLiteral("10001")) >= 0; }, 1500));
    EXPECT_EQ(model.data(model.index(rowOf(QStringLiteral("10001")), 1)).toString(),
              QStringLiteral("爱丽丝"));
    // Both members are listed, each under its group.
    EXPECT_EQ(model.rowCount(), 2);
    int listed = 0;
    const QAbstractItemModel* tree = window->ltvUserList->model();
    // Counts the member rows under every group of the tree shown in the list view.
    for (int g = 0; g < tree->rowCount(); ++g) listed += tree->rowCount(tree->index(g, 0));
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(onlineCounts.value(0), qMakePair(12, 1));
    // The first web request is the profile fetch for both members, in member order, with the
    // hall's token and the room's game id.
    EXPECT_TRUE(web->requests.value(0).contains(
        QStringLiteral("userid=10001,10002&token=tok-alice&gameid=1")))
        << web->requests.join(QLatin1Char('\n')).toStdString();
    // Room commands go out only while the room is connected; the same call fails after the exit
    // below.
    EXPECT_TRUE(window->SendRoomCommand(QStringLiteral("50|")));

    // Bob leaves the room: his row goes.
    bob.request(12, QStringLiteral("roomid=12"));
    EXPECT_TRUE(waitFor([&] { return rowOf(QStringLiteral("10002")) < 0; }, 3000));
    EXPECT_EQ(model.rowCount(), 1);

    // The spy exists before the click, so the hidden signal cannot be missed.
    QSignalSpy hidden(window.get(), &TfrmGameClient::roomWindowHidden);
    window->btnExit->click();
    ASSERT_TRUE(waitFor([&] { return hidden.count() == 1; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->currentRoomId(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    // Leaving writes "0" as the last room, and the online count for room 12 goes to 0.
    EXPECT_EQ(lastRoomId(), QStringLiteral("0"));
    EXPECT_EQ(onlineCounts.value(1), qMakePair(12, 0));
    EXPECT_FALSE(window->SendRoomCommand(QStringLiteral("50|")));
    QStringList left = QDir(playerFolder()).entryList(QDir::Files);
    left.sort();
    // "setting.ini" is the file holding lastroomid, so it is among the survivors.
    EXPECT_EQ(left, (QStringList{"notes.txt", "setting.ini"}));
    EXPECT_TRUE(QFile::exists(playerFolder() + QStringLiteral("sub/keep.png")));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(TfrmGameClientTest, AFailedProfileLookupKeepsTheRoomConnected) {
    // Every profile lookup now gets an empty reply.
    web->profilesDown = true;
    RoomLineClient bob(port, QStringLiteral("tok-bob"), 10002, kBobKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));
    ASSERT_TRUE(bob.next([](const STRU_DATA& p) { return p.datatype == 1; }));
    window->LoadDesktop(room(12));
    ASSERT_TRUE(waitFor([&] { return !window->core().splashVisible(); }));
    ASSERT_TRUE(waitFor([&] { return rowOf(QStringLiteral("10002")) >= 0; }, 1500));
    ASSERT_TRUE(waitFor([&] { return !web->requests.isEmpty(); }));
    // Up to 300 ms of events let any reaction to the failed lookup run before the checks.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    // A failed lookup must not start the drop handling: no drop state, no countdown, no drop
    // report, and the socket stays up.
    EXPECT_FALSE(window->core().bDrop());
    EXPECT_FALSE(window->core().timerRunning(RoomTimer::Countdown));
    EXPECT_TRUE(window->core().connected());
    for (const QString& r : web->requests)
        EXPECT_FALSE(r.contains(QStringLiteral("logdrop"))) << r.toStdString();
    // The member is still listed, with the status from the room, though the profile never came.
    EXPECT_EQ(window->memberModel()
                  .data(window->memberModel().index(rowOf(QStringLiteral("10002")), 2))
                  .toString(),
              QStringLiteral("空闲"));
}

TEST_F(TfrmGameClientTest, AFailedRoomEntryIsToldWithTheHintCaptionAndClosesTheWindow) {
    // Room 99 is not registered on this server, so the entry fails.
    window->LoadDesktop(room(99));  // not on this server
    ASSERT_TRUE(waitFor([&] { return messages.shown.size() >= 2 && window->isHidden(); }));
    // Two messages: the explanation, then "1301". Both carry the hint caption, and the window
    // hides with no room.
    EXPECT_EQ(messages.texts(), (QStringList{"服务器不可用，或是没有找到要进入的房间。", "1301"}));
    for (const RecordedMessage& m : messages.shown) EXPECT_EQ(m.caption, QStringLiteral("提示"));
    EXPECT_EQ(window->currentRoomId(), 0);
}

TEST_F(TfrmGameClientTest, ASeatKeptOverADropEndsInCreationFailureWhenThePluginCannotBeCreated) {
    RoomLineClient bob(port, QStringLiteral("tok-bob"), 10002, kBobKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));
    window->LoadDesktop(room(12));
    ASSERT_TRUE(waitFor([&] { return !window->core().splashVisible(); }));
    // Asks for table 3 through a raw command 13; the other member sees the seat taken as a command
    // 82 notice.
    ASSERT_TRUE(window->SendRoomCommand(QStringLiteral("13|roomid=12&tableid=3&seatindex=1")));
    ASSERT_TRUE(bob.next([](const STRU_DATA& p) { return p.datatype == 2 && p.command == 82; }));

    // The socket is closed and the disconnect handler is called directly, so the drop handling
    // starts at once.
    window->session().socket().close();
    window->core().onDisconnected();
    // Back on the same seat, the plug-in cannot be created (the game names no plug-in class):
    // the Windows version's failure path.
    ASSERT_TRUE(
        waitFor([&] { return messages.texts().contains(QStringLiteral("创建游戏失败。")); }, 10000))
        << messages.texts().join(QLatin1Char('|')).toStdString();
    // After the failure the seat is given up again: command 83 naming the player.
    EXPECT_TRUE(bob.next([](const STRU_DATA& p) {
        return p.datatype == 2 && p.command == 83 &&
               BodyInt(p.data, QStringLiteral("playerid")) == 10001;
    }));
    EXPECT_FALSE(window->bInGaming());
    ASSERT_TRUE(
        waitFor([&] { return web->requests.filter(QStringLiteral("logdrop.php")).size() == 2; }));
    // Two reports, in this order: the drop itself (drop=0, tagged with the socket error handler's
    // name) and then drop=1 for the player.
    const QStringList drops = web->requests.filter(QStringLiteral("logdrop.php"));
    EXPECT_TRUE(drops[0].startsWith(QStringLiteral(
        "GET http://127.0.0.1:18080/logdrop.php?drop=0&userid=10001&modefunc=ClientSocket1Error")));
    EXPECT_EQ(drops[1],
              QStringLiteral("GET http://127.0.0.1:18080/logdrop.php?drop=1&userid=10001"));
}

// The room window with the real plug-in library, registered in a registry of this test's own.
class GameWindowTest : public TfrmGameClientTest {
protected:
    QTemporaryDir config;
    // Kept so TearDown can put the environment back for later tests.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        TfrmGameClientTest::TearDown();
    }
    // Sits at table 3, seat 2 and waits for the plug-in's first table frame; the host then.
    GamePluginHost* sitWithThePlugin() {
        // Pointing XDG_CONFIG_HOME at this test's folder makes the library registration below land
        // in a registry of its own.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        const QString bin = qEnvironmentVariable("VELMORA_BIN_DIR");
        // Without VELMORA_BIN_DIR, or when registration fails, the result is null and the caller's
        // ASSERT_NE reports the recorded messages.
        if (bin.isEmpty() ||
            !com::registerLibrary(bin + QStringLiteral("/games/libquellmark.so")).ok())
            return nullptr;
        // The hall's files are then looked up under the build's binary folder.
        HallContext::instance().AppPath = bin + QStringLiteral("/");
        STRU_GAMEROOM r = room(12);
        // The room's game names the registered class and library, so this time the plug-in can be
        // created.
        r.parent.GUID = QStringLiteral("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}");
        r.parent.dllfile = QStringLiteral("libquellmark.so");
        r.seatnum = 3;
        window->LoadDesktop(r);
        if (!waitFor([&] { return !window->core().splashVisible(); })) return nullptr;
        // Asks for the seat through the seating rules, as a click on the page would.
        window->tablesPage().client().seating.seatClick(3, 2);
        if (!waitFor([&] { return window->bInGaming(); })) return nullptr;
        GamePluginHost* host = window->pluginHost();
        if (!host || !host->pluginOpen()) return nullptr;
        // The plug-in's first table frame comes back from the server (reply 20), handed down.
        const int handed = host->iSendDataID();
        return waitFor([&] { return host->iSendDataID() > handed; }) ? host : nullptr;
    }
    // The plug-in's window: with a desktop it opens one, captioned by the hall.
    QWidget* gameWindow() const {
        // The first visible top-level window that is neither the room window nor untitled. The
        // tests rely on the plug-in's window being the only such window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && !w->windowTitle().isEmpty()) return w;
        return nullptr;
    }
};

TEST_F(GameWindowTest, SittingDownOpensTheGamePluginAndClosingTheRoomReleasesIt) {
    GamePluginHost* host = sitWithThePlugin();
    ASSERT_NE(host, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([&] { return gameWindow() != nullptr; }));
    EXPECT_TRUE(gameWindow()->windowTitle().contains(QString::number(3)))
        << gameWindow()->windowTitle().toStdString();
    // Closing the room window ends the session; the plug-in goes from the event loop.
    window->close();
    // Closing the room ends the game at once; the release itself happens later, from the event
    // loop, and exactly once.
    EXPECT_FALSE(window->bInGaming());
    EXPECT_FALSE(host->pluginOpen());
    EXPECT_TRUE(waitFor([&] { return host->releases() == 1; }));
    EXPECT_TRUE(waitFor([&] { return gameWindow() == nullptr; }));
    EXPECT_TRUE(messages.texts().isEmpty())
        << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(GameWindowTest, ClosingTheGameWindowLeavesTheTableAndReleasesThePlugin) {
    GamePluginHost* host = sitWithThePlugin();
    ASSERT_NE(host, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([&] { return gameWindow() != nullptr; }));
    // The player closes the game window with no game running: the plug-in leaves the table at
    // once and the hall releases it from the event loop; the room stays.
    gameWindow()->close();
    // The hall releases the plug-in once, the table is left (iDesk back to 0) and the room window
    // stays shown.
    EXPECT_TRUE(waitFor([&] { return host->releases() == 1; }));
    EXPECT_TRUE(waitFor([&] { return window->core().iDesk == 0; }));
    EXPECT_FALSE(window->bInGaming());
    EXPECT_TRUE(waitFor([&] { return gameWindow() == nullptr; }));
    EXPECT_FALSE(window->isHidden());
    EXPECT_TRUE(messages.texts().isEmpty())
        << messages.texts().join(QLatin1Char('|')).toStdString();
}

// Table chat through the game window: bob, seated at the same table from another connection,
// says a line and it shows in the window's chat; the player types a line into the window and
// bob gets it from the server.
TEST_F(GameWindowTest, TableChatGoesBothWaysThroughTheGameWindow) {
    RoomLineClient bob(port, QStringLiteral("tok-bob"), 10002, kBobKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));
    ASSERT_TRUE(bob.waitFor(11, true));
    // Seat index 0, the first seat, since the indices count from 0, as buildSitDown(12, 2, 2)
    // shows on the page's seat 2_3. The other member sits down before the player's plug-in opens.
    const protocol::RoomRequest sit = protocol::buildSitDown(12, 3, 0);
    bob.request(sit.command, sit.body);
    ASSERT_TRUE(bob.waitFor(13, true));
    GamePluginHost* host = sitWithThePlugin();
    ASSERT_NE(host, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([&] { return gameWindow() != nullptr; }));
    QWidget* game = gameWindow();
    auto history = [&] {
        QString all;
        // The chat history is the text of every text browser in the game window, taken together.
        for (QTextBrowser* b : game->findChildren<QTextBrowser*>()) all += b->toPlainText();
        return all;
    };

    const protocol::RoomRequest line = protocol::buildTableChat(QStringLiteral("来一局吧"));
    bob.request(line.command, line.body);
    EXPECT_TRUE(waitFor([&] { return history().contains(QStringLiteral("来一局吧")); }))
        << history().toStdString();

    // The player's line: typed into the window's chat input, sent with Enter.
    QComboBox* input = nullptr;
    // The editable combo box is the chat input; when there are several, the last one found wins.
    for (QComboBox* c : game->findChildren<QComboBox*>())
        if (c->isEditable()) input = c;
    ASSERT_NE(input, nullptr);
    input->lineEdit()->setText(QStringLiteral("好的"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(input->lineEdit(), &enter);
    // The player's line may reach the server either as upper-case hex of its GBK bytes or
    // URL-encoded, so either form is accepted, hex in any case.
    const QString hex =
        QString::fromLatin1(platform::toGbk(QStringLiteral("好的")).toHex().toUpper());
    const QString encoded = protocol::UrlEncodeText(QStringLiteral("好的"));
    EXPECT_TRUE(bob.next(
        [&](const protocol::STRU_DATA& p) {
            return p.data.contains(hex, Qt::CaseInsensitive) || p.data.contains(encoded);
        },
        10000))
        << "bob got no line with the player's text";
}

// Two halls in one process, each with its own context (token, scramble key, player, folders):
// alice's is the process-wide one, bob's is his window's own. Both sit at table 3 with the real
// plug-in window; a line typed in one window's table chat shows in the other's, and back.
TEST_F(GameWindowTest, ChatSendAndReceiveBetweenTwoHalls) {
    QTemporaryDir bobDocs;
    // Declared before bobWindow, so it is destroyed after it: the window never outlives its
    // context.
    HallContext bobHall;
    bobHall.Token = QStringLiteral("tok-bob");
    bobHall.EncodeKey = kBobKey;
    bobHall.CurrentUser.UserID = 10002;
    bobHall.DocumentsPath = bobDocs.path() + QStringLiteral("/");
    bobHall.AppPath = qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/");
    // The same web addresses as the process-wide hall, but a token, key, player and folder of its
    // own.
    bobHall.ServiceValues = HallContext::instance().ServiceValues;
    auto bobWeb = std::make_shared<FakeWeb>();
    auto bobWindow = std::make_unique<TfrmGameClient>(
        nullptr,
        [bobWeb](const QString& u, const QString& m, const QString& f, int r, int t) {
            return (*bobWeb)(u, m, f, r, t);
        },
        nullptr, &bobHall);
    bobWindow->resize(1000, 640);
    // Plug-in windows of both halls: visible, titled, and neither of the two room windows.
    auto gameWindows = [&] {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w != bobWindow.get() && w->isVisible() &&
                !w->windowTitle().isEmpty())
                out << w;
        return out;
    };

    // Also sets the registry folder, the library registration and the process-wide AppPath that
    // the second hall needs.
    GamePluginHost* aliceHost = sitWithThePlugin();
    ASSERT_NE(aliceHost, nullptr) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([&] { return gameWindows().size() == 1; }));
    QWidget* aliceGame = gameWindows().first();

    STRU_GAMEROOM r = room(12);
    r.parent.GUID = QStringLiteral("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}");
    r.parent.dllfile = QStringLiteral("libquellmark.so");
    r.seatnum = 3;
    bobWindow->LoadDesktop(r);
    ASSERT_TRUE(waitFor([&] { return !bobWindow->core().splashVisible(); }));
    // Each hall entered with its own session: the server knows both players.
    EXPECT_EQ(bobWindow->core().members().self().User.UserID, 10002);
    EXPECT_EQ(window->core().members().self().User.UserID, 10001);
    // Table 3 seat 1; the player from the first hall holds seat 2.
    bobWindow->tablesPage().client().seating.seatClick(3, 1);
    ASSERT_TRUE(waitFor([&] { return bobWindow->bInGaming(); }))
        << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(waitFor([&] { return gameWindows().size() == 2; }));
    // topLevelWidgets has no fixed order, so the second game window is whichever of the two is not
    // the first hall's.
    QWidget* bobGame =
        gameWindows().first() == aliceGame ? gameWindows().last() : gameWindows().first();
    ASSERT_NE(bobGame, aliceGame);

    auto history = [](QWidget* game) {
        QString all;
        for (QTextBrowser* b : game->findChildren<QTextBrowser*>()) all += b->toPlainText();
        return all;
    };
    auto chatInput = [](QWidget* game) -> QLineEdit* {
        for (QComboBox* c : game->findChildren<QComboBox*>())
            if (c->isEditable()) return c->lineEdit();
        return nullptr;
    };
    auto pressEnter = [](QLineEdit* edit) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
    };
    QLineEdit* aliceInput = chatInput(aliceGame);
    QLineEdit* bobInput = chatInput(bobGame);
    ASSERT_NE(aliceInput, nullptr);
    ASSERT_NE(bobInput, nullptr);

    aliceInput->setText(QStringLiteral("来一局吧"));
    pressEnter(aliceInput);
    // A line the window takes is cleared from the input.
    EXPECT_TRUE(aliceInput->text().isEmpty());
    EXPECT_TRUE(waitFor([&] { return history(bobGame).contains(QStringLiteral("来一局吧")); }))
        << history(bobGame).toStdString();

    // The send throttle is process-wide (one hall per process in the program), so bob's line
    // may be held back for a moment after alice's: a held line stays in the input and Enter is
    // pressed again until the window takes it.
    bobInput->setText(QStringLiteral("好的，开始"));
    EXPECT_TRUE(waitFor([&] {
        // The lambda presses Enter again on every poll while the line is still in the input.
        if (!bobInput->text().isEmpty()) pressEnter(bobInput);
        return history(aliceGame).contains(QStringLiteral("好的，开始"));
    })) << history(aliceGame).toStdString();
    // Each window shows its own line too, and nothing went to the wrong hall.
    EXPECT_TRUE(history(bobGame).contains(QStringLiteral("好的，开始")));
    EXPECT_TRUE(history(aliceGame).contains(QStringLiteral("来一局吧")));
    EXPECT_TRUE(messages.texts().isEmpty())
        << messages.texts().join(QLatin1Char('|')).toStdString();

    bobWindow->close();
    // Closing the second hall's room window leaves only the first hall's game window open.
    EXPECT_TRUE(waitFor([&] { return gameWindows().size() == 1; }));
}

TEST_F(TfrmGameClientTest, SettingsButtonEditsACopyThatOnlyOkKeeps) {
    window->LoadDesktop(room(12));
    ASSERT_TRUE(waitFor([&] { return !window->core().splashVisible(); }));
    ASSERT_FALSE(window->core().thisGameSetting().sameip);
    struct Case {
        bool ok;
        bool expectSameIp;
    };
    // Cancel comes first, so the true value in the second round can come only from Ok.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // The dialog is modal, so the click below does not return until it closes. The zero-delay
        // call runs inside the dialog's own loop, ticks the same-IP box and then presses Ok
        // (Button1) or Cancel (Button2). An ASSERT failing here leaves only the lambda.
        QTimer::singleShot(0, [c] {
            auto* dialog = qobject_cast<TfrmGameSetting*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("游戏设置"));
            dialog->chkIP->setChecked(true);
            if (c.ok)
                dialog->Button1->click();
            else
                dialog->Button2->click();
        });
        window->btnSetting->click();
        EXPECT_EQ(window->core().thisGameSetting().sameip, c.expectSameIp) << c.ok;
    }
}

}  // namespace

// The card of another member: its status is written into the page, and its friend link reaches
// that member through the room server.
TEST_F(TfrmGameClientTest, MemberCardShowsTheStatusAndItsLinksReachTheRoom) {
    RoomLineClient bob(port, QStringLiteral("tok-bob"), 10002, kBobKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));
    ASSERT_TRUE(bob.next([](const STRU_DATA& p) { return p.datatype == 1; }));
    // The card page is a data address with a status element and an addfriend link. The trailing
    // "<!--" turns whatever the window appends to the address into an HTML comment.
    HallContext::instance().ServiceValues.insert(
        QStringLiteral("userfaceurl"),
        QStringLiteral(
            "data:text/html,<p id='gamestatus'></p><a id='f' href='addfriend://10002'>f</a><!--"));
    window->LoadDesktop(room(12));
    // The card can only be shown once the member's entry exists.
    ASSERT_TRUE(waitFor([&] {
        return !window->core().splashVisible() && window->core().members().find(10002) >= 0;
    }));
    window->showMemberCard(window->core().members().find(10002), QPoint(10, 10));
    // Up to 20000 ms for the card's page to load and show.
    ASSERT_TRUE(waitFor([&] { return window->pnlCard->isVisible(); }, 20000));
    QString status;
    bool read = false;
    window->pnlCard->view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('gamestatus').innerText"), [&](const QVariant& v) {
            status = v.toString();
            read = true;
        });
    ASSERT_TRUE(waitFor([&] { return read; }));
    // An idle member's status as written into the card.
    EXPECT_EQ(status, QStringLiteral("空闲中"));

    window->core().iDesk = 3;  // friend requests go out from a table
    window->pnlCard->view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('f').click()"));
    // The link goes to the other member as command 19 with msg=addfriend and the player as sender,
    // and then the card hides.
    const auto request = bob.waitFor(19, false);
    ASSERT_TRUE(request);
    EXPECT_EQ(protocol::BodyValue(request->data, QStringLiteral("msg")),
              QStringLiteral("addfriend"));
    EXPECT_EQ(protocol::BodyInt(request->data, QStringLiteral("senderid")), 10001);
    EXPECT_TRUE(waitFor([&] { return window->pnlCard->isHidden(); }));
}

// Picking a chat colour reads the player's profile again: gold below the room's minimum
// closes the room; enough gold keeps it.
TEST_F(TfrmGameClientTest, PickingAColourChecksTheRoomsMinimumGold) {
    // The profile reply gives the player 1500 gold, so 100 is enough and 100000 is not.
    for (const qint32 roomgold : {100, 100000}) {
        STRU_GAMEROOM r = room(12);
        r.roomgold = roomgold;
        window->LoadDesktop(r);
        ASSERT_TRUE(waitFor([&] { return !window->core().splashVisible(); }));
        // Clears messages from the previous round, so a failure message can only come from this
        // pick.
        messages.shown.clear();
        emit window->chatPanel->colourPicked();
        // Decided from the gold actually loaded; the last check ties it to the 100000 round.
        const bool poor = window->core().members().self().User.Gold < roomgold;
        if (poor) {
            ASSERT_TRUE(waitFor([&] { return window->isHidden() && !messages.shown.isEmpty(); }));
            EXPECT_EQ(messages.texts().first(),
                      QStringLiteral("您的游戏币不足，不能进行游戏，请您转账或是充值后游戏！"));
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->currentRoomId(), 12);
            // The room is left before the next round loads again.
            window->btnExitClick();
            ASSERT_TRUE(waitFor([&] { return window->isHidden(); }));
        }
        EXPECT_EQ(poor, roomgold == 100000) << window->core().members().self().User.Gold;
    }
}
