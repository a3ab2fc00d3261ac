/*
 * A seat played without a window: act() looks at the core's state and roles and presses at most
 * one button per call, drawing bid, grab, double and show-cards decisions from the generator and
 * leaving plays and passes to the trustee logic.
 */
#include "game/headlessplayer.h"

#include "game/messages.h"

namespace velmora::lord {

bool HeadlessPlayer::act(Effects& out) {
    const GameState& s = m_game.state();
    const TableRoles& r = m_game.roles();
    if (!r.ownIsPlayer || !s.playing || s.gameOver) return false;
    const bool ownTurn = s.turnSeat == r.ownSeat;
    if (s.biddingPhase) {
        if (!ownTurn) return false;
        const int raise = s.bidPoints + 1;
        // A bid is possible only below 3 points; bidPoints 3 gives raise 4, so the seat always
        // declines, and otherwise a draw of 0 also declines.
        const bool bid = raise <= 3 && DrawBelow(m_random, 3) != 0;
        return m_game.pressBid(bid ? raise : kBidNone, out);
    }
    if (s.grabPhase) {
        if (!ownTurn) return false;
        return m_game.pressGrab(DrawBelow(m_random, 3) == 0 ? kGrabYes : kGrabNo, out);
    }
    // Doubling needs no turn check, since the core's canDouble decides.
    if (s.doublePhase) return m_game.pressDouble(DrawBelow(m_random, 3) == 0 ? 2 : 1, out);
    if (!ownTurn) return false;
    if (!s.cardsShown && s.landlordSeat == r.ownSeat && DrawBelow(m_random, 4) == 0 &&
        m_game.pressShowCards(out))
        return true;
    // Plays and passes reuse the trustee's choice, so the same press guards apply.
    return m_game.trusteeAct(out);
}

}  // namespace velmora::lord
