#pragma once
// What the table shows for a game state: buttons, marks, labels, card counts and which rows are
// face down. Pure: the table view evaluates it in its one update operation after every change.

#include <array>
#include <string>

#include "game/gamestate.h"
#include "rules/playcheck.h"

namespace velmora::lord {

// What the view knows beyond the replicated state.
struct TableViewInput {
    const GameState* state = nullptr;
    int ownSeat = 0;
    bool ownIsPlayer = false;     // seated, not watching
    bool watcherMayLook = false;  // a watcher allowed to see the seat's cards
    std::array<bool, 3> occupied{};
    std::array<bool, 3> unsynced{};
    bool trustee = false;
    // One-shot presses not yet answered by the table.
    bool bidPressed = false;
    bool grabPressed = false;
    bool doublePressed = false;
    // The ready button's extra condition: true when the view was created, a member left, or
    // the last result was shown or the game aborted; false once a game reached its play.
    bool readyOpen = true;
    bool showingPrevious = false;
    bool revealAll = false;  // the system marker "@@"
    std::string selection;   // the own row's selected cards
    // Seconds of the get-ready countdown shown on the clock, -1 for none.
    int readyCountdown = -1;
};

enum class StatusMark { None, Pass, NoBid, BidOne, BidTwo, Grab, NoGrab };

struct TableControls {
    // buttons
    bool ready = false;
    bool bid1 = false, bid2 = false, bid3 = false, noBid = false;
    bool grab = false, noGrab = false;
    bool doubleUp = false, noDouble = false;
    bool play = false, playEnabled = false;
    std::string playTip;  // the play error text (UTF-8)
    bool pass = false, autoSelect = false;
    bool showCards = false;
    bool sort = false;
    bool prior = false, resume = false;
    bool trustee = false, untrustee = false, trusteeBanner = false;
    // per seat
    std::array<bool, 3> readyMark{};
    std::array<bool, 3> doubleMark{};
    std::array<bool, 3> offlineMark{};
    std::array<StatusMark, 3> status{};
    std::array<bool, 3> faceDown{};    // hand rows
    std::array<int, 3> cardCount{};    // -1 when no count label is shown
    std::array<bool, 3> lordColour{};  // nickname drawn in the landlord's colour
    int landlordMark = -1;             // seat, or -1
    bool shownMark = false;
    bool bottomFaceDown = false;
    bool baseLabels = false;
    int base = 1;
    int multiplier = 1;
    bool clock = false;
    int clockSeat = -1;  // -1 centred
};

TableControls computeControls(const TableViewInput& in);

}  // namespace velmora::lord
