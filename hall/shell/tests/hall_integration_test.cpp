// The hall's forms against the real stand-in (velmora-server --demo, in-process with a fresh
// data folder per test), headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>
#include <functional>

#include "hall/account/frmregister.h"
#include "hall/foundation/hallcontext.h"
#include "hall/foundation/localsettings.h"
#include "hall/foundation/web/session.h"
#include "hall/gametree/tests/listfixture.h"
#include "hall/shell/core/loginmodel.h"
#include "hall/shell/ui/gametree.h"
#include "hall/shell/ui/tfrmieclient.h"
#include "hall/shell/ui/tfrmlogin.h"
#include "hall/shell/ui/tfrmmain.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/hallseams.h"
#include "hall/widgets/web/hallweb.h"
#include "hall/widgets/web/tfrmiedialog.h"
#include "platform/registry/registrystore.h"
#include "protocol/publicfunc.h"
#include "testsupport/standinthread.h"
#include "testsupport/waitfor.h"

using namespace velmora::hall;
using namespace velmora::protocol;

// Failure messages show texts, not their UTF-16 units.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using velmora::testsupport::waitFor;

// Installed by the fixture as the message presenter, so no real message box appears; each text is
// recorded, a Yes/No question is answered from sayYes, and any other box answers Cancel if
// offered, otherwise Ok.
class RecordingMessages : public MessagePresenter {
public:
    QStringList texts;
    bool sayYes = false;  // Yes/No questions: Yes, else No
    QMessageBox::StandardButton show(QWidget*, const QString& text, const QString&,
                                     QMessageBox::Icon,
                                     QMessageBox::StandardButtons buttons) override {
        texts << text;
        if (buttons & QMessageBox::Yes) return sayYes ? QMessageBox::Yes : QMessageBox::No;
        return buttons & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::Ok;
    }
};

// Used while getting a session: messages are collected for the assertion output, the
// network-setting step reports false, and ending the application does nothing, so a failed session
// cannot end the test process.
class QuietSessionHost : public SessionHost {
public:
    QStringList messages;
    void showMessage(const QString& text) override { messages << text; }
    bool runNetSetting() override { return false; }
    void terminateApplication() override {}
};

// One application and a temporary home for the whole program; every test has its own server.
class HallEnvironment : public ::testing::Environment {
public:
    // Both are created in SetUp and shared by every test in the process.
    static inline QTemporaryDir* home = nullptr;
    static inline QApplication* app = nullptr;

    void SetUp() override {
        home = new QTemporaryDir;
        // The home, config, data and runtime variables are pointed into the temporary folder
        // before the application exists, so anything the program resolves through them lands there
        // and is removed with it.
        qputenv("HOME", home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home->path() + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home->path() + "/run").toUtf8());
        const QByteArray bin = qgetenv("VELMORA_BIN_DIR");
        // The application folder is the build's binary folder plus a trailing slash; if
        // VELMORA_BIN_DIR is unset it becomes "/". HallTest copies it into the context's AppPath.
        qputenv("VELMORA_APP_DIR", bin + "/");

        // Runs before the QApplication is built, like the OpenGL context attribute below, which Qt
        // accepts only before the application object exists.
        RegisterHallSchemes();
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "hall_integration_test";
        static char* argv[] = {name, nullptr};
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Velmora"));
    }

    // The application goes before the temporary home that its settings and pages may still be
    // using.
    void TearDown() override {
        delete app;
        delete home;
    }
};

// Registered during static initialisation, so googletest runs the environment's SetUp before the
// first test.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HallEnvironment);

class HallTest : public ::testing::Test {
protected:
    // The order matters: the server must be up before its bootstrap address is exported, and the
    // context is reset and given its paths before GetSession, which reads that address and fills
    // the context.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(server.startAndWait(&error)) << error.toStdString();
        qputenv(kBootstrapEnv, server.bootstrapUrl().toUtf8());
        HallContext::reset();
        HallContext& c = HallContext::instance();
        c.AppPath = qEnvironmentVariable("VELMORA_APP_DIR");
        c.DocumentsPath = documents.path() + QStringLiteral("/");
        QuietSessionHost host;
        // On failure the session host's collected messages explain why.
        ASSERT_TRUE(GetSession(host)) << host.messages.join(QLatin1Char('\n')).toStdString();
        SetMessagePresenter(&messages);
    }
    // The presenter is the fixture's messages member, which dies with the fixture, so it is unset
    // first.
    void TearDown() override { SetMessagePresenter(nullptr); }

    velmora::testsupport::StandInThread server;
    QTemporaryDir documents;
    RecordingMessages messages;
    // The store opens its default path, so logins remembered by one dialog are read back by the
    // next dialog within the same test.
    velmora::platform::RegistryStore store{velmora::platform::RegistryStore::defaultPath()};
};

}  // namespace

