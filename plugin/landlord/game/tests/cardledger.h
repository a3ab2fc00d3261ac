#pragma once
// Test helper: follows one member's view of the cards, one delivered frame at a time, and says
// what went wrong when a card appears, disappears or is played twice. Shared by the game core's
// simulation test and the game view's replica test on the table simulator.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/gamestate.h"
#include "game/snapshot.h"
#include "rules/cards.h"

namespace velmora::lord {

inline std::uint64_t maskOf(std::string_view cards) {
    std::uint64_t m = 0;
    for (char c : cards) m |= std::uint64_t{1} << CardIndex(c);
    return m;
}

inline std::string disjointHands(const GameState& s) {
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

}  // namespace velmora::lord
