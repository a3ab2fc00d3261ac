#pragma once
// Whole games at one in-process table: three headless players and a watcher, the room's one
// global order of frames, and a seeded scheduler that interleaves deliveries, the players'
// presses and clock seconds at random, so that requests race forced moves and echoes arrive
// late. The game host moves to the next member after every game.

#include <cstdint>
#include <functional>
#include <memory>

#include "game/headlessplayer.h"
#include "game/lordtable.h"

namespace velmora::lord {

struct SimulationConfig {
    RoomOptions options;
    std::uint64_t seed = 1;
    int games = 1;
    // Upper bound on scheduler steps, so that a table that stops making progress ends the run.
    long maxSteps = 2'000'000;
    // With false every frame is delivered at once (no races).
    bool randomDelays = true;
};

class TableSimulation {
public:
    explicit TableSimulation(const SimulationConfig& config);

    // Runs until the configured number of games has ended or the step budget is spent; answers
    // the number of games ended.
    int run();

    LordTable& table() { return m_table; }
    // True when no frame is queued and no player has a move applied but not yet echoed.
    bool quiet() const;
    // Called after each delivered frame.
    std::function<void(const TableFrame&)> onDelivered;

private:
    void actFor(int seat);
    void second();

    SimulationConfig m_config;
    LordTable m_table;
    SeededRandom m_schedule;
    std::array<std::unique_ptr<SeededRandom>, 3> m_choices;
    std::array<std::unique_ptr<HeadlessPlayer>, 3> m_players;
    std::array<bool, 3> m_readySent{};
    int m_gamesEnded = 0;
};

}  // namespace velmora::lord