// A wrong password leaves one message, no login and an open, enabled dialog; the right one closes
// the dialog, fills the current user, remembers the name under user0, and the main window then
// shows the user on its toolbar.
TEST_F(HallTest, AWrongPasswordShowsTheMessageAndTheRightOneOpensTheMainWindow) {
    TfrmLogin login(store);
    login.show();
    EXPECT_EQ(login.windowTitle(), QStringLiteral("登录到Velmora"));
    login.UserName->setEditText(QStringLiteral("alice"));
    login.PassWord->setText(QStringLiteral("wrong"));
    login.btnLogin->click();
    EXPECT_EQ(messages.texts,
              QStringList{QStringLiteral("登录失败，请检查你的用户名密码是否正确。")});
    EXPECT_FALSE(HallContext::instance().LoginOK);
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(login.btnLogin->isEnabled());

    login.PassWord->setText(QStringLiteral("velmora"));
    login.btnLogin->click();
    ASSERT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    EXPECT_FALSE(login.isVisible());
    const STRU_USERINFO& user = HallContext::instance().CurrentUser;
    EXPECT_EQ(user.UserName, QStringLiteral("alice"));
    EXPECT_GE(user.UserID, 10001);
    EXPECT_EQ(store.readString(kRegistryUserKey, QStringLiteral("user0")), QStringLiteral("alice"));

    TfrmMain main;
    main.show();
    // The toolbar page must have finished loading before its DOM is queried.
    ASSERT_TRUE(waitFor([&] { return main.toolbarReady(); }));
    QString shown;
    bool answered = false;
    // runJavaScript is asynchronous: the callback sets the flag and waitFor keeps the event loop
    // running until it does; the flag is reset on each call so a second query waits for its own
    // answer.
    auto ask = [&] {
        answered = false;
        main.WebToolbar->page()->runJavaScript(
            QStringLiteral("document.getElementById('username').innerText"),
            [&](const QVariant& v) {
                shown = v.toString();
                answered = true;
            });
        return waitFor([&] { return answered; });
    };
    ASSERT_TRUE(ask());
    EXPECT_EQ(shown, QString::number(user.UserID) + QStringLiteral("(alice)"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Velmora"));

    // The caption is checked right after the call returns, so the refresh finishes inside
    // LoadOnline.
    main.LoadOnline();
    EXPECT_TRUE(main.pnlOnline->text().startsWith(QStringLiteral("当前在线人数：")));
    // More than the bare prefix, so a count was appended.
    EXPECT_NE(main.pnlOnline->text(), QStringLiteral("当前在线人数："));
    EXPECT_TRUE(main.isVisible());

    // Closing writes lastroomid = "0" for the player.
    main.close();
    // The settings file exists after closing and holds room id 0.
    EXPECT_EQ(
        ReadLastRoom(PlayerSettingPath(HallContext::instance().DocumentsPath, user.UserID)).roomId,
        0);
    EXPECT_TRUE(
        QFile::exists(PlayerSettingPath(HallContext::instance().DocumentsPath, user.UserID)));
}

// The first dialog, with "save login" checked, is destroyed before the second is built; the second
// reads the remembered name and shows the placeholder, which still logs in.
TEST_F(HallTest, TheRememberedPasswordLogsInAgainWithThePlaceholder) {
    {
        TfrmLogin first(store);
        first.UserName->setEditText(QStringLiteral("bob"));
        first.PassWord->setText(QStringLiteral("velmora"));
        first.chbSaveLogin->setChecked(true);
        first.btnLogin->click();
        ASSERT_TRUE(HallContext::instance().LoginOK);
    }
    // The flag is cleared and a new session taken, so the second login is judged on its own
    // result.
    HallContext::instance().LoginOK = false;
    QuietSessionHost host;
    ASSERT_TRUE(GetSession(host));
    TfrmLogin again(store);
    EXPECT_EQ(again.UserName->currentText(), QStringLiteral("bob"));
    EXPECT_EQ(again.PassWord->text(), kPasswordPlaceholder);
    again.btnLogin->click();
    EXPECT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    EXPECT_EQ(HallContext::instance().CurrentUser.UserName, QStringLiteral("bob"));
}

// The token is unknown to the server, so the online refresh fails as an expired session: the main
// window closes, emits closed and leaves the expiry message in the context.
TEST_F(HallTest, AnExpiredSessionClosesTheMainWindowWithTheMessage) {
    HallContext& c = HallContext::instance();
    c.LoginOK = true;
    c.CurrentUser.UserID = 10003;
    c.CurrentUser.UserName = QStringLiteral("carol");
    c.Token = QStringLiteral("no-such-token");
    TfrmMain main;
    main.show();
    bool closed = false;
    QObject::connect(&main, &TfrmMain::closed, [&] { closed = true; });
    main.LoadOnline();
    EXPECT_TRUE(closed);
    EXPECT_EQ(c.ExitMessage,
              QStringLiteral("您的登录信息已经过期，或是长时间不能从服务器获取数据，请检查网络！"));
}

// A login service that answers only after the dialog has been cancelled: `beforeReply` runs
// once the request is in, then the reply goes out.
class SlowLoginServer : public QTcpServer {
public:
    int requests = 0;
    std::function<void()> beforeReply;
    SlowLoginServer() {
        // Every pending connection is taken in one pass; each socket's replies are tied to the
        // socket as context, so they stop if it is destroyed.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request is counted once a read chunk containing "HTTP/1.1" arrives; other
                    // chunks are ignored.
                    if (!s->readAll().contains("HTTP/1.1")) return;
                    ++requests;
                    // Deferring to the next turn of the event loop makes the cancel run while the
                    // login is still waiting for this reply, which then goes out after it.
                    QTimer::singleShot(0, s, [this, s] {
                        if (beforeReply) beforeReply();
                        const QByteArray body =
                            "<login><errid>200</errid><id>MTAwMDQ=</id><username>ZGF2ZQ==</"
                            "username></login>";
                        // The length is taken from the body itself, and "Connection: close" plus
                        // the disconnect end the exchange after one reply.
                        s->write(
                            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n"
                            "Content-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body);
                        s->disconnectFromHost();
                    });
                });
            }
        });
    }
};

