// The Landlord game view on the in-memory table: three auto-playing players and a watcher, each
// a share with its own view, the room side's frames injected as the hall composes them. Whole
// games end with one score report each, summing to zero, and every member ends each delivery
// round with the same state.
#include "client/TQuellmark.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "contract/PluginFrames.h"
#include "game/messages.h"
#include "game/snapshot.h"
#include "game/tests/cardledger.h"
#include "plugin/framework/tablesim.h"

using namespace velmora;
using velmora::lord::TQuellmark;
using velmora::plugin::sim::TableSimulator;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "lordclient_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

struct Table {
    explicit Table(std::uint64_t seed)
        : sim(
              [seed](int index, std::int64_t) {
                  auto v = std::make_unique<TQuellmark>(
                      std::make_unique<lord::SeededRandom>(seed * 31 + std::uint64_t(index)));
                  v->setClockRunning(false);
                  return v;
              },
              options(seed)) {
        for (int s = 0; s < 3; ++s) sim.join({10001 + s, "p" + QByteArray::number(s), s, true});
        sim.join({10009, "watcher", 0, false});
        sim.deliverAll();
    }
    static plugin::sim::TableSimOptions options(std::uint64_t seed) {
        plugin::sim::TableSimOptions o;
        o.seed = seed;
        o.roomSettings.pointMultiple = 1;
        o.roomSettings.goldMultiple = 1;
        return o;
    }
    TQuellmark& view(int i) { return sim.viewAs<TQuellmark>(i); }
    void setAutoPlay() {
        for (int i = 0; i < 3; ++i) view(i).setAutoPlay(true);
        sim.deliverAll();
    }
    // The auto-players' queued presses, then one second on every member; everything they sent
    // is delivered.
    void second() {
        QCoreApplication::processEvents();
        ASSERT_TRUE(sim.deliverAll());
        for (int i = 0; i < sim.size(); ++i)
            if (sim.present(i) && sim.connected(i)) view(i).tick();
        ASSERT_TRUE(sim.deliverAll());
    }
    bool allReady() const {
        for (int i = 0; i < 3; ++i) {
            const auto& g = const_cast<Table*>(this)->view(i).game().state();
            if (!(g.readyFlags[0] && g.readyFlags[1] && g.readyFlags[2])) return false;
        }
        return true;
    }
    std::vector<QByteArray> reports() const {
        std::vector<QByteArray> out;
        for (const auto& r : sim.toHall())
            if (!r.frame.isEmpty() && quint8(r.frame[0]) == contract::FrameKind::kScores)
                out.push_back(r.frame.mid(1));
        return out;
    }
    TableSimulator sim;
};

// "playerid1=A&point1=X&..." -> the three point changes.
std::vector<long long> points(const QByteArray& report) {
    std::vector<long long> out;
    for (const QByteArray& item : report.split('&'))
        if (item.startsWith("point")) out.push_back(item.mid(item.indexOf('=') + 1).toLongLong());
    return out;
}

TEST(TQuellmarkTable, AutoPlayersFinishGamesWithOneBalancedReportEachAndEqualStates) {
    app();
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Table t(seed);
        t.setAutoPlay();
        int games = 0;
        for (int round = 0; round < 4000 && games < 2; ++round) {
            if (t.allReady() && !t.view(0).game().state().playing && t.view(0).HostId() == 0) {
                // The room side starts the game when every seat is ready: frame 19 names the host.
                t.sim.injectAll(contract::buildGameStart(t.sim.id(games % 3)));
                ASSERT_TRUE(t.sim.deliverAll());
            }
            t.second();
            // After every delivery round, every member holds the same game (what the members
            // replicate: the host's own timers aside).
            auto replica = [&](int i) {
                return lord::buildSnapshot(lord::replicated(t.view(i).game().state()), {});
            };
            for (int i = 1; i < t.sim.size(); ++i)
                ASSERT_EQ(replica(i), replica(0)) << "member " << i << " round " << round;
            games = int(t.reports().size());
        }
        ASSERT_EQ(games, 2) << "games did not finish";
        for (const QByteArray& r : t.reports()) {
            const auto p = points(r);
            ASSERT_EQ(p.size(), 3u) << r.toStdString();
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << r.toStdString();
            EXPECT_TRUE(r.startsWith("playerid1=10001&point1=")) << r.toStdString();
        }
    }
}

TEST(TQuellmarkTable, NoGameStartsBeforeTheRoomSideNamesAHost) {
    app();
    Table t(7);
    t.setAutoPlay();
    for (int s = 0; s < 30; ++s) t.second();
    EXPECT_TRUE(t.allReady());
    for (int i = 0; i < t.sim.size(); ++i) EXPECT_FALSE(t.view(i).game().state().playing);
    EXPECT_TRUE(t.reports().empty());
}

}  // namespace

// The replica test on the table simulator: seeded tables of three auto-players and a watcher,
// every frame delivered to one member at a time in a random interleaving (one order per table).
// Each member's cards are conserved after every delivered frame, every member holds the same
// game whenever the table is quiet (a player applies its own play before the echo, so between
// deliveries the states may differ by that move), every game ends with one report summing to
// zero, and the host sends exactly one play-starts per deal.
TEST(TQuellmarkTable, ReplicatedGamesOnTheTableSimulator) {
    app();
    constexpr int kTables = 40;
    constexpr int kGamesEach = 5;
    int totalGames = 0;
    for (std::uint64_t seed = 100; seed < 100 + kTables; ++seed) {
        SCOPED_TRACE(seed);
        Table t(seed);
        t.setAutoPlay();
        const int members = t.sim.size();
        std::vector<lord::CardLedger> ledgers{static_cast<std::size_t>(members)};
        auto observe = [&] {
            for (int i = 0; i < members; ++i) {
                const std::string why = ledgers[std::size_t(i)].observe(t.view(i).game().state());
                ASSERT_EQ(why, "") << "member " << i;
            }
        };
        auto replica = [&](int i) {
            return lord::buildSnapshot(lord::replicated(t.view(i).game().state()), {});
        };
        int games = 0;
        for (int round = 0; round < 6000 && games < kGamesEach; ++round) {
            if (t.allReady() && !t.view(0).game().state().playing && t.view(0).HostId() == 0) {
                t.sim.injectAll(contract::buildGameStart(t.sim.id(games % 3)));
                while (t.sim.deliverOne()) observe();
            }
            QCoreApplication::processEvents();
            while (t.sim.deliverOne()) observe();
            for (int i = 0; i < members; ++i) t.view(i).tick();
            while (t.sim.deliverOne()) observe();
            for (int i = 1; i < members; ++i)
                ASSERT_EQ(replica(i), replica(0)) << "member " << i << " round " << round;
            games = int(t.reports().size());
        }
        ASSERT_EQ(games, kGamesEach) << "games did not finish";
        totalGames += games;
        for (const QByteArray& r : t.reports()) {
            const auto p = points(r);
            ASSERT_EQ(p.size(), 3u) << r.toStdString();
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << r.toStdString();
        }
        // Play-starts travel as the host's result frames (3/17): one per deal that was played.
        int playStarts = 0;
        for (const auto& r : t.sim.relayed()) {
            const auto f = contract::readTableFrame(r.frame);
            if (!f || f->subCode != contract::SubCode::kPeerData) continue;
            const std::string_view payload(f->payload.constData(), std::size_t(f->payload.size()));
            if (lord::readPlayStarts(payload)) ++playStarts;
        }
        EXPECT_EQ(playStarts, kGamesEach);
    }
    EXPECT_EQ(totalGames, kTables * kGamesEach);
}
