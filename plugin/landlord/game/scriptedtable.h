#pragma once
// One table driven by text events, as `lordtool game` reads them: three seated members and the
// game host (a watcher), every event applied as every member applies it.
//
//   bid SEAT V | grab SEAT V | double SEAT V | show SEAT | play SEAT CARDS | pass SEAT | tick [N]
//
// event() answers "ok" or "refused", and for a tick "ok" or what happened in it ("forced bid
// 1 4", "forced grab 2 1", "doubles closed", "forced pass 0 [timeout]", "forced play 0 C
// timeout", "trustee bid|play|pass ...", "abort"), joined by "; ". report() gives the final
// key=value lines.

#include <memory>
#include <string>

#include "game/roomoptions.h"
#include "rules/deal.h"

namespace velmora::lord {

class LordTable;

class ScriptedTable {
public:
    // The table starts in the bidding with the deal and the bidding opened by `firstSeat`.
    ScriptedTable(const RoomOptions& options, const Deal& deal, int firstSeat);
    ~ScriptedTable();

    std::string event(const std::string& line);
    std::string report() const;
    // The deal was voided or the game is over: every later event is refused.
    bool finished() const;
    LordTable& table();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora::lord