// The login address points at the slow server; after the cancel, the late successful reply must
// change nothing: one request, no login, an untouched current user, a rejected dialog and no
// message.
TEST_F(HallTest, CancelWhileTheLoginIsPendingIgnoresTheLateReply) {
    SlowLoginServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    HallContext& c = HallContext::instance();
    c.ServiceValues.insert(QStringLiteral("loginurl"),
                           QStringLiteral("http://127.0.0.1:%1/login").arg(slow.serverPort()));
    c.ServiceValues.remove(QStringLiteral("exiturl"));
    TfrmLogin login(store);
    login.show();
    login.UserName->setEditText(QStringLiteral("dave"));
    login.PassWord->setText(QStringLiteral("velmora"));
    slow.beforeReply = [&] { login.btnCancel->click(); };
    login.btnLogin->click();  // returns once the late reply has come in
    EXPECT_EQ(slow.requests, 1);
    EXPECT_FALSE(c.LoginOK);
    EXPECT_EQ(c.CurrentUser.UserID, 0);
    EXPECT_TRUE(c.CurrentUser.UserName.isEmpty());
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_TRUE(messages.texts.isEmpty());
}

// Records what a dialog page asked of the room.
class FakeRoom : public IRoomClient {
public:
    QStringList sent;
    QList<qint64> profiles;
    bool bInGaming() const override { return false; }
    void DeletePluginClient() override {}
    void btnExitClick() override {}
    bool SendRoomCommand(const QString& line) override {
        sent << line;
        return true;
    }
    void LoadUserInfo(qint64 id) override { profiles << id; }
    qint32 currentRoomId() const override { return 0; }
    void LoadDesktop(const STRU_GAMEROOM& room) override { desktops << room; }
    QList<STRU_GAMEROOM> desktops;
};

