#pragma once
// A game view for tests: it records every event the share raises as one line of text, and can
// answer. Used by the share's tests, the table simulator's tests and, inside libquellmark.so
// when VELMORA_PLUGIN_TESTVIEW=1, by tests of the hall (see docs/plugin-share.md):
// - with a log file, every line is appended to it at once as "<own id> <line>" and flushed;
// - with `pingOnRoomSettings`, frame 20 makes the view send SendToHost("ping:<own id>") once;
// - with `echoRequests`, a 3/1 payload that does not start with "echo:" is answered with
//   SendToHost("echo:" + payload); one that starts with "echo:" is only recorded.
// Test-only: the Landlord view replaces it in the real plug-in.

#include <QString>
#include <QStringList>
#include <memory>

#include "plugin/framework/CustomPluginClient.h"

namespace velmora::plugin {

class RecordingPluginClient : public TCustomPluginClient {
public:
    QStringList events;
    QString logFile;
    bool pingOnRoomSettings = false;
    bool echoRequests = false;

    // Configured from VELMORA_PLUGIN_TESTVIEW_LOG, _PING and _ECHO.
    static std::unique_ptr<RecordingPluginClient> fromEnvironment();

    // Payload bytes as text: printable ASCII as it is, other bytes as \xHH.
    static QString printable(const QByteArray& bytes);

    void OnInitialize() override;
    void OnFinalize() override;
    void OnHostRequest(const QByteArray& data, std::int64_t sender) override;
    void OnUserJoined(std::int64_t id) override;
    void OnUserReady(int seat) override;
    void OnPeerData(const QByteArray& data, std::int64_t addressee) override;
    void OnTableData(const QByteArray& data) override;
    void OnHostData(const QByteArray& data) override;
    void OnWatchAnswer(int answer) override;
    void OnExpel(int kind, const QByteArray& reason, std::int64_t target,
                 std::int64_t requester) override;
    void OnBankResult(const QByteArray& data, const QByteArray& text) override;
    void OnGameStart() override;
    void OnGameOver() override;
    void OnSyncState(const QByteArray& text, int flag) override;
    void OnSystemText(const QByteArray& text) override;
    void OnChatText(const QByteArray& text, std::int64_t sender) override;
    void OnTableNotice(int value, const QByteArray& text, std::int32_t first,
                       std::int32_t second) override;
    void OnMood(int seat, const QByteArray& text, std::int64_t sender,
                std::int64_t addressee) override;
    void OnUserRights(int level, std::int64_t id) override;
    void OnUserList(const std::vector<contract::STRU_PLUGIN_USERINFO>& list) override;
    void OnUserEnter(const contract::STRU_PLUGIN_USERINFO& member) override;
    void OnUserLeave(std::int64_t id) override;
    void OnUserSeat(int seat, bool isPlayer, bool applied, std::int64_t id) override;
    void OnMatchHost(int value, const QByteArray& text, std::int32_t first, std::int32_t second,
                     std::int64_t id) override;
    void OnRoomSettings(const contract::RoomSettings& settings) override;
    void OnUserOffline(bool offline, std::int64_t id) override;
    void OnHostAssigned(int value, std::int64_t host, std::int64_t addressee) override;
    void OnUserDelay(int delay, std::int64_t id) override;
    void OnPlayerSeated(const QByteArray& name, int face, int seat, const QByteArray& photo,
                        std::int64_t id) override;
    void OnPlayerUnseated(int seat, std::int64_t id) override;

private:
    void record(const QString& line);
    QString seats() const;  // "seats=" and SeatSync of the ten seats
    bool m_pinged = false;
};

}  // namespace velmora::plugin
