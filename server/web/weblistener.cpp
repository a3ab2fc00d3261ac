/*
 * Watches each accepted connection's raw bytes ahead of the HTTP server and caps connections per
 * peer address. incomingConnection counts the socket under its address and attaches a
 * ConnectionGuard before handing the socket on. The guard peeks at arriving bytes, tracks where
 * each request's header block and body end, and refuses oversize requests with its own reply. The
 * socket's destruction calls forget, which undoes the counts.
 */
#include "server/web/weblistener.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcWebListener, "velmora.web")

namespace velmora::server {
namespace {

// Follows the requests of one connection through the bytes as they arrive: where a header
// block ends, how long the body is, where a chunked body ends.
class ConnectionGuard final : public QObject {
public:
    // Parented to the socket, so it is deleted with it; the limits are copied once, at accept
    // time.
    ConnectionGuard(QTcpSocket* socket, WebListener* listener)
        : QObject(socket), m_socket(socket), m_listener(listener), m_limits(listener->limits()) {
        const WebListenerLimits& limits = m_limits;
        m_idle.setSingleShot(true);
        m_idle.setInterval(limits.idleTimeoutMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            qCDebug(lcWebListener) << "idle connection closed";
            m_socket->abort();
        });
        m_idle.start();
        // Connected before the HTTP server's own slot: the bytes are seen before it reads them.
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            m_idle.start();
            // A refused client may go on sending its body: once the refusal is out, the
            // connection is cut rather than read to its end.
            if (m_phase == Phase::Refused && m_socket->bytesToWrite() == 0) {
                m_socket->abort();
                return;
            }
            // The close waits until no body is still being counted (phase Head);
            // disconnectFromHost lets queued bytes go out before closing.
            if (m_closeAfterReply && m_phase == Phase::Head && m_socket->bytesToWrite() == 0)
                m_socket->disconnectFromHost();
        });
        // What the socket reads ahead of the HTTP server (which keeps a request's bytes until
        // it is complete) stays bounded.
        socket->setReadBufferSize(limits.maxBodyBytes + WebListener::kMaxHeaderBytes + 4096);
    }

