/*
 * Runs a room server on its own thread and drives it over loopback with a blocking client.
 * startAndWait blocks on a semaphore that the thread releases after listen returns, so m_listening
 * is already set when it is read. The event loop runs only if listening succeeded. The client
 * writes synchronously and collects incoming bytes in a buffer. It splits them at line feeds, then
 * unscrambles and parses each line with the session key. waitFor filters these packets by kind and
 * command. login must come before request so that every request line carries the connection number
 * from the login reply.
 */
#include "testclient.h"

#include <QDeadlineTimer>
#include <QTcpServer>

#include "protocol/publicfunc.h"

namespace velmora::server::test {

bool ServerThread::startAndWait() {
    start();
    m_ready.acquire();
    return m_listening;
}

void ServerThread::stop() {
    if (!isRunning()) return;
    quit();
    wait();
}

void ServerThread::run() {
    // The server lives on the thread's stack, so it is created, run and destroyed on this thread;
    // quit() from stop() ends exec() and with it the server.
    RoomTcpServer server(m_rooms, m_sessions, QStringLiteral("127.0.0.1"), m_port, m_limits);
    m_listening = server.listen();
    m_ready.release();
    if (m_listening) exec();
}

quint16 freeLoopbackPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe closes when it goes out of scope, so the
    // port may be taken again before it is used.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TestClient::TestClient(quint16 port, QString token, qint64 userId, QString key)
    : m_token(std::move(token)), m_userId(userId), m_key(std::move(key)) {
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.waitForConnected(3000);
}

void TestClient::sendRaw(const QByteArray& bytes) {
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(3000);
}

void TestClient::login(int keyIndex) {
    sendRaw(protocol::BuildLoginLine(keyIndex, m_token, m_userId).toLatin1() + '\n');
    // Without a login reply before the time-out, m_fsocket stays 0 and later requests carry
    // connection number 0.
    if (const auto reply = waitFor(10, true)) m_fsocket = reply->fsocket;
}

void TestClient::request(qint32 command, const QString& body) {
    // Pre-increment means the first request is sent with sequence 2.
    sendRaw(protocol::BuildRequestLine(m_fsocket, ++m_seq, command, body, m_key).toLatin1() + '\n');
}

std::optional<protocol::STRU_DATA> TestClient::next(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qsizetype lf = m_buffer.indexOf('\n');
        if (lf >= 0) {
            const QString line = QString::fromLatin1(m_buffer.left(lf));
            m_buffer.remove(0, lf + 1);
            // A line that does not parse is dropped, and the loop goes on to the next one.
            if (auto p = protocol::TryParseRoomPacket(protocol::UnscrambleText(line, m_key))) return p;
            continue;
        }
        // After the server closes, bytes already received are still read; nothing is returned only
        // once they are used up.
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
            return std::nullopt;
        if (m_socket.bytesAvailable() == 0 &&
            !m_socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            return std::nullopt;
        m_buffer += m_socket.readAll();
        // Past the deadline, the loop continues only while a complete line is still buffered.
        if (deadline.hasExpired() && m_buffer.indexOf('\n') < 0) return std::nullopt;
    }
}

std::optional<protocol::STRU_DATA> TestClient::waitFor(qint32 command, bool reply, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        auto p = next(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        if (!p) return std::nullopt;
        if (reply && p->datatype == 1 &&
            protocol::BodyInt(p->data, QStringLiteral("cmdname"), -1) == command)
            return p;
        if (!reply && p->datatype == 2 && p->command == command) return p;
    }
    return std::nullopt;
}

bool TestClient::closedByServer(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Incoming data is read and discarded so that the closing of the socket is noticed; the result
    // is whether the socket left the connected state before the deadline.
    while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (m_socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            m_socket.readAll();
    }
    return m_socket.state() != QAbstractSocket::ConnectedState;
}

}  // namespace velmora::server::test
