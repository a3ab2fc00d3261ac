// The real TCP shell on a loopback port: bad clients are cut off, the others are unaffected.
#include <gtest/gtest.h>

#include "protocol/publicfunc.h"
#include "server/room/roomtcpserver.h"
#include "testsupport/roomlineclient.h"
#include "testsupport/roomserverthread.h"

namespace velmora::server::test {
namespace {

using testsupport::RoomLineClient;
using testsupport::RoomServerThread;
using TestClient = RoomLineClient;

class RoomSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (qint64 u = 1; u <= 6; ++u)  // 6 is an administrator (VIP level 2)
            sessions.addSession(QStringLiteral("token%1").arg(u),
                                {u,
                                 QStringLiteral("Key%1abc").arg(u),
                                 {u, QStringLiteral("p%1").arg(u), u == 6 ? 2 : 0, 0, 0}});
        limits.maxLine = 4096;
        limits.lineBurst = 50;
        limits.linesPerSecond = 20;
        startServer();
    }
    void TearDown() override { server.reset(); }
    void startServer() {
        RoomInfo r;
        r.id = 7;
        r.tableCount = 5;
        server = std::make_unique<RoomServerThread>(std::vector<RoomInfo>{r}, sessions, limits);
        ASSERT_TRUE(server->startAndWait());
        port = server->port();
    }

    std::unique_ptr<TestClient> client(qint64 u) {
        return std::make_unique<TestClient>(port, QStringLiteral("token%1").arg(u), u,
                                            QStringLiteral("Key%1abc").arg(u));
    }
    // A client logged in and in room 7.
    std::unique_ptr<TestClient> member(qint64 u) {
        auto c = client(u);
        EXPECT_TRUE(c->login());
        c->request(11, QStringLiteral("roomid=7"));
        EXPECT_TRUE(c->waitFor(11, true).has_value());
        return c;
    }
    // The good client still gets answers.
    void expectServes(TestClient& good) {
        good.request(17, QStringLiteral("msg=still%20here"));
        const auto echo = good.waitFor(17, true);
        ASSERT_TRUE(echo.has_value());
        EXPECT_EQ(echo->command, 1);
    }

    quint16 port = 0;
    MemorySessionDirectory sessions;
    Limits limits;
    std::unique_ptr<RoomServerThread> server;
};

TEST_F(RoomSocketTest, LoginEnterSitAndRelayOverTheWire) {
    auto a = member(1);
    auto b = member(2);
    EXPECT_TRUE(a->waitFor(80, false).has_value());  // b's arrival
    a->request(13, QStringLiteral("roomid=7&tableid=2&seatindex=0"));
    b->request(13, QStringLiteral("roomid=7&tableid=2&seatindex=1"));
    ASSERT_TRUE(a->waitFor(13, true).has_value());
    ASSERT_TRUE(b->waitFor(13, true).has_value());
    a->request(20, QStringLiteral("msg=0301FF"));
    const auto own = a->waitFor(20, true);
    const auto relayed = b->waitFor(20, false);
    ASSERT_TRUE(own && relayed);
    EXPECT_EQ(protocol::BodyValue(relayed->data, QStringLiteral("msg")), "0301FF");
    EXPECT_EQ(relayed->fsocket, b->connectionNumber());
}

TEST_F(RoomSocketTest, BadClientsAreClosedAndOthersUnaffected) {
    auto good = member(1);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool loginFirst;
    } cases[] = {
        {"binary garbage", QByteArray("\x00\xff\x01garbage\xfe\n", 13), false},
        {"huge line without line end", QByteArray(10000, 'A'), false},
        {"huge line after login", QByteArray(5000, 'B') + "\n", true},
        {"wrong key",
         "3" + protocol::BuildLoginLine(2, QStringLiteral("token2"), 2).mid(1).toLatin1() + "\n",
         false},
        {"command before login",
         protocol::BuildRequestLine(0, 2, 11, QStringLiteral("roomid=7"), QStringLiteral("Key2abc"))
                 .toLatin1() +
             "\n",
         false},
        {"flood of keep-alives", QByteArray(), true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        auto bad = client(2);
        ASSERT_TRUE(bad->waitConnected());
        if (tc.loginFirst) ASSERT_TRUE(bad->login());
        if (tc.bytes.isEmpty()) {
            for (int i = 0; i < 200; ++i) bad->request(50);
        } else {
            bad->sendRaw(tc.bytes);
        }
        EXPECT_TRUE(bad->closedByServer());
        expectServes(*good);
    }
}

TEST_F(RoomSocketTest, DroppedSeatedPlayerReconnectsToItsPlace) {
    auto a = member(1);
    auto b = member(2);
    a->request(13, QStringLiteral("roomid=7&tableid=3&seatindex=2"));
    ASSERT_TRUE(a->waitFor(13, true).has_value());
    a.reset();  // the connection drops
    ASSERT_TRUE(b->waitFor(84, false).has_value());
    auto again = client(1);
    again->sendRaw(protocol::BuildLoginLine(1, QStringLiteral("token1"), 1).toLatin1() + "\n");
    const auto reply = again->waitFor(10, true);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(protocol::BodyInt(reply->data, QStringLiteral("dropon")), 1);
    EXPECT_EQ(protocol::BodyInt(reply->data, QStringLiteral("tableid")), 3);
    EXPECT_EQ(protocol::BodyInt(reply->data, QStringLiteral("seatindex")), 2);
    EXPECT_TRUE(again->waitFor(80, false).has_value());
    EXPECT_TRUE(b->waitFor(85, false).has_value());
}

