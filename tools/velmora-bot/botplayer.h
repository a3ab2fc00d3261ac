#pragma once
// One headless player of velmora-bot: the hall's own code without windows. It fetches a
// session, logs in, reads the game tree, enters the room with the room client, sits down with
// the seating rules, and the real game plug-in, created by class id, plays its seat
// (VELMORA_PLUGIN_AUTOPLAY=1). Every bot has its own session context, so many live in one
// process; web requests run on the thread pool and never hold the others up. The room client
// runs headless (RoomClientMode::Headless): no tables model, profiles or member pictures.
//
// A bot lives on the thread that created it and uses only that thread's event loop; bots of
// one process may be spread over several threads (botload_bench does), each bot touched only
// from its own.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "hall/foundation/hallcontext.h"
#include "hall/gametree/gamerecords.h"
#include "hall/room/gamestate.h"
#include "hall/room/pluginhost.h"
#include "hall/room/roomports.h"
#include "hall/room/tableseating.h"

namespace velmora::hall {
class RoomSession;
class RoomTablesClient;
}  // namespace velmora::hall

namespace velmora::bot {

struct BotSettings {
    QString bootstrapUrl;
    qint32 roomId = 0;
    QString password;
    QString appPath;        // the program's folder, ending in "/" (games/ lives there)
    QString documentsPath;  // a folder of the run's own, ending in "/"
    // The room connection's proxy (the web requests go direct); off by default.
    hall::NetSetting roomProxy;
};

class BotPlayer : public QObject,
                  private hall::RoomView,
                  private hall::RoomServices,
                  private hall::PluginWindow,
                  private hall::SeatPrompts {
    Q_OBJECT
public:
    BotPlayer(const BotSettings& settings, const QString& userName, QObject* parent = nullptr);
    ~BotPlayer() override;

    const QString& userName() const { return m_userName; }
    qint64 userId() const { return m_context.CurrentUser.UserID; }
    bool entered() const { return m_entered; }
    bool seated() const;
    bool playing() const;

    // Session, login, game tree and room entry; ends in entered() or failed().
    void start();
    // Room entry with a session made elsewhere (token, encode key, player and folders in
    // `context`) and the room's record: no web request. Load benchmarks, whose thousands of
    // players would otherwise wait on as many password hashes. Ends as start() does.
    void startWithSession(const hall::HallContext& context, const hall::STRU_GAMEROOM& room);
    // Sits at `table`, `seat` (1-based); ends in seated() or failed().
    void sit(int table, int seat);
    // A line in the table chat.
    void say(const QString& text);
    // Leaves the table and the room.
    void leave();

    hall::GameClientCore& core();
    hall::RoomTablesClient& tables();
    // The connection to the room server (tests cut it).
    hall::RoomSession& session() { return *m_session; }
    bool pluginOpen() const;
    // The plug-in's game state through its read-only probe (IGameStateProbe); empty without a
    // plug-in or a game view.
    QByteArray gameState() const;
    // Called after every frame handed to the plug-in and with every frame it sends up, before
    // that frame is handled (so after every move the plug-in applied or made). Tests.
    void setFrameObserver(std::function<void()> observer) { m_frameObserver = std::move(observer); }
    // Called with every frame the plug-in sends up (`up`) and after every frame handed to it,
    // with the frame's bytes. Load benchmarks time the relay with it.
    void setFrameTap(std::function<void(bool up, const QByteArray& frame)> tap) {
        m_frameTap = std::move(tap);
    }

signals:
    void enteredRoom();
    void seatedAtTable();
    void failed(const QString& reason);
    // A score list for the bot's table was applied: the changes in seat order (seats 1..3).
    void scoresApplied(qint32 table, QList<qint64> seatPoints);

private:
    void fail(const QString& reason);
    void loggedIn(const hall::STRU_GAMEROOM& room);
    void onScores(qint32 table, const QList<hall::ScoreEntry>& entries);

    // RoomView
    void setCaptions(const QString&, const QString&) override {}
    void setSplashText(const QString& text) override;
    void setSplashVisible(bool visible) override;
    void setRoomEnabled(bool) override {}
    void prepareRoomView() override {}
    void showMessage(const QString& text) override;
    void hideRoomWindow() override;
    void reloadTablesPage() override {}
    void clearMemberList() override {}
    void refreshMemberList() override {}
    void refreshMemberStatus() override {}
    void appendChat(const QString&) override {}
    // RoomServices: a bot reads no profiles, pictures or shouts.
    void fetchProfile(qint64, bool) override {}
    void fetchAllProfiles() override {}
    void fetchShouts() override {}
    void reportDrop(const QString&) override {}
    void roomOnlineChanged(qint32, qint32) override {}
    void writeLastRoom(qint32) override {}
    void writeLastRoomTime() override {}
    void deletePlayerPictures() override {}
    // PluginWindow
    void showWebDialog(const QString&, const QString&, int, int) override {}
    void openHomePage(const QString&) override {}
    void refreshOwnProfile() override {}
    void askLeaveSharedAddress(std::function<void()>) override {}
    // SeatPrompts: tables with a password are not for bots; watching is declined.
    QString askTablePassword() override { return {}; }
    bool confirmWatch() override { return false; }

    BotSettings m_settings;
    QString m_userName;
    hall::HallContext m_context;
    std::unique_ptr<hall::GamePluginHost> m_host;
    std::unique_ptr<hall::RoomSession> m_session;
    std::unique_ptr<hall::RoomTablesClient> m_tables;
    bool m_entered = false;
    bool m_failed = false;
    bool m_leaving = false;
    int m_wantTable = 0;
    int m_wantSeat = 0;
    QString m_lastMessage;
    std::function<void()> m_frameObserver;
    std::function<void(bool, const QByteArray&)> m_frameTap;
};

}  // namespace velmora::bot
