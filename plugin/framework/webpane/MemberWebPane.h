#pragma once
// MemberWebPane: IMemberWebPane on a web view. Every main-frame navigation the page itself
// starts (a link, a script, a form, a link that asks for a new window) is first put to the
// form's beforeNavigate; the addresses the form gives with navigate() are its own and load.

#include <QWebEnginePage>
#include <memory>

#include "plugin/framework/form/memberwebpane.h"

class QWebEngineView;

namespace velmora::plugin {

class MemberWebPane;

class MemberWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit MemberWebPage(MemberWebPane& pane, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    MemberWebPane& m_pane;
};

class MemberWebPane : public IMemberWebPane {
public:
    MemberWebPane();
    ~MemberWebPane() override;

    QWidget* widget() override;
    void navigate(const QString& address) override;

    QWebEngineView* view() const { return m_view.get(); }
    // The page asks to go to `url`: true when the form lets it.
    bool allows(const QUrl& url);

private:
    std::unique_ptr<QWebEngineView> m_view;
};

}  // namespace velmora::plugin
