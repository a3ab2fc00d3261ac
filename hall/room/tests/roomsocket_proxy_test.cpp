// The room connection through each kind of proxy, against a plain loopback server: the
// connection arrives from the proxy's own source address, lines travel both ways, and a close
// by the server is seen on the proxied connection too.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "hall/foundation/web/tests/webtestsupport.h"
#include "hall/room/roomsocket.h"
#include "testsupport/waitfor.h"

using namespace velmora::hall;
using velmora::testsupport::waitFor;

namespace {

// Built once per process on the first call. Each test calls it first, because sockets and waitFor
// need an application object.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "roomsocket_proxy";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// One parameter set: the name gtest shows, and the proxy to start, whose type, program and
// outgoing source address the test reads.
struct Case {
    const char* name;
    test::TestProxy proxy;
};
// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class RoomSocketProxyTest : public ::testing::TestWithParam<Case> {};

TEST_P(RoomSocketProxyTest, LinesTravelThroughTheProxyAndAServerCloseIsSeen) {
    app();
    const Case& c = GetParam();
    QTemporaryDir dir;
    const quint16 proxyPort = test::FreePort();
    test::ChildProcess proxy;
    QString error;
    // An empty error means the proxy program is not installed, which skips the case. Any other
    // error fails it.
    if (!test::StartTestProxy(c.proxy, proxyPort, dir, proxy, &error)) {
        if (error.isEmpty()) GTEST_SKIP() << c.proxy.program << " not installed";
        FAIL() << error.toStdString();
    }

    // The target is a plain loopback server, and accepted holds its most recent connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket* accepted = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection,
                     [&] { accepted = server.nextPendingConnection(); });

    // The room socket is aimed at the proxy with made-up credentials. ProxyType takes the case's
    // value: 0, 1 and 2 for Http, Socks5 and Socks4 as instantiated below.
    NetSetting net;
    net.ProxyOn = true;
    net.ProxyType = c.proxy.proxyType;
    net.server = QStringLiteral("127.0.0.1");
    net.port = QString::number(proxyPort);
    net.username = QStringLiteral("user");
    net.pass = QStringLiteral("secret");

    RoomSocket socket;
    bool connected = false;
    bool disconnected = false;
    QString socketError;
    QByteArray received;
    socket.setEvents({[&] { connected = true; }, [&](const QByteArray& d) { received += d; },
                      [&](const QString& e) { socketError = e; }, [&] { disconnected = true; }});
    ASSERT_TRUE(socket.open(QStringLiteral("127.0.0.1"), server.serverPort(), net));
    ASSERT_TRUE(waitFor([&] { return connected && accepted != nullptr; }))
        << socketError.toStdString() << " / " << proxy.output().toStdString();
    EXPECT_TRUE(socket.isOpen());
    // The accepted peer must be the case's own source address, which differs per proxy and from
    // 127.0.0.1. A match shows the connection came through the proxy and not straight from the
    // room socket.
    EXPECT_EQ(accepted->peerAddress(), QHostAddress(QString::fromLatin1(c.proxy.sourceAddress)));

    // The line is nine bytes including CR LF, and the wait is for all of them before reading.
    ASSERT_TRUE(socket.writeLine("4AbCdEf\r\n", nullptr));
    ASSERT_TRUE(waitFor([&] { return accepted->bytesAvailable() >= 9; }));
    EXPECT_EQ(accepted->readAll(), QByteArray("4AbCdEf\r\n"));
    accepted->write("2XyZ\n");
    ASSERT_TRUE(waitFor([&] { return received == "2XyZ\n"; }));

    // Closing the server's end must reach the room socket, through the proxy, as its disconnected
    // event.
    accepted->close();
    EXPECT_TRUE(waitFor([&] { return disconnected; }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoomSocketProxyTest,
                         ::testing::Values(Case{"Http", {0, "tinyproxy", "127.0.0.2"}},
                                           Case{"Socks5", {1, "microsocks", "127.0.0.3"}},
                                           Case{"Socks4", {2, "danted", "127.0.0.4"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Turning the proxy on with no proxy address makes open fail. So does an empty host with no proxy.
TEST(RoomSocketTest, ProxyWithoutAddressDoesNotStart) {
    app();
    RoomSocket socket;
    NetSetting net;
    net.ProxyOn = true;
    net.ProxyType = 2;
    EXPECT_FALSE(socket.open(QStringLiteral("127.0.0.1"), 18101, net));
    EXPECT_FALSE(socket.open(QString(), 18101, NetSetting{}));
}

// A game frame is a short line; with Nagle's wait it could sit in the sender until the room
// server's delayed acknowledgement (up to 40 ms on Linux).
TEST(RoomSocketTest, ADirectConnectionSendsSmallLinesAtOnce) {
    app();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    RoomSocket socket;
    bool connected = false;
    socket.setEvents({[&] { connected = true; }, {}, {}, {}});
    ASSERT_TRUE(socket.open(QStringLiteral("127.0.0.1"), server.serverPort(), NetSetting{}));
    ASSERT_TRUE(waitFor([&] { return connected; }));
    // The QTcpSocket is found as a child of RoomSocket, and TCP_NODELAY is read from its
    // descriptor. A non-zero value means Nagle's wait is off.
    const auto* tcp = socket.findChild<QTcpSocket*>();
    ASSERT_NE(tcp, nullptr);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(::getsockopt(int(tcp->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size),
              0);
    EXPECT_NE(noDelay, 0);
}

}  // namespace
