#include "MemberWebPane.h"

#include <QWebEngineView>

namespace velmora::plugin {

namespace {

// The page a link with a target opens: it never shows anything. Its first navigation is the
// link's address, put to the form like any other, and followed in the pane when allowed.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(MemberWebPane& pane, QObject* parent) : QWebEnginePage(parent), m_pane(pane) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame || m_done) return false;
        m_done = true;
        if (m_pane.allows(url)) m_pane.view()->setUrl(url);
        deleteLater();
        return false;
    }

private:
    MemberWebPane& m_pane;
    bool m_done = false;
};

}  // namespace

MemberWebPage::MemberWebPage(MemberWebPane& pane, QObject* parent)
    : QWebEnginePage(parent), m_pane(pane) {}

bool MemberWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                            bool isMainFrame) {
    // Frames inside the page (pictures, counters) load as the page wants; reloads and history
    // stay on addresses the pane has shown.
    if (!isMainFrame || type == NavigationTypeTyped || type == NavigationTypeReload ||
        type == NavigationTypeBackForward)
        return true;
    return m_pane.allows(url);
}

QWebEnginePage* MemberWebPage::createWindow(WebWindowType) {
    return new NewWindowCatcher(m_pane, this);
}

MemberWebPane::MemberWebPane() : m_view(std::make_unique<QWebEngineView>()) {
    m_view->setPage(new MemberWebPage(*this, m_view.get()));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
}

MemberWebPane::~MemberWebPane() = default;

QWidget* MemberWebPane::widget() {
    return m_view.get();
}

void MemberWebPane::navigate(const QString& address) {
    // setUrl arrives at acceptNavigationRequest as a typed navigation: the form's own address.
    m_view->setUrl(QUrl(address));
}

bool MemberWebPane::allows(const QUrl& url) {
    return !beforeNavigate || beforeNavigate(url.toString(QUrl::FullyEncoded));
}

}  // namespace velmora::plugin

extern "C" {
__attribute__((visibility("default"))) int velmora_member_web_pane_abi() {
    return velmora::plugin::kMemberWebPaneAbi;
}
__attribute__((visibility("default"))) velmora::plugin::IMemberWebPane*
velmora_create_member_web_pane() {
    return new velmora::plugin::MemberWebPane();
}
}
