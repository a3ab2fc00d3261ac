#pragma once
// All room servers of one process: one RoomTcpServer per distinct address that the room
// directory places rooms on (the demo: 127.0.0.1:18101 to 18103).

#include <QObject>
#include <vector>

#include "server/room/roomtcpserver.h"

namespace velmora::server {

// A room server address: where the directory placed its rooms, and where it listens.
struct RoomServerAddress {
    QString host;
    quint16 port = 0;
    friend bool operator==(const RoomServerAddress&, const RoomServerAddress&) = default;
    friend bool operator<(const RoomServerAddress& a, const RoomServerAddress& b) {
        return a.host != b.host ? a.host < b.host : a.port < b.port;
    }
};

struct RoomServerMove {
    RoomServerAddress from;  // as the directory names it
    RoomServerAddress to;    // as bound
};

class RoomServerHost final : public QObject {
    Q_OBJECT
public:
    RoomServerHost(const RoomDirectory& rooms, SessionDirectory& sessions, Limits limits = {},
                   QObject* parent = nullptr);
    // Starts a listener for each address, in address order; false (with the first failure in
    // `error`) when one could not listen. Listeners that did start keep running.
    bool listenAll(QString* error = nullptr);
    // Only this address (for a room server run alone); call before listenAll.
    void restrictTo(const QString& host, quint16 port) {
        m_onlyHost = host;
        m_onlyPort = port;
    }
    // Moves the room servers: the first address (in address order) listens on host:port, the
    // next ones on the following ports; port 0 gives each a free port. Before listenAll; the
    // owner of the directory records moves() in it so that the room list names the new ports.
    void moveTo(const QString& host, quint16 port) {
        m_moveHost = host;
        m_movePort = port;
        m_move = true;
    }
    // The addresses whose listener is elsewhere than the directory says (after listenAll).
    const std::vector<RoomServerMove>& moves() const { return m_moves; }
    // Passed to every listener (see RoomTcpServer::setRoomCountReporter).
    void setRoomCountReporter(std::function<void(qint32, int)> reporter) {
        m_reporter = std::move(reporter);
    }
    // Passed to every listener (see RoomTcpServer::setPlayedReporter).
    void setPlayedReporter(std::function<void(qint64, qint32)> reporter) {
        m_played = std::move(reporter);
    }
    // Passed to every listener (see RoomTcpServer::setRecordReporter).
    void setRecordReporter(std::function<void(const RoomRecords&)> reporter) {
        m_records = std::move(reporter);
    }
    // Where each room server keeps its seated players' places (see SeatPlace): `load` gives
    // those an earlier run at an address left and how much longer they are held (ms), right
    // after that address listens and before any connection; `save` replaces them.
    struct PlaceKeeper {
        std::function<std::vector<SeatPlace>(const RoomServerAddress&, qint64* holdMs)> load;
        std::function<bool(const RoomServerAddress&, const std::vector<SeatPlace>&)> save;
    };
    void setPlaceKeeper(PlaceKeeper keeper) { m_places = std::move(keeper); }
    const std::vector<RoomTcpServer*>& servers() const { return m_servers; }
    // Every listener's report() (a stopping process, before it lets go of its database).
    void reportAll() {
        for (RoomTcpServer* s : m_servers) s->report();
    }

private:
    const RoomDirectory& m_rooms;
    SessionDirectory& m_sessions;
    Limits m_limits;
    std::vector<RoomTcpServer*> m_servers;
    std::vector<RoomServerMove> m_moves;
    QString m_onlyHost;
    quint16 m_onlyPort = 0;
    bool m_move = false;
    QString m_moveHost;
    quint16 m_movePort = 0;
    std::function<void(qint32, int)> m_reporter;
    std::function<void(qint64, qint32)> m_played;
    std::function<void(const RoomRecords&)> m_records;
    PlaceKeeper m_places;
};

}  // namespace velmora::server