TEST_F(HallTest, ADialogPageLinkReachesTheRoomAsWrittenAndClosesTheDialog) {
    // The link text would not survive QUrl: a numeric host, "/" between digits.
    QTemporaryDir pages;
    QFile page(pages.path() + QStringLiteral("/friend.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(
        "<html><body><a id='f' href='addfriend://1/0/0/0/2'>add</a>"
        "<a id='p' href='PROP://Rose|10002'>prop</a></body></html>");
    page.close();
    // Each link gets a fresh room and dialog, so the records checked below belong to that link
    // alone.
    for (const char* id : {"f", "p"}) {
        FakeRoom room;
        bool closedCalled = false;
        TfrmIEDialog dialog(&room, [&] { closedCalled = true; });
        dialog.show();
        bool loaded = false;
        QObject::connect(dialog.Web1, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
        dialog.navigate(QUrl::fromLocalFile(page.fileName()).toString());
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        dialog.page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(id));
        ASSERT_TRUE(waitFor([&] { return closedCalled; })) << id;
        // The friend link asks for one profile and sends command 19 to that user; the prop link
        // sends command 17 with each "|" encoded as %7C.
        if (QByteArray(id) == "f") {
            EXPECT_EQ(room.profiles, QList<qint64>{10002});
            EXPECT_EQ(room.sent, QStringList{QStringLiteral("19|recvid=10002&msg=addfriend")});
        } else {
            EXPECT_EQ(room.sent, QStringList{QStringLiteral("17|msg=.prop%7CRose%7C10002")});
        }
    }
}

namespace {

// Does not check the result; callers assert LoginOK afterwards.
void loginAs(velmora::platform::RegistryStore& store, const QString& name) {
    TfrmLogin login(store);
    login.UserName->setEditText(name);
    login.PassWord->setText(QStringLiteral("velmora"));
    login.btnLogin->click();
}

// What the window system delivers for a double-click: press, release, double-click, release
// (QTest::mouseDClick alone sends only the third).
void doubleClick(QTreeView* view, const QModelIndex& index) {
    // Scrolled into view first so that the visual rectangle, and the point clicked, lie inside the
    // viewport.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// Anchored at both ends, so the whole text must match; callers escape the parentheses of the
// count.
bool matches(const QModelIndex& index, const QString& pattern) {
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"))
        .match(index.data().toString())
        .hasMatch();
}

// A main window with its game tree, waiting for the one-shot load.
struct TreeWindow {
    // The tree is declared after the main window because its initializer uses it; the result stays
    // NoGameList until the load signal arrives.
    TfrmMain main;
    GameTree* tree = new GameTree(main);
    bool loaded = false;
    TreeLoad result = TreeLoad::NoGameList;
    // The load signal is connected before anything is shown, so the one load is never missed.
    explicit TreeWindow(IRoomClient* room) {
        main.setGameTree(tree);
        main.setRoomClient(room, new QLabel(QStringLiteral("room client")));
        QObject::connect(tree, &GameTree::treeLoaded, [this](TreeLoad r) {
            loaded = true;
            result = r;
        });
    }
    // False if the load signal does not come before waitFor gives up.
    bool showAndLoad() {
        main.show();
        return waitFor([this] { return loaded; });
    }
    // Whether the game page's tab is visible, whichever tab is current.
    bool gameTabShown() const {
        return main.Tab1->isTabVisible(main.Tab1->indexOf(main.sGamePage));
    }
};

class OldPlugin : public InstalledGames {
public:
    bool exists(const QString&) const override { return true; }
    QString fileVersion(const QString&) const override { return QStringLiteral("1.0.0.1"); }
};

}  // namespace

TEST_F(HallTest, TheTreeShowsTheDemoListsAndARoomDoubleClickReachesTheRoomClient) {
    loginAs(store, QStringLiteral("alice"));
    ASSERT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    FakeRoom room;
    TreeWindow w(&room);
    // The game tab stays hidden until a room is entered.
    EXPECT_FALSE(w.gameTabShown());
    ASSERT_TRUE(w.showAndLoad());
    EXPECT_EQ(w.result, TreeLoad::Loaded);
    EXPECT_FALSE(w.main.pnlSplash->isVisible());
    EXPECT_TRUE(w.main.pnlOnline->text().startsWith(QStringLiteral("当前在线人数：")));

    QTreeView* view = w.main.trvLeft;
    QAbstractItemModel* model = view->model();
    // Two roots: the recently played group first, then the category with its count.
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex recent = model->index(0, 0);
    const QModelIndex category = model->index(1, 0);
    EXPECT_EQ(recent.data().toString(), QStringLiteral("最近玩过的游戏"));
    EXPECT_TRUE(matches(category, QStringLiteral("棋牌游戏\\(\\d+\\)")))
        << category.data().toString().toStdString();
    ASSERT_EQ(model->rowCount(category), 1);
    const QModelIndex game = model->index(0, 0, category);
    EXPECT_TRUE(matches(game, QStringLiteral("斗地主\\(\\d+\\)")))
        << game.data().toString().toStdString();
    EXPECT_EQ(game.data(Qt::ToolTipRole).toString(),
              QStringLiteral("三人斗地主：叫分、抢地主、明牌，炸弹翻倍"));
    ASSERT_EQ(model->rowCount(game), 3);
    const char* rooms[] = {"新手房", "中级房", "抢地主房"};
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(matches(model->index(row, 0, game),
                            QString::fromUtf8(rooms[row]) + QStringLiteral("\\(\\d+\\)")));
    // The recently played group holds the one game, which again lists the three rooms.
    ASSERT_EQ(model->rowCount(recent), 1);
    EXPECT_EQ(model->rowCount(model->index(0, 0, recent)), 3);
    // Every kind of node carries an icon.
    for (const QModelIndex& index : {recent, category, game, model->index(0, 0, game)})
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull())
            << index.data().toString().toStdString();
    // The lists' wishes: the category and the recently played group open, the game closed.
    EXPECT_TRUE(view->isExpanded(recent));
    EXPECT_TRUE(view->isExpanded(category));
    EXPECT_FALSE(view->isExpanded(game));

    // A double-click that expands the game opens nothing: no page is asked for before the room
    // double-click that follows has been handled.
    QStringList homePages;
    // Home page addresses are recorded from the game's double-click until the room has been
    // entered, to show that no help page was asked for in that time.
    const auto recordPages =
        QObject::connect(w.main.HomePage->Web1, &QWebEngineView::urlChanged,
                         [&](const QUrl& url) { homePages << url.toString(); });
    doubleClick(view, game);
    EXPECT_TRUE(view->isExpanded(game));

    // The room: the plug-in built beside the hall passes the file and version checks.
    doubleClick(view, model->index(0, 0, game));
    // Entering can show messages; they are printed if the room is never reached.
    ASSERT_TRUE(waitFor([&] { return !room.desktops.isEmpty(); }))
        << messages.texts.join('\n').toStdString();
    QObject::disconnect(recordPages);
    EXPECT_TRUE(homePages.filter(QStringLiteral("help.php")).isEmpty())
        << homePages.join(' ').toStdString();
    const STRU_GAMEROOM& entered = room.desktops.front();
    EXPECT_EQ(entered.id, 101);
    EXPECT_EQ(entered.serverip, QStringLiteral("127.0.0.1"));
    // The room's port is the first room port of this test's server.
    EXPECT_EQ(entered.serverport, server.roomPorts().at(0));
    EXPECT_EQ(entered.templates, QStringLiteral("table.htm"));
    EXPECT_EQ(entered.parent.dllfile, QStringLiteral("libquellmark.so"));
    EXPECT_EQ(entered.parent.GUID, QStringLiteral("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}"));
    EXPECT_EQ(entered.parent.version, QStringLiteral("1.3.64.65"));
    EXPECT_TRUE(w.gameTabShown());
    EXPECT_EQ(w.main.Tab1->currentWidget(), w.main.sGamePage);
    EXPECT_EQ(w.main.Tab1->tabText(w.main.Tab1->indexOf(w.main.sGamePage)),
              QStringLiteral("斗地主 - 新手房"));
    EXPECT_TRUE(w.main.bCreateClient);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();

    // Double-clicking the open game closes it and shows its page on the home tab, which is
    // not activated.
    doubleClick(view, game);
    // The help page for game id 1 appears on the home tab while the game tab stays current.
    ASSERT_TRUE(waitFor([&] {
        return w.main.HomePage->Web1->url().toString().contains(
            QStringLiteral("/game/help.php?id=1"));
    }));
    EXPECT_EQ(w.main.Tab1->currentWidget(), w.main.sGamePage);

    // The online refresh keeps the counted texts.
    w.main.LoadOnline();
    EXPECT_TRUE(matches(game, QStringLiteral("斗地主\\(\\d+\\)")))
        << game.data().toString().toStdString();
    // The room keeps its counted text too after the refresh.
    EXPECT_TRUE(matches(model->index(0, 0, game), QStringLiteral("新手房\\(\\d+\\)")));
}

// Room 105 is written as last visited an hour before the current time, well inside the window; a
// Yes enters it and keeps it remembered, an outdated plug-in turns the Yes into an upgrade
// question and no entry, and a No clears it to 0.
TEST_F(HallTest, TheLastRoomOfAnUncleanExitIsEnteredOnlyThroughTheEntryChecks) {
    loginAs(store, QStringLiteral("carol"));
    ASSERT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    const HallContext& c = HallContext::instance();
    const QString settings = PlayerSettingPath(c.DocumentsPath, c.CurrentUser.UserID);
    const QString question = QStringLiteral("上次你没有正常退出游戏，现在要回到原来的房间吗？");
    struct Round {
        const char* what;
        bool yes;
        bool oldPlugin;
        bool entered;
        qint64 lastRoomAfter;
        QString lastMessage;
    };
    const Round rounds[] = {
        {"yes", true, false, true, 105, question},
        {"yes, but the plug-in is outdated", true, true, false, 105,
         QStringLiteral("当前游戏需要升级才能游戏，确定要升级吗？")},
        {"no", false, false, false, 0, question},
    };
    for (const Round& r : rounds) {
        // Rewritten each round because the "no" round clears it and the rounds share one settings
        // file.
        ASSERT_TRUE(WriteLastRoom(settings, 105, QDateTime::currentDateTime().addSecs(-3600)));
        messages.texts.clear();
        messages.sayYes = r.yes;
        FakeRoom room;
        OldPlugin old;
        TreeWindow w(&room);
        // Only the outdated round swaps in the fake plug-in checks; the others use those of the
        // tree.
        if (r.oldPlugin) w.tree->setInstalledGames(&old);
        ASSERT_TRUE(w.showAndLoad()) << r.what;
        ASSERT_FALSE(messages.texts.isEmpty()) << r.what;
        EXPECT_EQ(messages.texts.front(), question) << r.what;
        EXPECT_EQ(messages.texts.back(), r.lastMessage) << r.what;
        EXPECT_EQ(room.desktops.size(), r.entered ? 1 : 0) << r.what;
        if (r.entered) {
            EXPECT_EQ(room.desktops.front().id, 105);
            EXPECT_EQ(w.main.Tab1->tabText(w.main.Tab1->indexOf(w.main.sGamePage)),
                      QStringLiteral("斗地主 - 抢地主房"));
        }
        EXPECT_EQ(w.gameTabShown(), r.entered) << r.what;
        EXPECT_EQ(ReadLastRoom(settings).roomId, r.lastRoomAfter) << r.what;
        // Hidden so the next round's window is the only one showing.
        w.main.hide();
    }
    // Reset so later use of the shared presenter does not start out answering Yes.
    messages.sayYes = false;
}

// The dialog starts in user-id mode with a password and "save login" set, so the expectations show
// what a finished registration resets.
TEST_F(HallTest, ARegistrationFillsTheLoginDialogForTheFirstLogin) {
    TfrmLogin login(store);
    login.show();
    login.rbtUserID->setChecked(true);
    login.UserName->setEditText(QStringLiteral("10001"));
    login.PassWord->setText(QStringLiteral("something"));
    login.chbSaveLogin->setChecked(true);
    // A name from the millisecond clock, unlikely to repeat between runs.
    const QString name = QStringLiteral("t%1").arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    bool driven = false;
    QStringList prompts;
    // Runs inside the registration dialog's modal loop.
    QTimer::singleShot(0, &login, [&] {
        auto* form = qobject_cast<TfrmRegister*>(QApplication::activeModalWidget());
        if (!form) return;
        // Informational prompts are recorded, and every question is answered yes.
        form->setPrompts([&](const QString& text, MessageIcon) { prompts << text; },
                         [](const QString&) { return true; });
        form->chbAgree->setChecked(true);
        form->btnNext->click();
        form->UserName->setText(name);
        form->PassWord->setText(QStringLiteral("secret123"));
        form->RePasswd->setText(QStringLiteral("secret123"));
        form->NickName->setText(QStringLiteral("n") + name);
        form->btnNext->click();
        form->btnNext->click();
        driven = true;
        if (form->isVisible())  // the wizard did not finish: end it, the test fails below
            form->reject();
    });
    login.btnRegister->click();
    // The wizard was driven, showed exactly one prompt, of success, and left the new name in
    // user-name mode with an empty password and "save login" cleared.
    ASSERT_TRUE(driven);
    ASSERT_EQ(prompts.size(), 1) << prompts.join('\n').toStdString();
    EXPECT_TRUE(prompts.front().startsWith(QStringLiteral("注册成功")))
        << prompts.front().toStdString();
    EXPECT_EQ(login.UserName->currentText(), name);
    EXPECT_TRUE(login.rbtUserName->isChecked());
    EXPECT_TRUE(login.PassWord->text().isEmpty());
    EXPECT_FALSE(login.chbSaveLogin->isChecked());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();

    // The new account logs in with the password typed once more.
    login.PassWord->setText(QStringLiteral("secret123"));
    login.btnLogin->click();
    EXPECT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    EXPECT_EQ(HallContext::instance().CurrentUser.UserName, name);
}

namespace {

// Writes a page (UTF-8) into `folder` and gives its address.
QString writePage(const QTemporaryDir& folder, const QString& name, const QString& body) {
    QFile file(folder.path() + QLatin1Char('/') + name);
    // An empty address is returned when the file cannot be written.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("<html><head><meta charset='utf-8'></head><body>" + body.toUtf8() +
               "</body></html>");
    return QUrl::fromLocalFile(file.fileName()).toString();
}

// Runs `answer` on the modal dialog page once it is up (from inside its modal loop).
void whenDialogPageShows(QObject* context, std::function<void(TfrmIEDialog&)> answer) {
    // The shot fires inside the modal loop of whatever call the caller makes next; waitFor then
    // polls for the dialog, and if none becomes active the answer never runs.
    QTimer::singleShot(0, context, [answer] {
        TfrmIEDialog* dialog = nullptr;
        if (waitFor([&] {
                dialog = qobject_cast<TfrmIEDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr;
            }))
            answer(*dialog);
    });
}

}  // namespace

