// Whole replicated games: three headless players and a watcher at one in-process table, every
// frame encoded by its sender and decoded and applied by every member.

#include <benchmark/benchmark.h>

#include "game/tablesimulation.h"

namespace {

using namespace velmora::lord;

void runGames(benchmark::State& state, bool grab, bool randomDelays) {
    std::uint64_t seed = 1;
    std::int64_t games = 0;
    for (auto _ : state) {
        // One table plays ten games; the table (and its dealers) is built once per ten.
        SimulationConfig config;
        config.options.grabMode = grab;
        config.options.mayShowCards = grab;
        config.seed = seed++;
        config.games = 10;
        config.randomDelays = randomDelays;
        TableSimulation sim(config);
        games += sim.run();
    }
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}

void BM_GamesInOrder(benchmark::State& state) {
    runGames(state, false, false);
}
void BM_GamesWithRandomDelays(benchmark::State& state) {
    runGames(state, false, true);
}
void BM_GrabRoomGamesWithRandomDelays(benchmark::State& state) {
    runGames(state, true, true);
}

// 10,000 games: 1,000 iterations of ten games each.
BENCHMARK(BM_GamesInOrder)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamesWithRandomDelays)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabRoomGamesWithRandomDelays)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
