/*
 * Starts the room server listeners for one process. listenAll gathers the distinct addresses the
 * directory's rooms name (narrowed by restrictTo), maps them to move targets when moveTo was
 * called, and starts one RoomTcpServer per address. Each listener that binds gets the stored
 * reporters and its earlier run's places, which are restored before its save hook is set.
 * Addresses whose bound listener differs from the directory's entry are kept in m_moves for the
 * directory's owner.
 */
#include "server/room/roomserverhost.h"

#include <set>

namespace velmora::server {

RoomServerHost::RoomServerHost(const RoomDirectory& rooms, SessionDirectory& sessions,
                               Limits limits, QObject* parent)
    : QObject(parent), m_rooms(rooms), m_sessions(sessions), m_limits(limits) {}

bool RoomServerHost::listenAll(QString* error) {
    // The set drops rooms that share an address and orders the rest by host, then port, so move
    // ports follow that order.
    std::set<RoomServerAddress> addresses;
    for (const RoomInfo& room : m_rooms.allRooms())
        if (room.serverPort != 0 &&
            (m_onlyPort == 0 || (room.serverHost == m_onlyHost && room.serverPort == m_onlyPort)))
            addresses.insert({room.serverHost, room.serverPort});
    // A restricted address that no room names still gets a listener.
    if (addresses.empty() && m_onlyPort != 0) addresses.insert({m_onlyHost, m_onlyPort});
    // Moved servers take consecutive ports from the given one; all of them must fit.
    if (m_move && m_movePort != 0 && !addresses.empty() &&
        m_movePort + addresses.size() - 1 > 65535) {
        if (error)
            *error = QStringLiteral("%1:%2: no port left for %3 room servers from there")
                         .arg(m_moveHost)
                         .arg(m_movePort)
                         .arg(addresses.size());
        return false;
    }
    bool ok = true;
    int index = 0;
    for (const RoomServerAddress& from : addresses) {
        RoomServerAddress target = from;
        if (m_move)
            target = {m_moveHost, static_cast<quint16>(m_movePort == 0 ? 0 : m_movePort + index++)};
        auto* server =
            new RoomTcpServer(m_rooms, m_sessions, target.host, target.port, m_limits, this);
        if (!server->listen()) {
            // Only the first failure is written to error; later ones only make the result false,
            // and the loop goes on with the next address.
            if (ok && error)
                *error = QStringLiteral("%1:%2: %3")
                             .arg(target.host)
                             .arg(target.port)
                             .arg(server->errorString());
            ok = false;
            delete server;
            continue;
        }
        // serverPort() gives the real port, so a port-0 bind is recorded as a move to the chosen
        // port.
        const RoomServerAddress bound{target.host, server->serverPort()};
        if (bound != from) m_moves.push_back({from, bound});
        if (m_reporter) server->setRoomCountReporter(m_reporter);
        if (m_played) server->setPlayedReporter(m_played);
        if (m_records) server->setRecordReporter(m_records);
        if (m_places.load) {
            qint64 holdMs = 0;
            const std::vector<SeatPlace> places = m_places.load(bound, &holdMs);
            if (!places.empty()) {
                const int held = server->core().restorePlaces(places, holdMs);
                qInfo("room server %s:%u holds %d places of its last run for %lld s",
                      qPrintable(bound.host), unsigned(bound.port), held,
                      static_cast<long long>(holdMs / 1000));
            }
        }
        if (m_places.save)
            server->setPlacesReporter(
                [save = m_places.save, bound](const auto& places) { return save(bound, places); });
        m_servers.push_back(server);
    }
    return ok;
}

}  // namespace velmora::server
