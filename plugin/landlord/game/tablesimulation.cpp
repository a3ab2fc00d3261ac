/*
 * Plays whole games on one LordTable under a seeded scheduler. The constructor derives every
 * random stream from the config seed: the table's, the scheduler's, and one per seat for the
 * headless players. It also wraps the table's delivery callback to count game ends, clear the
 * ready presses and move the host on. run() repeatedly draws whether to deliver one frame, press
 * for a random seat, or tick every clock once.
 */
#include "game/tablesimulation.h"

namespace velmora::lord {

TableSimulation::TableSimulation(const SimulationConfig& config)
    : m_config(config),
      m_table(config.options, 1, static_cast<int>(config.seed % 4), config.seed * 16),
      m_schedule(config.seed * 16 + 7) {
    for (int seat = 0; seat < 3; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        m_choices[i] = std::make_unique<SeededRandom>(config.seed * 16 + 8 + i);
        m_players[i] = std::make_unique<HeadlessPlayer>(m_table.member(seat), *m_choices[i]);
    }
    m_table.onDelivered = [this](const TableFrame& f) {
        if (f.channel == Channel::GameOver) {
            ++m_gamesEnded;
            // Cleared so each seat presses ready once again for the next game.
            m_readySent = {};
            m_table.setHostMember((m_table.hostMember() + 1) % m_table.memberCount());
        }
        if (onDelivered) onDelivered(f);
    };
}

bool TableSimulation::quiet() const {
    if (!m_table.idle()) return false;
    for (int seat = 0; seat < 3; ++seat)
        if (m_table.member(seat).hasPendingMove()) return false;
    return true;
}

void TableSimulation::actFor(int seat) {
    LordGame& g = m_table.member(seat);
    Effects out;
    // Outside a game, a seat presses ready only until one press succeeds; in a game its headless
    // player acts.
    if (!g.state().playing) {
        if (!m_readySent[static_cast<std::size_t>(seat)] && g.pressReady(out))
            m_readySent[static_cast<std::size_t>(seat)] = true;
    } else {
        m_players[static_cast<std::size_t>(seat)]->act(out);
    }
    m_table.post(seat, out);
}

void TableSimulation::second() {
    // Every member's clock ticks once, in an order drawn for this second.
    std::array<int, 4> order{0, 1, 2, 3};
    // Fisher–Yates shuffle of the four members, drawn from the scheduler stream.
    for (int i = 3; i > 0; --i)
        std::swap(order[static_cast<std::size_t>(i)],
                  order[DrawBelow(m_schedule, static_cast<std::uint64_t>(i + 1))]);
    for (int i : order) {
        m_table.tick(i);
        if (!m_config.randomDelays) m_table.deliverAll();
    }
}

int TableSimulation::run() {
    for (long step = 0; step < m_config.maxSteps && m_gamesEnded < m_config.games; ++step) {
        // r is 0..15. With frames queued and random delays, 0..9 deliver one frame, 10..14 press
        // for a seat and 15 ticks a second. On an idle table 0..14 press. Without delays a queued
        // frame is always delivered first.
        const auto r = DrawBelow(m_schedule, 16);
        if (!m_table.idle() && (r < 10 || !m_config.randomDelays)) {
            m_table.deliverOne();
        } else if (r < 15) {
            actFor(static_cast<int>(DrawBelow(m_schedule, 3)));
            if (!m_config.randomDelays) m_table.deliverAll();
        } else {
            second();
        }
    }
    return m_gamesEnded;
}

}  // namespace velmora::lord
