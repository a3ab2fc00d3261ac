#pragma once
// TCustomPluginClient: the game view as the share sees it. The share calls the virtual events
// below (each does nothing here); the view reaches the share through the wrappers, which do
// nothing (and answer 0 or false) while the view has no share. The window issue derives its
// widget view from this class; tests derive recording views. Texts are GBK.

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "contract/PluginFrames.h"

namespace velmora::plugin {

class TPluginShare50;

// The events are empty here; their parameters are named for the views that override them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class TCustomPluginClient {
public:
    virtual ~TCustomPluginClient();

    TPluginShare50* share() const { return m_share; }

    // --- Events, called by the share ---
    virtual void OnInitialize() {}
    virtual void OnFinalize() {}
    virtual void OnBeforeFinalize() {}
    virtual void OnOptionsChanged() {}
    virtual bool CanQuitAnytime() { return false; }
    virtual bool WantResultText() { return true; }

    virtual void OnHostRequest(const QByteArray& data, std::int64_t sender) {}  // 3/1
    virtual void OnUserJoined(std::int64_t id) {}                               // 3/2
    virtual void OnUserReady(int seat) {}                                       // 3/3
    virtual void OnPeerData(const QByteArray& data, std::int64_t addressee) {}  // 3/17
    virtual void OnTableData(const QByteArray& data) {}                         // 3/18, 3/149
    virtual void OnHostData(const QByteArray& data) {}                          // 3/149
    virtual void OnExpel(int kind, const QByteArray& reason, std::int64_t target,
                         std::int64_t requester) {}                               // 3/20
    virtual void OnBankResult(const QByteArray& data, const QByteArray& text) {}  // 3/21
    virtual void OnWatchAnswer(int answer) {}                                     // 3/33
    virtual void OnGameStart() {}                                                 // 3/49
    virtual void OnGameOver() {}                                                  // game ended
    // 3/52 with flag 0; the game's own clock calls it with 1.
    virtual void OnSyncState(const QByteArray& text, int flag) {}
    virtual void OnSystemText(const QByteArray& text) {}  // 3/65, 3/73
    virtual void OnChatText(const QByteArray& text, std::int64_t sender) {}
    virtual void OnTableNotice(int value, const QByteArray& text, std::int32_t first,
                               std::int32_t second) {}  // 3/82
    virtual void OnMood(int seat, const QByteArray& text, std::int64_t sender,
                        std::int64_t addressee) {}  // 3/112

    virtual void OnUserRights(int level, std::int64_t id) {}                             // 8
    virtual void OnUserList(const std::vector<contract::STRU_PLUGIN_USERINFO>& list) {}  // 9
    virtual void OnUserEnter(const contract::STRU_PLUGIN_USERINFO& member) {}            // 10
    virtual void OnUserLeave(std::int64_t id) {}                                         // 12
    virtual void OnUserSeat(int seat, bool isPlayer, bool applied, std::int64_t id) {}   // 14
    virtual void OnGameResult(int kind, const std::vector<contract::ScoreEntry>& e) {}   // 16
    virtual void OnMatchHost(int value, const QByteArray& text, std::int32_t first,
                             std::int32_t second, std::int64_t id) {}                     // 19
    virtual void OnRoomSettings(const contract::RoomSettings& settings) {}                // 20
    virtual void OnUserOffline(bool offline, std::int64_t id) {}                          // 23
    virtual void OnHostAssigned(int value, std::int64_t host, std::int64_t addressee) {}  // 24
    virtual void OnUserDelay(int delay, std::int64_t id) {}                               // 30
    virtual void OnPlayerSeated(const QByteArray& name, int face, int seat, const QByteArray& photo,
                                std::int64_t id) {}
    virtual void OnPlayerUnseated(int seat, std::int64_t id) {}

    // --- Wrappers of the share's senders ---
    void SendToHost(const QByteArray& data, std::int64_t target = 0);
    void SendPeerData(const QByteArray& data, std::int64_t id);
    void SendToUser(const QByteArray& data, std::int64_t id);
    void SendHostSync(const QByteArray& data, std::int64_t id);
    void SendReady();
    void SendGameStart();
    void SendGameOver();
    void SendSystemText(const QByteArray& text, std::int64_t id);
    void SendKindText(const QByteArray& text, std::int64_t id, int kind);
    void SendToSelf(const QByteArray& data);
    void RequestSeat(int seat, bool sitDown);
    void RequestResync(std::int64_t id);
    void AddSystemLine(bool flash, const QByteArray& text);
    // The game's score changes for the host to report: `entries` is the view's array of up to
    // ten 24-byte records {member id; score change; gold change} (Int64, little-endian); only
    // whole records inside it are read.
    void ReportScores(std::int32_t factor, int count, const QByteArray& entries);
    void PlaySound(const QString& file);

    // --- Queries of the share's session ---
    bool Playing() const;
    void SetPlaying(bool playing);
    int Stability() const;
    void SetStability(int seconds);
    bool AnySeatUnsynced() const;
    int SeatSync(int seat) const;  // 0 for seats outside 0..9
    std::int64_t OwnUserId() const;
    int OwnSeat() const;
    bool OwnIsPlayer() const;
    int WatchAllowed() const;
    std::int64_t HostId() const;
    std::int64_t MasterId() const;

private:
    friend class TPluginShare50;
    TPluginShare50* m_share = nullptr;
};

#pragma GCC diagnostic pop

}  // namespace velmora::plugin
