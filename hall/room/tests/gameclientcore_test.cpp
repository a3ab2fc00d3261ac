/*
 * Drives GameClientCore through the fakes of roomfakes.h: transport, host, timers and clock record
 * what the core opens, writes, shows and schedules, while reply and receive feed it server
 * packets. The fixture gives each test its own temporary folder for the session and resets the
 * shared HallContext afterwards, so a change to the proxy settings does not reach the next test.
 * Tests that need a second core build another RoomClientFixture beside the fixture's own.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hall/foundation/localsettings.h"
#include "roomfakes.h"

using namespace velmora::hall;
using namespace velmora::hall::test;

class GameClientCoreTest : public ::testing::Test, public RoomClientFixture {
protected:
    QTemporaryDir docs;
    void SetUp() override { session(docs.path() + QStringLiteral("/")); }
    void TearDown() override { HallContext::reset(); }
};

// Follows one entry step by step. LoadDesktop opens the transport and reads the player's saved
// setting, and onConnected writes the login line. Reply 10 yields socket id 7 and room request 11;
// reply 11 starts the loading timer, whose tick hides the splash and starts housekeeping.
TEST_F(GameClientCoreTest, EntersARoomFromConnectToLoaded) {
    STRU_GAMESETTING setting;
    setting.showuserinout = true;
    ASSERT_TRUE(WriteGameSetting(PlayerSettingPath(docs.path(), 10001), setting));
    core.LoadDesktop(room());
    EXPECT_EQ(transport.opens, 1);
    EXPECT_EQ(transport.host, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(core.thisGameSetting().showuserinout);
    EXPECT_TRUE(
        host.log.contains(QStringLiteral("caption 斗地主 - 新手房 /   棋牌游戏->斗地主->新手房")));
    EXPECT_TRUE(host.log.contains(QStringLiteral("lastroom 12")));

    transport.opened = true;
    core.onConnected();
    ASSERT_EQ(transport.written.size(), 1);
    EXPECT_EQ(transport.written[0],
              (BuildLoginLine(3, QStringLiteral("tok123"), 10001) + QLatin1Char('\n')).toLatin1());

    reply(10, 1);
    EXPECT_EQ(core.iSocket(), 7);
    EXPECT_EQ(transport.requests(), QStringList{QStringLiteral("11|roomid=12")});
    // The written line is compared with ScrambleText output, not plain text, because the core
    // scrambles its prefix with the socket id.
    EXPECT_TRUE(transport.written.last().startsWith(
        ScrambleText(QStringLiteral("0|7_2|"), QStringLiteral("Qm7vTz2K")).toLatin1()));

    reply(11, 1);
    EXPECT_TRUE(timers.isRunning(RoomTimer::Loading));
    EXPECT_TRUE(host.log.contains(QStringLiteral("online 12 5")));
    core.onLoadingTimer();
    EXPECT_FALSE(host.splash);
    EXPECT_TRUE(timers.isRunning(RoomTimer::Housekeeping));
    EXPECT_TRUE(host.log.contains(QStringLiteral("enabled")));
    EXPECT_TRUE(host.log.contains(QStringLiteral("shouts")));
}

// ReConnect starts the countdown, and while it runs SendData neither writes nor advances iSeq.
// After requestExit, only exit request 12 still goes out.
TEST_F(GameClientCoreTest, NothingIsSentDuringTheCountdownOrAfterExit) {
    enterRoom();
    const qint32 seq = core.iSeq();
    const auto written = transport.written.size();
    core.ReConnect(QStringLiteral("test"));
    core.SendData(buildRoomChat(QStringLiteral("hi")));
    EXPECT_EQ(core.iSeq(), seq);
    EXPECT_EQ(transport.written.size(), written);

    RoomClientFixture other;
    other.enterRoom();
    other.core.requestExit();
    const qint32 seq2 = other.core.iSeq();
    other.core.SendData(buildRoomChat(QStringLiteral("hi")));
    EXPECT_EQ(other.core.iSeq(), seq2);
    EXPECT_EQ(other.transport.requests().last(), QStringLiteral("12|roomid=12"));
}

// A second drop while the countdown already runs only raises iConnectTimes: the drop is reported
// once and no chat line appears.
TEST_F(GameClientCoreTest, SecondDropDuringCountdownOnlyCounts) {
    enterRoom();
    core.ReConnect(QStringLiteral("SendData_ClientSocket"));
    EXPECT_EQ(core.iConnectTimes(), 1);
    EXPECT_EQ(core.iWaitConnectTime(), 5);  // the first failure reconnects on the first tick
    ASSERT_EQ(host.drops,
              QStringList{QStringLiteral("drop=0&userid=10001&modefunc=SendData_ClientSocket")});
    EXPECT_TRUE(host.log.contains(QStringLiteral("reloadTables")));
    core.ReConnect(QStringLiteral("ClientSocket1Error"));
    EXPECT_EQ(core.iConnectTimes(), 2);
    EXPECT_EQ(host.drops.size(), 1);
    EXPECT_TRUE(host.chat.isEmpty());
}

TEST_F(GameClientCoreTest, CountdownReconnectsAndReportsTheEndOfTheDrop) {
    enterRoom();
    transport.opened = false;
    core.onDisconnected();  // the server closed the connection
    EXPECT_TRUE(core.bDrop());
    EXPECT_TRUE(host.splash);
    EXPECT_EQ(host.splashText, QStringLiteral("掉线了，正在重新连接服务器"));
    core.onCountdownTimer();  // wait 5 + 1 > 4: reconnect now
    EXPECT_EQ(transport.opens, 2);
    // The reconnect lowers noBodytime to 1, which the keep-alive test relies on.
    EXPECT_EQ(core.noBodytime(), 1);

    // That attempt fails too: a failure since the last success counts down 4, 3, 2, 1 and
    // reconnects on the fifth tick.
    core.onSocketError(QStringLiteral("refused"));
    EXPECT_EQ(core.iConnectTimes(), 2);
    QStringList shown;
    for (int i = 0; i < 6 && timers.isRunning(RoomTimer::Countdown); ++i) {
        core.onCountdownTimer();
        shown << host.splashText;
    }
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("等待重新连接(4).."), QStringLiteral("等待重新连接(3).."),
                           QStringLiteral("等待重新连接(2).."), QStringLiteral("等待重新连接(1).."),
                           QStringLiteral("正在连接服务器....")}));
    EXPECT_EQ(transport.opens, 3);
    EXPECT_EQ(host.drops.size(), 1);  // one drop, reported once

    transport.opened = true;
    core.onConnected();
    EXPECT_FALSE(core.bDrop());
    // A successful connect clears the failure count and reports the end of the drop with drop=1.
    EXPECT_EQ(core.iConnectTimes(), 0);
    EXPECT_EQ(host.drops.last(), QStringLiteral("drop=1&userid=10001"));
}

TEST_F(GameClientCoreTest, KeepAliveAfterSilenceAndRightAfterAReconnect) {
    enterRoom();
    const auto before = transport.requests().size();
    // noBodytime starts at 5 and grows each second up to 15.
    for (int s = 1; s <= 5; ++s) {
        clock.ms += 1000;
        core.onHousekeepingTimer();
    }
    // Five silent seconds send nothing. The loop then waits up to 30 more seconds for the
    // keep-alive "50|", by which time noBodytime has reached its cap of 15.
    EXPECT_EQ(transport.requests().size(), before);
    for (int s = 0; s < 30 && transport.requests().size() == before; ++s) {
        clock.ms += 1000;
        core.onHousekeepingTimer();
    }
    EXPECT_EQ(transport.requests().last(), QStringLiteral("50|"));
    EXPECT_EQ(core.noBodytime(), 15);

    core.ReConnect(QStringLiteral("x"));
    core.onCountdownTimer();
    transport.opened = true;
    core.onConnected();
    reply(10, 1);
    reply(11, 1);
    core.onLoadingTimer();
    const auto afterReconnect = transport.requests().size();
    clock.ms += 2000;  // two idle seconds are more than noBodytime 1
    core.onHousekeepingTimer();
    EXPECT_EQ(transport.requests().size(), afterReconnect + 1);
    EXPECT_EQ(transport.requests().last(), QStringLiteral("50|"));
}

TEST_F(GameClientCoreTest, MemberStatusIsRefreshedEveryTwoSecondsAndShoutsEveryFifty) {
    enterRoom();
    // The log is cleared so the entry's own status and shouts lines are not counted.
    host.log.clear();
    for (int s = 1; s <= 100; ++s) {
        clock.ms += 1000;
        core.onHousekeepingTimer();
    }
    EXPECT_EQ(host.log.count(QStringLiteral("status")), 50);
    EXPECT_EQ(host.log.count(QStringLiteral("shouts")), 2);
}

TEST_F(GameClientCoreTest, SameServerChangesRoomWithoutReconnecting) {
    enterRoom(room(12));
    core.LoadDesktop(room(13));
    EXPECT_EQ(transport.opens, 1);
    EXPECT_TRUE(core.bNewRoom());
    EXPECT_EQ(transport.requests().last(), QStringLiteral("11|roomid=13"));
    // While bNewRoom is set, reply 12 finishes the room change; a second reply 12 is an exit
    // answer and hides the room.
    reply(12, 1);
    EXPECT_FALSE(core.bNewRoom());
    EXPECT_FALSE(host.hidden);
    reply(12, 1);
    EXPECT_TRUE(host.hidden);
    EXPECT_TRUE(core.bQuit());

    // A drop after a room change on the kept connection is a drop, not a failed first connect.
    RoomClientFixture kept;
    kept.enterRoom(room(12));
    kept.core.LoadDesktop(room(13));
    kept.transport.opened = false;
    kept.core.onDisconnected();
    EXPECT_FALSE(kept.host.hidden);
    EXPECT_TRUE(kept.core.bDrop());

    RoomClientFixture other;
    other.enterRoom(room(12));
    // A room on another port is another server, so a second connection opens.
    other.core.LoadDesktop(room(20, QStringLiteral("127.0.0.1"), 18102));
    EXPECT_EQ(other.transport.opens, 2);
}

// Two ways the first connection fails. A socket error after opening shows the server message,
// hides the room and stores lastroom 0; an open that fails at once shows the network message
// instead.
TEST_F(GameClientCoreTest, FirstConnectionFailureClosesTheRoom) {
    core.LoadDesktop(room());
    core.onSocketError(QStringLiteral("refused"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("不能连接到游戏服务器，请稍后重试..")});
    EXPECT_TRUE(host.hidden);
    EXPECT_TRUE(host.log.contains(QStringLiteral("lastroom 0")));

    RoomClientFixture other;
    other.transport.openResult = false;
    other.core.LoadDesktop(room());
    EXPECT_EQ(other.host.messages, QStringList{QStringLiteral("不能连接到服务器，请检查网络！")});
}

// A chunk longer than LineAssembler::kMaxPendingBytes without a newline closes the socket and
// counts as a drop named ReadData_LineTooLong.
TEST_F(GameClientCoreTest, ServerThatNeverEndsALineIsDropped) {
    enterRoom();
    core.onData(QByteArray(LineAssembler::kMaxPendingBytes + 10, 'A'));
    EXPECT_FALSE(transport.opened);
    EXPECT_TRUE(core.bDrop());
    EXPECT_TRUE(host.drops.last().endsWith(QStringLiteral("modefunc=ReadData_LineTooLong")));
}

TEST_F(GameClientCoreTest, GarbageLinesAreDroppedOneByOne) {
    enterRoom();
    const auto before = host.log.size();
    core.onData("%%%\nnot-a-packet\n" +
                BuildPacketLine(STRU_DATA{0, 1, 1, 80, QStringLiteral("x=1")},
                                HallContext::instance().EncodeKey)
                    .toLatin1() +
                "\n");
    // The two lines that do not parse are counted and skipped; the third line parses.
    EXPECT_EQ(core.droppedLines(), 2);
    EXPECT_EQ(host.log.size(), before);  // datatype 0 is ignored
}

// requestExit during the countdown waits for no exit reply: the room closes at once and the
// countdown stops.
TEST_F(GameClientCoreTest, ExitDuringTheCountdownClosesAtOnce) {
    enterRoom();
    core.ReConnect(QStringLiteral("SendData_ClientSocket"));
    ASSERT_TRUE(timers.isRunning(RoomTimer::Countdown));
    ASSERT_TRUE(transport.opened);  // a drop does not close the socket before the reconnect
    core.requestExit();
    EXPECT_TRUE(host.hidden);
    EXPECT_FALSE(timers.isRunning(RoomTimer::Countdown));
    EXPECT_TRUE(host.log.contains(QStringLiteral("lastroom 0")));
}

TEST_F(GameClientCoreTest, ExitWhilePlayingIsRefused) {
    enterRoom();
    // With the plugin open, exit is refused with a message and bQuit stays false.
    host.plugin = true;
    core.requestExit();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("请您先退出游戏再退出房间！")});
    EXPECT_FALSE(core.bQuit());
}

TEST_F(GameClientCoreTest, RefusedRoomChangeDoesNotSwallowTheNextExit) {
    // Both refusals of a change over the open connection: the room is full (1303), or the
    // server refuses the entry (1301). No reply 12 comes after either.
    for (const char* refusal : {"errcode=1303", "errcode=1301"}) {
        SCOPED_TRACE(refusal);
        RoomClientFixture f;
        QTemporaryDir folder;
        f.session(folder.path() + QStringLiteral("/"));
        f.enterRoom(room(12));
        f.core.LoadDesktop(room(13));  // same server: the change goes over the open connection
        ASSERT_TRUE(f.core.bNewRoom());
        f.reply(11, 0, QString::fromLatin1(refusal));
        EXPECT_TRUE(f.host.hidden);
        EXPECT_FALSE(f.core.bNewRoom());

        // The flag is cleared so the check below sees only the hide caused by the later exit.
        f.host.hidden = false;
        f.enterRoom(room(12));
        f.core.requestExit();
        f.reply(12, 1);
        EXPECT_TRUE(f.host.hidden);  // the first exit closes the room
    }
}

TEST_F(GameClientCoreTest, ConnectAttemptsTimeOut) {
    // The first connection: the room closes with the unreachable message.
    core.LoadDesktop(room());
    ASSERT_TRUE(timers.isRunning(RoomTimer::Connect));
    EXPECT_EQ(timers.running[RoomTimer::Connect], GameClientCore::kConnectTimeoutMs);
    EXPECT_EQ(GameClientCore::kConnectTimeoutMs, 30000);
    core.onConnectTimer();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("不能连接到游戏服务器，请稍后重试..")});
    EXPECT_TRUE(host.hidden);
    EXPECT_FALSE(timers.isRunning(RoomTimer::Connect));

    // A reconnect after a drop: the silent host counts as another failure and the countdown
    // starts again.
    RoomClientFixture dropped;
    dropped.enterRoom();
    dropped.transport.opened = false;
    dropped.core.onDisconnected();
    dropped.core.onCountdownTimer();  // the first failure reconnects on the first tick
    ASSERT_TRUE(dropped.timers.isRunning(RoomTimer::Connect));
    const int attempts = dropped.core.iConnectTimes();
    dropped.core.onConnectTimer();
    EXPECT_EQ(dropped.core.iConnectTimes(), attempts + 1);
    EXPECT_TRUE(dropped.timers.isRunning(RoomTimer::Countdown));
    EXPECT_FALSE(dropped.host.hidden);

    // A connection that comes up in time stops the clock.
    RoomClientFixture quick;
    quick.core.LoadDesktop(room());
    quick.transport.opened = true;
    quick.core.onConnected();
    EXPECT_FALSE(quick.timers.isRunning(RoomTimer::Connect));
}

TEST_F(GameClientCoreTest, AKickClosesTheRoomInsteadOfReconnecting) {
    enterRoom();
    // The kick notice: an unasked failed room entry with errcode 1305, then the server closes.
    receive(1, 0, QStringLiteral("cmdname=11&errcode=1305&roomid=12&senderid=10009"), 7);
    transport.opened = false;
    core.onDisconnected();
    EXPECT_TRUE(host.hidden);
    EXPECT_TRUE(host.messages.contains(QStringLiteral("您被管理员踢出了游戏！")));
    EXPECT_FALSE(core.timerRunning(RoomTimer::Countdown));
    EXPECT_TRUE(host.drops.isEmpty());  // not reported as a drop
    // No reconnect is tried: the socket was opened only once.
    EXPECT_EQ(transport.opens, 1);
}

// A proxy server name of blanks counts as missing, so nothing is opened and the room closes with
// kProxyServerMissing.
TEST_F(GameClientCoreTest, ProxyWithoutAServerIsRefusedNotBypassed) {
    HallContext::instance().Net.ProxyOn = true;
    HallContext::instance().Net.server = QStringLiteral("  ");
    core.LoadDesktop(room());
    EXPECT_EQ(transport.opens, 0);  // never connected directly
    EXPECT_EQ(host.messages, QStringList{kProxyServerMissing});
    EXPECT_TRUE(host.hidden);
}
