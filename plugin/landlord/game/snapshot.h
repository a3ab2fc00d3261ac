#pragma once
// The state snapshot text: comma-separated fields, numbers in lower-case hexadecimal (negative
// numbers as their 32-bit two's complement), card strings as they are.
//
// Fields 0..50 are the table's long-standing layout; fields 51..53 carry the play counts of the
// three seats, which the spring rule needs after a restore. Readers that know only 51 fields
// ignore them.

#include <optional>
#include <string>
#include <string_view>

#include "game/gamestate.h"

namespace velmora::lord {

inline constexpr int kSnapshotFields = 54;

// Room settings held by the client base; written into fields 48..50, never read back.
struct RoomSettings {
    int requiredRounds = 0;
    int pointMultiple = 1;
    int goldMultiple = 1;
};

std::string buildSnapshot(const GameState& s, const RoomSettings& settings);

// One field as the readers convert it: "$" + text as a 32-bit hexadecimal number, 0 for a
// missing or malformed field.
int snapshotNumber(std::string_view field);

// The snapshot parsed into a full state (every field 0..47 and the play counts). Numbers that
// are malformed read as 0; nullopt when a seat, count or flag is out of its range, a card field
// is not a set of cards, or a card is held twice - such a snapshot is refused as a whole.
std::optional<GameState> parseSnapshot(std::string_view text);

}  // namespace velmora::lord