// The kicked member reads the kick notice before the connection closes, and cannot come back.
TEST_F(RoomSocketTest, AKickedMemberIsToldBeforeTheCloseAndRefusedOnReturn) {
    auto admin = member(6);
    auto kicked = member(2);
    admin->request(17, QStringLiteral("msg=") + protocol::UrlEncodeText(QStringLiteral(".kick|2")));
    const auto notice = kicked->waitFor(11, true);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->command, 0);
    EXPECT_EQ(protocol::BodyInt(notice->data, QStringLiteral("errcode")), 1305);
    EXPECT_EQ(protocol::BodyInt(notice->data, QStringLiteral("senderid")), 6);
    EXPECT_TRUE(kicked->closedByServer());
    auto back = client(2);
    ASSERT_TRUE(back->login());
    back->request(11, QStringLiteral("roomid=7"));
    const auto refused = back->waitFor(11, true);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(protocol::BodyInt(refused->data, QStringLiteral("errcode")), 1305);
    EXPECT_GT(protocol::BodyInt(refused->data, QStringLiteral("wait")), 290);
}

// Anonymous connections cannot take every descriptor: one address holds a bounded number, and
// those that never log in are closed after a few seconds, freeing their share.
TEST_F(RoomSocketTest, OneAddressHoldsABoundedNumberOfConnectionsAndSilentOnesAreClosed) {
    server.reset();
    limits.connectionsPerAddress = 3;
    limits.loginTimeoutMs = 300;
    startServer();
    auto good = member(1);
    std::vector<std::unique_ptr<TestClient>> silent;
    for (int i = 0; i < 2; ++i) {
        silent.push_back(client(2));
        ASSERT_TRUE(silent.back()->waitConnected());
    }
    auto refused = client(3);
    EXPECT_TRUE(refused->closedByServer()) << "beyond the address's share";
    expectServes(*good);
    for (auto& c : silent) EXPECT_TRUE(c->closedByServer()) << "no login line in time";
    auto late = member(3);  // the silent ones' places are free again
    expectServes(*late);
}

TEST_F(RoomSocketTest, ClientThatDoesNotReadIsDroppedOthersGoOn) {
    server.reset();  // a server that lets one member chat fast
    limits.lineBurst = 100000;
    limits.linesPerSecond = 100000;
    limits.senderBytesPerSecond = limits.senderByteBurst = qint64(1) << 40;
    limits.roomBytesPerSecond = limits.roomByteBurst = qint64(1) << 40;
    startServer();
    auto sleeper = member(1);
    sleeper->stopReading();
    auto talker = member(2);
    auto listener = member(3);
    sleeper->request(13, QStringLiteral("roomid=7&tableid=1&seatindex=0"));
    talker->request(13, QStringLiteral("roomid=7&tableid=1&seatindex=1"));
    ASSERT_TRUE(talker->waitFor(13, true).has_value());
    // Table chat: big broadcasts to the sleeper, small replies to the talker. The kernel's socket
    // buffers take in an unknown share first (megabytes on loopback), so the talker goes on
    // until the server gives up on the sleeper, up to ten times its queue limit.
    const QString text = QStringLiteral("msg=") + QString(1000, QLatin1Char('z'));
    for (int i = 0; i < 40000 && sleeper->connected(); ++i) {
        talker->request(18, text);
        if (i % 200 == 0) ASSERT_TRUE(talker->waitFor(18, true).has_value()) << i;
    }
    EXPECT_TRUE(sleeper->closedByServer(10000));
    expectServes(*listener);
    expectServes(*talker);
    // The process's count of queued output, on which every client's share depends, comes back
    // to nothing once the readers have read.
    EXPECT_TRUE(testsupport::waitFor([] { return RoomTcpServer::processQueuedBytes() == 0; }))
        << RoomTcpServer::processQueuedBytes();
}

