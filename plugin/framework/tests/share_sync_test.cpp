// The reconnection machine: how a plug-in that comes back into a running game is brought in
// step with the others (SeatSync, Stability, 3/51 and 3/52).

#include "sharefixture.h"

namespace velmora::plugin::test {
namespace {

using namespace contract;

QString seats(const TPluginShare50& s) {
    QString out;
    for (int i = 0; i < TPluginShare50::kSeats; ++i) out += QString::number(s.seatSync(i));
    return out;
}

TEST_F(ShareTest, OwnReturnMarksTheOtherPlayersUnsyncedAndAsksThem) {
    start();
    fullTable();
    clearLogs();
    frame(buildOffline(kOwn, false));
    EXPECT_TRUE(m_share->playing());
    EXPECT_EQ(seats(*m_share), "0110000000");  // the onlooker's seat 1 is bob's anyway
    EXPECT_EQ(m_hall->hex(), QStringList{"03 f4 01 00 00 00 00 00 00 33"});
    // Answers: seat 1 confirms, seat 2 says it is itself unsynced, then confirms.
    frame(table(kOwn, SubCode::kSyncState, "1,0"));
    frame(table(kOwn, SubCode::kSyncState, "2,1"));
    EXPECT_EQ(seats(*m_share), "0010000000");
    frame(table(kOwn, SubCode::kSyncState, "2,0"));
    EXPECT_EQ(seats(*m_share), "0000000000");
    EXPECT_EQ(
        m_view.events.filter("OnSyncState"),
        (QStringList{"OnSyncState 1,0 0 seats=0010000000", "OnSyncState 2,1 0 seats=0010000000",
                     "OnSyncState 2,0 0 seats=0000000000"}));
}

TEST_F(ShareTest, ReconnectRequestIsAnsweredBySeatedPlayersOnly) {
    start();
    fullTable();
    frame(buildOffline(502, true));
    clearLogs();
    m_share->setStability(9);
    frame(table(501, SubCode::kReconnect));
    EXPECT_EQ(m_share->stability(), 0);
    // Seat 0, own seat synced: "0,0", addressed to the requester, sent to the table.
    ASSERT_EQ(m_hall->sent.size(), 1u);
    EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')),
              "03 f5 01 00 00 00 00 00 00 34 30 2c 30");
    EXPECT_EQ(m_hall->sent[0].target, 0);

    // An onlooker only resets its stability.
    frame(buildUserSeat({kOwn, 0, false, true}));
    clearLogs();
    frame(table(501, SubCode::kReconnect));
    EXPECT_TRUE(m_hall->sent.empty());
}

TEST_F(ShareTest, HostSettlesWhenTheLastSeatConfirms) {
    start();
    fullTable();
    frame(buildAdministrator(kOwn, kOwn));
    EXPECT_EQ(seats(*m_share), "0110000000");
    m_share->setStability(3);
    frame(table(kOwn, SubCode::kSyncState, "1,0"));
    EXPECT_EQ(m_share->stability(), 3);  // seat 2 still unsynced
    // Another member's answer, seen by the host: no seat of its own changes, but once none is
    // unsynced the host restarts its count.
    frame(table(kOwn, SubCode::kSyncState, "2,0"));
    EXPECT_EQ(m_share->stability(), 0);
    m_share->setStability(7);
    frame(table(501, SubCode::kSyncState, "1,0"));
    EXPECT_EQ(m_share->stability(), 0);
}

TEST_F(ShareTest, OfflineFlagsFollowTheSeatedPlayers) {
    start();
    fullTable();
    clearLogs();
    frame(buildOffline(502, true));
    EXPECT_EQ(seats(*m_share), "0010000000");
    EXPECT_TRUE(m_share->anySeatUnsynced());
    m_share->SendToHost("dropped");
    EXPECT_TRUE(m_hall->sent.empty());
    frame(buildOffline(502, false));
    EXPECT_FALSE(m_share->anySeatUnsynced());
    frame(buildOffline(999, true));  // a stranger: nothing
    EXPECT_FALSE(m_share->anySeatUnsynced());
    // A seated player who leaves takes his seat's flag with him.
    frame(buildOffline(501, true));
    frame(buildMemberLeft(501));
    EXPECT_EQ(seats(*m_share), "0000000000");
}

TEST_F(ShareTest, GameStartClearsEveryUnsyncedSeat) {
    start();
    fullTable();
    frame(buildAdministrator(kOwn, 501));
    ASSERT_TRUE(m_share->anySeatUnsynced());
    frame(table(0, SubCode::kGameStart));
    EXPECT_FALSE(m_share->anySeatUnsynced());
    EXPECT_EQ(m_share->stability(), 20);
}

}  // namespace
}  // namespace velmora::plugin::test
