#pragma once
// Which sound files an event of the Landlord table plays: the event table, the voice tables of
// the announcements, and the moves read from two successive game states. Pure, no Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/gamestate.h"

namespace velmora::lord {

// The voice digit: the low bit of the member record's male flag (1 male, 0 female); a seat
// without a member speaks with 0.
int voiceDigit(std::optional<unsigned char> maleFlag);

// Voiced files of the bidding and the show ("One1.wav", "NoDeclare0.wav", ...); empty for a
// value that has no sound.
std::string bidSound(int value, int voice);   // 1..3 points, 4 no bid
std::string grabSound(int value, int voice);  // 2 grab, 1 no grab
std::string showSound(int voice);
// "Pass%d.wav", or "Pass.wav" with the voice option off.
std::string passSound(bool voiceOption, int voice);

// The announcement of a played hand: "(voice-number).wav" from the single table by rank index,
// the pair table, or the type table; empty for anything outside its table.
std::string announcement(std::string_view cards, int voice);

// Everything a play sounds, in order. `beatsOther`: the play beats a hand another seat played.
std::vector<std::string> playSounds(std::string_view cards, bool beatsOther, bool voiceOption,
                                    int voice);

// "Clock.wav" for the own turn's last five seconds, except in the grab and double phases.
std::string clockSound(int secondsLeft, bool ownTurn, const GameState& state);
std::string resultSound(long long pointChange, long long goldChange);

// A move as the sounds need it, read from two successive states of one member.
struct SoundMove {
    enum class Kind { Bid, Grab, Show, Pass, Play } kind = Kind::Play;
    int seat = 0;
    int value = 0;      // the bid (4 = no bid) or grab value
    std::string cards;  // the play
    bool beatsOther = false;
};
// The moves that lead from `before` to `after` (one applied request: a bid, grab, show, play or
// pass). A snapshot that replaces the state may read as moves too; callers feed only applied
// moves.
std::vector<SoundMove> movesBetween(const GameState& before, const GameState& after);

}  // namespace velmora::lord
