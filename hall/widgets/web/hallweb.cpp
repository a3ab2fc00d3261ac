/*
 * Connects hall web pages to the hall's link commands. An injected script catches hall links
 * inside the page, cancels the navigation and reports the link's text as a prefixed console.debug
 * line. javaScriptConsoleMessage decodes that line and passes the link to onHallLink on a later
 * turn of the event loop. Hall-scheme navigations that still arrive are refused in
 * acceptNavigationRequest, and network requests for those schemes are denied by a handler
 * installed once per profile. Helpers build popup windows, a page that only captures where a new
 * window was sent, and a filter that makes a view ignore keys and right clicks.
 */
#include "hall/widgets/web/hallweb.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace velmora::hall {
namespace {

// Must list the same schemes as the regular expression in kLinkScript. A scheme added here alone
// would be registered and refused, but its links would never be handed over.
const char* const kHallSchemes[] = {"dialog", "desk", "face",      "color",
                                    "invite", "prop", "addfriend", "game"};
// The console line through which the page script hands a link over: this prefix and the link,
// percent-encoded (encodeURIComponent).
const QString kHandOverPrefix = QStringLiteral("\u0001velmora-link:");

// Hall-scheme requests that reach the network layer (a sub-resource, a frame the script did not
// run in) are denied: they have no page behind them.
class DenyingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // Every job fails with RequestDenied, so nothing is ever loaded from a hall scheme.
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

void installSchemeHandlers(QWebEngineProfile* profile) {
    // A dynamic property marks the profile, so pages sharing a profile install the handlers only
    // once.
    if (profile->property("velmoraSchemes").toBool()) return;
    profile->setProperty("velmoraSchemes", true);
    // Parented to the profile, so the handler lives as long as the profile it serves.
    auto* handler = new DenyingSchemeHandler(profile);
    for (const char* scheme : kHallSchemes) profile->installUrlSchemeHandler(scheme, handler);
}

// Runs at document creation in every frame, before the page's own scripts. The navigate event
// gives the engine's form of the address: for these path-syntax schemes that is the text as
// written except that characters beyond ASCII arrive percent-encoded, which unescapeWide undoes.
const char kLinkScript[] = R"JS(
(function(){
  if(window.__velmoraLinks)return;
  window.__velmoraLinks=true;
  var re=/^\s*(dialog|desk|face|color|invite|prop|addfriend|game):/i;
  var say=console.debug.bind(console);
  function hand(text){say('\u0001velmora-link:'+encodeURIComponent(String(text).replace(/^\s+/,'')));}
  function unescapeWide(u){
    return u.replace(/(?:%[89a-fA-F][0-9a-fA-F])+/g,function(m){
      try{return decodeURIComponent(m);}catch(e){return m;}});
  }
  document.addEventListener('click',function(e){
    if(e.defaultPrevented||e.button!==0)return;
    var n=e.target;
    while(n&&!(n.tagName&&n.tagName.toLowerCase()==='a'&&n.hasAttribute('href')))n=n.parentNode;
    if(!n)return;
    var h=n.getAttribute('href');
    if(!re.test(h))return;
    e.preventDefault();
    hand(h);
  },false);
  if(window.navigation)navigation.addEventListener('navigate',function(e){
    var u=e.destination.url;
    if(!re.test(u)||!e.cancelable)return;
    e.preventDefault();
    hand(unescapeWide(u));
  });
  var open=window.open;
  window.open=function(u){
    if(u!=null&&re.test(String(u))){hand(u);return null;}
    return open.apply(this,arguments);
  };
  function frame(n){
    if(!n||!n.tagName||!/^i?frame$/i.test(n.tagName))return;
    var s=n.getAttribute('src');
    if(s&&re.test(s)&&n.__velmoraSrc!==s){n.__velmoraSrc=s;hand(s);}
  }
  new MutationObserver(function(ms){ms.forEach(function(m){
    if(m.type==='attributes'){frame(m.target);return;}
    m.addedNodes.forEach(function(n){
      frame(n);
      if(n.querySelectorAll)n.querySelectorAll('iframe,frame').forEach(frame);
    });
  });}).observe(document,{childList:true,subtree:true,attributes:true,attributeFilter:['src']});
})();
)JS";

// Cancels context menus and text selection everywhere except input and textarea elements. It
// listens in the capture phase on the document, before handlers on the target element.
const char kTextFieldScript[] = R"JS(
(function(){
  function f(e){var t=(e.target&&e.target.tagName||'').toLowerCase();
    if(t!=='textarea'&&t!=='input')e.preventDefault();}
  document.addEventListener('contextmenu',f,true);
  document.addEventListener('selectstart',f,true);
})();
)JS";

QWebEngineScript makeScript(const char* name, const char* source,
                            QWebEngineScript::InjectionPoint point) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(QString::fromLatin1(source));
    script.setInjectionPoint(point);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// Installed on the whole application, so it also sees events sent to the child widgets the engine
