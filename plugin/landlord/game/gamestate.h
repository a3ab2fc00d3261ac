#pragma once
// The game state every member of a Landlord table keeps; the snapshot text carries it.

#include <array>
#include <string>
#include <string_view>

#include "game/roomoptions.h"

namespace velmora::lord {

struct GameState {
    bool playing = false;  // a game is in progress (the share's Playing flag)
    bool biddingPhase = false;
    bool playPhase = false;  // from the end of the bidding until the game ends
    bool gameOver = false;   // the result has been computed
    bool landlordDecided = false;
    // Three no-bids voided the deal; nothing is accepted until the host's fresh deal arrives.
    // Not part of the snapshot: the snapshot of the redeal clears it.
    bool dealVoided = false;
    RoomOptions options;

    int turnSeat = 0;
    int lastPassSeat = -1;
    int leadSeat = 0;
    int landlordSeat = -1;
    int highBidSeat = 0;
    int bidPoints = 0;
    int gameCounter = -1;
    int gamesPlayed = 0;
    int multiplier = 1;

    std::array<std::string, 3> bottomCards;
    std::array<std::string, 3> hands;
    std::array<std::string, 3> lastAction;  // "?" for a pass
    std::array<std::string, 3> previousAction;
    std::string tableHand;
    std::array<bool, 3> readyFlags{};
    bool cardsShown = false;
    std::array<int, 3> timeoutCount{};
    std::array<int, 3> playCount{};

    bool grabPhase = false;
    std::array<bool, 3> grabDecided{};
    std::array<int, 3> grabValue{1, 1, 1};
    bool doublePhase = false;
    std::array<bool, 3> doubleDecided{};
    std::array<int, 3> doubleFactor{1, 1, 1};

    // Clock values: each member counts them itself, so replicas may differ in them.
    int elapsedSeconds = 0;
    int grabCounter = -1;
    int doubleCounter = -1;

    friend bool operator==(const GameState&, const GameState&) = default;
};

// What every replica must agree on: the state without the clock values (each member counts
// them itself) and without what the snapshot does not carry (previous actions, grab values).
GameState replicated(GameState state);

// The play proper: neither bidding, grabbing nor doubling, and not over.
inline bool inPlay(const GameState& s) {
    return s.playing && s.playPhase && !s.gameOver && !s.grabPhase && !s.doublePhase &&
           !s.biddingPhase && !s.dealVoided;
}

// "bidding", "grab", "double", "play", "over", "void" or "idle" (no game).
std::string_view phaseName(const GameState& s);

}  // namespace velmora::lord
