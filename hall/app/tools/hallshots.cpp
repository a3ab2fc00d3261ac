// hallshots: runs the hall's start-up against a running stand-in service, logs in through the
// real login dialog, prints how long each stage took and saves pictures of both windows.
//   VELMORA_BOOTSTRAP_URL=... hallshots <account> <password> <output folder>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWebEngineView>
#include <cstdio>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/web/netsetting.h"
#include "hall/foundation/web/session.h"
#include "hall/shell/ui/gametree.h"
#include "hall/shell/ui/tfrmlogin.h"
#include "hall/shell/ui/tfrmmain.h"
#include "hall/widgets/web/hallweb.h"
#include "platform/shell/shellpaths.h"

using namespace velmora::hall;

namespace {

// Session host for a tool with no windows: messages go to standard error, runNetSetting answers
// false without showing anything, and terminateApplication does nothing, so main decides alone
// whether to exit.
class Host : public SessionHost {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool runNetSetting() override { return false; }
    void terminateApplication() override {}
};

// Runs the event loop for the whole time, whatever happens, so that pending loads and paints are
// done before a grab.
void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Processes events in slices of at most 5 ms until done holds or ms runs out (30 s by default).
// The final call to done() lets a condition met on the last pass still count.
template <typename F>
bool waitFor(F done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    RegisterHallSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // The arguments are checked after QApplication is built, since QApplication removes the
    // options Qt itself recognises from argc and argv.
    if (argc < 4) {
        std::fprintf(stderr, "usage: hallshots <account> <password> <output folder>\n");
        return 2;
    }
    HallContext& c = HallContext::instance();
    c.AppPath = velmora::platform::programFolder();
    c.DocumentsPath = velmora::platform::documentsFolder();
    velmora::platform::RegistryStore store(velmora::platform::RegistryStore::defaultPath());
    LoadNetSetting(store);
    Host host;
    if (!GetSession(host)) return 1;
    TfrmLogin login(store);
    bool adLoaded = false;
    // The dialog counts as fully shown once its advertisement page finishes loading, whether the
    // load succeeded or failed.
    QObject::connect(login.WebAD, &QWebEngineView::loadFinished, [&](bool) { adLoaded = true; });
    login.show();
    // The result is ignored: if the page never loads within 30 s, the time is printed anyway.
    waitFor([&] { return adLoaded; });
    const qint64 toLogin = clock.elapsed();
    std::printf("start-up to login dialog (session, dialog, advertisement loaded): %lld ms\n",
                toLogin);
    login.UserName->setEditText(QString::fromLocal8Bit(argv[1]));
    login.PassWord->setText(QString::fromLocal8Bit(argv[2]));
    settle(300);
    login.grab().save(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/login.png"));

    QElapsedTimer loginClock;
    loginClock.start();
    login.btnLogin->click();
    // LoginOK is read right after the click, so the whole login has to complete inside the click
    // handler.
    if (!c.LoginOK) return 1;
    TfrmMain main;
    auto* tree = new GameTree(main);
    main.setGameTree(tree);
    bool treeLoaded = false;
    qint64 treeAt = 0;
    QElapsedTimer shown;
    // treeAt is measured from the moment the window is shown, not from the login click.
    QObject::connect(tree, &GameTree::treeLoaded, [&](TreeLoad) {
        treeLoaded = true;
        treeAt = shown.elapsed();
    });
    main.resize(1100, 700);
    shown.start();
    main.show();
    if (!waitFor([&] { return main.toolbarReady(); })) return 1;
    std::printf("login click to main window with the player in the toolbar: %lld ms\n",
                loginClock.elapsed());
    if (!waitFor([&] { return treeLoaded; })) return 1;
    std::printf(
        "main window shown to the game tree loaded (200 ms start timer, both lists): %lld ms\n",
        treeAt);
    main.LoadOnline();
    // The rooms under the game, as after the player opened it.
    main.trvLeft->expandAll();
    // Gives the expanded rooms and their online counts time to paint before the picture is taken.
    settle(1500);
    main.grab().save(QString::fromLocal8Bit(argv[3]) + QStringLiteral("/main.png"));
    std::fflush(stdout);
    return 0;
}