// Seven ways of following a link times three links gives 21 dialogs, each of which must close and
// hand the link to the room exactly as written.
TEST_F(HallTest, EveryWayAPageFollowsAHallLinkHandsItOverAsWritten) {
    // Links that QUrl would rewrite: a numeric host with "/" between digits, a scheme in capitals
    // with text beyond ASCII.
    const QString friendLink = QStringLiteral("addfriend://1/0/0/0/2");
    const QString plainFriendLink = QStringLiteral("addfriend://10002");  // read as 0.0.39.18
    const QString propLink = QStringLiteral("PROP://玫瑰|10002");
    struct Path {
        const char* name;
        const char* body;  // %1: the link
    };
    const Path paths[] = {
        {"click",
         "<a id='l' href='%1'>x</a>"
         "<script>onload=function(){document.getElementById('l').click()}</script>"},
        {"script", "<script>location.href='%1'</script>"},
        {"window.open", "<script>window.open('%1')</script>"},
        {"form",
         "<form id='f' method='post' action='%1'></form>"
         "<script>document.getElementById('f').submit()</script>"},
        {"frame address", "<iframe src='%1'></iframe>"},
        {"script in a frame", "<iframe srcdoc=\"<script>location.href='%1'</script>\"></iframe>"},
        {"link aimed at a frame",
         "<iframe name='t'></iframe><a id='l' target='t' href='%1'>x</a>"
         "<script>onload=function(){document.getElementById('l').click()}</script>"},
    };
    QTemporaryDir pages;
    for (const Path& path : paths) {
        for (const QString& link : {friendLink, plainFriendLink, propLink}) {
            const QString where = QString::fromLatin1(path.name) + QLatin1Char(' ') + link;
            FakeRoom room;
            bool closed = false;
            TfrmIEDialog dialog(&room, [&] { closed = true; });
            dialog.show();
            // The same file is rewritten for each case, so the page always holds the current case.
            dialog.navigate(
                writePage(pages, QStringLiteral("p.htm"), QString::fromUtf8(path.body).arg(link)));
            // A longer wait of 10000, since some of these ways go through frames and new windows.
            ASSERT_TRUE(waitFor([&] { return closed; }, 10000)) << where.toStdString();
            if (link == friendLink || link == plainFriendLink) {
                EXPECT_EQ(room.profiles, QList<qint64>{10002}) << where.toStdString();
                EXPECT_EQ(room.sent, QStringList{QStringLiteral("19|recvid=10002&msg=addfriend")})
                    << where.toStdString();
            } else {
                // The expectation is built with UrlEncodeText of the text after the scheme, the
                // same way the ASCII case earlier arrives as %7C-encoded text.
                EXPECT_EQ(room.sent, QStringList{QStringLiteral("17|msg=.prop") +
                                                 UrlEncodeText(QStringLiteral("|玫瑰|10002"))})
                    << where.toStdString();
            }
        }
    }
}

