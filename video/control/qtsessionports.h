#pragma once
// The session's transport and clock over Qt: a TCP socket (buffered: partial writes complete in
// order, one writer), a UDP socket bound to any free port, and three timers. Everything runs on
// the thread that owns the control.

#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <random>

#include "video/session/mediasession.h"

class QTcpSocket;
class QUdpSocket;

namespace velmora::zephcast {

class QtSessionPorts : public QObject, public video::IVideoTransport, public video::ISessionClock {
    Q_OBJECT
public:
    QtSessionPorts();
    ~QtSessionPorts() override;
    void attach(video::MediaSession* session) { m_session = session; }

    void connectTcp(const std::string& host, std::uint16_t port) override;
    void closeTcp() override;
    void sendTcp(const video::Bytes& packet) override;
    void sendUdp(const video::Bytes& packet, video::Endpoint to) override;
    video::Endpoint localUdp() const override;

    void startTimer(video::SessionTimer timer, int milliseconds) override;
    void stopTimer(video::SessionTimer timer) override;
    int random(int bound) override;

private:
    void readTcp();
    void readUdp();

    video::MediaSession* m_session = nullptr;
    QTcpSocket* m_tcp = nullptr;
    QUdpSocket* m_udp = nullptr;
    std::map<video::SessionTimer, std::unique_ptr<QTimer>> m_timers;
    std::mt19937 m_random;
};

}  // namespace velmora::zephcast
