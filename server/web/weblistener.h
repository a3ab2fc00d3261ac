#pragma once
// The listening socket of the web service, in front of the HTTP server. It looks at every byte
// before the HTTP server reads it, so that it can refuse what the server would otherwise buffer
// whole:
//   - a request whose Content-Length is above the body limit is answered 413 and the
//     connection closed before the body is read; a chunked body is cut (413) at the limit;
//   - a header block above kMaxHeaderBytes is answered 431 and closed;
//   - a connection without traffic for `idleTimeoutMs` is closed;
//   - a request with "Connection: close" has its connection closed once the reply is sent;
//   - one network address holds at most `connectionsPerAddress` connections; more are closed
//     at once.
// Each connection's socket reads at most a bounded amount ahead, so memory per connection is
// bounded too. Lives on the web service's thread.

#include <QHash>
#include <QTcpServer>

namespace velmora::server {

struct WebListenerLimits {
    qsizetype maxBodyBytes = 64 * 1024;
    int idleTimeoutMs = 30000;
    int connectionsPerAddress = 32;  // 0: no cap
};

class WebListener final : public QTcpServer {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;

    explicit WebListener(WebListenerLimits limits, QObject* parent = nullptr);
    const WebListenerLimits& limits() const { return m_limits; }
    // Logs a refusal of `kind`: the first at once, then at most one line per 10 s with the
    // number held back (a client sending junk must not fill the log).
    void logRefusal(const QString& kind);
    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void forget(const QString& address);

    WebListenerLimits m_limits;
    QHash<QString, int> m_perAddress;
    struct Logged {
        qint64 atMs = 0;
        qint64 held = 0;
    };
    QHash<QString, Logged> m_logged;
    int m_open = 0;
};

}  // namespace velmora::server
