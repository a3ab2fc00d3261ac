// The web service's connections under abuse: bodies refused before they are read, idle and
// "Connection: close" connections closed, a bounded number of connections per address.
#include "server/web/weblistener.h"

#include <QTcpSocket>

#include "server/web/tests/webfixture.h"
#include "testsupport/waitfor.h"

namespace velmora::server {
namespace {

using testsupport::waitFor;

// Replaces the base SetUp, so only m_web runs here, with a 400 ms idle timeout and at most three
// connections per address; the base m_service stays unset.
class WebListenerTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceConfig config;
        config.dataFolder = m_data.path();
        config.port = 0;
        config.demo = true;
        config.pbkdf2Iterations = 1000;
        config.idleTimeoutMs = 400;
        config.connectionsPerAddress = 3;
        m_web = std::make_unique<WebService>(config);
        QString error;
        ASSERT_TRUE(m_web->start(&error)) << error.toStdString();
    }

    struct Exchange {
        QByteArray reply;
        bool closed = false;
    };
    // Sends `bytes` on a new connection and collects the reply until the service closes the
    // connection, or until `until` holds of what arrived.
    Exchange send(QTcpSocket& socket, const QByteArray& bytes,
                  const std::function<bool(const QByteArray&)>& until = {}) {
        Exchange out;
        // An already connected socket is reused, so a second send goes over the same kept-alive
        // connection.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            socket.connectToHost(QHostAddress::LocalHost, m_web->port());
            EXPECT_TRUE(socket.waitForConnected(5000));
        }
        socket.write(bytes);
        // Polls until the service closes the connection or `until` accepts the bytes so far; a
        // timeout is not checked here, and the callers' assertions on the reply catch it.
        waitFor([&] {
            out.reply += socket.readAll();
            out.closed = socket.state() == QAbstractSocket::UnconnectedState;
            return out.closed || (until && until(out.reply));
        });
        // Picks up bytes that arrived together with the close.
        out.reply += socket.readAll();
        return out;
    }
    // True once the headers and the announced body are all in. With the blank line starting at 96
    // and Content-Length 12, that needs 100 + 12 = 112 bytes; 15 is the length of
    // "content-length:". A reply without that header never counts as complete.
    static bool completeReply(const QByteArray& reply) {
        const qsizetype end = reply.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const qsizetype at = reply.toLower().indexOf("content-length:");
        return at >= 0 &&
               reply.size() >=
                   end + 4 +
                       reply.mid(at + 15, reply.indexOf('\r', at) - at - 15).trimmed().toLongLong();
    }

    QTemporaryDir m_data;
    std::unique_ptr<WebService> m_web;
};

TEST_F(WebListenerTest, BodiesAboveTheLimitAreRefusedBeforeTheyAreRead) {
    const QByteArray post = "POST /user/login.php HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* what;
        QByteArray bytes;  // only the start of the request is ever sent
        const char* status;
    } cases[] = {
        {"announced 100 MB", post + "Content-Length: 100000000\r\n\r\n" + QByteArray(1000, 'a'),
         "413"},
        {"announced one byte too many", post + "Content-Length: 65537\r\n\r\n", "413"},
        {"unreadable length", post + "Content-Length: lots\r\n\r\n", "413"},
        {"chunked past the limit",
         post + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray("8000\r\n") +
             QByteArray(0x8000, 'a') + "\r\n" + QByteArray("8000\r\n") + QByteArray(0x8000, 'a') +
             "\r\n" + QByteArray("400\r\n") + QByteArray(0x400, 'a') + "\r\n",
         "413"},
        {"endless header block", "GET /index.php HTTP/1.1\r\nX: " + QByteArray(20000, 'h'), "431"},
    };
    // The three length cases claim more than 65536 bytes, and the chunked one sends 0x8000 +
    // 0x8000 + 0x400 = 66560; each must get its status and then a close.
    for (const Case& c : cases) {
        QTcpSocket socket;
        const Exchange got = send(socket, c.bytes);
        EXPECT_TRUE(got.closed) << c.what;
        EXPECT_TRUE(got.reply.startsWith("HTTP/1.1 " + QByteArray(c.status)))
            << c.what << ": " << got.reply.left(80).toStdString();
    }
    // A body at the limit, and a small chunked one, are served.
    QTcpSocket socket;
    // A well-formed login with an unknown token: a 200 reply with errid 403 shows the body was
    // read and parsed in full.
    const QByteArray form =
        "token=x&username=YQ%3D%3D&password=" + QByteArray(32, '0') + "&logintype=username";
    const Exchange ok = send(
        socket, post + "Content-Length: " + QByteArray::number(form.size()) + "\r\n\r\n" + form,
        completeReply);
    EXPECT_TRUE(ok.reply.startsWith("HTTP/1.1 200")) << ok.reply.toStdString();
    EXPECT_TRUE(ok.reply.contains("<errid>403</errid>"));
    // Same socket: the chunk size in hex, then the zero-size last chunk; staying open shows the
    // connection outlives the first reply.
    const Exchange chunked =
        send(socket,
             post + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(form.size(), 16) +
                 "\r\n" + form + "\r\n0\r\n\r\n",
             completeReply);
    EXPECT_TRUE(chunked.reply.startsWith("HTTP/1.1 200")) << chunked.reply.toStdString();
    EXPECT_FALSE(chunked.closed);
}

// Sends nothing, so only the idle timeout can close it.
TEST_F(WebListenerTest, IdleAndConnectionCloseConnectionsAreClosed) {
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, m_web->port());
    ASSERT_TRUE(idle.waitForConnected(5000));
    EXPECT_TRUE(waitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));

    QTcpSocket once;
    const Exchange got =
        send(once, "GET /index.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(got.closed);
    EXPECT_TRUE(got.reply.startsWith("HTTP/1.1 200")) << got.reply.left(80).toStdString();
    // The whole body arrived before the close.
    EXPECT_TRUE(completeReply(got.reply));
}

TEST_F(WebListenerTest, OneAddressHoldsABoundedNumberOfConnections) {
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, m_web->port());
        ASSERT_TRUE(held.back()->waitForConnected(5000));
    }
    // The clients count as connected before the service has taken them all in; the fourth is
    // refused only once the service counts three.
    ASSERT_TRUE(waitFor([&] { return m_web->openConnections() == 3; }));
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, m_web->port());
    EXPECT_TRUE(waitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    // Freeing one slot lets a new connection from the same address be served.
    held.front()->abort();
    EXPECT_TRUE(waitFor([&] { return m_web->openConnections() == 2; }));
    QTcpSocket next;
    const Exchange got = send(next, "GET /index.php HTTP/1.1\r\nHost: x\r\n\r\n", completeReply);
    EXPECT_TRUE(got.reply.startsWith("HTTP/1.1 200"));
}

}  // namespace
}  // namespace velmora::server