TEST_F(HallTest, DialogLinksFromFramesOfTheToolbarAndFacePanesOpenTheDialog) {
    loginAs(store, QStringLiteral("alice"));
    ASSERT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    QTemporaryDir pages;
    const QString target = writePage(pages, QStringLiteral("target.htm"), QStringLiteral("t"));
    // Expected below: the dialog opens at the address after "@" with size 420 by 260.
    const QString link = QStringLiteral("dialog://420_260@") + target;
    FakeRoom room;
    TfrmMain main;
    main.setRoomClient(&room);
    bool faceLoaded = false;
    QObject::connect(main.webFace, &QWebEngineView::loadFinished,
                     [&](bool ok) { faceLoaded = ok; });
    main.show();
    // Both panes must be loaded before scripts are run in them.
    ASSERT_TRUE(waitFor([&] { return main.toolbarReady() && faceLoaded; }));

    struct Pane {
        const char* name;
        QWebEngineView* view;
        const char* script;  // %1: the link
    };
    const Pane panes[] = {
        {"toolbar frame", main.WebToolbar,
         "var f=document.createElement('iframe');"
         "f.srcdoc=\"<script>location.href='%1'</script>\";document.body.appendChild(f);"},
        {"face frame", main.webFace,
         "var f=document.createElement('iframe');"
         "f.srcdoc=\"<script>window.open('%1')</script>\";document.body.appendChild(f);"},
        {"face script", main.webFace, "location.href='%1';"},
    };
    for (const Pane& pane : panes) {
        // The previous pane's dialog reloads the face pane on closing, so each round first waits
        // for that reload to finish.
        ASSERT_TRUE(waitFor([&] { return faceLoaded; })) << pane.name;
        bool shown = false;
        QString url;
        QSize size;
        // The dialog is modal and opens after runJavaScript has returned; the timer polls every 20
        // ms, fires inside the dialog's modal loop and reads the dialog once it is the active
        // modal widget.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TfrmIEDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            watcher.stop();
            // The dialog's address can still be empty when it first shows, so this waits for a
            // real one.
            waitFor(
                [&] { return dialog->Web1->url().isValid() && !dialog->Web1->url().isEmpty(); });
            shown = true;
            url = dialog->Web1->url().toString();
            size = dialog->size();
            faceLoaded = false;  // closing the dialog reloads the face pane
            dialog->reject();
        });
        watcher.start(20);
        pane.view->page()->runJavaScript(QString::fromLatin1(pane.script).arg(link));
        EXPECT_TRUE(waitFor([&] { return shown; }, 10000)) << pane.name;
        watcher.stop();
        EXPECT_EQ(url, target) << pane.name;
        EXPECT_EQ(size, QSize(420, 260)) << pane.name;
    }
}

