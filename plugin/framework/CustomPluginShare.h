#pragma once
// TCustomPluginShare: the plug-in's door to the hall. This is its hall-facing core: the hall
// reference and version, the session values, the folder from onGetAppPath, the inbound frame
// copy and count, the members' names, and the session's end. Frame dispatch by kind, the
// table's members and game state, the panels and the game view build on it
// (processCommand() and the hooks below).

#include <deque>
#include <vector>

#include "contract/PluginPublic50.h"
#include "platform/com/comptr.h"
#include "plugin/framework/pluginshare.h"

namespace velmora::plugin {

class TCustomPluginShare : public IPluginShare {
public:
    TCustomPluginShare() = default;
    ~TCustomPluginShare() override;

    std::int32_t interfaceVersion() const override { return m_interfaceVersion; }
    void setHallInterface(contract::IHallInterfaceReq* hall) override;
    void initialize(const SessionParams& params) override;
    void finalize() override;
    bool setUserName(std::int64_t userId, const QByteArray& name, std::uint16_t faceNum) override;
    void showChatText(const QByteArray& text) override;
    void prepCommand(const QByteArray& frame) override { PrepCommand(frame); }

    // Takes a copy of an inbound frame and dispatches it with ProcessCommand. Frames that arrive
    // while one is being dispatched (a handler that sends can make the hall hand one down at
    // once) wait in a queue and are handled after it, in order, by the outermost call: every
    // frame is fully handled before the outermost PrepCommand returns, and no event loop runs
    // meanwhile. A handler that throws drops its frame (logged) and the next one goes on.
    void PrepCommand(const QByteArray& frame);

    // Sends one frame up with onPrepOrder (target 0: the table). Nothing without a hall; a
    // failure of the hall raises com::ComError.
    void sendFrame(const QByteArray& frame, std::int64_t target = 0);

    contract::IHallInterfaceReq* hall() const { return m_hall.get(); }
    std::int32_t hallVersion() const { return m_hallVersion; }
    const SessionParams& session() const { return m_session; }
    const QString& hallDir() const { return m_hallDir; }
    bool finalized() const { return m_finalized; }
    int commandCount() const { return m_commandCount; }
    std::vector<contract::STRU_PLUGIN_USERINFO>& members() { return m_members; }
    const std::vector<contract::STRU_PLUGIN_USERINFO>& members() const { return m_members; }

    // Events (set by the form and its panels).
    std::function<void()> onSetInterface;
    std::function<void()> onInitialize;
    std::function<void(const QByteArray&)> onPrepCommand;  // every inbound frame, before dispatch
    std::function<void(const QByteArray&)> onChatText;     // text without sender
    std::function<void()> onFinalize;

protected:
    // Dispatches one inbound frame (a copy the share owns until the call returns).
    virtual void ProcessCommand(const QByteArray& frame);

    // Steps the concrete share's Initialize and Finalize are made of.
    void storeSession(const SessionParams& params);  // session values; Finalized cleared
    void askHallDir();                               // onGetAppPath into hallDir()
    void setFinalized() { m_finalized = true; }
    void closeSession();  // onClosedCOM

private:
    std::int32_t m_interfaceVersion = 1;
    com::ComPtr<contract::IHallInterfaceReq> m_hall;
    std::int32_t m_hallVersion = 0;
    SessionParams m_session;
    QString m_hallDir;
    bool m_finalized = false;
    int m_commandCount = 0;
    std::deque<QByteArray> m_inbound;
    bool m_dispatching = false;
    std::vector<contract::STRU_PLUGIN_USERINFO> m_members;
};

}  // namespace velmora::plugin

// The headless form owns a concrete share; its header needs the class above.
#include "plugin/framework/HeadlessPluginForm.h"
