// roomshots: the hall against a running velmora-server (web service and room servers), through
// the real forms: session, login dialog, main window with its game tree, then a room opened as
// a double-click on it would. Prints how long entering took and saves a picture of the main
// window with the room window on its game tab.
//   VELMORA_BOOTSTRAP_URL=... roomshots <account> <password> <room id> <picture.png>
//       [--sit T_S] [--ready] [--seated N] [--stay MS] [--chat LINE]
//       [--game DIR [--mouse] [--table-chat LINE]...]
// --sit clicks the seat link "desk://T_S" of the tables page; --seated waits until N seats of
// the room are taken before the picture; --ready then reports the player ready (what the game
// plug-in does when its player presses start) and waits for the game to start if it can; --stay
// keeps the room open that long after it (for a second hall that sits beside the first). Without
// --game this hall hosts no game plug-in: the tool's plug-in host only records what the room client
// hands it, so that a seat is kept for the picture.
// --chat sends the line in red through the chat panel first (markup such as "[IMG=smile/IMG]"
// allowed) and the picture waits for its echo; ROOMSHOTS_STAY_MS keeps the player in the room
// that much longer for another one's picture.
// --game opens the real game plug-in on sitting down and saves pictures of its window into DIR
// every two seconds while the game runs, one of the result and one of the window in the small size
// class (game-small.png); with --mouse the player plays
// with the mouse (ready, bid three, hint and play or pass, as clicks on the table's buttons);
// each --table-chat line is typed into the game window's table chat, one per picture (the chat
// lets a line through every two seconds).
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>

#include "hall/app/hallapp.h"
#include "hall/foundation/hallcontext.h"
#include "hall/foundation/web/netsetting.h"
#include "hall/foundation/web/session.h"
#include "hall/room/ui/roomchatpanel.h"
#include "hall/room/ui/roommembermodel.h"
#include "hall/room/ui/tablespage.h"
#include "hall/room/ui/tfrmgameclient.h"
#include "hall/shell/ui/gametree.h"
#include "hall/shell/ui/tfrmlogin.h"
#include "hall/shell/ui/tfrmmain.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/web/hallweb.h"
#include "platform/shell/shellpaths.h"

using namespace velmora::hall;

namespace {

class Host : public SessionHost {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool runNetSetting() override { return false; }
    void terminateApplication() override {}
};

// Messages are printed, never waited for.
class PrintedMessages : public MessagePresenter {
public:
    QMessageBox::StandardButton show(QWidget*, const QString& text, const QString& caption,
                                     QMessageBox::Icon, QMessageBox::StandardButtons) override {
        std::fprintf(stderr, "message [%s]: %s\n", qPrintable(caption), qPrintable(text));
        return QMessageBox::Ok;
    }
};

// Keeps the seat for the picture: "opens" without a game window and logs what it is handed.
class ShotPluginHost : public PluginHost {
public:
    bool pluginOpen() const override { return m_open; }
    bool openPlugin() override {
        std::fprintf(stderr, "plug-in host: seat kept, no game window in this tool\n");
        m_open = true;
        return true;
    }
    void closePlugin() override { m_open = false; }
    void tellPlugin(int type, int code, qint64 id) override {
        std::fprintf(stderr, "plug-in host: message %d/%d about %lld\n", type, code,
                     static_cast<long long>(id));
    }
    void sendTableListToPlugin() override {}
    void sendFrame(const QByteArray& frame) override {
        std::fprintf(stderr, "plug-in host: frame %s\n", frame.left(16).toHex().constData());
    }

private:
    bool m_open = false;
};

template <typename F>
bool waitFor(F done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The Landlord table in the game window, found by its class name (the plug-in is a library of
// its own; the table's buttons are reached through its invokable methods).
QWidget* gameTable() {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* w : top->findChildren<QWidget*>())
            if (QLatin1String(w->metaObject()->className()) ==
                QLatin1String("velmora::lord::LordTableView"))
                return w;
    return nullptr;
}

// One move of a player who plays with the mouse: ready, bid three, neither grab nor double,
// then the hint (or, leading, the smallest card) and play, or pass. A click is a press and a
// release at the button's centre.
void mouseTurn() {
    QWidget* table = gameTable();
    if (!table || !table->isVisible()) return;
    auto rect = [table](const char* name) {
        QRect r;
        QMetaObject::invokeMethod(table, "buttonRect", Q_RETURN_ARG(QRect, r),
                                  Q_ARG(QString, QString::fromLatin1(name)));
        return r;
    };
    auto enabled = [table](const char* name) {
        bool on = false;
        QMetaObject::invokeMethod(table, "buttonEnabled", Q_RETURN_ARG(bool, on),
                                  Q_ARG(QString, QString::fromLatin1(name)));
        return on;
    };
    auto clickAt = [table](const QPoint& at) {
        const QPoint global = table->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(table, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(table, &release);
    };
    auto click = [&clickAt, &rect](const char* name) {
        clickAt(rect(name).center());
        std::printf("mouse: %s\n", name);
        std::fflush(stdout);
    };
    for (const char* name : {"LANDHOLD_BITMAPREADY", "LANDHOLD_BITMAPTHREEPOINT",
                             "LANDHOLD_BITMAPNOTTURN", "LANDHOLD_BITMAPONEDOUBLE"})
        if (!rect(name).isEmpty() && enabled(name)) return click(name);
    if (rect("LANDHOLD_BITMAPFETCH").isEmpty()) return;
    if (!enabled("LANDHOLD_BITMAPFETCH") && !rect("LANDHOLD_BITMAPAUTOSELECT").isEmpty()) {
        click("LANDHOLD_BITMAPAUTOSELECT");
    } else if (!enabled("LANDHOLD_BITMAPFETCH")) {
        // Leading, with no hint: the last card of the row (the smallest, shown whole).
        QRect row;
        QMetaObject::invokeMethod(table, "ownRowRect", Q_RETURN_ARG(QRect, row));
        if (row.isEmpty()) return;
        clickAt(QPoint(row.right() - 10, row.center().y()));
        std::printf("mouse: the smallest card\n");
    }
    if (enabled("LANDHOLD_BITMAPFETCH"))
        click("LANDHOLD_BITMAPFETCH");
    else if (!rect("LANDHOLD_BITMAPPASS").isEmpty() && enabled("LANDHOLD_BITMAPPASS"))
        click("LANDHOLD_BITMAPPASS");
}

// Pictures of the game window (every top-level window but the main one) every two seconds
// once `playing` holds (waited for up to a minute) and while it holds, at most five minutes, then
// one of the result.
// Types `line` into the table chat of the game window and presses Enter, as the player would.
void typeTableChat(QWidget& main, const QString& line) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &main || !w->isVisible() || w->windowTitle().isEmpty()) continue;
        for (QComboBox* box : w->findChildren<QComboBox*>()) {
            QWidget* panel = box->parentWidget();
            if (!box->lineEdit() || !panel ||
                QLatin1String(panel->metaObject()->className()) !=
                    QLatin1String("velmora::plugin::TPluginChat50"))
                continue;
            box->lineEdit()->setText(line);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(box->lineEdit(), &press);
            std::printf("table chat: %s\n", qPrintable(line));
            return;
        }
    }
}

