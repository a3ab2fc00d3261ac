#include "testsupport/roomlineclient.h"

#include <QHostAddress>

#include "protocol/publicfunc.h"

namespace velmora::testsupport {

RoomLineClient::RoomLineClient(quint16 port, QString token, qint64 userId, QString key)
    : m_token(std::move(token)), m_userId(userId), m_key(std::move(key)) {
    m_socket.connectToHost(QHostAddress::LocalHost, port);
}

bool RoomLineClient::waitConnected(int timeoutMs) {
    return testsupport::waitFor(
               [this] {
                   return connected() || m_socket.state() == QAbstractSocket::UnconnectedState;
               },
               timeoutMs) &&
           connected();
}

void RoomLineClient::sendRaw(const QByteArray& bytes) {
    if (!waitConnected()) return;
    m_socket.write(bytes);
    m_socket.flush();
}

bool RoomLineClient::login(int keyIndex) {
    sendRaw(protocol::BuildLoginLine(keyIndex, m_token, m_userId).toLatin1() + '\n');
    const auto reply = waitFor(10, true);
    if (!reply) return false;
    m_fsocket = reply->fsocket;
    return reply->command == 1;
}

void RoomLineClient::request(qint32 command, const QString& body) {
    sendRaw(protocol::BuildRequestLine(m_fsocket, ++m_seq, command, body, m_key).toLatin1() + '\n');
}

void RoomLineClient::readAvailable() {
    m_buffer += m_socket.readAll();
}

std::optional<protocol::STRU_DATA> RoomLineClient::next(const Match& match, int timeoutMs) {
    std::optional<protocol::STRU_DATA> found;
    auto take = [&] {
        readAvailable();
        for (qsizetype lf = m_buffer.indexOf('\n'); lf >= 0; lf = m_buffer.indexOf('\n')) {
            const QString line = QString::fromLatin1(m_buffer.left(lf).trimmed());
            m_buffer.remove(0, lf + 1);
            auto p = protocol::TryParseRoomPacket(protocol::UnscrambleText(line, m_key));
            if (p && (!match || match(*p))) {
                found = std::move(p);
                return true;
            }
        }
        // Closed and everything read: nothing more will come.
        return m_socket.state() == QAbstractSocket::UnconnectedState &&
               m_socket.bytesAvailable() == 0;
    };
    testsupport::waitFor(take, timeoutMs);
    return found;
}

std::optional<protocol::STRU_DATA> RoomLineClient::waitFor(qint32 command, bool reply,
                                                           int timeoutMs) {
    return next(
        [&](const protocol::STRU_DATA& p) {
            if (reply)
                return p.datatype == 1 &&
                       protocol::BodyInt(p.data, QStringLiteral("cmdname"), -1) == command;
            return p.datatype == 2 && p.command == command;
        },
        timeoutMs);
}

bool RoomLineClient::closedByServer(int timeoutMs) {
    m_socket.setReadBufferSize(0);
    return testsupport::waitFor(
        [this] {
            readAvailable();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

}  // namespace velmora::testsupport
