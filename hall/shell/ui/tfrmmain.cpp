/*
 * Builds the hall's main window and wires its parts: a toolbar web pane, a face web pane, a left
 * column with the online caption and the game tree, a clickable splitter strip, and a tab control
 * holding the home page, a hidden game page and closable page tabs. Both web panes keep only their
 * own page in the main frame and send any other address to the home tab, while hall links in them
 * open modal dialog pages. Two timers drive loading: a repeating one polls online counts and
 * closes the window once the session has expired, and a single-shot one loads the game tree and
 * then hides the splash. The room client and game tree are reached only through the seam pointers,
 * and a null room counts as not in a game. An application-wide event filter handles splitter
 * clicks, tab double clicks, Ctrl+Tab and Ctrl+W.
 */
#include "hall/shell/ui/tfrmmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/localsettings.h"
#include "hall/foundation/web/httprequest.h"
#include "hall/foundation/web/reentryguard.h"
#include "hall/shell/core/onlinecount.h"
#include "hall/shell/core/pagelinks.h"
#include "hall/shell/core/toolbar.h"
#include "hall/shell/core/userprofile.h"
#include "hall/shell/ui/tfrmieclient.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/hallseams.h"
#include "hall/widgets/skin.h"
#include "hall/widgets/web/hallweb.h"
#include "hall/widgets/web/tfrmiedialog.h"
#include "platform/ini/inifile.h"

namespace velmora::hall {

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("棋牌游戏"));
    // Every widget used below (imgSplit, WebToolbar, webFace, Tab1, TabSheet1, pnlSplash) is
    // created in buildLayout, so this call has to come first.
    buildLayout();
    const HallContext& context = HallContext::instance();
    // FormCreate
    setWindowTitle(QApplication::applicationName());
    // The left pane starts visible, so the arrow pointing left is loaded.
    loadSplitPicture(true);
    // Kept as a string because toolbarNavigation compares each main-frame address with it exactly;
    // any other address goes to the home tab.
    m_toolbarUrl = QUrl::fromLocalFile(context.AppPath + kToolbarFile).toString();
    WebToolbar->setUrl(QUrl(m_toolbarUrl));
    reloadFace();
    // Unlike the tabs from newPageTab, the home page is not made closable, and both the tab-bar
    // double click and Ctrl+W skip TabSheet1, so it stays for the window's life.
    HomePage = new TfrmIEClient(Tab1, TabSheet1);
    HomePage->newWindowTab = [this] { return newPageTab(QString(), QStringLiteral("网页")); };
    HomePage->openDialogLink = [this](const QString& link) { openDialogLink(link, true); };
    Tab1->setTabText(Tab1->indexOf(TabSheet1), QStringLiteral("首页"));
    HomePage->navigate(context.url(QStringLiteral("homeurl")));
    HomePage->show();
    Tab1->setCurrentWidget(TabSheet1);

    Timer1 = new QTimer(this);
    // LoadOnline runs every 50 000 ms; its own guard makes a call that starts before the previous
    // one returned give up.
    Timer1->setInterval(50000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::LoadOnline);
    Timer1->start();
    Timer2 = new QTimer(this);
    // The tree load waits 200 ms so the window can appear with the splash over it first.
    Timer2->setInterval(200);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, [this] {
        Timer2->stop();
        // The splash goes whatever the load met: a tree that failed to load, or an entry it
        // could not place, must not leave it over the window.
        struct HideSplash {
            QLabel* splash;
            ~HideSplash() { splash->hide(); }
        } hide{pnlSplash};
        // Without a game tree nothing loads, but the splash is still hidden when `hide` goes out
        // of scope.
        if (m_tree) m_tree->LoadLeftTree();
    });
    Timer2->start();
    // Installed on the whole application so key presses from any child widget reach eventFilter;
    // the destructor removes it because qApp outlives this window.
    qApp->installEventFilter(this);
    ApplySkin(this);
}

TfrmMain::~TfrmMain() {
    qApp->removeEventFilter(this);
}

