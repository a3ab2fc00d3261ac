#pragma once
// The binary game messages that the Landlord views of one table exchange: the requests (sent by
// a member for its own seat, or the host's check) and the results (sent by the game host).
//
// Byte 0 is the type; seats are one byte 0..2; integers are 32-bit signed little-endian; a card
// field is 21 bytes: a length byte 0..20, the codes, zeros. Every reader checks the exact
// length, every seat, value and card field, and answers nullopt for anything else, so a bad
// frame is refused, never half-read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::lord {

using Bytes = std::string;  // a payload: raw bytes

enum class MessageType : std::uint8_t {
    // requests (channel request)
    Play = 0,
    Pass = 3,
    Bid = 9,
    ShowCards = 17,
    Grab = 21,
    Double = 22,
    Check = 32,
    // results (channel result)
    ForcedPlay = 2,
    ForcedPass = 5,
    PlayStarts = 6,
    ForcedBid = 16,
    LandlordHand = 23,
    ForcedGrab = 24,
};

inline constexpr int kCardFieldSize = 21;
inline constexpr int kBidNone = 4;  // "no bid"
inline constexpr int kGrabYes = 2;
inline constexpr int kGrabNo = 1;

inline constexpr std::size_t kPlaySize = 23;
inline constexpr std::size_t kPassSize = 2;
inline constexpr std::size_t kBidSize = 7;
inline constexpr std::size_t kShowCardsSize = 2;
inline constexpr std::size_t kGrabSize = 6;
inline constexpr std::size_t kDoubleSize = 6;
inline constexpr std::size_t kCheckSize = 45;
inline constexpr std::size_t kForcedPlaySize = 24;
inline constexpr std::size_t kForcedPassSize = 3;
inline constexpr std::size_t kPlayStartsSize = 85;
inline constexpr std::size_t kForcedBidSize = 7;
inline constexpr std::size_t kLandlordHandSize = 23;
inline constexpr std::size_t kForcedGrabSize = 6;

struct SeatCards {
    int seat = 0;
    std::string cards;
};
struct SeatValue {
    int seat = 0;
    int value = 0;
};
struct SeatFlag {
    int seat = 0;
    bool flag = false;  // a forced move that counts as a timeout
};
struct ForcedPlayMsg {
    int seat = 0;
    std::string cards;
    bool timeout = false;
};
struct CheckMsg {
    int turnSeat = 0;
    int leadSeat = 0;
    std::string tableHand;
    std::string turnHand;
};
struct PlayStartsMsg {
    int landlord = 0;
    std::array<int, 3> doubleFactor{1, 1, 1};
    std::array<std::string, 3> hands;
    int bidPoints = 0;
    int multiplier = 1;
};

// Type byte of a payload, or nullopt for an empty one.
std::optional<std::uint8_t> messageType(std::string_view payload);

// Builders. Card strings longer than 20 codes are cut to 20.
Bytes buildPlay(int seat, std::string_view cards);
Bytes buildPass(int seat);
Bytes buildBid(int seat, int value);
Bytes buildShowCards(int seat);
Bytes buildGrab(int seat, int value);
Bytes buildDouble(int seat, int value);
Bytes buildCheck(const CheckMsg& m);
Bytes buildForcedPlay(const ForcedPlayMsg& m);
Bytes buildForcedPass(int seat, bool timeout);
Bytes buildPlayStarts(const PlayStartsMsg& m);
Bytes buildForcedBid(int seat);
Bytes buildLandlordHand(int seat, std::string_view cards);
Bytes buildForcedGrab(int seat);

// Readers: the payload's type byte must match, the length must be exact, seats 0..2, values in
// their range (bid 1..4, grab and double 1..2, flags 0/1, bid points 0..3, multiplier >= 1),
// card fields at most 20 distinct card codes (hands of a play-starts disjoint).
std::optional<SeatCards> readPlay(std::string_view p);
std::optional<int> readPass(std::string_view p);
std::optional<SeatValue> readBid(std::string_view p);
std::optional<int> readShowCards(std::string_view p);
std::optional<SeatValue> readGrab(std::string_view p);
std::optional<SeatValue> readDouble(std::string_view p);
std::optional<CheckMsg> readCheck(std::string_view p);
std::optional<ForcedPlayMsg> readForcedPlay(std::string_view p);
std::optional<SeatFlag> readForcedPass(std::string_view p);
std::optional<PlayStartsMsg> readPlayStarts(std::string_view p);
std::optional<int> readForcedBid(std::string_view p);
std::optional<SeatCards> readLandlordHand(std::string_view p);
std::optional<int> readForcedGrab(std::string_view p);

}  // namespace velmora::lord
