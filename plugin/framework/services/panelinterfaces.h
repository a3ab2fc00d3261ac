#pragma once
// What the share sees of the window's panels: small interfaces without widgets, so that the
// share (and its tests, with fakes) can drive the chat, member, dialog, option and events
// panels. The widgets in panels/ implement them; texts are UTF-16 (the share converts its GBK).

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "contract/PluginPublic50.h"
#include "plugin/framework/services/chatline.h"
#include "plugin/framework/services/dialogmachine.h"

namespace velmora::plugin {

// What the chat panel needs of the share.
struct ChatPanelHooks {
    std::function<void(const QString&)> sendLine;        // share SendChat
    std::function<void()> requestShout;                  // share RequestShout
    std::function<void()> takeScreenshot;                // share ScreenDesktop
    std::function<bool()> silenced;                      // the player is in SilenceList
    std::function<void(const QString&)> systemText;      // share AddSystemLine (kind 8)
    std::function<ChatSenderInfo(std::int64_t)> sender;  // display name, administrator
};

// The table chat (TCustomPluginChat).
class IPluginChatPanel {
public:
    virtual ~IPluginChatPanel() = default;
    virtual void setHooks(ChatPanelHooks hooks) = 0;
    virtual void addLine(const QString& text, std::int64_t sender) = 0;
    virtual void showBroadcast(const QString& text) = 0;
    virtual void setChatOff(bool off) = 0;
    virtual void insertInput(const QString& text, bool append) = 0;
};

// What the member panel needs of the share.
struct UserPanelHooks {
    std::function<void(const QString&, bool append)> insertChatInput;  // share InsertChatInput
    std::function<void(std::int64_t)> popupUserMenu;                   // share PopupUserMenu
    std::function<void(int answer, std::int64_t)> sendWatchAnswer;     // share SendWatchAnswer
    std::function<bool()> anySeatUnsynced;
    std::function<QString(const contract::STRU_PLUGIN_USERINFO&)> levelName;  // level lookup
};

// The member list (TCustomPluginUser).
class IPluginUserPanel {
public:
    virtual ~IPluginUserPanel() = default;
    virtual void setHooks(UserPanelHooks hooks) = 0;
    virtual void setOwn(std::int64_t id, int seatIndex, bool isPlayer) = 0;
    virtual void onUserList(const std::vector<contract::STRU_PLUGIN_USERINFO>& members) = 0;
    virtual void onUserEnter(const contract::STRU_PLUGIN_USERINFO& member) = 0;
    virtual void onUserLeave(std::int64_t id) = 0;
    virtual void onUserSeat(const contract::STRU_PLUGIN_USERINFO& member) = 0;
    virtual void updateMember(const contract::STRU_PLUGIN_USERINFO& member) = 0;
    virtual void setHideUserInfo(bool hide) = 0;
    virtual void setCanLook(bool canLook) = 0;
    virtual std::int64_t selectedUserId() const = 0;
};

// The dialog (TCustomPluginDialog): never waits, answers through the request.
class IPluginDialogPanel {
public:
    virtual ~IPluginDialogPanel() = default;
    virtual bool open(DialogRequest request) = 0;
    virtual bool busy() const = 0;
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void finalize() = 0;
};

// The options panel (TCustomPluginOption).
class IPluginOptionPanel {
public:
    virtual ~IPluginOptionPanel() = default;
    virtual void showOptions() = 0;
};

// The events panel (TCustomPluginEvents).
class IPluginEventsPanel {
public:
    virtual ~IPluginEventsPanel() = default;
    virtual void showEvents(const QString& text) = 0;
};

}  // namespace velmora::plugin
