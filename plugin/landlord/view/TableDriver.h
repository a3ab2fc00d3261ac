#pragma once
// A seeded game on an in-process table for the view's tests, benchmark and screenshots: three
// headless seats and a watcher that is game host, advanced one action or one second at a time
// until a condition on seat 0's state holds. Seat 0's moves can also be pressed by hand.

#include <array>
#include <functional>
#include <memory>

#include "game/headlessplayer.h"
#include "game/lordtable.h"

namespace velmora::lord {

class TableDriver {
public:
    explicit TableDriver(std::uint64_t seed, RoomOptions options = {});

    LordTable& table() { return m_table; }
    LordGame& own() { return m_table.member(0); }
    const GameState& state() const { return m_table.member(0).state(); }

    // Every seat presses ready; the room side makes the host, who deals on its next second.
    void readyAll();
    // Plays (seat 0 too, unless `ownByHand`) until `done` holds; false after `maxSteps`.
    bool advanceUntil(const std::function<bool(const GameState&)>& done, bool ownByHand = false,
                      int maxSteps = 2000);
    // Posts the effects of member `i` and delivers everything.
    void post(int i, Effects& out);

private:
    LordTable m_table;
    std::array<std::unique_ptr<SeededRandom>, 3> m_random;
    std::array<std::unique_ptr<HeadlessPlayer>, 3> m_players;
};

}  // namespace velmora::lord