TEST_F(HallTest, ClosingAGameDialogOpenedFromTheTreeReloadsTheFacePane) {
    loginAs(store, QStringLiteral("alice"));
    ASSERT_TRUE(HallContext::instance().LoginOK) << messages.texts.join('\n').toStdString();
    namespace t = velmora::hall::test;
    QTemporaryDir pages;
    const QString shop = writePage(pages, QStringLiteral("shop.htm"), QStringLiteral("shop"));
    FakeRoom room;
    TreeWindow w(&room);
    // The lists of a hall whose tree holds a game shown as a dialog page.
    w.tree->post = [shop](const QString& url, const QString&) {
        if (url.contains(QStringLiteral("room")))
            return t::list(t::room(101, QStringLiteral("新手房"), 2));
        return t::list(t::category(1, QStringLiteral("棋牌游戏"), 0) +
                       t::game(2, QStringLiteral("商城"), 1, QStringLiteral("iedialog"), 0, shop));
    };
    bool faceLoaded = false;
    int faceLoads = 0;
    QObject::connect(w.main.webFace, &QWebEngineView::loadFinished,
                     [&](bool) { faceLoaded = true; });
    QObject::connect(w.main.webFace, &QWebEngineView::loadStarted, [&] { ++faceLoads; });
    ASSERT_TRUE(w.showAndLoad());
    ASSERT_TRUE(waitFor([&] { return faceLoaded; }));
    // The count is reset after the first load, so only loads after the dialog closes are counted.
    faceLoads = 0;

    ASSERT_EQ(w.tree->catalog().games().size(), 1u);
    bool answered = false;
    // Set up before openNode, which blocks in the dialog's modal loop until the answer rejects it.
    whenDialogPageShows(&w.main, [&](TfrmIEDialog& dialog) {
        answered = dialog.windowTitle() == QStringLiteral("商城");
        dialog.reject();
    });
    // Opening the game's tree node shows its page as a dialog titled with the game's name.
    w.tree->openNode(w.tree->catalog().games()[0].obj);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(waitFor([&] { return faceLoads > 0; }));
}

