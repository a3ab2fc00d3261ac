/*
 * Keeps the database, the stores, the two directories and the RoomServerHost together for the room
 * servers of one process. start() builds them in dependency order and wires the host's reporters.
 * Room counts and played games go straight to GameStore. Game results and addresses are queued and
 * written through PlayerStatsStore; a refused write is retried by a one-second single-shot timer.
 * Seat places go through PlaceStore with their remaining hold. stop() makes a final write attempt.
 */
#include "server/room/roomservices.h"

#include <QLoggingCategory>
#include <QSqlQuery>

#include "server/room/placestore.h"
#include "server/room/roomserverhost.h"
#include "server/room/webdirectories.h"
#include "server/web/gamestore.h"
#include "server/web/sessionstore.h"
#include "server/web/userstore.h"
#include "server/web/webdatabase.h"

Q_DECLARE_LOGGING_CATEGORY(lcRoomServer)

namespace velmora::server {

RoomServices::RoomServices(const QString& dataFolder) : m_dataFolder(dataFolder) {
    // A refused batch is retried at most once a second. writePending restarts the timer after each
    // refusal.
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { writePending(); });
}

RoomServices::~RoomServices() = default;

void RoomServices::restrictTo(const QString& host, quint16 port) {
    m_onlyHost = host;
    m_onlyPort = port;
}

void RoomServices::moveTo(const QString& host, quint16 port) {
    m_move = true;
    m_moveHost = host;
    m_movePort = port;
}

bool RoomServices::start(QString* error) {
    QString locationError;
    const auto location = DatabaseLocation::resolve(m_dataFolder, m_databaseUrl, &locationError);
    if (!location) {
        if (error) *error = locationError;
        return false;
    }
    m_database = std::make_unique<WebDatabase>(*location);
    if (!m_database->isOpen()) {
        if (error) *error = QStringLiteral("cannot open the database: ") + m_database->errorText();
        return false;
    }
    // Every connection waits at most kBusyWaitMs for a lock, so a busy database fails a write
    // instead of stalling the relay.
    m_database->runOnEveryConnection(sql::lockWait(m_database->driver(), kBusyWaitMs));
    m_sessionStore = std::make_unique<SessionStore>(*m_database);
    m_users = std::make_unique<UserStore>(*m_database);
    m_games = std::make_unique<GameStore>(*m_database);
    m_stats = std::make_unique<PlayerStatsStore>(*m_database);
    m_sessions = std::make_unique<WebSessionDirectory>(*m_sessionStore, *m_users, m_stats.get());
    m_rooms = std::make_unique<WebRoomDirectory>(*m_games);
    // The host holds references to the directories, which hold references to the stores, so this
    // order of creation is needed. restrictTo and moveTo are forwarded before listenAll runs.
    m_host = std::make_unique<RoomServerHost>(*m_rooms, *m_sessions);
    if (m_onlyPort != 0) m_host->restrictTo(m_onlyHost, m_onlyPort);
    if (m_move) m_host->moveTo(m_moveHost, m_movePort);
    GameStore* games = m_games.get();
    m_host->setRoomCountReporter(
        [games](qint32 roomId, int count) { games->setRoomOnline(roomId, count); });
    // A started game makes the game one of the player's recently played.
    m_host->setPlayedReporter([games](qint64 userId, qint32 gameId) {
        if (gameId > 0) games->recordPlayed(userId, gameId);
    });
    m_host->setRecordReporter([this](const RoomRecords& records) { record(records); });
    // Seated players' places outlive the process: the next run on the same address holds
    // them for what is left of a drop's hold, counted from their last write.
    m_places = std::make_unique<PlaceStore>(*m_database);
    PlaceStore* places = m_places.get();
    m_host->setPlaceKeeper(
        {[places](const RoomServerAddress& a, qint64* holdMs) {
             // The hold uses the default Limits, not a per-host value. For example, a 60 s hold
             // with places last written 20 s ago gives age 20 and a remaining hold of 40000 ms.
             const qint64 holdSeconds = Limits{}.holdMs / 1000;
             qint64 age = 0;
             auto out = places->load(a.host, a.port, holdSeconds, &age);
             *holdMs = (holdSeconds - age) * 1000;
             return out;
         },
         [places](const RoomServerAddress& a, const std::vector<SeatPlace>& list) {
             return places->save(a.host, a.port, list);
         }});
    QString listenError;
    const bool all = m_host->listenAll(&listenError);
    if (!all) {
        if (error) *error = listenError;
        return false;
    }
    if (m_host->servers().empty()) {
        if (error) *error = QStringLiteral("no rooms in the database name a room server address");
        // This returns true: a caller sees the note only by checking error.
        return true;
    }
    // The listeners that are not where the rooms say: the rooms follow them.
    QList<GameStore::ServerMove> moves;
    for (const RoomServerMove& m : m_host->moves())
        moves.append({m.from.host, m.from.port, m.to.host, m.to.port});
    // A negative result counts as failure. The listeners already started keep running even though
    // start returns false.
    if (!moves.isEmpty() && m_games->moveRoomServers(moves) < 0) {
        if (error)
            *error =
                QStringLiteral("cannot record the room servers' new addresses in the database");
        return false;
    }
    return true;
}

// One transaction a second at most. A batch the database refuses (locked beyond kBusyWaitMs)
// waits for the next one, so that results are neither lost nor allowed to stall the relay.
void RoomServices::record(const RoomRecords& records) {
    // New entries are appended after any refused ones, so one apply writes the backlog and the new
    // batch together.
    for (const auto& [userId, address] : records.addresses)
        m_pendingAddresses.push_back({userId, address});
    for (const PlayerResult& r : records.results)
        m_pendingChanges.push_back({r.userId, r.point, r.gold, r.wins, r.losses, r.draws, r.flees});
    // Each report tries a write at once, which also pays off any backlog before the retry timer
    // fires.
    writePending();
}

void RoomServices::stop() {
    if (!m_host) return;
    m_host->reportAll();
    // One last attempt without waiting for the timer. Anything still refused is only logged.
    if (pendingRecords() > 0) writePending();
    if (pendingRecords() > 0)
        qCWarning(lcRoomServer) << "stopping with" << pendingRecords()
                                << "game result entries the database refused";
}

void RoomServices::writePending() {
    // Both queues go in one apply call and are cleared together only when it succeeds.
    if (m_stats->apply(m_pendingAddresses, m_pendingChanges)) {
        m_pendingAddresses.clear();
        m_pendingChanges.clear();
        return;
    }
    // Past kMaxPending the whole backlog is dropped, not trimmed; for example, 100001 entries
    // after a refusal are all lost.
    if (pendingRecords() > kMaxPending) {
        qCWarning(lcRoomServer) << "database refuses game results; dropping" << pendingRecords()
                                << "entries";
        m_pendingAddresses.clear();
        m_pendingChanges.clear();
        return;
    }
    // Starting a running single-shot timer resets it, so a retry comes one second after the latest
    // refusal.
    m_retry.start();
}

}  // namespace velmora::server