// creates inside the view.
class InertPaneFilter : public QObject {
public:
    InertPaneFilter(QWebEngineView* view, bool mouseMove)
        : QObject(view), m_view(view), m_mouseMove(mouseMove) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Events aimed at any widget outside the view pass untouched.
        if (!widget || (widget != m_view && !m_view->isAncestorOf(widget))) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
            // Both KeyPress and ShortcutOverride are eaten, so no key reaches the page.
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // Left and middle button events pass, so links in the view can still be clicked.
                return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
            case QEvent::MouseMove:
                return m_mouseMove;
            default:
                return false;
        }
    }

private:
    QWebEngineView* m_view;
    bool m_mouseMove;
};

}  // namespace

void RegisterHallSchemes() {
    for (const char* name : kHallSchemes) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

bool IsHallLink(const QString& link) {
    const QString text = link.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    const QString scheme = text.left(colon).toLower();
    for (const char* name : kHallSchemes)
        if (scheme == QLatin1String(name)) return true;
    return false;
}

HallWebPage::HallWebPage(QObject* parent) : QWebEnginePage(parent) {
    installSchemeHandlers(profile());
    // Injected at document creation, so the hooks exist before any page script runs. The script's
    // __velmoraLinks flag stops it from running twice in one document.
    scripts().insert(makeScript("velmora-links", kLinkScript, QWebEngineScript::DocumentCreation));
}

void HallWebPage::installTextFieldFilter() {
    scripts().insert(
        makeScript("velmora-textfields", kTextFieldScript, QWebEngineScript::DocumentReady));
}

// Only the scheme is tested, so a hall link is refused whatever the rest of the QUrl turned into.
// Without a navigationFilter, every other navigation is followed.
bool HallWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The QUrl has already lost the link's text; the page script has handed it over where it
    // could, so this copy is dropped either way.
    if (IsHallLink(url.scheme() + QLatin1Char(':'))) {
        qDebug().noquote() << "hall link navigation refused (handed over by the page script):"
                           << url.scheme();
        return false;
    }
    if (!navigationFilter) return true;
    return navigationFilter(url.toString(), type, isMainFrame);
}

QWebEnginePage* HallWebPage::createWindow(WebWindowType) {
    // Returning null refuses the new window.
    return newWindow ? newWindow() : nullptr;
}

void HallWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString& message, int line,
                                           const QString& source) {
    // Console messages without the prefix go to the default handler.
    if (!message.startsWith(kHandOverPrefix)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
        return;
    }
    // Undoes the script's encodeURIComponent as UTF-8. Text that does not begin with a hall scheme
    // after decoding is ignored.
    const QString link = QUrl::fromPercentEncoding(message.mid(kHandOverPrefix.size()).toUtf8());
    if (!IsHallLink(link)) return;
    // The zero-delay timer runs the callback after the engine's callback has returned. The
    // QPointer skips it if the page was deleted in between.
    QPointer<HallWebPage> self(this);
    QTimer::singleShot(0, this, [self, link] {
        if (self && self->onHallLink) self->onHallLink(link);
    });
}

HallWebPage* OpenWebPopup(QWidget* owner, std::function<void(const QString&)> onHallLink) {
    auto* view = new QWebEngineView(owner);
    // Qt::Window makes the view a top-level window while it is still a child of owner, so it is
    // deleted with owner, or on close through WA_DeleteOnClose.
    view->setWindowFlags(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->resize(800, 600);
    auto* page = new HallWebPage(view);
    view->setPage(page);
    page->onHallLink = onHallLink;
    QPointer<QWidget> guardedOwner(owner);
    // New windows from a popup become further popups of the same owner. Once owner is gone, the
    // guard yields null and the window is refused.
    page->newWindow = [guardedOwner, onHallLink]() -> QWebEnginePage* {
        return guardedOwner ? OpenWebPopup(guardedOwner, onHallLink) : nullptr;
    };
    QObject::connect(view, &QWebEngineView::titleChanged, view, &QWidget::setWindowTitle);
    // A page calling window.close() closes the view, which then deletes itself.
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    view->show();
    return page;
}

namespace {

class UrlCatcher : public QWebEnginePage {
public:
    UrlCatcher(QObject* parent, std::function<void(const QUrl&)> onUrl)
        : QWebEnginePage(parent), m_onUrl(std::move(onUrl)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // Only the first main-frame navigation is reported. Every navigation is refused, so the
        // page never loads anything.
        if (isMainFrame && !m_done) {
            m_done = true;
            // Hall links and invalid URLs are dropped without a callback. The lambda copies
            // m_onUrl, so the callback does not depend on this page, which is scheduled for
            // deletion.
            if (m_onUrl && url.isValid() && !IsHallLink(url.scheme() + QLatin1Char(':')))
                QTimer::singleShot(0, QCoreApplication::instance(),
                                   [onUrl = m_onUrl, url] { onUrl(url); });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl&)> m_onUrl;
    bool m_done = false;
};

}  // namespace

QWebEnginePage* UrlCatcherPage(QObject* parent, std::function<void(const QUrl&)> onUrl) {
    return new UrlCatcher(parent, std::move(onUrl));
}

void MakePaneInert(QWebEngineView* view, bool alsoMouseMove) {
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // The filter is parented to the view; when the view is deleted, the filter is deleted too and
    // drops out of the application's filter list.
    qApp->installEventFilter(new InertPaneFilter(view, alsoMouseMove));
}

}  // namespace velmora::hall
