// Three players and an onlooker at one simulated table: the member lists agree, ready and
// start reach everybody, a dropped member is brought back in step, a member leaves and comes
// back; with random delays every member still sees the table's frames in one order.

#include "plugin/framework/tablesim.h"

#include <gtest/gtest.h>

#include "plugin/framework/RecordingPluginClient.h"

namespace velmora::plugin::test {
namespace {

using sim::TableSimulator;

class TableSim : public ::testing::TestWithParam<std::optional<std::uint64_t>> {
protected:
    TableSim()
        : m_sim(
              [](int, std::int64_t) -> std::unique_ptr<TCustomPluginClient> {
                  return std::make_unique<RecordingPluginClient>();
              },
              {GetParam(), {}, {}}) {}

    RecordingPluginClient& view(int i) { return m_sim.viewAs<RecordingPluginClient>(i); }
    void settle() { ASSERT_TRUE(m_sim.deliverAll()); }
    // Players 1, 2, 3 at seats 0..2 and the onlooker 4 of seat 0.
    void seatEverybody() {
        m_sim.join({1, "ann", 0, true});
        m_sim.join({2, "bob", 1, true});
        m_sim.join({3, "cat", 2, true});
        m_sim.join({4, "dan", 0, false});
        settle();
    }
    void expectEverybody(const std::function<void(int)>& check) {
        for (int i = 0; i < m_sim.size(); ++i) {
            if (!m_sim.present(i)) continue;
            SCOPED_TRACE(i);
            check(i);
        }
    }

    TableSimulator m_sim;
};

TEST_P(TableSim, MembersAndMasterAgree) {
    seatEverybody();
    expectEverybody([&](int i) {
        EXPECT_EQ(m_sim.share(i).members().size(), 4u);
        // The first member was alone and became master; the later lists keep him (the list
        // rule), and his 3/53 told the others.
        EXPECT_EQ(m_sim.share(i).masterId(), 1);
        EXPECT_EQ(m_sim.share(i).ownSeat(), i == 3 ? 0 : i);
        EXPECT_EQ(m_sim.share(i).ownIsPlayer(), i != 3);
    });
}

TEST_P(TableSim, ReadyStartAndAGameFrameReachEverybody) {
    seatEverybody();
    for (int i = 0; i < 3; ++i) view(i).SendReady();
    settle();
    m_sim.assignHost(1);
    settle();
    expectEverybody([&](int i) {
        EXPECT_EQ(view(i).events.filter("OnUserReady"),
                  (QStringList{"OnUserReady 0", "OnUserReady 1", "OnUserReady 2"}));
        EXPECT_EQ(m_sim.share(i).hostId(), 1);
        EXPECT_FALSE(m_sim.share(i).anySeatUnsynced());
    });
    view(0).SendGameStart();
    settle();
    view(1).SendToHost("play:2");
    settle();
    expectEverybody([&](int i) {
        EXPECT_TRUE(m_sim.share(i).playing());
        EXPECT_EQ(view(i).events.filter("OnGameStart").size(), 1);
        EXPECT_EQ(view(i).events.filter("OnHostRequest"), QStringList{"OnHostRequest 2 play:2"});
    });
}

TEST_P(TableSim, ADroppedPlayerIsBroughtBackInStep) {
    seatEverybody();
    m_sim.assignHost(1);
    settle();
    view(0).SendGameStart();
    settle();

    m_sim.disconnect(2);
    settle();
    expectEverybody([&](int i) {
        if (i == 2) return;
        EXPECT_EQ(m_sim.share(i).seatSync(2), 1);
    });
    const auto relayedBefore = m_sim.relayed().size();
    view(1).SendToHost("while away");  // dropped: a seat is unsynced
    EXPECT_EQ(m_sim.relayed().size(), relayedBefore);

    m_sim.reconnect(2);
    settle();
    expectEverybody([&](int i) {
        EXPECT_FALSE(m_sim.share(i).anySeatUnsynced());
        EXPECT_TRUE(m_sim.share(i).playing());
    });
    // The returning plug-in asked (3/51) and the two other players answered (3/52).
    int asks = 0, answers = 0;
    for (const auto& r : m_sim.relayed()) {
        if (quint8(r.frame[9]) == contract::SubCode::kReconnect && r.from == 2) ++asks;
        if (quint8(r.frame[9]) == contract::SubCode::kSyncState &&
            QByteArray(r.frame.constData() + 1, 1) == "\x03")
            ++answers;
    }
    EXPECT_GE(asks, 1);
    EXPECT_GE(answers, 2);
    view(2).SendToHost("back");
    settle();
    expectEverybody([&](int i) {
        EXPECT_EQ(view(i).events.filter("OnHostRequest").last(), "OnHostRequest 3 back");
    });
}

TEST_P(TableSim, AMemberLeavesAndComesBack) {
    seatEverybody();
    m_sim.assignHost(1);
    settle();
    view(0).SendGameStart();
    settle();
    m_sim.leave(1);
    settle();
    EXPECT_TRUE(m_sim.closed(1));
    expectEverybody([&](int i) {
        EXPECT_EQ(m_sim.share(i).members().size(), 3u);
        EXPECT_FALSE(m_sim.share(i).playing());  // a seated player left the running game
        EXPECT_EQ(m_sim.share(i).hostId(), 0);
        EXPECT_EQ(m_sim.share(i).masterId(), 4);  // recomputed: the greatest id
        EXPECT_EQ(m_sim.share(i).seatSync(1), 0);
    });
    const int again = m_sim.join({2, "bob", 1, true});
    settle();
    expectEverybody([&](int i) {
        EXPECT_EQ(m_sim.share(i).members().size(), 4u);
        EXPECT_EQ(m_sim.share(i).masterId(), 4);
    });
    EXPECT_EQ(m_sim.share(again).ownSeat(), 1);
}

TEST_P(TableSim, EveryMemberSeesTheTableFramesInOneOrder) {
    seatEverybody();
    for (int round = 0; round < 20; ++round) {
        for (int p = 0; p < 3; ++p) view(p).SendToHost(QByteArray::number(round * 10 + p));
        // Deliver a few frames between sends, so that sends and deliveries interleave.
        for (int k = 0; k < 5; ++k) m_sim.deliverOne();
    }
    settle();
    const QStringList first = view(0).events.filter("OnHostRequest");
    EXPECT_EQ(first.size(), 60);
    expectEverybody([&](int i) { EXPECT_EQ(view(i).events.filter("OnHostRequest"), first); });
}

INSTANTIATE_TEST_SUITE_P(Delays, TableSim,
                         ::testing::Values(std::nullopt, std::optional<std::uint64_t>(1),
                                           std::optional<std::uint64_t>(42)),
                         [](const auto& info) {
                             return info.param ? "seed" + std::to_string(*info.param)
                                               : std::string("inOrder");
                         });

}  // namespace
}  // namespace velmora::plugin::test
