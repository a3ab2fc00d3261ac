#include "testsupport/roomserverthread.h"

#include "server/room/roomtcpserver.h"

namespace velmora::testsupport {

RoomServerThread::RoomServerThread(std::vector<server::RoomInfo> rooms,
                                   server::SessionDirectory& sessions, server::Limits limits)
    : m_roomList(std::move(rooms)), m_sessions(sessions), m_limits(limits) {}

RoomServerThread::~RoomServerThread() {
    stop();
}

bool RoomServerThread::startAndWait() {
    start();
    m_ready.acquire();
    return m_port != 0;
}

void RoomServerThread::stop() {
    if (!isRunning()) return;
    quit();
    wait();
}

void RoomServerThread::run() {
    server::RoomTcpServer server(m_rooms, m_sessions, QStringLiteral("127.0.0.1"), 0, m_limits);
    if (server.listen()) {
        m_port = server.serverPort();
        for (server::RoomInfo room : m_roomList) {
            room.serverHost = QStringLiteral("127.0.0.1");
            room.serverPort = m_port;
            m_rooms.addRoom(room);
        }
    }
    m_ready.release();
    if (m_port != 0) exec();
}

}  // namespace velmora::testsupport
