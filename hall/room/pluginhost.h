#pragma once
// The plug-in host of the room client: the game plug-in of the player's table, created by class
// id, and the relay of its frames. Frames from the plug-in (onPrepOrder) become room requests;
// game data, table chat and system messages from the room server become frames for the plug-in
// (PrepCommand). The room client drives it through the PluginHost seam.
//
// Single-threaded: the plug-in runs in the hall's process on the hall's UI thread, and every
// call into the host comes from that thread.
//
// Lifetime rules, since the plug-in calls back into the hall from inside the hall's calls:
// - the plug-in object and the hall's callback object are never released while the plug-in's
//   code is on the stack: every ending (frame 12 from the hall, onClosedCOM, a kick, the window
//   closing) runs DeletePluginClient once, and the release itself is posted to the event loop;
// - a frame from the plug-in or the server is copied before it is handled;
// - nothing that runs a nested event loop (dialogs, registration, profile fetches) runs while a
//   frame is being handled: such work is posted and runs once the handler has returned.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "contract/HallInterface_TLB.h"
#include "hall/host/TITryPluginInterface.h"
#include "hall/room/gameclientcore.h"
#include "hall/room/tablelist.h"
#include "platform/com/comptr.h"
#include "platform/com/guid.h"

namespace velmora::hall {

// What the host needs of the room window. Each call comes from the event loop (posted), never
// from inside a frame handler, so a modal dialog may run its own loop here.
class PluginWindow {
public:
    virtual ~PluginWindow() = default;
    // A modal browser dialog of `width` x `height` pixels showing `url`, captioned `caption`.
    virtual void showWebDialog(const QString& caption, const QString& url, int width,
                               int height) = 0;
    // `url` in the hall's home page, which comes to the front.
    virtual void openHomePage(const QString& url) = 0;
    // Fetches the player's own profile now; returns once it has been applied.
    virtual void refreshOwnProfile() = 0;
    // Two members at the table share an address: ask whether to leave; `leave` on yes.
    virtual void askLeaveSharedAddress(std::function<void()> leave) = 0;
};

struct PluginHostOptions {
    using Create = std::function<com::HRESULT(const com::CLSID&, contract::IHallInterface**)>;
    // Creates the plug-in object (and queries IHallInterface). Empty: CoCreateInstance.
    Create create;
    // Registers a game library; true on success. Empty: RegisterGameDll with AppPath.
    std::function<bool(const QString& libraryPath)> registerLibrary;
    // Runs `task` from the event loop, after the current call has returned. Required.
    std::function<void(std::function<void()>)> post;
    // Downloads a member picture for the table list (MemberPictures).
    MemberPictures::Download download;
    // The advertisement address onRequestAd answers when the service values name no "adurl".
    QString adUrl = QStringLiteral("http://127.0.0.1:18080/ad/");
    // Writes one debug log entry; empty: WriteDebugLog while the debug switch is on.
    std::function<void(const QString& text, int log)> debugLog;
    // Called after each frame handed to the plug-in, with the plug-in's answer (tests, bench).
    std::function<void(const QByteArray& frame, com::HRESULT result)> delivered;
    // Called with each frame the plug-in sends up, before it is handled (tests, bots).
    std::function<void(const QByteArray& frame)> sent;
};

class GamePluginHost : public PluginHost {
public:
    // Wait between registering the library and the second creation attempt.
    static constexpr int kRetryAfterRegisterMs = 1000;
    // Longest frame handed down: the delivery buffer of game data (the table list is longer
    // but composed by the hall).
    static constexpr int kDeliveryBuffer = 513;
    // Longest hexadecimal text of a game frame sent up: frames beyond 600 bytes lose their tail.
    static constexpr int kMaxGameDataHex = 1200;

    explicit GamePluginHost(PluginHostOptions options);
    ~GamePluginHost() override;
    GamePluginHost(const GamePluginHost&) = delete;
    GamePluginHost& operator=(const GamePluginHost&) = delete;

    // Wires the host to its room client and window, and registers the handlers of the game
    // data replies and broadcasts (20, 44, 18, 40) with the core. Call once, before any room.
    void attach(GameClientCore& core, RoomView& view, PluginWindow& window);

