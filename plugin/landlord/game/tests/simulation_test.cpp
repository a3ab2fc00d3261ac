// Many seeded games at one table with headless players and random delays: cards conserved,
// scores summing to zero, one play-starts per game, every replica equal whenever the table is
// quiet.

#include <gtest/gtest.h>

#include <bit>

#include "game/messages.h"
#include "game/snapshot.h"
#include "game/tablesimulation.h"
#include "game/tests/cardledger.h"
#include "rules/cards.h"

namespace velmora::lord {
namespace {

// Sums over all tables. quietChecks counts the frames after which every replica was compared.
struct Totals {
    int games = 0;
    int reports = 0;
    int quietChecks = 0;
};

// Runs one TableSimulation per seed in [firstSeed, firstSeed + tables). The callback checks
// invariants after every delivered frame. An ASSERT inside the lambda only returns from the
// callback for that frame; the simulation keeps running.
Totals runGames(const RoomOptions& options, std::uint64_t firstSeed, int tables, int gamesEach,
                bool randomDelays) {
    Totals totals;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + static_cast<std::uint64_t>(tables);
         ++seed) {
        SimulationConfig config;
        config.options = options;
        config.seed = seed;
        config.games = gamesEach;
        config.randomDelays = randomDelays;
        TableSimulation sim(config);
        LordTable& table = sim.table();
        CardLedger ledger;
        int playStartsThisGame = 0;
        std::size_t reportsSeen = 0;
        sim.onDelivered = [&](const TableFrame& f) {
            // play-starts results are counted per game and reset at game over. A game may have at
            // most one, and exactly one when it produced a report; a game that ends without a
            // report may have none.
            if (f.channel == Channel::Result &&
                messageType(f.data) == std::uint8_t(MessageType::PlayStarts))
                ++playStartsThisGame;
            if (f.channel == Channel::GameOver) {
                const bool reported = table.reports().size() > reportsSeen;
                EXPECT_LE(playStartsThisGame, 1) << "seed " << seed;
                if (reported) EXPECT_EQ(playStartsThisGame, 1) << "seed " << seed;
                playStartsThisGame = 0;
                reportsSeen = table.reports().size();
            }
            // The ledger follows member 3 across frames; an empty string means nothing was broken.
            ASSERT_EQ(ledger.observe(table.member(3).state()), "") << "seed " << seed;
            for (int i = 0; i < table.memberCount(); ++i)
                ASSERT_EQ(disjointHands(table.member(i).state()), "")
                    << "seed " << seed << " member " << i;
            // Replicas are compared only while no frames are in flight, because mid-delivery
            // members may legitimately differ.
            if (!sim.quiet()) return;
            ++totals.quietChecks;
            const GameState reference = replicated(table.member(3).state());
            for (int i = 0; i < table.memberCount(); ++i) {
                // Snapshot texts are compared first so that a mismatch prints readable text. The
                // full replicated states are compared after, to catch fields the snapshot does not
                // carry.
                ASSERT_EQ(buildSnapshot(replicated(table.member(i).state()), {}),
                          buildSnapshot(reference, {}))
                    << "seed " << seed << " member " << i << " host " << table.hostMember();
                ASSERT_EQ(replicated(table.member(i).state()), reference)
                    << "seed " << seed << " member " << i;
            }
        };
        const int ended = sim.run();
        EXPECT_EQ(ended, gamesEach) << "seed " << seed;
        // Every scored game must sum to zero, and seat 0 can never finish even.
        for (const auto& scores : table.reports()) {
            EXPECT_EQ(scores[0] + scores[1] + scores[2], 0) << "seed " << seed;
            EXPECT_NE(scores[0], 0) << "seed " << seed;
        }
        totals.games += ended;
        totals.reports += static_cast<int>(table.reports().size());
    }
    return totals;
}

TEST(TableSimulation, GamesWithoutRacesKeepEveryInvariant) {
    // 60 seeds times 3 games gives 180 games. Without delays no game is aborted, so every one is
    // scored.
    const Totals t = runGames({}, 1, 60, 3, false);
    EXPECT_EQ(t.games, 180);
    EXPECT_EQ(t.reports, 180);  // no race, no abort: every game is scored
}

TEST(TableSimulation, GamesWithRandomDelaysKeepEveryInvariant) {
    const Totals t = runGames({}, 1000, 60, 3, true);
    EXPECT_EQ(t.games, 180);
    // With random delays some games end without a report, so only lower bounds are checked.
    EXPECT_GT(t.reports, 150);
    EXPECT_GT(t.quietChecks, 1000);
}

TEST(TableSimulation, GrabRoomsWithShownCards) {
    RoomOptions o;
    o.grabMode = true;
    o.mayShowCards = true;
    const Totals t = runGames(o, 5000, 40, 3, true);
    EXPECT_EQ(t.games, 120);
    EXPECT_GT(t.reports, 100);
}

TEST(TableSimulation, TheSameSeedPlaysTheSameGames) {
    auto play = [](std::uint64_t seed) {
        SimulationConfig config;
        config.seed = seed;
        config.games = 2;
        TableSimulation sim(config);
        std::string trace;
        // The trace is the concatenated payloads only. The same seed must reproduce it exactly,
        // and a different seed must change it.
        sim.onDelivered = [&trace](const TableFrame& f) { trace += f.data; };
        sim.run();
        return trace;
    };
    EXPECT_EQ(play(42), play(42));
    EXPECT_NE(play(42), play(43));
}

}  // namespace
}  // namespace velmora::lord
