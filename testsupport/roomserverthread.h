#pragma once
// A room server on its own thread and event loop, listening on 127.0.0.1 port 0, so that
// tests never pick or probe ports. The rooms given are placed on the port it got.

#include <QSemaphore>
#include <QThread>
#include <vector>

#include "server/room/roomdirectory.h"
#include "server/room/roomprotocol.h"
#include "server/room/sessiondirectory.h"

namespace velmora::testsupport {

class RoomServerThread final : public QThread {
public:
    // `sessions` is read on the server thread: fill it before startAndWait().
    RoomServerThread(std::vector<server::RoomInfo> rooms, server::SessionDirectory& sessions,
                     server::Limits limits = {});
    ~RoomServerThread() override;
    // True once it listens; port() is then known.
    bool startAndWait();
    void stop();
    quint16 port() const { return m_port; }

protected:
    void run() override;

private:
    std::vector<server::RoomInfo> m_roomList;
    server::MemoryRoomDirectory m_rooms;
    server::SessionDirectory& m_sessions;
    server::Limits m_limits;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

}  // namespace velmora::testsupport
