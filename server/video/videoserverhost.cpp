/*
 * Connects VideoServerCore to Qt sockets. listen() opens a TCP listener and a UDP socket on one
 * port number and then makes the core. Incoming bytes are cut into packets per connection and
 * handed to the core, while the core's sends, closes and log lines come back through the
 * VideoServerOutput methods. Connections get numbers from the host and stay in m_clients until
 * their socket disconnects. One seeded generator feeds both the core's random numbers and the
 * draws that impair outgoing datagrams.
 */
#include "server/video/videoserverhost.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <cstdio>

namespace velmora::server {
namespace {

// Yields 0 for an address with no IPv4 form, and onNewConnection refuses such peers.
std::uint32_t ipv4Of(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? v4 : 0;
}

}  // namespace

// Each comma part must be exactly key=value with an unsigned decimal value. seed takes any such
// value, the percentages take at most 100, and an unknown key fails. *out is written only on
// success: "drop=5,seed=7" gives drop 5, seed 7 and the other percentages 0, while "dup=150" or
// "drop" returns false.
bool ParseVideoImpairments(const QString& text, VideoImpairments* out) {
    VideoImpairments result;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        bool ok = false;
        const uint value = kv.size() == 2 ? kv[1].toUInt(&ok) : 0;
        if (!ok) return false;
        const QString key = kv[0].trimmed();
        if (key == QLatin1String("seed")) {
            result.seed = value;
            continue;
        }
        if (value > 100) return false;
        if (key == QLatin1String("drop"))
            result.dropPercent = int(value);
        else if (key == QLatin1String("dup"))
            result.duplicatePercent = int(value);
        else if (key == QLatin1String("reorder"))
            result.reorderPercent = int(value);
        else
            return false;
    }
    *out = result;
    return true;
}

VideoServerHost::VideoServerHost(VideoHostConfig config, VideoLoginCheck& logins, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_logins(logins),
      m_random(m_config.impairments.seed) {
    m_clock.start();
    // The timer runs only between listen() and stop(); the check skips ticks while no core exists.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (m_core) m_core->tick(now());
    });
}

VideoServerHost::~VideoServerHost() {
    stop();
}

bool VideoServerHost::listen(QString* error) {
    stop();
    m_tcp = new QTcpServer(this);
    if (!m_tcp->listen(m_config.host, m_config.port)) {
        if (error)
            *error = QStringLiteral("video server: cannot listen on TCP %1:%2: %3")
                         .arg(m_config.host.toString())
                         .arg(m_config.port)
                         .arg(m_tcp->errorString());
        stop();
        return false;
    }
    // With port 0 the listener picks the number, and UDP is then bound to that same number.
    m_port = m_tcp->serverPort();
    m_udp = new QUdpSocket(this);
    if (!m_udp->bind(m_config.host, m_port)) {
        if (error)
            *error = QStringLiteral("video server: cannot bind UDP %1:%2: %3")
                         .arg(m_config.host.toString())
                         .arg(m_port)
                         .arg(m_udp->errorString());
        stop();
        return false;
    }
    // Written before the core is made, so the server settings it sends announce the UDP port
    // actually bound.
    m_config.core.udpPort = m_port;
    // The core's random numbers come from m_random, the same generator the datagram impairments
    // draw from, so both share one sequence.
    m_core = std::make_unique<VideoServerCore>(m_config.core, m_logins, *this,
                                               [this] { return std::uint32_t(m_random()); });
    connect(m_tcp, &QTcpServer::newConnection, this, &VideoServerHost::onNewConnection);
    connect(m_udp, &QUdpSocket::readyRead, this, &VideoServerHost::onDatagrams);
    m_tick.start(1000);
    return true;
}

