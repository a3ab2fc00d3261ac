/*
 * A browser pane for one tab: a toolbar of text buttons drives a QWebEngineView whose page is a
 * HallWebPage. The widget lays itself into its tab page tTab of m_tabs, keeps that tab's text in
 * step with the page title and WebURL in step with finished loads. New windows and hall dialog
 * links are passed to the owner's callbacks newWindowTab and openDialogLink, and a tab can remove
 * itself only after setClosable(true).
 */
#include "hall/shell/ui/tfrmieclient.h"

#include <QAction>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "hall/foundation/hallcontext.h"
#include "hall/shell/core/pagelinks.h"
#include "hall/widgets/skin.h"
#include "hall/widgets/web/hallweb.h"

namespace velmora::hall {

// tab may be null; then no tab layout is made, and activateTab, closePage and titleChanged leave
// m_tabs alone.
TfrmIEClient::TfrmIEClient(QTabWidget* tabs, QWidget* tab) : QWidget(tab), tTab(tab), m_tabs(tabs) {
    setObjectName(QStringLiteral("TfrmIEClient"));
    setWindowTitle(QStringLiteral("浏览器"));
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(23);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](const QString& text) {
        auto* b = new QToolButton(ToolBar1);
        b->setText(text);
        b->setFixedWidth(51);
        b->setAutoRaise(true);
        return b;
    };
    tbnBack = button(QStringLiteral("后退"));
    tbnForward = button(QStringLiteral("前进"));
    tbnStop = button(QStringLiteral("停止"));
    tbnReload = button(QStringLiteral("刷新"));
    tbnHome = button(QStringLiteral("主页"));
    tbnClose = button(QStringLiteral("关闭"));
    tbnClose->setToolTip(QStringLiteral("关闭(Ctrl+W)"));
    ToolBar1->addWidget(tbnBack);
    ToolBar1->addWidget(tbnForward);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(tbnStop);
    ToolBar1->addWidget(tbnReload);
    ToolBar1->addWidget(tbnHome);
    ToolBar1->addSeparator();
    // A widget on a toolbar is hidden through the QAction that addWidget returns, so that action
    // is kept for setClosable.
    m_closeAction = ToolBar1->addWidget(tbnClose);
    m_closeAction->setVisible(false);
    connect(tbnClose, &QToolButton::clicked, this, [this] { closePage(); });

    Web1 = new QWebEngineView(this);
    m_page = new HallWebPage(Web1);
    m_page->installTextFieldFilter();
    Web1->setPage(m_page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Web1);
    // The tab page gets a margin-free layout holding only this widget, so the browser fills the
    // whole tab.
    if (tab) {
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->addWidget(this);
    }

    connect(tbnBack, &QToolButton::clicked, Web1, &QWebEngineView::back);
    connect(tbnForward, &QToolButton::clicked, Web1, &QWebEngineView::forward);
    connect(tbnStop, &QToolButton::clicked, Web1, &QWebEngineView::stop);
    connect(tbnReload, &QToolButton::clicked, Web1, &QWebEngineView::reload);
    connect(tbnHome, &QToolButton::clicked, this,
            [this] { navigate(HallContext::instance().url(QStringLiteral("homeurl"))); });
    // Back and Forward are enabled from the view's history; the call below sets their first state
    // before any page loads.
    auto history = [this] {
        tbnBack->setEnabled(Web1->history()->canGoBack());
        tbnForward->setEnabled(Web1->history()->canGoForward());
    };
    connect(Web1, &QWebEngineView::urlChanged, this, history);
    // WebURL is refreshed after every finished load, whether it succeeded or not, since the flag
    // is ignored.
    connect(Web1, &QWebEngineView::loadFinished, this, [this, history](bool) {
        WebURL = Web1->url().toString();
        history();
    });
    history();
    connect(Web1, &QWebEngineView::titleChanged, this, &TfrmIEClient::titleChanged);
    // The page's window.close() closes a page tab; the home tab stays.
    connect(m_page, &QWebEnginePage::windowCloseRequested, this,
            [this] { QTimer::singleShot(0, this, [this] { closePage(); }); });
    // A page's request for a new window is answered with the page of a tab the owner creates; with
    // no callback, or when it makes no tab, null is returned.
    m_page->newWindow = [this]() -> QWebEnginePage* {
        TfrmIEClient* client = newWindowTab ? newWindowTab() : nullptr;
        return client ? client->page() : nullptr;
    };
    // A tab acts on dialog links only; prop and friend commands belong to dialog pages, and
    // "GAME:" addresses are blocked.
    m_page->onHallLink = [this](const QString& link) {
        // Any other kind of link is dropped here.
        if (ClassifyPageLink(link) == PageLink::Dialog && openDialogLink) openDialogLink(link);
    };
    ApplySkin(this);
}

void TfrmIEClient::navigate(const QString& url) {
    Web1->setUrl(QUrl(url));
}

void TfrmIEClient::activateTab() {
    // Does nothing outside a tab or when the tab page is no longer in m_tabs (indexOf gives -1).
    if (!m_tabs || !tTab) return;
    const int index = m_tabs->indexOf(tTab);
    if (index >= 0) {
        // The tab is made visible first because it may have been hidden.
        m_tabs->setTabVisible(index, true);
        m_tabs->setCurrentIndex(index);
    }
}

bool TfrmIEClient::closePage() {
    // Returns false for the home tab, which never gets setClosable(true), and for a widget outside
    // a tab.
    if (!m_closable || !m_tabs || !tTab) return false;
    const int index = m_tabs->indexOf(tTab);
    if (index >= 0) m_tabs->removeTab(index);
    // deleteLater, not delete, because this runs from the signals of this tab's own button and
    // page; deleting tTab also deletes this widget, its child.
    tTab->deleteLater();
    return true;
}

void TfrmIEClient::setClosable(bool closable) {
    m_closable = closable;
    m_closeAction->setVisible(closable);
}

void TfrmIEClient::titleChanged(const QString& title) {
    setWindowTitle(title);
    if (m_tabs && tTab) {
        const int index = m_tabs->indexOf(tTab);
        // Only the tab text goes through TabCaption; the window title keeps the full page title.
        if (index >= 0) m_tabs->setTabText(index, TabCaption(title));
    }
}

}  // namespace velmora::hall
