// Password hashing off the web service's thread: the worker pool's lanes and bounds, and the
// service answering over HTTP once a hash is done (in request order, to peers that may be gone).
#include <QTcpSocket>
#include <atomic>
#include <mutex>

#include "server/web/hashpool.h"
#include "server/web/tests/webfixture.h"
#include "testsupport/waitfor.h"

namespace velmora::server {
namespace {

using testsupport::waitFor;

// Holds the jobs that wait on it until opened.
class Gate {
public:
    void wait() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

TEST(HashPoolTest, ALoginOvertakesWaitingAccountJobsAndAlwaysFindsAWorker) {
    HashPool pool({2, 1, 8, 8});
    ASSERT_EQ(pool.workers(), 2);
    Gate gate;
    std::atomic<int> accountStarted{0};
    std::atomic<bool> loginDone{false};
    auto account = [&] {
        ++accountStarted;
        gate.wait();
    };
    ASSERT_TRUE(pool.submit(HashPool::Lane::Account, account));
    ASSERT_TRUE(pool.submit(HashPool::Lane::Account, account));
    ASSERT_TRUE(pool.submit(HashPool::Lane::Account, account));
    ASSERT_TRUE(waitFor([&] { return accountStarted == 1; }));
    // The account lane holds its one worker; the second worker stays free for logins.
    ASSERT_TRUE(pool.submit(HashPool::Lane::Login, [&] { loginDone = true; }));
    EXPECT_TRUE(waitFor([&] { return loginDone.load(); })) << "a login waited behind registrations";
    EXPECT_EQ(accountStarted, 1);
    EXPECT_EQ(pool.waiting(HashPool::Lane::Account), 2);
    gate.open();
    EXPECT_TRUE(waitFor([&] { return accountStarted == 3; }));
}

TEST(HashPoolTest, EachLaneRefusesJobsBeyondItsBoundAndTheOtherLaneStillTakesThem) {
    HashPool pool({1, 1, 2, 1});
    Gate gate;
    std::atomic<bool> running{false};
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.submit(HashPool::Lane::Login, [&] {
        running = true;
        gate.wait();
    }));
    ASSERT_TRUE(waitFor([&] { return running.load(); }));
    auto job = [&] { ++ran; };
    EXPECT_TRUE(pool.submit(HashPool::Lane::Login, job));
    EXPECT_TRUE(pool.submit(HashPool::Lane::Login, job));
    EXPECT_FALSE(pool.submit(HashPool::Lane::Login, job)) << "third waiting login";
    EXPECT_TRUE(pool.submit(HashPool::Lane::Account, job));
    EXPECT_FALSE(pool.submit(HashPool::Lane::Account, job)) << "second waiting account job";
    gate.open();
    EXPECT_TRUE(waitFor([&] { return ran == 3; }));
    EXPECT_TRUE(pool.submit(HashPool::Lane::Account, job)) << "room again once they ran";
    EXPECT_TRUE(waitFor([&] { return ran == 4; }));
}

TEST(HashPoolTest, StoppingWaitsForRunningJobsAndDropsWaitingOnes) {
    std::atomic<int> finished{0};
    std::atomic<bool> running{false};
    Gate gate;
    std::thread opener;
    {
        HashPool pool({1, 1, 8, 8});
        ASSERT_TRUE(pool.submit(HashPool::Lane::Login, [&] {
            running = true;
            gate.wait();
            ++finished;
        }));
        ASSERT_TRUE(waitFor([&] { return running.load(); }));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(pool.submit(HashPool::Lane::Login, [&] { finished += 100; }));
        // The running job is let go once the stopping pool has dropped the waiting ones.
        opener = std::thread([&] {
            while (pool.waiting(HashPool::Lane::Login) > 0) std::this_thread::yield();
            gate.open();
        });
    }
    opener.join();
    EXPECT_EQ(finished, 1);
}

// The service on a port, hashing on its workers. Each request is written raw so that the test
// sees exactly what goes over the connection.
class AsyncHashingTest : public WebServiceTest {
protected:
    void SetUp() override {}
    void startWith(int iterations, HashPoolConfig hashing,
                   RateLimit registerRate = WebServiceConfig{}.registerRate) {
        WebServiceConfig config;
        config.dataFolder = m_data.path();
        config.port = 0;
        config.demo = true;
        config.pbkdf2Iterations = iterations;
        config.hashing = hashing;
        config.registerRate = registerRate;
        m_web = std::make_unique<WebService>(config);
        QString error;
        ASSERT_TRUE(m_web->start(&error)) << error.toStdString();
        WebRequest bootstrap;
        bootstrap.method = "GET";
        bootstrap.path = QStringLiteral("/info/getsession.php");
        m_token = xmlFields(m_web->handle(bootstrap).body).value(QStringLiteral("token"));
        ASSERT_FALSE(m_token.isEmpty());
    }
    static QByteArray post(const char* path, const QByteArray& form) {
        return "POST " + QByteArray(path) +
               " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: " +
               QByteArray::number(form.size()) + "\r\n\r\n" + form;
    }
    QByteArray loginRequest(const char* password = "velmora") const {
        return post(
            "/user/login.php",
            loginForm(QStringLiteral("alice"), QString::fromLatin1(password), m_token, "username"));
    }
    // Replies are read until `count` complete ones have arrived; their bodies in order.
    QList<QByteArray> exchange(const QByteArray& bytes, int count) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_web->port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        QByteArray in;
        QList<QByteArray> bodies;
        waitFor([&] {
            in += socket.readAll();
            for (;;) {
                const qsizetype end = in.indexOf("\r\n\r\n");
                if (end < 0) break;
                const QByteArray head = in.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                const qint64 length = at < 0 ? 0
                                             : head.mid(at + 15, head.indexOf('\r', at) - at - 15)
                                                   .trimmed()
                                                   .toLongLong();
                if (in.size() < end + 4 + length) break;
                bodies.append(in.left(end + 4 + length));
                in.remove(0, end + 4 + length);
            }
            return bodies.size() >= count || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return bodies;
    }

    QTemporaryDir m_data;
    std::unique_ptr<WebService> m_web;
    QString m_token;
};

TEST_F(AsyncHashingTest, AFullLaneIsAnswered503AndChangesNothingWhileTheOtherLaneServes) {
    startWith(1000, {2, 1, 8, 0});  // no account job may wait: every registration finds it full
    const QByteArray form =
        "username=" + protocol::UrlEncodeText(protocol::Base64EncodeText("erin")).toLatin1() +
        "&nickname=" + protocol::UrlEncodeText(protocol::Base64EncodeText("Erin")).toLatin1() +
        "&password=" + protocol::Md5Hex(QStringLiteral("secret")).toLatin1() + "&sex=" +
        protocol::UrlEncodeText(protocol::Base64EncodeText(QStringLiteral("女"))).toLatin1();
    const QList<QByteArray> refused = exchange(post("/user/register.php", form), 1);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].startsWith("HTTP/1.1 503")) << refused[0].constData();
    EXPECT_TRUE(refused[0].endsWith("too many password checks waiting: try again\n"));
    EXPECT_FALSE(m_web->users().findByName(QStringLiteral("erin")).has_value());

