/*
 * Runs a three-seat table without a screen. Each seat gets its own seeded random source and
 * HeadlessPlayer, post hands one seat's effects to the table and delivers every message, and
 * advanceUntil lets the players act, or the host tick, until a condition holds or the step budget
 * is spent.
 */
#include "view/TableDriver.h"

namespace velmora::lord {

TableDriver::TableDriver(std::uint64_t seed, RoomOptions options) : m_table(options, 1, 3, seed) {
    for (int seat = 0; seat < 3; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        // The seeds differ by seat for the same table seed, so the three players do not play
        // alike.
        m_random[i] = std::make_unique<SeededRandom>(seed * 8 + i);
        m_players[i] = std::make_unique<HeadlessPlayer>(m_table.member(seat), *m_random[i]);
    }
}

void TableDriver::post(int i, Effects& out) {
    m_table.post(i, out);
    m_table.deliverAll();
}

void TableDriver::readyAll() {
    for (int seat = 0; seat < 3; ++seat) {
        Effects out;
        m_table.member(seat).pressReady(out);
        post(seat, out);
    }
}

bool TableDriver::advanceUntil(const std::function<bool(const GameState&)>& done, bool ownByHand,
                               int maxSteps) {
    for (int step = 0; step < maxSteps; ++step) {
        if (done(state())) return true;
        bool acted = false;
        // With ownByHand seat 0 is skipped and left to the caller; at most one seat acts per step.
        for (int seat = ownByHand ? 1 : 0; seat < 3 && !acted; ++seat) {
            Effects out;
            acted = m_players[static_cast<std::size_t>(seat)]->act(out);
            post(seat, out);
        }
        // The host's tick runs only on a step when no player acted.
        if (!acted) {
            // Nobody could act: one second passes on the host (it deals and times turns).
            m_table.tick(m_table.hostMember());
            m_table.deliverAll();
        }
    }
    // The condition is checked once more after the last step.
    return done(state());
}

}  // namespace velmora::lord