private:
    // Head: collecting a header block. Body: counting a Content-Length body. Chunked: scanning for
    // the final zero chunk. Refused: dropping every further byte.
    enum class Phase { Head, Body, Chunked, Refused };

    void onReadyRead() {
        m_idle.start();
        if (m_phase == Phase::Refused) {
            m_socket->skip(m_socket->bytesAvailable());
            return;
        }
        // peek leaves the bytes for the HTTP server. Each phase returns what it did not use, so
        // one read can hold the end of a body and the next pipelined request.
        QByteArray data = m_socket->peek(m_socket->bytesAvailable());
        while (!data.isEmpty() && m_phase != Phase::Refused) {
            switch (m_phase) {
                case Phase::Head:
                    data = takeHead(data);
                    break;
                case Phase::Body: {
                    // Example: 100 bytes remaining and 150 read: 100 are counted, the phase
                    // returns to Head and the other 50 start the next header block.
                    const qsizetype n = std::min<qsizetype>(data.size(), m_remaining);
                    m_remaining -= n;
                    data.remove(0, n);
                    if (m_remaining == 0) m_phase = Phase::Head;
                    break;
                }
                case Phase::Chunked:
                    data = takeChunked(data);
                    break;
                case Phase::Refused:
                    break;
            }
        }
    }

    QByteArray takeHead(const QByteArray& data) {
        const qsizetype before = m_head.size();
        m_head += data;
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > WebListener::kMaxHeaderBytes)
                refuse(431, "Request Header Fields Too Large");
            return {};
        }
        if (end > WebListener::kMaxHeaderBytes) {
            refuse(431, "Request Header Fields Too Large");
            return {};
        }
        // The terminator was not in m_head before this read, so end + 4 - before is the offset in
        // data just past it. Example: 10 bytes held and the terminator at 20: rest starts at
        // offset 14 of data.
        const QByteArray rest = data.mid(end + 4 - before);
        qint64 length = 0;
        bool chunked = false;
        m_closeAfterReply = false;
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed().toLower();
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                // An unreadable or negative length becomes the largest qint64, which the check
                // below refuses with 413.
                if (!ok || length < 0) length = std::numeric_limits<qint64>::max();
            } else if (name == "transfer-encoding") {
                chunked = value.contains("chunked");
            } else if (name == "connection") {
                m_closeAfterReply = value.contains("close");
            }
        }
        m_head.clear();
        // This check runs even for a chunked request. With neither a length nor chunking, the
        // phase stays Head because there is no body.
        if (length > m_limits.maxBodyBytes) {
            refuse(413, "Payload Too Large");
            return {};
        }
        if (chunked) {
            m_phase = Phase::Chunked;
            m_chunkedBytes = 0;
            m_chunkTail = "\r\n";  // the terminator may come first: "0\r\n\r\n"
        } else if (length > 0) {
            m_phase = Phase::Body;
            m_remaining = length;
        }
        return rest;
    }

    // A chunked body ends with a chunk of size 0 and an empty line; it may not pass the limit.
    QByteArray takeChunked(const QByteArray& data) {
        const QByteArray window = m_chunkTail + data;
        const qsizetype end = window.indexOf("\r\n0\r\n\r\n");
        // The window's first tail bytes came from earlier reads, so used counts only bytes of this
        // read. Example: tail "\r\n" and a read "0\r\n\r\n...": end 0, used 0 + 7 - 2 = 5.
        const qsizetype used = end >= 0 ? end + 7 - m_chunkTail.size() : data.size();
        m_chunkedBytes += used;
        // Chunk-size lines and CRLFs are counted too; the 64 bytes over the limit allow for them.
        if (m_chunkedBytes > m_limits.maxBodyBytes + 64) {
            refuse(413, "Payload Too Large");
            return {};
        }
        if (end < 0) {
            // Six bytes are kept, one short of the terminator, so a terminator split across reads
            // is found on the next read.
            m_chunkTail = window.right(6);
            return {};
        }
        m_phase = Phase::Head;
        return data.mid(used);
    }

    void refuse(int status, const char* reason) {
        m_listener->logRefusal(QStringLiteral("request refused before its body was read: %1 %2")
                                   .arg(status)
                                   .arg(QLatin1String(reason)));
        m_phase = Phase::Refused;
        // Bytes already read are dropped so the HTTP server never sees this request; the
        // bytesWritten handler aborts once the reply is out.
        m_socket->skip(m_socket->bytesAvailable());
        const QByteArray body = QByteArray(reason) + "\n";
        m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    WebListener* m_listener;
    WebListenerLimits m_limits;
    QTimer m_idle;
    Phase m_phase = Phase::Head;
    QByteArray m_head;
    qint64 m_remaining = 0;
    qint64 m_chunkedBytes = 0;
    QByteArray m_chunkTail;
    bool m_closeAfterReply = false;
};

}  // namespace

WebListener::WebListener(WebListenerLimits limits, QObject* parent)
    : QTcpServer(parent), m_limits(limits) {}

void WebListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    // A refused socket is neither counted nor tied to forget, so the counts match accepted sockets
    // only.
    if (m_limits.connectionsPerAddress > 0 &&
        m_perAddress.value(address) >= m_limits.connectionsPerAddress) {
        logRefusal(QStringLiteral("too many connections from %1: closed").arg(address));
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_perAddress[address];
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this, address] { forget(address); });
    new ConnectionGuard(socket, this);
    addPendingConnection(socket);
}

void WebListener::logRefusal(const QString& kind) {
    // Function-static, so all listeners in the process share one clock.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const qint64 now = clock.elapsed();
    // Past 256 remembered kinds, all of them are dropped, held counts included, which keeps the
    // map bounded.
    if (m_logged.size() > 256) m_logged.clear();
    auto it = m_logged.find(kind);
    // The 10 s run from the last line logged for the kind. Example: logged at 0 s and 5 more by 9
    // s; the next one after 10 s logs with "(and 5 more like it)".
    if (it != m_logged.end() && now - it->atMs < 10000) {
        ++it->held;
        return;
    }
    const qint64 held = it == m_logged.end() ? 0 : it->held;
    m_logged.insert(kind, Logged{now, 0});
    if (held > 0)
        qCInfo(lcWebListener).noquote()
            << kind << QStringLiteral("(and %1 more like it)").arg(held);
    else
        qCInfo(lcWebListener).noquote() << kind;
}

void WebListener::forget(const QString& address) {
    --m_open;
    const auto it = m_perAddress.find(address);
    if (it != m_perAddress.end() && --it.value() <= 0) m_perAddress.erase(it);
}

}  // namespace velmora::server