// The process-wide output budget: once every room server of the process together holds more
// than its budget, a member whose queue passes its share is dropped like a slow reader; a
// slow member below its share, and the members that read, are kept. Before that, a queue above
// the share is allowed. The backlog that tips the process over the budget is another room
// server's (one whose own budget is loose), so the process-wide count is what decides.
TEST_F(RoomSocketTest, PastTheProcessBudgetAMemberAboveItsShareIsDroppedOthersAreKept) {
    server.reset();
    limits.lineBurst = limits.linesPerSecond = 100000;
    limits.senderBytesPerSecond = limits.senderByteBurst = qint64(1) << 40;
    limits.roomBytesPerSecond = limits.roomByteBurst = qint64(1) << 40;
    limits.maxLine = 65536;
    limits.maxQueuedBytes = 64 * 1024 * 1024;  // only the process rule may drop here
    limits.processQueuedBytes = 512 * 1024;
    limits.processShareBytes = 64 * 1024;
    startServer();
    Limits loose = limits;
    loose.processQueuedBytes = qint64(1) << 40;
    RoomInfo roomA;
    roomA.id = 7;
    roomA.tableCount = 5;
    RoomServerThread other({roomA}, sessions, loose);
    ASSERT_TRUE(other.startAndWait());

    const QString text = QStringLiteral("msg=") + QString(2000, QLatin1Char('z'));
    auto seat = [](TestClient& c, int table, int seatIndex) {
        c.request(13, QStringLiteral("roomid=7&tableid=%1&seatindex=%2").arg(table).arg(seatIndex));
        ASSERT_TRUE(c.waitFor(13, true).has_value());
    };
    // Table chat from `talker` until what the process holds has grown by `bytes` (the kernel's
    // buffers toward the slow member fill first), waiting for the talker's reply every `step`
    // lines so that little else is in flight when the count is read. Returns the lines sent.
    auto fill = [&](TestClient& talker, qint64 bytes, int step) {
        const qint64 base = RoomTcpServer::processQueuedBytes();
        for (int sent = 1; sent <= 100000; ++sent) {
            talker.request(18, text);
            if (sent % step) continue;
            for (int r = 0; r < step; ++r)
                if (!talker.waitFor(18, true)) return sent;
            if (RoomTcpServer::processQueuedBytes() - base > bytes) return sent;
        }
        ADD_FAILURE() << "the queue never grew";
        return 0;
    };
    auto watcher = member(3);  // reads everything, sees who drops (84)
    bool sawDrop = false;
    // Everything the watcher received up to the echo of its own chat line; sawDrop when a
    // member's drop (84) was among it.
    auto drained = [&] {
        watcher->request(17, QStringLiteral("msg=ping"));
        return watcher
            ->next([&](const protocol::STRU_DATA& p) {
                if (p.datatype == 2 && p.command == 84) sawDrop = true;
                return p.datatype == 1 &&
                       protocol::BodyInt(p.data, QStringLiteral("cmdname"), -1) == 17;
            })
            .has_value();
    };

    auto big = member(1);    // will hold more than its share
    auto small = member(4);  // will hold less than its share
    auto talker = member(2);
    auto talker2 = member(5);
    seat(*big, 1, 0);
    seat(*talker, 1, 1);
    seat(*small, 2, 0);
    seat(*talker2, 2, 1);
    big->stopReading();
    small->stopReading();
    ASSERT_TRUE(drained());
    ASSERT_FALSE(sawDrop);

    // A slow member a little behind, well within its share.
    int sentToSmall = fill(*talker2, 8 * 1024, 1);
    // Above its share while the process is within its budget: kept.
    fill(*talker, 200 * 1024, 10);
    ASSERT_TRUE(drained());
    EXPECT_FALSE(sawDrop) << "dropped while the process was within its budget";

    // Another room server's slow member takes the process past the budget.
    auto a1 = std::make_unique<TestClient>(other.port(), QStringLiteral("token1"), 1,
                                           QStringLiteral("Key1abc"));
    auto a2 = std::make_unique<TestClient>(other.port(), QStringLiteral("token2"), 2,
                                           QStringLiteral("Key2abc"));
    for (auto* c : {a1.get(), a2.get()}) {
        ASSERT_TRUE(c->login());
        c->request(11, QStringLiteral("roomid=7"));
        ASSERT_TRUE(c->waitFor(11, true).has_value());
    }
    seat(*a1, 1, 0);
    seat(*a2, 1, 1);
    a1->stopReading();
    fill(*a2, 1024 * 1024, 10);
    ASSERT_GT(RoomTcpServer::processQueuedBytes(), limits.processQueuedBytes);

    // The next line for the member above its share drops it; the one below is kept and loses
    // nothing sent to it meanwhile.
    talker->request(18, text);
    ASSERT_TRUE(talker->waitFor(18, true).has_value());
    for (int i = 0; i < 5; ++i, ++sentToSmall) {
        talker2->request(18, text);
        ASSERT_TRUE(talker2->waitFor(18, true).has_value());
    }
    EXPECT_TRUE(watcher
                    ->next([](const protocol::STRU_DATA& p) {
                        return p.datatype == 2 && p.command == 84 &&
                               protocol::BodyInt(p.data, QStringLiteral("playerid"), -1) == 1;
                    })
                    .has_value())
        << "the member above its share was not dropped";
    EXPECT_TRUE(big->closedByServer());
    sawDrop = false;
    ASSERT_TRUE(drained());
    EXPECT_FALSE(sawDrop) << "another member was dropped too";
    small->resumeReading();
    for (int i = 0; i < sentToSmall; ++i)
        ASSERT_TRUE(small->waitFor(18, false).has_value()) << i << " of " << sentToSmall;
    EXPECT_TRUE(small->connected());
    expectServes(*talker2);
    a1->resumeReading();
}

}  // namespace
}  // namespace velmora::server::test