    const QList<QByteArray> login = exchange(loginRequest(), 1);
    ASSERT_EQ(login.size(), 1);
    EXPECT_TRUE(login[0].startsWith("HTTP/1.1 200")) << login[0].constData();
    EXPECT_TRUE(login[0].contains("<errid>200</errid>"));
}

// A registration turned away for want of room on the workers is not one of the address's
// few registrations: told to try again, it is answered 503 each time, never 429.
TEST_F(AsyncHashingTest, RegistrationsAnswered503DoNotUseUpTheAddresssAllowance) {
    startWith(1000, {2, 1, 8, 0}, {2, 0});
    const QByteArray form =
        "username=" + protocol::UrlEncodeText(protocol::Base64EncodeText("erin")).toLatin1() +
        "&nickname=" + protocol::UrlEncodeText(protocol::Base64EncodeText("Erin")).toLatin1() +
        "&password=" + protocol::Md5Hex(QStringLiteral("secret")).toLatin1();
    QByteArray requests;
    for (int i = 0; i < 4; ++i) requests += post("/user/register.php", form);
    const QList<QByteArray> replies = exchange(requests, 4);
    ASSERT_EQ(replies.size(), 4);
    for (const QByteArray& reply : replies)
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 503")) << reply.constData();
}

// Wrong guesses sent side by side each pass the throttle's first look before any hash is done;
// their failures are counted as their hashes finish, so the right password sent last, behind
// more failures than are free, is answered like a wrong one.
TEST_F(AsyncHashingTest, GuessesSentSideBySideAreThrottledAsTheyFinish) {
    startWith(300000, {1, 1, 64, 16});  // one worker: the hashes finish in the order sent
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 6; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_web->port());
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write(loginRequest(i < 5 ? "wrong" : "velmora"));
        ASSERT_TRUE(socket->waitForBytesWritten(5000));
        sockets.push_back(std::move(socket));
    }
    QByteArray last;
    ASSERT_TRUE(waitFor(
        [&] {
            last += sockets.back()->readAll();
            return last.contains("</errid>");
        },
        60000));
    EXPECT_TRUE(last.contains("<errid>401</errid>")) << last.constData();
}

TEST_F(AsyncHashingTest, RequestsSentAheadOnOneConnectionAreAnsweredInTheirOrder) {
    startWith(20000, {});
    // The login waits for its hash on a worker; the online count behind it could be answered
    // at once, but its reply must not overtake the login's.
    const QByteArray online =
        "GET /info/online.php?token=" + m_token.toLatin1() + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const QList<QByteArray> replies = exchange(loginRequest() + online + online, 3);
    ASSERT_EQ(replies.size(), 3);
    EXPECT_TRUE(replies[0].contains("<errid>200</errid>")) << replies[0].constData();
    EXPECT_TRUE(replies[1].contains("all=1")) << replies[1].constData();
    EXPECT_TRUE(replies[2].contains("all=1")) << replies[2].constData();
}

TEST_F(AsyncHashingTest, APeerGoneBeforeItsHashIsDoneLeavesTheServiceWhole) {
    startWith(300000, {});  // a hash long enough for the peer to go first
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_web->port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(loginRequest());
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        ASSERT_TRUE(waitFor([&] { return m_web->openConnections() == 1; }));
        socket.abort();
    }
    ASSERT_TRUE(waitFor([&] { return m_web->openConnections() == 0; }));
    // The login is still carried out (the session is the player's), and the service goes on.
    EXPECT_TRUE(waitFor([&] {
        const auto session = m_web->sessions().find(m_token, false);
        return session && session->userId == 10001;
    }));
    const QList<QByteArray> again = exchange(loginRequest("wrong"), 1);
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].contains("<errid>401</errid>")) << again[0].constData();
}

}  // namespace
}  // namespace velmora::server
