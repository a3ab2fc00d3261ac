/*
 * Encodes and decodes the fixed-size game messages. Writer allocates a zero-filled buffer of the
 * message's exact size with the type in byte 0, then writes fields at fixed offsets. Reader first
 * checks size and type with fits, then reads the same offsets, and each field check returns false
 * on an out-of-range value. seatOnly and seatValue cover the layouts that are just a seat, or a
 * seat plus an int32. Every builder and its reader must agree offset for offset.
 */
#include "game/messages.h"

#include "rules/cards.h"

namespace velmora::lord {

namespace {

// The upper bound readPlayStarts accepts for the multiplier, 2^30.
constexpr int kMaxMultiplier = 1 << 30;

class Writer {
public:
    // The zero fill leaves card padding and any unwritten bytes at zero. Nothing checks offsets
    // against size, so callers must stay inside the buffer.
    Writer(MessageType type, std::size_t size) : m_bytes(size, '\0') {
        m_bytes[0] = static_cast<char>(type);
    }
    // Only the low 8 bits are kept, so 258 is written as 2.
    void byte(std::size_t at, int v) { m_bytes[at] = static_cast<char>(v & 0xFF); }
    // Little-endian: 0x01020304 becomes the bytes 04 03 02 01, and -1 becomes FF FF FF FF.
    void int32(std::size_t at, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    // A length byte is followed by the codes. Codes beyond kMaxHandCards are dropped, and the rest
    // of the field stays zero.
    void cards(std::size_t at, std::string_view c) {
        const std::size_t n = std::min<std::size_t>(c.size(), kMaxHandCards);
        m_bytes[at] = static_cast<char>(n);
        for (std::size_t i = 0; i < n; ++i) m_bytes[at + 1 + i] = c[i];
    }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// Bounds were checked by `fits` before any read.
class Reader {
public:
    explicit Reader(std::string_view p) : m_p(p) {}
    // The length must match exactly, so a payload with the right prefix plus extra bytes is
    // refused.
    bool fits(MessageType type, std::size_t size) const {
        return m_p.size() == size &&
               static_cast<std::uint8_t>(m_p[0]) == static_cast<std::uint8_t>(type);
    }
    // Reading as unsigned makes bytes 0x80..0xFF come back as 128..255, never negative.
    int byte(std::size_t at) const { return static_cast<unsigned char>(m_p[at]); }
    std::int32_t int32(std::size_t at) const {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= std::uint32_t{static_cast<unsigned char>(m_p[at + i])} << (8 * i);
        return static_cast<std::int32_t>(u);
    }
    // out is written even when the check fails; callers then discard it.
    bool seat(std::size_t at, int& out) const {
        out = byte(at);
        return out <= 2;
    }
    // Only 0 and 1 pass; 1 means true, and 2 or more is refused.
    bool flag(std::size_t at, bool& out) const {
        const int v = byte(at);
        out = v == 1;
        return v <= 1;
    }
    bool cards(std::size_t at, std::string& out) const {
        const int n = byte(at);
        // An oversized length fails here, before substr. The padding bytes after the codes are
        // never checked.
        if (n > kMaxHandCards) return false;
        out.assign(m_p.substr(at + 1, static_cast<std::size_t>(n)));
        return IsValidCardSet(out);
    }

private:
    std::string_view m_p;
};

Bytes seatOnly(MessageType type, std::size_t size, int seat) {
    Writer w(type, size);
    w.byte(1, seat);
    return w.take();
}

// The layout is the seat at byte 1 and the int32 at bytes 2..5, which fills a 6-byte message. The
// 7-byte Bid layout leaves byte 6 zero.
Bytes seatValue(MessageType type, std::size_t size, int seat, int value) {
    Writer w(type, size);
    w.byte(1, seat);
    w.int32(2, value);
    return w.take();
}

std::optional<int> readSeatOnly(std::string_view p, MessageType type, std::size_t size) {
    Reader r(p);
    int seat = 0;
    if (!r.fits(type, size) || !r.seat(1, seat)) return std::nullopt;
    return seat;
}

std::optional<SeatValue> readSeatValue(std::string_view p, MessageType type, std::size_t size,
                                       int low, int high) {
    Reader r(p);
    SeatValue m;
    if (!r.fits(type, size) || !r.seat(1, m.seat)) return std::nullopt;
    m.value = r.int32(2);
    // Both bounds are inclusive, so a grab accepts exactly kGrabNo..kGrabYes.
    if (m.value < low || m.value > high) return std::nullopt;
    return m;
}

}  // namespace

// Only the first byte is read, without the length and range checks the readers apply.
std::optional<std::uint8_t> messageType(std::string_view payload) {
    if (payload.empty()) return std::nullopt;
    return static_cast<std::uint8_t>(payload[0]);
}

Bytes buildPlay(int seat, std::string_view cards) {
    Writer w(MessageType::Play, kPlaySize);
    w.byte(1, seat);
    w.cards(2, cards);
    return w.take();
}
Bytes buildPass(int seat) {
    return seatOnly(MessageType::Pass, kPassSize, seat);
}
Bytes buildBid(int seat, int value) {
    return seatValue(MessageType::Bid, kBidSize, seat, value);
}
Bytes buildShowCards(int seat) {
    return seatOnly(MessageType::ShowCards, kShowCardsSize, seat);
}
Bytes buildGrab(int seat, int value) {
    return seatValue(MessageType::Grab, kGrabSize, seat, value);
}
Bytes buildDouble(int seat, int value) {
    return seatValue(MessageType::Double, kDoubleSize, seat, value);
}
// The Check layout is seats at bytes 1 and 2, then card fields at 3..23 and 24..44, which adds up
// to 45 bytes.
Bytes buildCheck(const CheckMsg& m) {
    Writer w(MessageType::Check, kCheckSize);
    w.byte(1, m.turnSeat);
    w.byte(2, m.leadSeat);
    w.cards(3, m.tableHand);
    w.cards(24, m.turnHand);
    return w.take();
}
Bytes buildForcedPlay(const ForcedPlayMsg& m) {
    Writer w(MessageType::ForcedPlay, kForcedPlaySize);
    w.byte(1, m.seat);
    w.cards(2, m.cards);
    // The timeout byte sits at 23, right after the card field at 2..22.
    w.byte(23, m.timeout ? 1 : 0);
    return w.take();
}
Bytes buildForcedPass(int seat, bool timeout) {
    Writer w(MessageType::ForcedPass, kForcedPassSize);
    w.byte(1, seat);
    w.byte(2, timeout ? 1 : 0);
    return w.take();
}
// The layout is the landlord at byte 1, factors at 2, 6 and 10, card fields at 14, 35 and 56, bid
// points at 77 and the multiplier at 81..84, 85 bytes in all.
Bytes buildPlayStarts(const PlayStartsMsg& m) {
    Writer w(MessageType::PlayStarts, kPlayStartsSize);
    w.byte(1, m.landlord);
    for (std::size_t i = 0; i < 3; ++i) w.int32(2 + 4 * i, m.doubleFactor[i]);
    for (std::size_t i = 0; i < 3; ++i) w.cards(14 + kCardFieldSize * i, m.hands[i]);
    w.int32(77, m.bidPoints);
    w.int32(81, m.multiplier);
    return w.take();
}
Bytes buildForcedBid(int seat) {
    Bytes b = seatValue(MessageType::ForcedBid, kForcedBidSize, seat, kBidNone);
    // Byte 6 is set after the value is written; readForcedBid does not look at it.
    b[6] = 1;
    return b;
}
Bytes buildLandlordHand(int seat, std::string_view cards) {
    Writer w(MessageType::LandlordHand, kLandlordHandSize);
    w.byte(1, seat);
    w.cards(2, cards);
    return w.take();
}
Bytes buildForcedGrab(int seat) {
    return seatValue(MessageType::ForcedGrab, kForcedGrabSize, seat, kGrabNo);
}

std::optional<SeatCards> readPlay(std::string_view p) {
    Reader r(p);
    SeatCards m;
    if (!r.fits(MessageType::Play, kPlaySize) || !r.seat(1, m.seat) || !r.cards(2, m.cards))
        return std::nullopt;
    return m;
}
std::optional<int> readPass(std::string_view p) {
    return readSeatOnly(p, MessageType::Pass, kPassSize);
}
std::optional<SeatValue> readBid(std::string_view p) {
    // A bid accepts 1 through kBidNone, so "no bid" is itself a valid value.
    return readSeatValue(p, MessageType::Bid, kBidSize, 1, kBidNone);
}
std::optional<int> readShowCards(std::string_view p) {
    return readSeatOnly(p, MessageType::ShowCards, kShowCardsSize);
}
std::optional<SeatValue> readGrab(std::string_view p) {
    return readSeatValue(p, MessageType::Grab, kGrabSize, kGrabNo, kGrabYes);
}
std::optional<SeatValue> readDouble(std::string_view p) {
    return readSeatValue(p, MessageType::Double, kDoubleSize, 1, 2);
}
std::optional<CheckMsg> readCheck(std::string_view p) {
    Reader r(p);
    CheckMsg m;
    if (!r.fits(MessageType::Check, kCheckSize) || !r.seat(1, m.turnSeat) ||
        !r.seat(2, m.leadSeat) || !r.cards(3, m.tableHand) || !r.cards(24, m.turnHand))
        return std::nullopt;
    return m;
}
std::optional<ForcedPlayMsg> readForcedPlay(std::string_view p) {
    Reader r(p);
    ForcedPlayMsg m;
    if (!r.fits(MessageType::ForcedPlay, kForcedPlaySize) || !r.seat(1, m.seat) ||
        !r.cards(2, m.cards) || !r.flag(23, m.timeout))
        return std::nullopt;
    return m;
}
std::optional<SeatFlag> readForcedPass(std::string_view p) {
    Reader r(p);
    SeatFlag m;
    if (!r.fits(MessageType::ForcedPass, kForcedPassSize) || !r.seat(1, m.seat) ||
        !r.flag(2, m.flag))
        return std::nullopt;
    return m;
}
std::optional<PlayStartsMsg> readPlayStarts(std::string_view p) {
    Reader r(p);
    PlayStartsMsg m;
    if (!r.fits(MessageType::PlayStarts, kPlayStartsSize) || !r.seat(1, m.landlord))
        return std::nullopt;
    std::string all;
    for (std::size_t i = 0; i < 3; ++i) {
        m.doubleFactor[i] = r.int32(2 + 4 * i);
        // Each double factor must be exactly 1 or 2.
        if (m.doubleFactor[i] < 1 || m.doubleFactor[i] > 2) return std::nullopt;
        if (!r.cards(14 + kCardFieldSize * i, m.hands[i])) return std::nullopt;
        all += m.hands[i];
    }
    m.bidPoints = r.int32(77);
    m.multiplier = r.int32(81);
    if (m.bidPoints < 0 || m.bidPoints > 3 || m.multiplier < 1 || m.multiplier > kMaxMultiplier)
        return std::nullopt;
    // The three hands together hold each card once (at most 54 codes, IsValidCardSet caps 20).
    std::uint64_t seen = 0;
    // Each code sets its CardIndex bit in the mask. A bit that is already set means one card
    // appears in two hands, and the frame is refused.
    for (char c : all) {
        const auto bit = std::uint64_t{1} << CardIndex(c);
        if (seen & bit) return std::nullopt;
        seen |= bit;
    }
    return m;
}
std::optional<int> readForcedBid(std::string_view p) {
    Reader r(p);
    int seat = 0;
    if (!r.fits(MessageType::ForcedBid, kForcedBidSize) || !r.seat(1, seat) ||
        r.int32(2) != kBidNone)
        return std::nullopt;
    return seat;
}
std::optional<SeatCards> readLandlordHand(std::string_view p) {
    Reader r(p);
    SeatCards m;
    if (!r.fits(MessageType::LandlordHand, kLandlordHandSize) || !r.seat(1, m.seat) ||
        !r.cards(2, m.cards))
        return std::nullopt;
    return m;
}
std::optional<int> readForcedGrab(std::string_view p) {
    Reader r(p);
    int seat = 0;
    if (!r.fits(MessageType::ForcedGrab, kForcedGrabSize) || !r.seat(1, seat) ||
        r.int32(2) != kGrabNo)
        return std::nullopt;
    return seat;
}

}  // namespace velmora::lord
