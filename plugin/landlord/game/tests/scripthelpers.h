/*
 * Drives ScriptedTable tests from plain strings. makeDeal builds a Deal from three hand strings
 * and a bottom string. runScript creates a fresh table for each call, feeds it the events in order
 * while keeping each answer, and then parses the table's final report into key/value pairs.
 * Because the table is rebuilt each time, scripts never share state.
 */
#pragma once
// Runs event scripts on a ScriptedTable and reads its report.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/scriptedtable.h"

namespace velmora::lord::testing {

// The deal of `lordtool deal --seed 7`.
inline const std::array<std::string, 3> kSeed7Hands = {"tsuPSYnmiBgGvbHOe", "TCQFUf0dhoLcKDWzk",
                                                       "aRVljExZJIrXN1yqA"};
// 17 codes in each hand plus these 3 bottom codes make 54.
inline constexpr const char* kSeed7Bottom = "wpM";

inline Deal makeDeal(const std::array<std::string, 3>& hands, std::string_view bottom) {
    Deal d;
    d.hands = hands;
    // Each bottom code goes in its own slot. Characters past the third are ignored, and a shorter
    // string leaves the remaining slots at their defaults.
    for (std::size_t i = 0; i < bottom.size() && i < 3; ++i) d.bottomCards[i] = bottom.substr(i, 1);
    return d;
}

struct ScriptRun {
    std::vector<std::string> answers;
    std::map<std::string, std::string> report;
};

inline ScriptRun runScript(const RoomOptions& options, const Deal& deal, int first,
                           const std::vector<std::string>& events) {
    ScriptedTable table(options, deal, first);
    ScriptRun run;
    for (const auto& e : events) run.answers.push_back(table.event(e));
    std::istringstream lines(table.report());
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        // Each line is split at its first '='. If a key repeats, the last line wins.
        run.report[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return run;
}

inline RoomOptions grabRoom() {
    RoomOptions o;
    o.grabMode = true;
    return o;
}

}  // namespace velmora::lord::testing