void TfrmMain::buildLayout() {
    resize(894, 561);
    setMinimumSize(700, 500);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(63);
    WebToolbar = new QWebEngineView(pnlTop);
    m_toolbarPage = new HallWebPage(WebToolbar);
    WebToolbar->setPage(m_toolbarPage);
    auto* topLayout = new QVBoxLayout(pnlTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(WebToolbar);
    root->addWidget(pnlTop);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(240);
    // setFixedWidth sets both limits to 240; lowering the minimum afterwards lets the column range
    // from 200 to 240 pixels.
    pnlLeft->setMinimumWidth(200);
    pnlOnline = new QLabel(kOnlineCaptionPrefix, pnlLeft);
    pnlOnline->setObjectName(QStringLiteral("pnlOnline"));
    pnlOnline->setFixedHeight(25);
    webFace = new QWebEngineView(pnlLeft);
    m_facePage = new HallWebPage(webFace);
    webFace->setPage(m_facePage);
    webFace->setFixedHeight(185);
    trvLeft = new QTreeView(pnlLeft);
    trvLeft->setObjectName(QStringLiteral("trvLeft"));
    trvLeft->header()->hide();
    trvLeft->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvLeft->setSelectionMode(QAbstractItemView::SingleSelection);
    trvLeft->setIconSize(QSize(16, 16));
    trvLeft->setUniformRowHeights(true);
    trvLeft->setMouseTracking(true);
    auto* leftLayout = new QVBoxLayout(pnlLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(pnlOnline);
    leftLayout->addWidget(webFace);
    leftLayout->addWidget(trvLeft, 1);
    middle->addWidget(pnlLeft);

    pnlLeftSplit = new QWidget(this);
    pnlLeftSplit->setObjectName(QStringLiteral("pnlLeftSplit"));
    pnlLeftSplit->setFixedWidth(8);
    pnlLeftSplit->setCursor(Qt::PointingHandCursor);
    imgSplit = new QLabel(pnlLeftSplit);
    imgSplit->setObjectName(QStringLiteral("imgSplit"));
    imgSplit->setAlignment(Qt::AlignCenter);
    imgSplit->setCursor(Qt::PointingHandCursor);
    auto* splitLayout = new QVBoxLayout(pnlLeftSplit);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->addWidget(imgSplit);
    // Both the strip and its picture are filtered, so a release on either one toggles the left
    // pane.
    pnlLeftSplit->installEventFilter(this);
    imgSplit->installEventFilter(this);
    middle->addWidget(pnlLeftSplit);

    Tab1 = new QTabWidget(this);
    Tab1->setObjectName(QStringLiteral("Tab1"));
    Tab1->setDocumentMode(true);
    TabSheet1 = new QWidget;
    sGamePage = new QWidget;
    Tab1->addTab(TabSheet1, QString());
    Tab1->addTab(sGamePage, QStringLiteral("游戏"));
    // The game page exists from the start, but its tab stays hidden until openGamePage or
    // activateGamePage shows it; positions are looked up with indexOf because page tabs come and
    // go.
    Tab1->setTabVisible(Tab1->indexOf(sGamePage), false);
    Tab1->tabBar()->installEventFilter(this);
    middle->addWidget(Tab1, 1);
    root->addLayout(middle, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    auto* statusPanel = new QLabel(StatusBar1);
    statusPanel->setFixedWidth(300);
    StatusBar1->addWidget(statusPanel);
    root->addWidget(StatusBar1);

    // Not in any layout: resizeEvent keeps it centred, and raise puts it above the widgets created
    // before it.
    pnlSplash = new QLabel(QStringLiteral("正在加载房间信息，请稍候..."), this);
    pnlSplash->setObjectName(QStringLiteral("pnlSplash"));
    pnlSplash->setAlignment(Qt::AlignCenter);
    pnlSplash->setFixedSize(305, 41);
    pnlSplash->raise();

    MakePaneInert(WebToolbar);
    MakePaneInert(webFace);
    // The toolbar is filled only after a successful load, and every reload (reloadToolbar, or a
    // dialog with refreshProfile) fills it again.
    connect(WebToolbar, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok) fillToolbar();
    });
    connect(webFace, &QWebEngineView::loadFinished, this, [this](bool) {
        // The try/catch keeps a page without a body from raising a script error.
        m_facePage->runJavaScript(
            QStringLiteral("try{document.body.style.borderStyle='none';}catch(e){}"));
    });
    // Both panes: hall links from any frame are commands; a frame inside a pane loads what it
    // likes; the pane itself shows only its own page and sends any other to the home tab.
    m_toolbarPage->onHallLink = [this](const QString& link) { toolbarLink(link); };
    m_toolbarPage->navigationFilter = [this](const QString& url, QWebEnginePage::NavigationType,
                                             bool isMainFrame) {
        // True lets the load go ahead: subframes always pass, and only main-frame addresses are
        // judged.
        return !isMainFrame || toolbarNavigation(url);
    };
    m_facePage->onHallLink = [this](const QString& link) { faceLink(link); };
    m_facePage->navigationFilter = [this](const QString& url, QWebEnginePage::NavigationType,
                                          bool isMainFrame) {
        return !isMainFrame || faceNavigation(url);
    };
    // A new window from either pane becomes a fresh page tab, and the page it returns receives the
    // content.
    for (HallWebPage* pane : {m_toolbarPage, m_facePage})
        pane->newWindow = [this]() -> QWebEnginePage* {
            return newPageTab(QString(), QStringLiteral("网页"))->page();
        };
}

void TfrmMain::fillToolbar() {
    const HallContext& c = HallContext::instance();
    // toolbarReady goes false before the script and true only in its callback, so toolbarFilled is
    // emitted once per fill, after the page holds the player's values.
    m_toolbarReady = false;
    m_toolbarPage->runJavaScript(
        ToolbarScript(c.AppPath, c.CurrentUser, c.url(QStringLiteral("editurl")), c.Token),
        [this](const QVariant&) {
            m_toolbarReady = true;
            emit toolbarFilled();
        });
}

bool TfrmMain::toolbarNavigation(const QString& url) {
    if (url == m_toolbarUrl) return true;
    // Shown once WebEngine has returned from its callback.
    QTimer::singleShot(0, this, [this, url] {
        HomePage->navigate(url);
        HomePage->show();
        HomePage->activateTab();
    });
    return false;
}

void TfrmMain::toolbarLink(const QString& link) {
    if (ClassifyPageLink(link) == PageLink::Dialog) openDialogLink(link, true);
}

bool TfrmMain::faceNavigation(const QString& url) {
    const QString faceUrl = HallContext::instance().url(QStringLiteral("userfaceurl"));
    // A prefix match: with a face address of 13 characters, url.left(13) must equal it, so the
    // page reloadFace builds with its query passes. With no face address configured, every
    // main-frame load is redirected.
    if (!faceUrl.isEmpty() && url.left(faceUrl.size()) == faceUrl) return true;
    // Unlike toolbarNavigation, the home tab is not activated here.
    QTimer::singleShot(0, this, [this, url] {
        HomePage->navigate(url);
        HomePage->show();
    });
    return false;
}

void TfrmMain::faceLink(const QString& link) {
    if (ClassifyPageLink(link) != PageLink::Dialog) return;
    // Face links are refused during a game, toolbar links are not; face dialogs also skip the
    // profile refresh.
    if (inGame()) {
        ShowHint(this, QStringLiteral("请先退出游戏再执行此操作！"));
        return;
    }
    openDialogLink(link, false);
}

void TfrmMain::openDialogLink(const QString& link, bool refreshProfile) {
    const DialogLink target = ParseDialogLink(link);
    runDialogPage(target.target, QString(), target.width, target.height, refreshProfile);
}

void TfrmMain::runDialogPage(const QString& url, const QString& caption, int width, int height,
                             bool refreshProfile) {
    // Closing any dialog page reloads the face pane: the page may have changed the face.
    TfrmIEDialog dialog(
        m_room, [this] { reloadFace(); }, this);
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    dialog.navigate(url);
    dialog.resize(width, height);
    dialog.exec();
    // Runs after exec returns, once the dialog page has been closed.
    if (refreshProfile) {
        LoadUserInfo();
        reloadToolbar();
    }
}

void TfrmMain::reloadFace() {
    const HallContext& c = HallContext::instance();
    const QString faceUrl = c.url(QStringLiteral("userfaceurl"));
    if (faceUrl.isEmpty()) return;
    // The query carries the session token, temp=left and the current user's numeric id, e.g. a
    // UserID of 1024 gives userid=1024.
    webFace->setUrl(QUrl(faceUrl + QStringLiteral("?token=") + c.Token +
                         QStringLiteral("&temp=left&userid=") +
                         QString::number(c.CurrentUser.UserID)));
}

TfrmIEClient* TfrmMain::newPageTab(const QString& url, const QString& caption) {
    auto* sheet = new QWidget;
    // addTab reparents the sheet, so Tab1 owns it; the client is built on that sheet.
    const int index = Tab1->addTab(sheet, caption);
    auto* client = new TfrmIEClient(Tab1, sheet);
    client->setClosable(true);
    client->newWindowTab = [this] { return newPageTab(QString(), QStringLiteral("网页")); };
    client->openDialogLink = [this](const QString& link) { openDialogLink(link, true); };
    // With an empty url the caller fills the returned client's page, as the newWindow handlers do.
    if (!url.isEmpty()) client->navigate(url);
    client->show();
    Tab1->setCurrentIndex(index);
    return client;
}

void TfrmMain::setRoomClient(IRoomClient* room, QWidget* view) {
    m_room = room;
    // A null view only updates the room pointer, and a view already on the game page is not added
    // twice; the layout is created once and reused.
    if (!view || view->parentWidget() == sGamePage) return;
    auto* layout = sGamePage->layout() ? sGamePage->layout() : new QVBoxLayout(sGamePage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

void TfrmMain::openGamePage(const QString& caption) {
    bCreateClient = true;
    const int index = Tab1->indexOf(sGamePage);
    Tab1->setTabText(index, caption);
    Tab1->setTabVisible(index, true);
    Tab1->setCurrentWidget(sGamePage);
}

void TfrmMain::activateGamePage() {
    const int index = Tab1->indexOf(sGamePage);
    Tab1->setTabVisible(index, true);
    Tab1->setCurrentIndex(index);
}

void TfrmMain::hideGamePage() {
    Tab1->setTabVisible(Tab1->indexOf(sGamePage), false);
}

void TfrmMain::reloadToolbar() {
    WebToolbar->setUrl(QUrl(m_toolbarUrl));
}

bool TfrmMain::inGame() const {
    return m_room && m_room->bInGaming();
}

void TfrmMain::LoadOnline() {
    // One static flag shared by every instance: a call that starts while another has not returned
    // leaves at once.
    static bool busy = false;
    ReentryGuard guard(busy);
    if (!guard.entered()) return;
    HallContext& c = HallContext::instance();
    const QString url = c.url(QStringLiteral("onlinecount"));
    // No onlinecount address means no request; the empty reply still goes through
    // ParseOnlineCounts.
    const QString reply = url.isEmpty() ? QString()
                                        : HttpRequest(url + QStringLiteral("?token=") + c.Token,
                                                      QStringLiteral("GET"));
    const OnlineCounts counts = ParseOnlineCounts(reply);
    if (counts.expired) {
        // The plug-in is removed before close() because closeEvent ignores the close while
        // inGame() reports a game; ExitMessage is set first so it is in place when closed() is
        // emitted.
        if (inGame()) m_room->DeletePluginClient();
        c.ExitMessage = kSessionExpiredMessage;
        close();
        return;
    }
    // A missing tree only skips the node counts; the caption is updated either way.
    if (m_tree) m_tree->ApplyOnlineCounts(counts);
    pnlOnline->setText(counts.caption());
}

void TfrmMain::LoadUserInfo() {
    static bool busy = false;
    ReentryGuard guard(busy);
    if (!guard.entered()) return;
    HallContext& c = HallContext::instance();
    const QString url = c.url(QStringLiteral("userinfourl"));
    if (url.isEmpty()) return;
    const QString reply =
        HttpRequest(url, QStringLiteral("POST"), ProfileRequestForm(c.CurrentUser.UserID, c.Token));
    // The reply is applied to CurrentUser in place.
    ApplyProfileReply(reply, c.CurrentUser);
}

void TfrmMain::toggleLeftPane() {
    // The new state is taken from the current visibility, and the arrow follows it.
    const bool show = !pnlLeft->isVisible();
    pnlLeft->setVisible(show);
    loadSplitPicture(show);
}

void TfrmMain::loadSplitPicture(bool leftShown) {
    const QString name = leftShown ? QStringLiteral("images/skin/btntoleft.png")
                                   : QStringLiteral("images/skin/btntoright.png");
    imgSplit->setPixmap(QPixmap(HallContext::instance().AppPath + name));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The close is refused with a hint, and closed() is not emitted.
    if (inGame()) {
        ShowHint(this, QStringLiteral("您正在游戏中，不能强退！"));
        event->ignore();
        return;
    }
    const HallContext& c = HallContext::instance();
    // Each normal close writes lastroomid 0 to this player's settings file.
    platform::IniFile(PlayerSettingPath(c.DocumentsPath, c.CurrentUser.UserID))
        .writeString(kSettingSection, QStringLiteral("lastroomid"), QStringLiteral("0"));
    event->accept();
    emit closed();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centres the splash: at the starting 894 x 561 it sits at ((894-305)/2, (561-41)/2) = (294,
    // 260).
    pnlSplash->move((width() - pnlSplash->width()) / 2, (height() - pnlSplash->height()) / 2);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == pnlLeftSplit || watched == imgSplit) &&
        event->type() == QEvent::MouseButtonRelease) {
        toggleLeftPane();
        return true;
    }
    // Acts on the current tab, not the clicked one: the game tab runs the room's exit, the home
    // tab does nothing, a page tab closes its direct TfrmIEClient child; the event is consumed in
    // every case.
    if (watched == Tab1->tabBar() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        QWidget* page = Tab1->currentWidget();
        if (page == sGamePage) {
            if (m_room) m_room->btnExitClick();
        } else if (page != TabSheet1) {
            if (auto* client =
                    page->findChild<TfrmIEClient*>(QString(), Qt::FindDirectChildrenOnly))
                client->closePage();
        }
        return true;
    }
    // The filter sees the whole application, so key presses are handled only while this window is
    // active.
    if (event->type() == QEvent::KeyPress && isActiveWindow()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const int count = Tab1->count();
            for (int step = 1; step <= count; ++step) {
                // Moves forward to the next visible tab, wrapping: with 4 tabs and the current at
                // 3, step 1 gives (3+1)%4 = 0; from 0 the hidden game tab at 1 is skipped and 2 is
                // chosen. Key_Backtab (Ctrl+Shift+Tab) takes the same forward path.
                const int index = (Tab1->currentIndex() + step) % count;
                if (Tab1->isTabVisible(index)) {
                    Tab1->setCurrentIndex(index);
                    break;
                }
            }
            return true;
        }
        if (ctrl && key->key() == Qt::Key_W) {
            QWidget* page = Tab1->currentWidget();
            // Only page tabs are closed, though the key is consumed on any tab.
            if (page != TabSheet1 && page != sGamePage) {
                if (auto* client =
                        page->findChild<TfrmIEClient*>(QString(), Qt::FindDirectChildrenOnly))
                    client->closePage();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora::hall
