/*
 * Carries the session's TCP, UDP and timer traffic over Qt: a UDP socket bound at construction, at
 * most one TCP socket created per connectTcp, and QTimers made on first use, all reporting into
 * the attached MediaSession. Every handler checks m_session first, so nothing reaches the session
 * before attach() or after destruction clears it. TCP handlers also compare their socket with
 * m_tcp, so late signals from a replaced socket are ignored. Reads drain each socket in a loop and
 * pass bytes on as spans that live only for the call.
 */
#include "video/control/qtsessionports.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

namespace velmora::zephcast {

using video::Bytes;
using video::ByteSpan;

// The generator is seeded once here; every random() call draws from it.
QtSessionPorts::QtSessionPorts() : m_random(std::random_device{}()) {
    m_udp = new QUdpSocket(this);
    // Port 0 lets the system choose a free port, which localUdp() reports.
    m_udp->bind(QHostAddress::AnyIPv4, 0);
    connect(m_udp, &QUdpSocket::readyRead, this, &QtSessionPorts::readUdp);
}

QtSessionPorts::~QtSessionPorts() {
    // The session is cleared before closing, so nothing the abort triggers can reach it.
    m_session = nullptr;
    closeTcp();
}

void QtSessionPorts::connectTcp(const std::string& host, std::uint16_t port) {
    // Any earlier connection is torn down first, so only one TCP socket is ever live.
    closeTcp();
    m_tcp = new QTcpSocket(this);
    m_tcp->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8192);
    m_tcp->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8192);
    QTcpSocket* socket = m_tcp;
    connect(socket, &QTcpSocket::connected, this, [this] {
        if (m_session) m_session->onTcpConnected(true);
    });
    // Failure is reported only for a socket that never connected, meaning "up" was never set by
    // the handler below. Errors on an established link are left to the disconnected handler.
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        if (!m_session || socket != m_tcp) return;
        if (socket->state() != QAbstractSocket::ConnectedState && !socket->property("up").toBool())
            m_session->onTcpConnected(false);
    });
    // The flag lives on the socket itself, so each new socket starts without it.
    connect(socket, &QTcpSocket::connected, socket, [socket] { socket->setProperty("up", true); });
    connect(socket, &QTcpSocket::readyRead, this, &QtSessionPorts::readTcp);
    // closeTcp clears m_tcp and drops these connections first, so a deliberate close never reports
    // onTcpClosed.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (m_session && socket == m_tcp) m_session->onTcpClosed();
    });
    socket->connectToHost(QString::fromStdString(host), port);
}

void QtSessionPorts::closeTcp() {
    if (!m_tcp) return;
    QTcpSocket* socket = m_tcp;
    m_tcp = nullptr;
    // Every connection goes now, while this library's code is surely loaded; the socket itself
    // is deleted later.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

void QtSessionPorts::sendTcp(const Bytes& packet) {
    // While connecting or after closing, packets are dropped rather than queued.
    if (!m_tcp || m_tcp->state() != QAbstractSocket::ConnectedState) return;
    m_tcp->write(reinterpret_cast<const char*>(packet.data()), qint64(packet.size()));
}

void QtSessionPorts::sendUdp(const Bytes& packet, video::Endpoint to) {
    m_udp->writeDatagram(reinterpret_cast<const char*>(packet.data()), qint64(packet.size()),
                         QHostAddress(to.address), to.port);
}

video::Endpoint QtSessionPorts::localUdp() const {
    // The address this machine reaches the server from (the TCP link's local side).
    std::uint32_t address = 0;
    if (m_tcp) {
        bool ok = false;
        // If there is no TCP socket, or its address is not IPv4, the address is 0 and only the
        // port is meaningful.
        address = m_tcp->localAddress().toIPv4Address(&ok);
    }
    return {address, m_udp->localPort()};
}

void QtSessionPorts::readTcp() {
    char buffer[1024];
    // Both pointers are checked again for each 1 KiB chunk, so reading stops as soon as a handler
    // call closes the link or detaches the session.
    while (m_tcp && m_session) {
        const qint64 n = m_tcp->read(buffer, sizeof buffer);
        if (n <= 0) return;
        m_session->onTcpData(
            ByteSpan(reinterpret_cast<const std::uint8_t*>(buffer), std::size_t(n)));
    }
}

void QtSessionPorts::readUdp() {
    while (m_udp->hasPendingDatagrams()) {
        // Any part of a datagram beyond 10240 bytes is lost.
        const QNetworkDatagram datagram = m_udp->receiveDatagram(10240);
        // With no session attached, datagrams are still read so the queue drains.
        if (!m_session) continue;
        const QByteArray data = datagram.data();
        bool ok = false;
        const std::uint32_t address = datagram.senderAddress().toIPv4Address(&ok);
        m_session->onUdpDatagram(ByteSpan(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                          std::size_t(data.size())),
                                 {address, quint16(datagram.senderPort())});
    }
}

void QtSessionPorts::startTimer(video::SessionTimer timer, int milliseconds) {
    // operator[] creates an empty slot on first use. Each SessionTimer then gets one repeating
    // QTimer, reused later; start() restarts it with the new interval.
    auto& slot = m_timers[timer];
    if (!slot) {
        slot = std::make_unique<QTimer>();
        connect(slot.get(), &QTimer::timeout, this, [this, timer] {
            if (m_session) m_session->onTimer(timer);
        });
    }
    slot->start(milliseconds);
}

void QtSessionPorts::stopTimer(video::SessionTimer timer) {
    // Stopping a timer that was never started does nothing.
    if (const auto it = m_timers.find(timer); it != m_timers.end()) it->second->stop();
}

int QtSessionPorts::random(int bound) {
    // For example, bound 6 gives 0 to 5; a bound of 0 or less gives 0.
    return bound <= 0 ? 0 : std::uniform_int_distribution<int>(0, bound - 1)(m_random);
}

}  // namespace velmora::zephcast
