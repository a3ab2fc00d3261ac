#pragma once
// A room client for tests, driven line by line as a hall would: the login line, scrambled
// requests, and the server's packets parsed one by one. It waits by spinning the calling
// thread's event loop, so the server may run on that thread or on its own.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <functional>
#include <optional>

#include "protocol/roompacket.h"
#include "testsupport/waitfor.h"

namespace velmora::testsupport {

class RoomLineClient {
public:
    using Match = std::function<bool(const protocol::STRU_DATA&)>;

    RoomLineClient(quint16 port, QString token, qint64 userId, QString key);
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool waitConnected(int timeoutMs = kWaitMs);
    void sendRaw(const QByteArray& bytes);
    // Sends the login line with key index `keyIndex` and waits for reply 10; true when it
    // accepted (its connection number is then used by request()).
    bool login(int keyIndex = 4);
    // One request line "0|fsocket_seq|command|body", scrambled with the session key.
    void request(qint32 command, const QString& body = QString());
    // The next packet (that `match` accepts; others are skipped); nothing on the deadline or
    // when the server closed the connection and everything sent was read.
    std::optional<protocol::STRU_DATA> next(int timeoutMs = kWaitMs) {
        return next(Match(), timeoutMs);
    }
    std::optional<protocol::STRU_DATA> next(const Match& match, int timeoutMs = kWaitMs);
    // The next reply with that cmdname (reply true) or broadcast with that command.
    std::optional<protocol::STRU_DATA> waitFor(qint32 command, bool reply, int timeoutMs = kWaitMs);
    // Reads nothing more (a client that does not read): the server's output piles up in the
    // kernel's buffers. closedByServer() reads again.
    void stopReading() { m_socket.setReadBufferSize(1); }
    void resumeReading() { m_socket.setReadBufferSize(0); }
    // True when the server closes the connection within the time (what it sends is read).
    bool closedByServer(int timeoutMs = kWaitMs);
    qint32 connectionNumber() const { return m_fsocket; }

private:
    void readAvailable();

    QTcpSocket m_socket;
    QString m_token;
    qint64 m_userId;
    QString m_key;
    qint32 m_fsocket = 0;
    qint32 m_seq = 1;
    QByteArray m_buffer;
};

}  // namespace velmora::testsupport
