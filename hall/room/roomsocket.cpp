/*
 * Carries the room connection over a fresh QTcpSocket for each open(): direct, through Qt's HTTP
 * or SOCKS5 proxy support, or through a SOCKS4 proxy whose handshake is done here. The socket's
 * signals feed private handlers that turn them into the Events callbacks set by the owner. m_ready
 * turns true only once the connection can carry room lines, so writeLine() refuses before that.
 * open() and close() raise the generation, and close() cuts the old socket's signals, so nothing
 * of a replaced connection is passed on.
 */
#include "hall/room/roomsocket.h"

#include <QNetworkProxy>

#include "hall/room/socks4.h"

namespace velmora::hall {
namespace {
constexpr int kSocketBuffer = 65536;
}

RoomSocket::RoomSocket(QObject* parent) : QObject(parent) {}

RoomSocket::~RoomSocket() {
    close();
}

bool RoomSocket::open(const QString& host, quint16 port, const NetSetting& proxy) {
    close();
    // An empty host or port 0 fails after any previous connection has already been closed.
    if (host.isEmpty() || port == 0) return false;
    ++m_generation;
    auto* socket = new QTcpSocket(this);
    m_socket = socket;
    m_ready = false;
    m_socks4 = false;
    m_socks4Reply.clear();
    m_targetHost = host;
    m_targetPort = port;
    // Zero means an unlimited read buffer in Qt.
    socket->setReadBufferSize(0);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketBuffer);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kSocketBuffer);
    connect(socket, &QTcpSocket::connected, this, &RoomSocket::onSocketConnected);
    connect(socket, &QTcpSocket::readyRead, this, &RoomSocket::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &RoomSocket::onError);
    connect(socket, &QTcpSocket::disconnected, this, &RoomSocket::onDisconnected);

    QString connectHost = host;
    quint16 connectPort = port;
    if (!proxy.ProxyOn) {
        socket->setProxy(QNetworkProxy::NoProxy);
    } else {
        bool ok = false;
        // The port is text: " 1080 " gives 1080, while text that is not a number or lies outside
        // 1..65535 gives 0.
        const int proxyPort = proxy.port.trimmed().toInt(&ok);
        const auto pport =
            static_cast<quint16>(ok && proxyPort > 0 && proxyPort < 65536 ? proxyPort : 0);
        switch (proxy.ProxyType) {
            case 0:
                socket->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.server, pport,
                                               proxy.username, proxy.pass));
                break;
            case 1:
                socket->setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, proxy.server, pport,
                                               proxy.username, proxy.pass));
                break;
            // Type 2 is SOCKS4: the TCP connection goes to the proxy itself, and the room host and
            // port travel later in the handshake.
            case 2:
                socket->setProxy(QNetworkProxy::NoProxy);
                m_socks4 = true;
                m_socksUser = proxy.username;
                connectHost = proxy.server;
                connectPort = pport;
                break;
            default:
                socket->setProxy(QNetworkProxy::NoProxy);
                break;
        }
        // Only the SOCKS4 case can fail here, since the other cases keep the room host and port
        // already checked above.
        if (connectHost.isEmpty() || connectPort == 0) {
            close();
            return false;
        }
    }
    socket->connectToHost(connectHost, connectPort);
    return true;
}

void RoomSocket::close() {
    if (!m_socket) return;
    QTcpSocket* socket = m_socket;
    // m_socket is cleared and the signals cut before abort(), because abort() can emit error or
    // disconnected at once. deleteLater() keeps the object alive in case close() runs inside one
    // of its own signals.
    m_socket = nullptr;
    ++m_generation;
    m_ready = false;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

bool RoomSocket::isOpen() const {
    return m_socket && m_ready && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool RoomSocket::writeLine(const QByteArray& lineWithEnd, QString* error) {
    if (!isOpen()) {
        if (error) *error = QStringLiteral("not connected");
        return false;
    }
    // A write that Qt accepts only in part counts as failure.
    if (m_socket->write(lineWithEnd) != lineWithEnd.size()) {
        if (error) *error = m_socket->errorString();
        return false;
    }
    return true;
}

void RoomSocket::onSocketConnected() {
    // Small lines go out at once (no Nagle wait for the peer's delayed acknowledgement, up to
    // 40 ms a game frame). Qt 6.4 drops socket options set before the socket exists, so this
    // is set here and not in open().
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!m_socks4) {
        m_ready = true;
        if (m_events.connected) m_events.connected();
        return;
    }
    const auto request = Socks4ConnectRequest(m_targetHost, m_targetPort, m_socksUser);
    // On failure the error is reported, but the socket stays connected to the proxy with m_ready
    // false, so writes keep failing until the owner closes it.
    if (!request) {
        if (m_events.error)
            m_events.error(QStringLiteral("SOCKS4: the room server address cannot be sent"));
        return;
    }
    m_socket->write(*request);
}

void RoomSocket::onReadyRead() {
    if (!m_socket) return;
    if (m_socks4 && !m_ready) {
        // Reads no more than the 8-byte reply still lacks, e.g. 3 bytes after 5 have arrived, so
        // room data sent right after the reply stays in the socket.
        m_socks4Reply += m_socket->read(8 - m_socks4Reply.size());
        switch (ParseSocks4Reply(m_socks4Reply)) {
            case Socks4Reply::Incomplete:
                return;
            case Socks4Reply::Granted:
                m_ready = true;
                if (m_events.connected) m_events.connected();
                break;
            // A refusal or a malformed reply only reports the error; closing is left to the owner.
            case Socks4Reply::Refused:
            case Socks4Reply::Malformed:
                if (m_events.error)
                    m_events.error(QStringLiteral("SOCKS4 proxy refused the connection"));
                return;
        }
        // The connected callback may have closed the socket. Otherwise, bytes that came with the
        // reply are passed on now, since Qt raises readyRead only for new arrivals.
        if (!m_socket || m_socket->bytesAvailable() == 0) return;
    }
    const QByteArray data = m_socket->readAll();
    if (!data.isEmpty() && m_events.data) m_events.data(data);
}

void RoomSocket::onError() {
    if (!m_socket) return;
    const QString text = m_socket->errorString();
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;  // onDisconnected tells
    if (m_events.error) m_events.error(text);
}

void RoomSocket::onDisconnected() {
    if (!m_socket) return;
    if (m_events.disconnected) m_events.disconnected();
}

}  // namespace velmora::hall
