#pragma once
// A player without a window: the game core of one seat driven by the trustee's choices. The
// trustee never bids, so the decisions the trustee does not make (bid, grab, double, show the
// cards) are drawn from an injected generator; plays and passes are the trustee's.

#include "game/effects.h"
#include "game/lordgame.h"
#include "rules/deal.h"

namespace velmora::lord {

class HeadlessPlayer {
public:
    HeadlessPlayer(LordGame& game, RandomSource& random) : m_game(game), m_random(random) {}

    // Presses whatever the seat may press now; true when something was sent or applied.
    bool act(Effects& out);

private:
    LordGame& m_game;
    RandomSource& m_random;
};

}  // namespace velmora::lord
