#pragma once
// Qt WebEngine plumbing of the hall's web panes.
//
// Hall pages give commands through links ("dialog://400_180@http://...", "prop://...",
// "addfriend://1/0/0/0/2"). Such text cannot travel as a QUrl: a numeric host becomes an IPv4
// address ("addfriend://10002" reads as host 0.0.39.18), a host is lower-cased, "@http:" turns
// into user info and a host. So the hall never reads a hall link out of a QUrl. A script that
// runs first in every frame of every hall page catches each way a page can follow one — a
// click, script navigation (location, form submission, a link aimed at a frame: the page's
// navigate event), window.open, a frame whose src is a hall link — cancels it and hands the
// text over exactly as the page wrote it (see HallWebPage::onHallLink). A hall-scheme
// navigation that still reaches the page (a frame the script could not run in) is refused.

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class QWebEngineView;
class QWidget;

namespace velmora::hall {

// Registers every hall scheme with the web engine (syntax Path). Must run before QApplication
// exists.
void RegisterHallSchemes();

// True when `link` begins with a hall scheme ("dialog:", "prop:", ..., "game:"; any case).
bool IsHallLink(const QString& link);

// A page whose hall links go to `onHallLink`, whose other navigations go through
// `navigationFilter` (true: follow it) and whose requests for a new window go to `newWindow`.
class HallWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HallWebPage(QObject* parent = nullptr);

    // A hall link followed in any frame, as the page wrote it. Called from the event loop, never
    // inside a WebEngine callback, so it may open modal dialogs.
    std::function<void(const QString& link)> onHallLink;
    std::function<bool(const QString& url, NavigationType type, bool isMainFrame)> navigationFilter;
    std::function<QWebEnginePage*()> newWindow;

    // Adds the filter that allows the context menu and text selection only in text fields.
    void installTextFieldFilter();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
};

// A browser window of its own for a page's new window: a top-level child of `owner` (usable
// while `owner` is modal, closed with it). Its hall links go to `onHallLink`, its own new
// windows open the same way. Returns its page for QWebEnginePage::createWindow.
HallWebPage* OpenWebPopup(QWidget* owner, std::function<void(const QString&)> onHallLink);

// A page that only learns where a new window was sent: `onUrl` gets the address of its first
// navigation, which is refused, and the page deletes itself. For new windows the hall shows
// outside itself (the system's browser).
QWebEnginePage* UrlCatcherPage(QObject* parent, std::function<void(const QUrl&)> onUrl);

// Swallows key presses and right-button events aimed at a web view (panes that take no
// keyboard input and show no context menu). `alsoMouseMove` for the advertisement pane.
void MakePaneInert(QWebEngineView* view, bool alsoMouseMove = false);

}  // namespace velmora::hall