    // --- PluginHost
    bool pluginOpen() const override { return m_state == State::Open; }
    // NewPluginClient. True when the plug-in is open, or when its library was not registered
    // and a second attempt follows kRetryAfterRegisterMs after registration; the host then
    // finishes the opening itself (table list, or "创建游戏失败。" and the leave request).
    bool openPlugin() override;
    // DeletePluginClient.
    void closePlugin() override { DeletePluginClient(); }
    void tellPlugin(int type, int code, qint64 userId) override;
    void sendTableListToPlugin() override;
    void sendFrame(const QByteArray& frame) override;
    void onRetryTimer() override;

    bool NewPluginClient();
    void DeletePluginClient();
    // Hands one frame to the plug-in; the frame stays the caller's.
    void PrepCommand(const QByteArray& frame);

    // --- the callback object's handlers, for the current session only
    void onPrepOrder(const QByteArray& frame);
    void onClosedCOM();

    // --- game data from the room server
    void onGameData(const STRU_DATA& p, bool reply);
    void onKeptGameData(const STRU_DATA& p);
    void onTableChat(const STRU_DATA& p);
    void onSystemMessage(const STRU_DATA& p);

    // --- state, for the window and tests
    int iSendDataID() const { return m_sendDataId; }
    bool retryPending() const { return m_state == State::Retrying; }
    // Objects released from the event loop so far (one per ended session).
    int releases() const { return m_releases; }
    bool releasePending() const { return !m_graveyard.empty(); }
    contract::IHallInterface* plugin() const { return m_plugin.get(); }

private:
    // Opening: a creation pass runs (the plug-in may call back from inside it).
    enum class State { Closed, Opening, Retrying, Open };
    struct Link;
    class Callbacks;

    // One pass of NewPluginClient; false when any step failed (what was made is released).
    bool createPass();
    bool retryStillWanted() const;
    void registerAndRetry();
    void finishLateOpening(bool opened);
    // Moves the session's objects aside and posts their release (once for any number).
    void releaseLater();
    void releaseNow();
    // Runs `task` from the event loop, unless the host is gone by then.
    void post(std::function<void(GamePluginHost&)> task);
    void log(const QString& text, int log) const;
    // Hands `length` bytes of `buffer` to the plug-in with the debug log lines.
    com::HRESULT deliver(const QByteArray& buffer, int length);
    void deliverServerFrame(const QByteArray& frame, const char* what);
    void handleTableFrame(const QByteArray& frame);
    void handleScoreReport(const QByteArray& frame);
    void handleOpenAddress(const QByteArray& frame);
    void openAddress(const QString& address);
    void showShoutDialog();
    qint64 ownId() const;
    // The room client's session (the process-wide one before attach()).
    HallContext& context() const { return m_core ? m_core->context() : HallContext::instance(); }
    bool sessionIs(quint64 session) const {
        return session == m_session && (m_state == State::Opening || m_state == State::Open);
    }

    PluginHostOptions m_options;
    GameClientCore* m_core = nullptr;
    RoomView* m_view = nullptr;
    PluginWindow* m_window = nullptr;
    State m_state = State::Closed;
    quint64 m_session = 0;  // number of the current session; callbacks of older ones are ignored
    com::ComPtr<contract::IHallInterface> m_plugin;
    com::ComPtr<TITryPluginInterface> m_callbacks;
    // Objects of ended sessions, released together from the event loop.
    std::vector<com::ComPtr<com::IUnknown>> m_graveyard;
    bool m_releasePosted = false;
    int m_releases = 0;
    int m_sendDataId = 0;
    int m_dispatchDepth = 0;  // frames being handed down (nested calls included)
    // Where the pending retry was asked for: it is dropped when the player moved meanwhile.
    qint32 m_retryRoom = 0;
    qint32 m_retryDesk = 0;
    QString m_retryLibrary;
    QElapsedTimer m_clock;  // picture ages of the table list
    bool m_closedWhileOpening = false;
    std::int64_t m_ownIdRecord = 0;  // the user record InitializePlugin points to (its id)
    TableListTracker m_tableList;
    std::unique_ptr<MemberPictures> m_pictures;
    std::shared_ptr<GamePluginHost*> m_alive;  // callbacks check it before they touch the host
};

}  // namespace velmora::hall
