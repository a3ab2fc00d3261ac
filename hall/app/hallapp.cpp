/*
 * Runs the hall program's outer steps: holding one running instance, getting a session, showing
 * the login and network-setting dialogs, running the main window, asking to log in again,
 * restarting, and the exit request. runMainWindow blocks until the main window reports closed, and
 * only then deletes it. WireMainWindow joins the game tree, the room client and the home page of
 * the main window. The raise handler depends on m_main, which is set only once the main window
 * exists.
 */
#include "hall/app/hallapp.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QProcess>
#include <QTabWidget>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/web/httprequest.h"
#include "hall/room/ui/tfrmgameclient.h"
#include "hall/shell/ui/gametree.h"
#include "hall/shell/ui/tfrmieclient.h"
#include "hall/shell/ui/tfrmlogin.h"
#include "hall/shell/ui/tfrmmain.h"
#include "hall/shell/ui/tfrmnetsetting.h"
#include "hall/widgets/hallmessages.h"
#include "platform/shell/shellpaths.h"

namespace velmora::hall {

HallApp::HallApp()
    : m_registry(platform::RegistryStore::defaultPath()), m_instance(kApplicationTitle) {
    // When a second start signals this instance, the main window comes forward, or the open modal
    // dialog such as the login before the main window exists; if there is neither, nothing
    // happens.
    m_instance.onRaise = [this] {
        QWidget* window =
            m_main ? static_cast<QWidget*>(m_main) : QApplication::activeModalWidget();
        if (!window) return;
        window->showNormal();
        window->raise();
        window->activateWindow();
        QApplication::alert(window);
    };
}

HallApp::~HallApp() = default;

bool HallApp::acquireSingleInstance() {
    return m_instance.acquire();
}
void HallApp::activateRunningInstance() {
    m_instance.signalRunning();
}
void HallApp::releaseSingleInstance() {
    m_instance.release();
}
QString HallApp::programFolder() {
    return platform::programFolder();
}
QString HallApp::documentsFolder() {
    return platform::documentsFolder();
}

bool HallApp::getSession() {
    QApplication::setWindowIcon(
        QIcon(HallContext::instance().AppPath + QStringLiteral("images/velmora.png")));
    return GetSession(*this);
}

void HallApp::runLogin() {
    TfrmLogin login(m_registry);
    login.exec();
}

void HallApp::runMainWindow() {
    TfrmMain* main = new TfrmMain;
    m_main = main;
    main->setWindowIcon(QApplication::windowIcon());
    WireMainWindow(*main);
    QEventLoop loop;
    QObject::connect(main, &TfrmMain::closed, &loop, &QEventLoop::quit);
    main->showMaximized();
    // The local loop blocks until the main window emits closed. Pending events are then processed
    // before the window is deleted.
    loop.exec();
    QApplication::processEvents();
    delete main;
}

GameTree* HallApp::WireMainWindow(TfrmMain& main) {
    auto* tree = new GameTree(main);
    main.setGameTree(tree);
    auto* room = new TfrmGameClient;  // setRoomClient puts it on the game page
    // The room's online counts go to the game tree by room ID.
    room->services().onRoomOnline = [tree](qint32 roomId, qint32 count) {
        tree->SetRoomOnline(roomId, count);
    };
    // Leaving the room hides the game tab with the window.
    QObject::connect(room, &TfrmGameClient::roomWindowHidden, &main, &TfrmMain::hideGamePage);
    // An address the plug-in opens: the home page shows it and comes to the front.
    QObject::connect(room, &TfrmGameClient::homePageRequested, &main, [&main](const QString& url) {
        main.HomePage->navigate(url);
        main.Tab1->setCurrentWidget(main.TabSheet1);
        main.raise();
        main.activateWindow();
    });
    main.setRoomClient(room, room);
    return tree;
}

bool HallApp::askRelogin(const QString& text) {
    // Only Retry counts as yes; Cancel or closing the box gives false.
    return ShowMessage(nullptr, text, kReloginCaption, QMessageBox::Warning,
                       QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Retry;
}

bool HallApp::restartProgram() {
    // The copy starts in the program folder and outlives this process; the result only says
    // whether it started.
    return QProcess::startDetached(QApplication::applicationFilePath(), {},
                                   HallContext::instance().AppPath);
}

void HallApp::sendExitRequest(const QString& url) {
    // The reply is ignored; only sending the request matters.
    HttpRequest(url, QStringLiteral("GET"), QString(), kDefaultRetries, kDefaultTimeoutMs);
}

void HallApp::showMessage(const QString& text) {
    ShowHint(nullptr, text);
}

bool HallApp::runNetSetting() {
    TfrmNetSetting dialog(m_registry);
    // An exec() result of 1 is QDialog::Accepted.
    return dialog.exec() == 1;
}

void HallApp::terminateApplication() {
    QApplication::exit(0);
}

}  // namespace velmora::hall
