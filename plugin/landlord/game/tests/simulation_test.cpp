// Many seeded games at one table with headless players and random delays: cards conserved,
// scores summing to zero, one play-starts per game, every replica equal whenever the table is
// quiet.

#include <gtest/gtest.h>

#include <bit>

#include "game/messages.h"
#include "game/snapshot.h"
#include "game/tablesimulation.h"
#include "rules/cards.h"

namespace velmora::lord {
namespace {

std::uint64_t maskOf(std::string_view cards) {
    std::uint64_t m = 0;
    for (char c : cards) m |= std::uint64_t{1} << CardIndex(c);
    return m;
}

std::string disjointHands(const GameState& s) {
    std::uint64_t hands = 0;
    for (const auto& h : s.hands) {
        if (!IsValidCardSet(h)) return "a hand is no set of cards: " + h;
        const auto m = maskOf(h);
        if (hands & m) return "a card is in two hands";
        hands |= m;
    }
    return {};
}

// The watcher's cards, followed one delivered frame at a time (the watcher applies at most one
// move per frame): a card leaves a hand only onto the table, and comes back only when a
// snapshot takes the table back; every card is in a hand, played, or among the bottom cards
// the landlord has not taken yet.
class CardLedger {
public:
    std::string observe(const GameState& s) {
        std::uint64_t hands = 0, bottom = 0;
        int inHands = 0;
        for (const auto& h : s.hands) {
            hands |= maskOf(h);
            inHands += static_cast<int>(h.size());
        }
        for (const auto& b : s.bottomCards) bottom |= maskOf(b);
        if (!s.playing || std::popcount(bottom) != 3) {
            m_valid = false;
            return {};
        }
        const bool fresh = s.biddingPhase && inHands == 51;
        if (fresh) {
            if (std::popcount(hands | bottom) != 54) return "a deal is not the whole deck";
            m_played = 0;
            m_hands = hands;
            m_bottomTaken = false;
            m_valid = true;
            return {};
        }
        if (!m_valid) return {};  // followed from the next deal on
        const std::uint64_t left = m_hands & ~hands;
        const std::uint64_t back = hands & ~m_hands;
        if (left != 0) {
            if (left != maskOf(s.tableHand)) return "cards left a hand without being played";
            if (m_played & left) return "a card was played twice";
            m_played |= left;
        }
        if (back != 0) {
            if (!m_bottomTaken && back == bottom) {
                m_bottomTaken = true;
            } else {
                if ((back & ~m_played) != 0) return "a card came from nowhere";
                m_played &= ~back;
            }
        }
        m_hands = hands;
        const int total = inHands + std::popcount(m_played) + (m_bottomTaken ? 0 : 3);
        if (total != 54)
            return "hands and played cards add up to " + std::to_string(total) + " in " +
                   buildSnapshot(s, {});
        return {};
    }

private:
    bool m_valid = false;
    bool m_bottomTaken = false;
    std::uint64_t m_hands = 0;
    std::uint64_t m_played = 0;
};

struct Totals {
    int games = 0;
    int reports = 0;
    int quietChecks = 0;
};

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
            ASSERT_EQ(ledger.observe(table.member(3).state()), "") << "seed " << seed;
            for (int i = 0; i < table.memberCount(); ++i)
                ASSERT_EQ(disjointHands(table.member(i).state()), "")
                    << "seed " << seed << " member " << i;
            if (!sim.quiet()) return;
            ++totals.quietChecks;
            const GameState reference = replicated(table.member(3).state());
            for (int i = 0; i < table.memberCount(); ++i) {
                ASSERT_EQ(buildSnapshot(replicated(table.member(i).state()), {}),
                          buildSnapshot(reference, {}))
                    << "seed " << seed << " member " << i << " host " << table.hostMember();
                ASSERT_EQ(replicated(table.member(i).state()), reference)
                    << "seed " << seed << " member " << i;
            }
        };
        const int ended = sim.run();
        EXPECT_EQ(ended, gamesEach) << "seed " << seed;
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
    const Totals t = runGames({}, 1, 60, 3, false);
    EXPECT_EQ(t.games, 180);
    EXPECT_EQ(t.reports, 180);  // no race, no abort: every game is scored
}

TEST(TableSimulation, GamesWithRandomDelaysKeepEveryInvariant) {
    const Totals t = runGames({}, 1000, 60, 3, true);
    EXPECT_EQ(t.games, 180);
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
        sim.onDelivered = [&trace](const TableFrame& f) { trace += f.data; };
        sim.run();
        return trace;
    };
    EXPECT_EQ(play(42), play(42));
    EXPECT_NE(play(42), play(43));
}

}  // namespace
}  // namespace velmora::lord