TEST_F(HallTest, NewWindowsOfDialogPagesAndTheAdvertisementAreShown) {
    QTemporaryDir pages;
    const QString second = writePage(pages, QStringLiteral("second.htm"), QStringLiteral("2"));
    // A dialog page's new window: a window of its own, usable above the modal dialog.
    for (const char* opener :
         {"<script>window.open('%1')</script>",
          "<a id='l' target='_blank' href='%1'>x</a>"
          "<script>onload=function(){document.getElementById('l').click()}</script>"}) {
        FakeRoom room;
        // No close callback is given.
        TfrmIEDialog dialog(&room, {});
        dialog.show();
        dialog.navigate(writePage(pages, QStringLiteral("opener.htm"),
                                  QString::fromLatin1(opener).arg(second)));
        QWebEngineView* popup = nullptr;
        EXPECT_TRUE(waitFor(
            [&] {
                // The new window is found as a child web view that is a top-level window at the
                // second page.
                for (QWebEngineView* view : dialog.findChildren<QWebEngineView*>())
                    if (view->isWindow() && view->url().toString() == second) popup = view;
                return popup != nullptr;
            },
            10000))
            << opener;
        // The new window was found and is visible.
        if (popup) EXPECT_TRUE(popup->isVisible());
    }

    // The advertisement's new window: the system's browser.
    TfrmLogin login(store);
    QList<QUrl> opened;
    // The hook replaces the system's browser, so the address is only recorded.
    login.openExternally = [&](const QUrl& url) { opened << url; };
    login.show();
    login.WebAD->setUrl(
        QUrl(writePage(pages, QStringLiteral("ad.htm"),
                       QStringLiteral("<script>window.open('%1')</script>").arg(second))));
    EXPECT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 10000));
    // Exactly the advertisement's one new window, at the second page.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(second)});
}

// Two accounts are remembered, the second one last; choosing the other account shows its
// placeholder, and one edit of the password makes the typed text, not the remembered one, what is
// sent.
TEST_F(HallTest, AnEditAfterChoosingAnotherRememberedAccountSendsTheNewPassword) {
    {
        TfrmLogin first(store);
        first.UserName->setEditText(QStringLiteral("alice"));
        first.rbtUserName->setChecked(true);
        first.PassWord->setText(QStringLiteral("velmora"));
        first.chbSaveLogin->setChecked(true);
        first.btnLogin->click();
        ASSERT_TRUE(HallContext::instance().LoginOK);
    }
    {
        TfrmLogin second(store);
        second.UserName->setEditText(QStringLiteral("bob"));
        second.rbtUserName->setChecked(true);
        second.PassWord->setText(QStringLiteral("velmora"));
        second.chbSaveLogin->setChecked(true);
        second.btnLogin->click();
        ASSERT_TRUE(HallContext::instance().LoginOK);
    }
    TfrmLogin login(store);
    ASSERT_GE(login.UserName->count(), 2);
    ASSERT_EQ(login.PassWord->text(), kPasswordPlaceholder);  // bob, remembered
    const int alice = login.UserName->findText(QStringLiteral("alice"));
    // Above index 0, so the account chosen is not the one shown at first.
    ASSERT_GT(alice, 0);
    login.UserName->setCurrentIndex(alice);
    // setCurrentIndex does not emit activated, which comes only from user interaction, so the
    // signal is emitted by hand to run the dialog's handling of a choice.
    emit login.UserName->activated(alice);
    EXPECT_EQ(login.PassWord->text(), kPasswordPlaceholder);
    EXPECT_TRUE(login.chbSaveLogin->isChecked());
    // One edit: what is now typed is what is sent.
    login.PassWord->setText(QStringLiteral("wrong"));
    // The password sent is the MD5 hex of the typed text.
    EXPECT_EQ(login.model().loginPass(), Md5Hex(QStringLiteral("wrong")));
    HallContext::instance().LoginOK = false;
    login.btnLogin->click();
    // The typed password is wrong, so the login fails with a message instead of using the
    // remembered password.
    EXPECT_FALSE(HallContext::instance().LoginOK);
    EXPECT_FALSE(messages.texts.isEmpty());
}
