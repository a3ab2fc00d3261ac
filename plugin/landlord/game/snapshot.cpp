/*
 * Writes and reads the state snapshot text. buildSnapshot appends each field as lower-case hex or
 * raw card text, each followed by a comma, and drops the final comma. parseSnapshot splits the
 * text on commas and reads fields by index, so missing ones read as empty or 0. It then checks
 * seats, counts, factors and card fields, refusing the whole snapshot on the first failure.
 * replicated resets a state's timing and transient fields, and phaseName names the current phase
 * for reports.
 */
#include "game/snapshot.h"

#include <cstdint>
#include <vector>

#include "rules/cards.h"

namespace velmora::lord {

namespace {

// 1 << 30 = 1073741824, the largest multiplier a parsed snapshot may carry.
constexpr int kMaxMultiplier = 1 << 30;
// 1 << 20 = 1048576, the bound for counters, elapsed seconds and per-seat counts.
constexpr int kMaxCount = 1 << 20;

// The value is taken as uint32, so negatives are written in two's complement (-1 gives
// "ffffffff"). Digits are collected least significant first and emitted reversed. The do-while
// writes "0" for zero, and 8 digits cover all 32 bits.
void hex(std::string& out, int value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    auto u = static_cast<std::uint32_t>(value);
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kDigits[u & 15];
        u >>= 4;
    } while (u != 0);
    while (n > 0) out.push_back(buf[--n]);
}

// Splits on every comma and keeps empty pieces: "a,,b" gives "a", "", "b", and empty text gives
// one empty field. For the last piece, comma is npos and substr takes the rest.
class Fields {
public:
    explicit Fields(std::string_view text) {
        std::size_t start = 0;
        for (;;) {
            const auto comma = text.find(',', start);
            m_fields.push_back(text.substr(start, comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    // An index past the end reads as empty, so number gives 0 and flag false. A 51-field snapshot
    // therefore reads play counts 0.
    std::string_view text(int i) const {
        return i < static_cast<int>(m_fields.size()) ? m_fields[static_cast<std::size_t>(i)]
                                                     : std::string_view{};
    }
    int number(int i) const { return snapshotNumber(text(i)); }
    bool flag(int i) const { return number(i) != 0; }

private:
    std::vector<std::string_view> m_fields;
};

bool inRange(int v, int low, int high) {
    return v >= low && v <= high;
}

}  // namespace

// Up to 8 hex digits of either case. Empty, longer or non-hex text gives 0. "1e" gives 30, and
// "ffffffff" converts back to -1, matching hex().
int snapshotNumber(std::string_view field) {
    if (field.empty() || field.size() > 8) return 0;
    std::uint32_t u = 0;
    for (char c : field) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return 0;
        u = (u << 4) | static_cast<std::uint32_t>(d);
    }
    return static_cast<int>(u);
}

std::string buildSnapshot(const GameState& s, const RoomSettings& settings) {
    std::string out;
    out.reserve(256);
    auto num = [&out](int v) {
        hex(out, v);
        out.push_back(',');
    };
    auto str = [&out](std::string_view v) {
        out.append(v);
        out.push_back(',');
    };
    num(s.playing);
    num(s.biddingPhase);
    num(s.playPhase);
    num(s.gameOver);
    num(s.options.hideCardCount);
    num(s.options.mayShowCards);
    num(s.options.grabMode);
    num(s.options.playTime);
    num(s.turnSeat);
    num(s.lastPassSeat);
    num(s.leadSeat);
    num(s.landlordSeat);
    num(s.highBidSeat);
    num(s.bidPoints);
    num(s.gameCounter);
    num(s.gamesPlayed);
    num(s.multiplier);
    for (const auto& c : s.bottomCards) str(c);
    for (const auto& c : s.hands) str(c);
    for (const auto& c : s.lastAction) str(c);
    str(s.tableHand);
    for (bool f : s.readyFlags) num(f);
    num(s.elapsedSeconds);
    num(s.cardsShown);
    for (int t : s.timeoutCount) num(t);
    num(s.grabPhase);
    num(s.grabCounter);
    for (bool f : s.grabDecided) num(f);
    num(s.doublePhase);
    num(s.doubleCounter);
    for (bool f : s.doubleDecided) num(f);
    for (int f : s.doubleFactor) num(f);
    num(settings.requiredRounds);
    num(settings.pointMultiple);
    num(settings.goldMultiple);
    for (int p : s.playCount) num(p);
    // Removes the trailing comma. out always holds at least one field here.
    out.pop_back();
    return out;
}

std::optional<GameState> parseSnapshot(std::string_view text) {
    const Fields f(text);
    GameState s;
    s.playing = f.flag(0);
    s.biddingPhase = f.flag(1);
    s.playPhase = f.flag(2);
    s.gameOver = f.flag(3);
    s.options.hideCardCount = f.flag(4);
    s.options.mayShowCards = f.flag(5);
    s.options.grabMode = f.flag(6);
    // A playTime of 0 (missing or malformed) keeps the default. Any other value must lie in
    // 1..999.
    const int playTime = f.number(7);
    if (playTime != 0) {
        if (!inRange(playTime, kMinPlayTime, kMaxPlayTime)) return std::nullopt;
        s.options.playTime = playTime;
    }
    s.turnSeat = f.number(8);
    s.lastPassSeat = f.number(9);
    s.leadSeat = f.number(10);
    s.landlordSeat = f.number(11);
    s.highBidSeat = f.number(12);
    s.bidPoints = f.number(13);
    s.gameCounter = f.number(14);
    s.gamesPlayed = f.number(15);
    s.multiplier = f.number(16);
    // A zero multiplier reads as 1 before its range check.
    if (s.multiplier == 0) s.multiplier = 1;
    // Landlord and last-pass seat may be -1 (written as "ffffffff"). The other seats must be 0..2,
    // and bid points 0..3.
    if (!inRange(s.turnSeat, 0, 2) || !inRange(s.lastPassSeat, -1, 2) ||
        !inRange(s.leadSeat, 0, 2) || !inRange(s.landlordSeat, -1, 2) ||
        !inRange(s.highBidSeat, 0, 2) || !inRange(s.bidPoints, 0, 3) ||
        !inRange(s.gameCounter, -1, kMaxCount) || !inRange(s.gamesPlayed, 0, kMaxCount) ||
        !inRange(s.multiplier, 1, kMaxMultiplier))
        return std::nullopt;

    // The hands hold each card once; the bottom cards are also in the landlord's hand once it
    // has taken them, so they are checked on their own.
    std::uint64_t seen = 0;
    // The bottom cards get their own mask because they also sit in the landlord's hand once taken.
    // Each bottom field holds at most one card, each hand at most kMaxHandCards. A card repeated
    // within or across hands fails.
    std::uint64_t bottomSeen = 0;
    auto takeCards = [](std::uint64_t& seen, std::string_view field, std::string& out,
                        std::size_t limit) {
        if (field.size() > limit || !IsValidCardSet(field)) return false;
        for (char c : field) {
            const auto bit = std::uint64_t{1} << CardIndex(c);
            if (seen & bit) return false;
            seen |= bit;
        }
        out.assign(field);
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!takeCards(bottomSeen, f.text(17 + i), s.bottomCards[static_cast<std::size_t>(i)], 1))
            return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (!takeCards(seen, f.text(20 + i), s.hands[static_cast<std::size_t>(i)], kMaxHandCards))
            return std::nullopt;
    // A last action may be "?" as well as a card set.
    for (int i = 0; i < 3; ++i) {
        const std::string_view a = f.text(23 + i);
        if (a != "?" && !IsValidCardSet(a)) return std::nullopt;
        s.lastAction[static_cast<std::size_t>(i)].assign(a);
    }
    if (!IsValidCardSet(f.text(26))) return std::nullopt;
    s.tableHand.assign(f.text(26));
    for (int i = 0; i < 3; ++i) s.readyFlags[static_cast<std::size_t>(i)] = f.flag(27 + i);
    s.elapsedSeconds = f.number(30);
    s.cardsShown = f.flag(31);
    for (int i = 0; i < 3; ++i) s.timeoutCount[static_cast<std::size_t>(i)] = f.number(32 + i);
    s.grabPhase = f.flag(35);
    s.grabCounter = f.number(36);
    for (int i = 0; i < 3; ++i) s.grabDecided[static_cast<std::size_t>(i)] = f.flag(37 + i);
    s.doublePhase = f.flag(40);
    s.doubleCounter = f.number(41);
    for (int i = 0; i < 3; ++i) s.doubleDecided[static_cast<std::size_t>(i)] = f.flag(42 + i);
    // A factor of 0 reads as 1, and the result must be 1 or 2.
    for (int i = 0; i < 3; ++i) {
        int& factor = s.doubleFactor[static_cast<std::size_t>(i)];
        factor = f.number(45 + i);
        if (factor == 0) factor = 1;
        if (!inRange(factor, 1, 2)) return std::nullopt;
    }
    // Fields 48..50, the room settings, are skipped; the play counts follow at 51..53.
    for (int i = 0; i < 3; ++i) s.playCount[static_cast<std::size_t>(i)] = f.number(51 + i);
    if (!inRange(s.elapsedSeconds, 0, kMaxCount) || !inRange(s.grabCounter, -1, kMaxCount) ||
        !inRange(s.doubleCounter, -1, kMaxCount))
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (!inRange(s.timeoutCount[static_cast<std::size_t>(i)], 0, kMaxCount) ||
            !inRange(s.playCount[static_cast<std::size_t>(i)], 0, kMaxCount))
            return std::nullopt;
    return s;
}

// Takes the state by value and returns it with the previous actions cleared, every grab value set
// to 1, elapsed seconds at 0 and both counters at -1.
GameState replicated(GameState state) {
    state.previousAction = {};
    state.grabValue = {1, 1, 1};
    state.elapsedSeconds = 0;
    state.grabCounter = -1;
    state.doubleCounter = -1;
    return state;
}

// Order decides ties: void wins over over, over over idle, and bidding over grab, double and play.
// A playing state with no phase flag also reads as "idle".
std::string_view phaseName(const GameState& s) {
    if (s.dealVoided) return "void";
    if (s.gameOver) return "over";
    if (!s.playing) return "idle";
    if (s.biddingPhase) return "bidding";
    if (s.grabPhase) return "grab";
    if (s.doublePhase) return "double";
    if (s.playPhase) return "play";
    return "idle";
}

}  // namespace velmora::lord