template <typename F>
void shootGame(QWidget& main, const QString& folder, F playing, bool mouse, QStringList tableChat) {
    int shot = 0;
    auto save = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == &main || !w->isVisible() || w->windowTitle().isEmpty() || w->width() < 600)
                continue;
            const QString file =
                QStringLiteral("%1/game-%2.png").arg(folder).arg(++shot, 3, 10, QLatin1Char('0'));
            w->grab().save(file);
            std::printf("game picture %s (%s)\n", qPrintable(file), qPrintable(w->windowTitle()));
            std::fflush(stdout);
        }
    };
    // The plug-in reports the player ready itself when its countdown runs out; the mouse player
    // presses ready.
    QDeadlineTimer start(60000);
    while (!playing() && !start.hasExpired()) {
        if (mouse) mouseTurn();
        waitFor([] { return false; }, 700);
    }
    QDeadlineTimer end(300000);
    while (playing() && !end.hasExpired()) {
        if (!tableChat.isEmpty()) typeTableChat(main, tableChat.takeFirst());
        save();
        for (int i = 0; i < 3 && playing(); ++i) {
            if (mouse) mouseTurn();
            waitFor([] { return false; }, 700);
        }
    }
    waitFor([] { return false; }, 1500);
    save();
    // The same window in the small size class (narrower than 955): "game-small.png".
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &main || !w->isVisible() || w->windowTitle().isEmpty() || w->width() < 600)
            continue;
        w->resize(940, 680);
        waitFor([] { return false; }, 1000);
        const QString file = folder + QStringLiteral("/game-small.png");
        w->grab().save(file);
        std::printf("game picture %s (small)\n", qPrintable(file));
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterHallSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    if (argc < 5) {
        std::fprintf(stderr, "usage: roomshots <account> <password> <room id> <picture.png>\n");
        return 2;
    }
    PrintedMessages messages;
    SetMessagePresenter(&messages);
    HallContext& c = HallContext::instance();
    c.AppPath = velmora::platform::programFolder();
    c.DocumentsPath = velmora::platform::documentsFolder();
    velmora::platform::RegistryStore store(velmora::platform::RegistryStore::defaultPath());
    LoadNetSetting(store);
    Host host;
    if (!GetSession(host)) return 1;
    TfrmLogin login(store);
    login.show();
    login.UserName->setEditText(QString::fromLocal8Bit(argv[1]));
    login.PassWord->setText(QString::fromLocal8Bit(argv[2]));
    login.btnLogin->click();
    if (!c.LoginOK) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    login.hide();

    TfrmMain main;
    auto* tree = new GameTree(main);
    main.setGameTree(tree);
    QString sit;
    int seated = 0;
    int stayMs = 0;
    bool ready = false;
    QString chatLine;
    QString gameShots;
    QStringList tableChat;
    bool mouse = false;
    for (int i = 5; i < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "--ready") ready = true;
        if (option == "--mouse") mouse = true;
        if (i + 1 >= argc) break;
        if (option == "--sit") sit = QString::fromLocal8Bit(argv[i + 1]);
        if (option == "--seated") seated = QByteArray(argv[i + 1]).toInt();
        if (option == "--stay") stayMs = QByteArray(argv[i + 1]).toInt();
        if (option == "--chat") chatLine = QString::fromLocal8Bit(argv[i + 1]);
        if (option == "--game") gameShots = QString::fromLocal8Bit(argv[i + 1]);
        if (option == "--table-chat") tableChat << QString::fromLocal8Bit(argv[i + 1]);
        if (option == "--sit" || option == "--seated" || option == "--stay" || option == "--chat" ||
            option == "--game" || option == "--table-chat")
            ++i;
    }
    ShotPluginHost plugins;
    // --game: the real plug-in host, so that sitting down opens the game window.
    auto* room = new TfrmGameClient(nullptr, {}, gameShots.isEmpty() ? &plugins : nullptr);
    room->services().onRoomOnline = [tree](qint32 id, qint32 count) {
        tree->SetRoomOnline(id, count);
    };
    main.setRoomClient(room, room);
    bool treeLoaded = false;
    QObject::connect(tree, &GameTree::treeLoaded, [&](TreeLoad) { treeLoaded = true; });
    main.resize(1280, 760);
    main.show();
    if (!waitFor([&] { return treeLoaded; })) return 1;

    const qint32 roomId = QByteArray(argv[3]).toInt();
    NodeId node = kNoNode;
    for (const STRU_GAMEROOM& r : tree->catalog().rooms())
        if (r.id == roomId) node = r.obj;
    if (node == kNoNode) {
        std::fprintf(stderr, "room %d is not in the game tree\n", roomId);
        return 1;
    }
    QElapsedTimer entering;
    entering.start();
    tree->openNode(node);
    if (!waitFor(
            [&] { return room->currentRoomId() == roomId && !room->core().splashVisible(); })) {
        std::fprintf(stderr, "room %d not entered: %s\n", roomId,
                     qPrintable(room->lblSplash->text()));
        return 1;
    }
    std::printf("room %d entered (connect, login line, enter, 1.5 s loading): %lld ms\n", roomId,
                entering.elapsed());
    if (!waitFor([&] { return room->memberModel().rowCount() > 0; }, 5000)) return 1;
    std::printf("members listed: %d, game tab active: %s\n", room->memberModel().rowCount(),
                main.Tab1->currentWidget() == main.sGamePage ? "yes" : "no");
    TablesPage& tables = room->tablesPage();
    if (!waitFor([&] { return tables.tablesBuilt(); }, 10000)) {
        std::fprintf(stderr, "tables page not built\n");
        return 1;
    }
    if (!sit.isEmpty()) {
        tables.client().seating.deskLinkClicked(QStringLiteral("desk://") + sit);
        if (!waitFor([&] { return room->core().members().self().status >= kStatusSeated; },
                     10000)) {
            std::fprintf(stderr, "not seated at %s\n", qPrintable(sit));
            return 1;
        }
        std::printf("seated at %s\n", qPrintable(sit));
    }
    auto taken = [&] {
        int n = 0;
        for (int t = 1; t <= tables.client().tables.tablenum(); ++t)
            n += tables.client().tables.seatedCount(t);
        return n;
    };
    if (seated > 0 && !waitFor([&] { return taken() >= seated; }, 60000)) {
        std::fprintf(stderr, "only %d seats taken\n", taken());
        return 1;
    }
    std::printf("seats taken in the room: %d\n", taken());
    if (ready && room->core().members().self().status >= kStatusSeated) {
        room->core().SendData(velmora::protocol::buildReady());
        const bool started =
            waitFor([&] { return room->core().members().self().status == kStatusPlaying; }, 15000);
        std::printf("ready; game %s\n", started ? "started" : "not started");
    }
    std::fflush(stdout);
    if (!chatLine.isEmpty()) {
        RoomChatPanel* chat = room->chatPanel;
        chat->setColour(QStringLiteral("#cc0000"));
        chat->tbnChatBold->setChecked(true);
        chat->txtChatText->setText(chatLine);
        chat->sendClick();
        if (!waitFor([&] { return chat->btnSend->isEnabled(); }, 5000))
            std::fprintf(stderr, "no chat echo\n");
        std::printf("chat line sent and echoed\n");
    }
    if (!gameShots.isEmpty())
        shootGame(
            main, gameShots, [&] { return room->core().members().self().status == kStatusPlaying; },
            mouse, tableChat);
    // The page paints the last updates; ROOMSHOTS_STAY_MS keeps this player in the room longer.
    waitFor([] { return false; }, qMax(1500, qEnvironmentVariableIntValue("ROOMSHOTS_STAY_MS")));
    main.grab().save(QString::fromLocal8Bit(argv[4]));
    if (stayMs > 0) waitFor([] { return false; }, stayMs);
    room->btnExitClick();
    waitFor([&] { return room->isHidden(); }, 5000);
    std::printf("room left: window %s\n", room->isHidden() ? "hidden" : "still shown");
    std::fflush(stdout);
    return 0;
}