void VideoServerHost::stop() {
    m_tick.stop();
    for (auto& [id, client] : m_clients) {
        // Signals are cut before abort(), which can emit disconnected; onGone would otherwise
        // erase from m_clients while this loop walks it.
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
    m_clients.clear();
    m_core.reset();
    if (m_tcp) {
        m_tcp->close();
        m_tcp->deleteLater();
        m_tcp = nullptr;
    }
    if (m_udp) {
        m_udp->close();
        m_udp->deleteLater();
        m_udp = nullptr;
    }
    m_heldBack.reset();
}

void VideoServerHost::onNewConnection() {
    // Drains every pending connection. A connection is refused when its peer has no IPv4 address
    // or already has kMaxConnectionsPerAddress open connections.
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        const std::uint32_t address = ipv4Of(socket->peerAddress());
        int fromThere = 0;
        for (const auto& [id, c] : m_clients)
            fromThere += ipv4Of(c.socket->peerAddress()) == address ? 1 : 0;
        if (address == 0 || fromThere >= kMaxConnectionsPerAddress) {
            log("video: refused a connection from " +
                socket->peerAddress().toString().toStdString());
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const VideoConnectionId id = m_nextId++;
        // Sockets from nextPendingConnection are children of the listener; reparenting keeps them
        // apart from the listener's deletion in stop().
        socket->setParent(this);
        m_clients[id].socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadable(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { onGone(id); });
        m_core->connected(id, address, now());
        // Reads at once any bytes that came before readyRead was connected.
        onReadable(id);
    }
}

void VideoServerHost::onReadable(VideoConnectionId id) {
    auto it = m_clients.find(id);
    if (it == m_clients.end()) return;
    char buffer[4096];
    for (;;) {
        // The entry is looked up again after every step because handing a packet to the core can
        // close the connection, and a socket that disconnects at once runs onGone, which erases
        // it.
        it = m_clients.find(id);
        if (it == m_clients.end()) return;
        const qint64 n = it->second.socket->read(buffer, sizeof buffer);
        if (n <= 0) return;
        it->second.framer.feed(
            video::ByteSpan(reinterpret_cast<const std::uint8_t*>(buffer), std::size_t(n)));
        while (true) {
            it = m_clients.find(id);
            if (it == m_clients.end()) return;
            auto packet = it->second.framer.next();
            if (!packet) break;
            if (m_config.trace) {
                Bytes whole = *video::encodePacket(packet->id, packet->payload);
                trace("tcp in ", std::to_string(id), whole);
            }
            m_core->tcpPacket(id, *packet, now());
        }
        // The framer's count of skipped bytes is reported after each read, when it is not zero.
        if (const std::size_t dropped = it->second.framer.takeDropped())
            log("video: connection " + std::to_string(id) + ": skipped " + std::to_string(dropped) +
                " bytes");
    }
}

void VideoServerHost::onGone(VideoConnectionId id) {
    const auto it = m_clients.find(id);
    if (it == m_clients.end()) return;
    QTcpSocket* socket = it->second.socket;
    // Erased before the core is told, so any packet the core addresses to this id while handling
    // the departure finds no client and is dropped by sendTcp.
    m_clients.erase(it);
    if (m_core) m_core->disconnected(id);
    socket->disconnect(this);
    // deleteLater, since this runs inside the socket's own signal.
    socket->deleteLater();
}

void VideoServerHost::onDatagrams() {
    while (m_udp && m_udp->hasPendingDatagrams()) {
        // At most 10240 bytes of a datagram are read; a sender without an IPv4 address appears as
        // address 0.
        const QNetworkDatagram datagram = m_udp->receiveDatagram(10240);
        const QByteArray data = datagram.data();
        const video::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                    std::size_t(data.size()));
        const Endpoint from{ipv4Of(datagram.senderAddress()), quint16(datagram.senderPort())};
        if (m_config.trace)
            trace("udp in ", video::formatIpv4(from.address) + ":" + std::to_string(from.port),
                  Bytes(bytes.begin(), bytes.end()));
        const auto packet = video::decodeDatagram(bytes);
        if (!packet || !m_core) continue;
        m_core->udpPacket(from, *packet, now());
    }
}

void VideoServerHost::sendTcp(VideoConnectionId to, const Bytes& packet) {
    const auto it = m_clients.find(to);
    if (it == m_clients.end()) return;
    QTcpSocket* socket = it->second.socket;
    // Over 1 MiB still unsent closes the connection, and this packet is not queued.
    if (socket->bytesToWrite() > kMaxQueuedBytes) {
        log("video: connection " + std::to_string(to) + " closed: output budget exceeded");
        close(to);
        return;
    }
    if (m_config.trace) trace("tcp out", std::to_string(to), packet);
    socket->write(reinterpret_cast<const char*>(packet.data()), qint64(packet.size()));
}

void VideoServerHost::writeDatagram(Endpoint to, const Bytes& packet) {
    if (m_config.trace)
        trace("udp out", video::formatIpv4(to.address) + ":" + std::to_string(to.port), packet);
    m_udp->writeDatagram(reinterpret_cast<const char*>(packet.data()), qint64(packet.size()),
                         QHostAddress(to.address), to.port);
}

void VideoServerHost::sendUdp(Endpoint to, const Bytes& packet) {
    if (!m_udp) return;
    const VideoImpairments& imp = m_config.impairments;
    // Each draw happens only when its percentage is nonzero, so enabling one impairment shifts the
    // generator's sequence for the others and for the core.
    std::uniform_int_distribution<int> percent(0, 99);
    if (imp.dropPercent > 0 && percent(m_random) < imp.dropPercent) return;
    const int copies = imp.duplicatePercent > 0 && percent(m_random) < imp.duplicatePercent ? 2 : 1;
    // Only one datagram is held at a time, and it goes out right after the next datagram sent.
    // With reorder=100, A is held, B goes out followed by A, and C is held, giving B A D C.
    if (imp.reorderPercent > 0 && !m_heldBack && percent(m_random) < imp.reorderPercent) {
        m_heldBack.emplace(to, packet);
        return;
    }
    for (int i = 0; i < copies; ++i) writeDatagram(to, packet);
    if (m_heldBack) {
        const auto held = std::move(*m_heldBack);
        m_heldBack.reset();
        writeDatagram(held.first, held.second);
    }
}

void VideoServerHost::close(VideoConnectionId connection) {
    const auto it = m_clients.find(connection);
    if (it == m_clients.end()) return;
    // Flushed first, so that a last notice (1/14) reaches the peer; the disconnect follows.
    // A peer that does not read is cut off after a few seconds.
    QTcpSocket* socket = it->second.socket;
    socket->disconnectFromHost();
    // The timer is tied to the socket, so it never fires once the socket is gone; the client entry
    // stays until disconnected reaches onGone.
    QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
}

void VideoServerHost::log(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

void VideoServerHost::trace(const char* direction, const std::string& who, const Bytes& bytes) {
    std::string hex;
    // Only the first 48 bytes are shown in hex, with "..." when more follow; a 60-byte packet
    // prints 48 values and the marker.
    for (std::size_t i = 0; i < bytes.size() && i < 48; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x ", bytes[i]);
        hex += b;
    }
    std::fprintf(stderr, "video %s %s %zu bytes: %s%s\n", direction, who.c_str(), bytes.size(),
                 hex.c_str(), bytes.size() > 48 ? "..." : "");
}

}  // namespace velmora::server
