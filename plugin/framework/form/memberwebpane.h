#pragma once
// The member web pane: the page of the member selected in the member list. The plug-in links no
// web engine (bots load it headless by the thousand), so the pane is either given by a host that
// has one (TFormPluginClient::setMemberWebPane) or made by the module libvelmora-webpane.so,
// which the form loads beside the plug-in when the process can run a web engine.

#include <QString>
#include <functional>

class QWidget;

namespace velmora::plugin {

class IMemberWebPane {
public:
    virtual ~IMemberWebPane() = default;
    virtual QWidget* widget() = 0;
    virtual void navigate(const QString& address) = 0;
    // Set by the form: asked before the page's main frame goes to another address (a link, a
    // script, a link that opens a new window); false cancels the navigation.
    std::function<bool(const QString& link)> beforeNavigate;
};

// The module's C entry points. The version is checked before the factory is called: the form
// and the module must agree on the layout of IMemberWebPane.
inline constexpr int kMemberWebPaneAbi = 1;
inline constexpr char kMemberWebPaneModule[] = "libvelmora-webpane.so";
inline constexpr char kMemberWebPaneAbiSymbol[] = "velmora_member_web_pane_abi";
inline constexpr char kMemberWebPaneCreateSymbol[] = "velmora_create_member_web_pane";
using MemberWebPaneAbiFn = int (*)();
// The pane's widget has no parent; the caller owns the returned object.
using MemberWebPaneCreateFn = IMemberWebPane* (*)();

}  // namespace velmora::plugin
