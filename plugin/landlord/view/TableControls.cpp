/*
 * Works out, from the replicated game state and the view's own flags, which buttons, marks and
 * labels the table shows. computeControls is one pass over that input: the button conditions
 * first, with the play button asking CheckPlay about the current selection, then the marks,
 * face-down rows and card counts for each seat, then the bidding status marks, the base and
 * multiplier labels and the clock. Without a state every field keeps its default.
 */
#include "view/TableControls.h"

#include <algorithm>

namespace velmora::lord {

TableControls computeControls(const TableViewInput& in) {
    TableControls c;
    if (!in.state) return c;
    const GameState& s = *in.state;
    const int own = in.ownSeat;
    // An own seat outside 0..2 shows no player buttons; ownIndex falls back to 0 only to keep
    // array reads in range.
    const bool validOwn = own >= 0 && own < 3;
    const bool player = in.ownIsPlayer && validOwn;
    const bool running = s.playing;
    const bool ownTurn = validOwn && s.turnSeat == own;
    const auto ownIndex = static_cast<std::size_t>(validOwn ? own : 0);

    c.ready = player && !running && !s.readyFlags[ownIndex] && in.readyOpen;

    if (player && running && s.biddingPhase && !s.dealVoided && ownTurn && !in.bidPressed) {
        // Bid 1 only before any bid, bid 2 only below two points; bid 3 and no bid always. With
        // bidPoints 1 the player sees bid 2, bid 3 and no bid.
        c.bid1 = s.bidPoints == 0;
        c.bid2 = s.bidPoints < 2;
        c.bid3 = c.noBid = true;
    }
    if (player && running && s.grabPhase && ownTurn && !s.grabDecided[ownIndex] && !in.grabPressed)
        c.grab = c.noGrab = true;
    // Unlike bidding and grabbing, doubling does not wait for the own turn.
    if (player && running && s.doublePhase && !s.doubleDecided[ownIndex] && !in.doublePressed)
        c.doubleUp = c.noDouble = true;

    if (player && inPlay(s) && ownTurn && !s.hands[ownIndex].empty()) {
        c.play = true;
        PlayState ps;
        for (std::size_t i = 0; i < 3; ++i) ps.hands[i] = s.hands[i];
        ps.turnSeat = s.turnSeat;
        ps.leadSeat = s.leadSeat;
        ps.tableHand = s.tableHand;
        // CheckPlay works on a copy holding only the hands, turn, lead and table hand; any result
        // but None disables the play button and leaves its error text as the tip.
        const PlayError error = CheckPlay(ps, own, in.selection);
        c.playEnabled = error == PlayError::None;
        c.playTip = std::string(PlayErrorText(error));
        // Pass and auto-select appear only when following, never when the own seat leads.
        c.pass = c.autoSelect = own != s.leadSeat;
    }
    c.showCards = player && s.options.mayShowCards && !s.cardsShown && ownTurn && s.playPhase &&
                  !s.gameOver && s.landlordSeat == own && s.hands[ownIndex].size() == 20;
    c.sort = running;
    c.prior = running && !in.showingPrevious;
    c.resume = running && in.showingPrevious;
    c.trustee = player && !in.trustee;
    c.untrustee = player && in.trustee;
    c.trusteeBanner = player && in.trustee && running;

    const bool play = s.playPhase && running;
    for (int seat = 0; seat < 3; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        c.readyMark[i] = s.readyFlags[i] && !running && in.occupied[i];
        c.doubleMark[i] = play && s.doubleFactor[i] == 2;
        c.offlineMark[i] = running && in.unsynced[i];
        // A last action of "?" shows as Pass for every seat except the one whose turn it is.
        if (inPlay(s) && seat != s.turnSeat && s.lastAction[i] == "?")
            c.status[i] = StatusMark::Pass;
        if (running && s.grabPhase && seat != s.turnSeat && s.grabDecided[i])
            c.status[i] = s.grabValue[i] == 2 ? StatusMark::Grab : StatusMark::NoGrab;
        c.lordColour[i] = play && s.landlordSeat == seat;

        // Face-down rules.
        bool down = false;
        // Outside a running game, or with revealAll, no row is face down. The own row is face down
        // only for a watcher not allowed to look; another seat's row unless it is the landlord who
        // showed cards.
        if (running && !in.revealAll) {
            if (seat == own)
                down = !in.ownIsPlayer && !in.watcherMayLook;
            else
                down = !(s.cardsShown && s.landlordSeat == seat);
        }
        c.faceDown[i] = down;
        const int n = static_cast<int>(s.hands[i].size());
        // The count label is only for other seats whose row is face down and not empty; with
        // hideCardCount it shows only at two cards or fewer, so five cards give −1.
        c.cardCount[i] =
            running && seat != own && down && n > 0 && (!s.options.hideCardCount || n <= 2) ? n
                                                                                            : -1;
    }
    // These marks are set after the loop, so they replace a Pass or grab mark set there for the
    // same seat.
    if (running && s.biddingPhase) {
        if (s.lastPassSeat >= 0 && s.lastPassSeat < 3)
            c.status[static_cast<std::size_t>(s.lastPassSeat)] = StatusMark::NoBid;
        if ((s.bidPoints == 1 || s.bidPoints == 2) && s.highBidSeat >= 0 && s.highBidSeat < 3)
            c.status[static_cast<std::size_t>(s.highBidSeat)] =
                s.bidPoints == 1 ? StatusMark::BidOne : StatusMark::BidTwo;
    }
    if (play && s.landlordSeat >= 0) c.landlordMark = s.landlordSeat;
    c.shownMark = play && s.cardsShown;
    c.bottomFaceDown = running && !in.revealAll && (s.biddingPhase || s.grabPhase || s.doublePhase);
    c.baseLabels = play || (s.gameOver && s.bidPoints > 0);
    c.base = std::max(s.bidPoints, 1);
    c.multiplier = s.multiplier;
    // The clock follows the turn; centred in the double phase.
    if (running && !s.gameOver && !s.dealVoided) {
        c.clock = true;
        c.clockSeat = s.doublePhase ? -1 : s.turnSeat;
    } else if (c.ready && in.readyCountdown >= 0) {
        c.clock = true;
        c.clockSeat = -1;
    }
    return c;
}

}  // namespace velmora::lord
