#pragma once
// The room servers of one process over the web service's database: the database connection,
// the stores, the two directories and the listeners, kept together for their whole life.
// Used by velmora-server (beside the web service) and by velmora-roomserver (alone).

#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "server/web/playerstatsstore.h"

namespace velmora::server {

class WebDatabase;
class SessionStore;
class UserStore;
class GameStore;
class WebSessionDirectory;
class WebRoomDirectory;
class RoomServerHost;
class PlaceStore;
struct RoomRecords;

class RoomServices {
public:
    explicit RoomServices(const QString& dataFolder);
    ~RoomServices();

    // A PostgreSQL database in place of the data folder's web.sqlite (sqldialect.h); before
    // start().
    void setDatabase(const QString& url) { m_databaseUrl = url; }
    // Only this address (a room server run alone on one machine); before start().
    void restrictTo(const QString& host, quint16 port);
    // Moves the room servers (see RoomServerHost::moveTo) and records their new addresses in
    // the database, so that the room list names them; before start().
    void moveTo(const QString& host, quint16 port);
    // Opens the database and listens on every room server address its rooms name. False with
    // a reason when the database cannot be opened or a listener could not start (those that
    // did start keep running). True with a note in `error` when no room names an address.
    bool start(QString* error);
    RoomServerHost* host() { return m_host.get(); }
    // Writes what the room servers gathered since their last tick (results, addresses,
    // places): a process that stops calls it, so that the games settled in its last second
    // reach the accounts. A SIGKILL still loses them (the writes are once a second).
    void stop();
    // Game results and addresses not yet written (a busy database): retried on the next report.
    size_t pendingRecords() const { return m_pendingAddresses.size() + m_pendingChanges.size(); }

    // How long the room servers wait for a database write lock before they leave a batch for
    // the next second (they must not stall the relay).
    static constexpr int kBusyWaitMs = 200;
    // Pending entries beyond this are dropped with a log line (a database that stays locked).
    static constexpr size_t kMaxPending = 100000;

private:
    void record(const RoomRecords& records);
    void writePending();

    QString m_dataFolder;
    QString m_databaseUrl;
    QString m_onlyHost;
    quint16 m_onlyPort = 0;
    bool m_move = false;
    QString m_moveHost;
    quint16 m_movePort = 0;
    std::unique_ptr<WebDatabase> m_database;
    std::unique_ptr<SessionStore> m_sessionStore;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<GameStore> m_games;
    std::unique_ptr<PlayerStatsStore> m_stats;
    std::unique_ptr<PlaceStore> m_places;
    std::unique_ptr<WebSessionDirectory> m_sessions;
    std::unique_ptr<WebRoomDirectory> m_rooms;
    std::unique_ptr<RoomServerHost> m_host;
    std::vector<SeenAddress> m_pendingAddresses;
    std::vector<StatsChange> m_pendingChanges;
    QTimer m_retry;
};

}  // namespace velmora::server
