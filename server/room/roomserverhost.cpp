#include "server/room/roomserverhost.h"

#include <set>

namespace velmora::server {

RoomServerHost::RoomServerHost(const RoomDirectory& rooms, SessionDirectory& sessions,
                               Limits limits, QObject* parent)
    : QObject(parent), m_rooms(rooms), m_sessions(sessions), m_limits(limits) {}

bool RoomServerHost::listenAll(QString* error) {
    std::set<RoomServerAddress> addresses;
    for (const RoomInfo& room : m_rooms.allRooms())
        if (room.serverPort != 0 &&
            (m_onlyPort == 0 || (room.serverHost == m_onlyHost && room.serverPort == m_onlyPort)))
            addresses.insert({room.serverHost, room.serverPort});
    if (addresses.empty() && m_onlyPort != 0) addresses.insert({m_onlyHost, m_onlyPort});
    bool ok = true;
    auto failed = [&](const QString& text) {
        if (ok && error) *error = text;
        ok = false;
    };
    int index = 0;
    for (const RoomServerAddress& from : addresses) {
        RoomServerAddress target = from;
        if (m_move) {
            const int port = m_movePort == 0 ? 0 : m_movePort + index;
            ++index;
            if (port > 65535) {
                failed(QStringLiteral("%1:%2: no port left after %3 for the room server of %4:%5")
                           .arg(m_moveHost)
                           .arg(m_movePort)
                           .arg(index - 1)
                           .arg(from.host)
                           .arg(from.port));
                continue;
            }
            target = {m_moveHost, static_cast<quint16>(port)};
        }
        auto* server = new RoomTcpServer(m_rooms, m_sessions, target.host, target.port, m_limits, this);
        if (!server->listen()) {
            failed(QStringLiteral("%1:%2: %3").arg(target.host).arg(target.port).arg(server->errorString()));
            delete server;
            continue;
        }
        const RoomServerAddress bound{target.host, server->serverPort()};
        if (bound != from) m_moves.push_back({from, bound});
        if (m_reporter) server->setRoomCountReporter(m_reporter);
        if (m_played) server->setPlayedReporter(m_played);
        if (m_records) server->setRecordReporter(m_records);
        m_servers.push_back(server);
    }
    return ok;
}

}  // namespace velmora::server
