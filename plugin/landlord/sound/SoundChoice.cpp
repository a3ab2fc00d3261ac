/*
 * Pure rules for choosing a sound file for each table event. Voiced names add a voice digit, and
 * hand announcements look up a number in a two-row table (one row for each voice bit) by rank or
 * hand-type code. playSounds puts the voice line before the effect. movesBetween compares two game
 * states and turns the differences into bid, grab, show, pass and play moves. An empty string
 * always means "no sound".
 */
#include "sound/SoundChoice.h"

#include <array>

#include "rules/cards.h"
#include "rules/handtype.h"

namespace velmora::lord {

namespace {

// Rows are chosen by the voice bit and columns by rank minus one. For example, a single ace from
// voice 0 gives rank 1, index 0, value 9, and so "(0-9).wav".
constexpr std::array<std::array<int, 15>, 2> kSingles = {{
    {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 11, 73, 18},
    {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 11, 74, 19},
}};
// There are only thirteen columns, so a pair of jokers has no announcement.
constexpr std::array<std::array<int, 13>, 2> kPairs = {{
    {35, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 32},
    {36, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 33},
}};
// Type codes 3..19.
constexpr std::array<std::array<int, 17>, 2> kTypes = {{
    {55, 49, 50, 67, 61, 62, 58, 57, 54, 54, 54, 54, 54, 54, 54, 54, 41},
    {57, 51, 52, 69, 63, 64, 60, 59, 56, 56, 56, 56, 56, 56, 56, 56, 43},
}};

std::string voiced(const char* name, int voice) {
    // For example, voiced("Pass", 1) gives "Pass1.wav".
    return name + std::to_string(voice) + ".wav";
}

std::string numbered(int voice, int number) {
    // For example, numbered(1, 74) gives "(1-74).wav".
    return "(" + std::to_string(voice) + "-" + std::to_string(number) + ").wav";
}

bool bombLike(HandType t) {
    return t == HandType::Bomb || t == HandType::Rocket;
}

}  // namespace

int voiceDigit(std::optional<unsigned char> maleFlag) {
    // Only the low bit counts: a flag of 3 gives 1 and 2 gives 0. With no member, the result is 0.
    return maleFlag ? (*maleFlag & 1) : 0;
}

std::string bidSound(int value, int voice) {
    // Any value other than 1 to 4 returns empty, so nothing plays.
    switch (value) {
        case 1:
            return voiced("One", voice);
        case 2:
            return voiced("Two", voice);
        case 3:
            return voiced("Three", voice);
        case 4:
            return voiced("NoDeclare", voice);
        default:
            return {};
    }
}

std::string grabSound(int value, int voice) {
    // Values other than 1 and 2 have no sound.
    if (value == 2) return voiced("Qiang", voice);
    if (value == 1) return voiced("NoQiang", voice);
    return {};
}

std::string showSound(int voice) {
    return voiced("Ming", voice);
}

std::string passSound(bool voiceOption, int voice) {
    // With the voice option off, the pass sound is the same unvoiced effect for every seat.
    return voiceOption ? voiced("Pass", voice) : "Pass.wav";
}

std::string announcement(std::string_view cards, int voice) {
    // Masking with 1 keeps the row index at 0 or 1 for any voice value.
    const auto v = static_cast<std::size_t>(voice & 1);
    const HandType type = ClassifyHand(cards);
    const int code = static_cast<int>(type);
    if (type == HandType::Single || type == HandType::Pair) {
        const int rank = VoiceIndex(cards.front()) + 1;  // 1 = ace .. 15 = big joker
        // The range checks keep the lookup inside the table. A rank outside it gives an empty
        // name.
        if (type == HandType::Single && rank >= 1 && rank <= 15)
            return numbered(voice & 1, kSingles[v][static_cast<std::size_t>(rank - 1)]);
        if (type == HandType::Pair && rank >= 1 && rank <= 13)
            return numbered(voice & 1, kPairs[v][static_cast<std::size_t>(rank - 1)]);
        return {};
    }
    // Type code 3 maps to index 0 and code 19 to index 16. Other codes have no announcement.
    if (code >= 3 && code <= 19)
        return numbered(voice & 1, kTypes[v][static_cast<std::size_t>(code - 3)]);
    return {};
}

std::vector<std::string> playSounds(std::string_view cards, bool beatsOther, bool voiceOption,
                                    int voice) {
    std::vector<std::string> out;
    const HandType type = ClassifyHand(cards);
    // Bombs and rockets are always announced, even when they beat a hand, and end with "Bomb.wav"
    // instead of "PutCard.wav".
    if (bombLike(type)) {
        if (voiceOption) {
            if (auto a = announcement(cards, voice); !a.empty()) out.push_back(a);
        }
        out.push_back("Bomb.wav");
        return out;
    }
    if (voiceOption) {
        // "Better" replaces the announcement only for a beating play whose type code is above 2.
        // For example, a triple "CcP" beating another hand gives "Better0.wav", while a beating
        // pair is still announced by rank.
        std::string a = beatsOther && static_cast<int>(type) > 2 ? voiced("Better", voice)
                                                                 : announcement(cards, voice);
        if (!a.empty()) out.push_back(a);
    }
    // The card effect is played whatever the voice option says.
    out.push_back("PutCard.wav");
    return out;
}

std::string clockSound(int secondsLeft, bool ownTurn, const GameState& state) {
    // The clock never ticks on another seat's turn or during the grab and double phases.
    if (!ownTurn || state.grabPhase || state.doublePhase) return {};
    return secondsLeft >= 1 && secondsLeft <= 5 ? "Clock.wav" : std::string();
}

std::string resultSound(long long pointChange, long long goldChange) {
    // Any positive change counts as a win. For example, -5 points with +3 gold gives "Win.wav".
    return pointChange > 0 || goldChange > 0 ? "Win.wav" : "Lose.wav";
}

std::vector<SoundMove> movesBetween(const GameState& before, const GameState& after) {
    std::vector<SoundMove> out;
    // If the game counter changed, a new game started between the two states, and its changes are
    // not read as moves.
    if (!before.playing || before.gameCounter != after.gameCounter) return out;
    // The actor is the seat whose turn it was before the change.
    const int actor = before.turnSeat;
    if (before.biddingPhase && actor >= 0 && actor < 3) {
        // A higher bid reads as a bid of the new value. Otherwise, a pass recorded for the actor
        // reads as "no bid" (4). The extra conditions catch a seat that passes again while
        // lastPassSeat already names it: the turn moved or the bidding ended.
        if (after.bidPoints > before.bidPoints)
            out.push_back({SoundMove::Kind::Bid, actor, after.bidPoints, {}, false});
        else if (after.lastPassSeat == actor &&
                 (before.lastPassSeat != actor || after.turnSeat != before.turnSeat ||
                  !after.biddingPhase))
            out.push_back({SoundMove::Kind::Bid, actor, 4, {}, false});
    }
    for (int seat = 0; seat < 3; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        // Every seat whose grab decision appeared in this step yields a grab move, so one step can
        // yield several.
        if (before.grabPhase && !before.grabDecided[i] && after.grabDecided[i])
            out.push_back({SoundMove::Kind::Grab, seat, after.grabValue[i], {}, false});
    }
    // The show move uses the landlord's seat, so it is voiced by the landlord.
    if (!before.cardsShown && after.cardsShown && after.landlordSeat >= 0)
        out.push_back({SoundMove::Kind::Show, after.landlordSeat, 0, {}, false});
    if (inPlay(before) && actor >= 0 && actor < 3) {
        const auto i = static_cast<std::size_t>(actor);
        // The actor counts as having moved if the turn passed on, the game ended, or its play
        // count changed. This covers a last play that ends the game without moving the turn.
        const bool moved = after.turnSeat != before.turnSeat || after.gameOver ||
                           after.playCount[i] != before.playCount[i];
        // "?" in lastAction marks a pass. Any other non-empty text is the cards that were played.
        if (moved && after.lastAction[i] == "?")
            out.push_back({SoundMove::Kind::Pass, actor, 0, {}, false});
        else if (moved && !after.lastAction[i].empty() && after.lastAction[i] != "?") {
            // A play beats another hand only when the table held a hand led by a different seat.
            const bool beats = !before.tableHand.empty() && before.leadSeat != actor;
            out.push_back({SoundMove::Kind::Play, actor, 0, after.lastAction[i], beats});
        }
    }
    return out;
}

}  // namespace velmora::lord
