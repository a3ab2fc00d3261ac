/*
 * Keeps the rules and state changes that every member applies alike to the replicated GameState: a
 * deal reset, the can* tests that decide whether a bid, grab, double, show-cards, play or pass is
 * allowed, and the apply* steps that move the phase, turn and multiplier. Each apply step ends in
 * moved(), which advances the serial; latch() uses that serial so a host-only send fires at most
 * once per state. Only on the game host do these steps also append effects to the table, such as a
 * re-deal after a void bidding, the landlord's full hand, or the scores and game over. The phases
 * run bidding, then grab and double in grab mode, then play, ending in the finishMove end test.
 */
#include "game/lordgame.h"

#include <algorithm>

#include "game/messages.h"
#include "rules/cards.h"
#include "rules/handtype.h"
#include "rules/playcheck.h"
#include "rules/trustee.h"

namespace velmora::lord {

namespace {

// System texts, GBK.
constexpr std::string_view kVoidText =  // 流局,系统重新发牌!
    "\xc1\xf7\xbe\xd6,\xcf\xb5\xcd\xb3\xd6\xd8\xd0\xc2\xb7\xa2\xc5\xc6!";
// The system line applyShowCards appends when the landlord shows the cards.
constexpr std::string_view kShowText =  // 地主明牌,输赢翻3倍!
    "\xb5\xd8\xd6\xf7\xc3\xf7\xc5\xc6,\xca\xe4\xd3\xae\xb7\xad"
    "3\xb1\xb6!";

// Turns a seat into an index for the per-seat arrays; it does no range check of its own.
std::size_t at(int seat) {
    return static_cast<std::size_t>(seat);
}
// Seats turn in the order 0, 1, 2, 0: next(2) is 0.
int next(int seat) {
    return (seat + 1) % 3;
}

// The view CheckPlay judges. inProgress is set unconditionally because canPlay tests inPlay on the
// full state first.
PlayState playState(const GameState& s) {
    PlayState p;
    p.inProgress = true;
    p.hands = {s.hands[0], s.hands[1], s.hands[2]};
    p.turnSeat = s.turnSeat;
    p.leadSeat = s.leadSeat;
    p.tableHand = s.tableHand;
    return p;
}

// Appends one effect. `id` holds whatever the kind needs, such as a target user id.
void push(Effects& out, EffectKind kind, std::string data = {}, std::int64_t id = 0) {
    Effect e;
    e.kind = kind;
    e.data = std::move(data);
    e.id = id;
    out.push_back(std::move(e));
}

}  // namespace

// A null dealer is allowed. The ready countdown starts from the room's countdown time.
LordGame::LordGame(const RoomOptions& options, Dealer* dealer) : m_dealer(dealer) {
    m_state.options = options;
    m_readyCountdown = options.countdownTime;
}

void LordGame::applyRoomRules(std::string_view gbkRules) {
    m_state.options.apply(gbkRules);
}

// Each slot keeps the serial it last fired at. With serial 7, latch(kLatchGameOver) answers true
// once and then false, until moved() advances the serial to 8. The slots start at 0 and the serial
// at 1, so the first call always fires.
bool LordGame::latch(int which) {
    auto& slot = m_latched[static_cast<std::size_t>(which)];
    if (slot == m_serial) return false;
    slot = m_serial;
    return true;
}

// Any applied step makes a new state for latch() and restarts the idle count.
void LordGame::moved() {
    ++m_serial;
    m_idleSeconds = 0;
}

bool LordGame::ownTurn() const {
    return m_roles.ownIsPlayer && m_state.turnSeat == m_roles.ownSeat;
}

// No member acts while any seat is unsynced, so no move is sent from a state known to differ.
bool LordGame::mayAct() const {
    return m_roles.ownIsPlayer && !m_roles.anyUnsynced() && m_roles.ownSeat >= 0 &&
           m_roles.ownSeat <= 2;
}

// ---- the deal -------------------------------------------------------------------------------

void LordGame::beginDeal(const Deal& deal, int leadSeat) {
    // Resets the whole deal state, so a snapshot or message from the previous deal cannot carry
    // over.
    GameState& s = m_state;
    s.playing = true;
    s.hands = deal.hands;
    s.bottomCards = deal.bottomCards;
    s.lastAction = {};
    s.previousAction = {};
    s.playCount = {};
    s.timeoutCount = {};
    s.readyFlags = {};
    s.grabDecided = {};
    s.doubleDecided = {};
    // Factors start at 1 because the results multiply them.
    s.doubleFactor = {1, 1, 1};
    s.grabValue = {1, 1, 1};
    s.biddingPhase = true;
    s.playPhase = s.grabPhase = s.doublePhase = s.gameOver = false;
    s.landlordDecided = s.cardsShown = s.dealVoided = false;
    s.multiplier = 1;
    s.leadSeat = leadSeat;
    s.turnSeat = leadSeat;
    s.lastPassSeat = -1;
    s.landlordSeat = -1;
    s.bidPoints = 0;
    // A counter of -1 means that phase is not running.
    s.grabCounter = s.doubleCounter = -1;
    s.elapsedSeconds = 0;
    s.tableHand.clear();
    m_result.reset();
    m_pending = {};
    // Opens this deal for exactly one landlord's-hand result in onPeerData.
    m_landlordHandTaken = false;
    m_gameSeen = true;
    m_digits = s.options.playTime;
    moved();
}

// ---- rules every member applies alike ------------------------------------------------------

bool LordGame::canBid(int seat, int value) const {
    // A no-bid is always allowed on turn. A number must be 1 to 3 and above the current bid: with
    // bidPoints 2, only 3 or a no-bid passes.
    const GameState& s = m_state;
    return s.playing && s.biddingPhase && !s.landlordDecided && !s.dealVoided &&
           seat == s.turnSeat &&
           (value == kBidNone || (value >= 1 && value <= 3 && value > s.bidPoints));
}

bool LordGame::canGrab(int seat, int value) const {
    // Each seat decides once in the grab phase, in turn order.
    const GameState& s = m_state;
    return s.playing && s.grabPhase && !s.gameOver && seat == s.turnSeat &&
           !s.grabDecided[at(seat)] && (value == kGrabYes || value == kGrabNo);
}

bool LordGame::canDouble(int seat) const {
    // There is no turn check: the seats may double in any order, each once, and only after the
    // grab phase has closed.
    const GameState& s = m_state;
    return s.playing && s.doublePhase && !s.grabPhase && !s.gameOver && !s.doubleDecided[at(seat)];
}

bool LordGame::canShowCards(int seat) const {
    // The landlord may show cards only on the first lead, while the hand still holds every dealt
    // card plus the bottom cards and nothing is on the table.
    const GameState& s = m_state;
    return inPlay(s) && s.options.mayShowCards && !s.cardsShown && seat == s.landlordSeat &&
           seat == s.turnSeat && s.tableHand.empty() &&
           s.hands[at(seat)].size() == static_cast<std::size_t>(kHandSize + kBottomSize);
}

bool LordGame::canPass(int seat) const {
    // The seat whose hand lies on the table cannot pass; it must play.
    const GameState& s = m_state;
    return inPlay(s) && seat == s.turnSeat && seat != s.leadSeat;
}

bool LordGame::canPlay(int seat, std::string_view cards) const {
    return inPlay(m_state) && CheckPlay(playState(m_state), seat, cards) == PlayError::None;
}

void LordGame::applyBid(int seat, int value, Effects& out) {
    GameState& s = m_state;
    // The seat before the lead bids last in the round: with lead 1, the last bidder is 0.
    const int last = (s.leadSeat + 2) % 3;
    m_bidLock = false;
    moved();
    if (value != kBidNone) {
        s.highBidSeat = seat;
        s.bidPoints = value;
        s.turnSeat = next(s.turnSeat);
        // A bid of 3, or any bid by the last bidder, ends the bidding.
        if (value == 3 || seat == last) landlordFound(seat, out);
    } else if (seat == last) {
        // When the last bidder passes, the highest earlier bid wins. If nobody bid, the deal is
        // voided.
        if (s.bidPoints > 0) {
            landlordFound(s.highBidSeat, out);
        } else {
            s.dealVoided = true;
            s.biddingPhase = false;
            push(out, EffectKind::SystemLine, std::string(kVoidText));
            // Only the host with a dealer re-deals, with the same lead, and broadcasts a snapshot.
            // The other members wait for that snapshot. The return skips the countdown update
            // below.
            if (m_roles.isHost() && m_dealer != nullptr) {
                const int lead = s.leadSeat;
                beginDeal(m_dealer->DealCards(), lead);
                sendSnapshot(0, out);
            }
            return;
        }
    } else {
        s.lastPassSeat = seat;
        s.turnSeat = next(seat);
    }
    s.elapsedSeconds = 0;
    // The countdown is the grab time once grab mode finds a landlord; otherwise it is the play
    // time.
    m_digits = s.landlordDecided && s.options.grabMode ? kGrabSeconds : s.options.playTime;
    // Without grab mode, a decided landlord ends the bidding straight away through the host's
    // completion step.
    if (s.landlordDecided && !s.options.grabMode) hostComplete(out);
}

// Without grab mode, this only names the landlord; the bidding phase stays set until the
// play-starts message closes it. In grab mode, the seat after the landlord opens the grab phase.
void LordGame::landlordFound(int seat, Effects&) {
    GameState& s = m_state;
    s.landlordSeat = s.turnSeat = s.leadSeat = seat;
    s.landlordDecided = true;
    if (s.options.grabMode) {
        s.biddingPhase = false;
        s.playPhase = true;
        s.turnSeat = next(seat);
        s.lastPassSeat = -1;
        s.grabPhase = true;
        s.grabCounter = 0;
    }
}

// Records the seat's grab decision and folds its value into the multiplier.
void LordGame::applyGrab(int seat, int value, Effects& out) {
    GameState& s = m_state;
    moved();
    m_grabLock = false;
    s.grabDecided[at(seat)] = true;
    s.grabValue[at(seat)] = value;
    s.multiplier *= value;
    const bool all = s.grabDecided[0] && s.grabDecided[1] && s.grabDecided[2];
    if (!all) s.turnSeat = next(seat);
    // A yes makes this seat the landlord and the lead.
    if (value == kGrabYes) s.landlordSeat = s.leadSeat = seat;
    s.grabCounter = 0;
    // The grab ends when every seat has decided, or when the multiplier is still 1 and the next
    // seat is the landlord.
    if (all || (s.multiplier == 1 && next(seat) == s.landlordSeat)) {
        s.lastPassSeat = -1;
        s.grabPhase = false;
        s.doublePhase = true;
        s.doubleCounter = 0;
        m_digits = kDoubleSeconds;
        // The host sends the landlord's hand plus the bottom cards once per state; every member
        // takes it in onPeerData.
        if (m_roles.isHost() && latch(kLatchLandlordHand)) {
            const int l = s.landlordSeat;
            const std::string full =
                s.hands[at(l)] + s.bottomCards[0] + s.bottomCards[1] + s.bottomCards[2];
            push(out, EffectKind::SendResult, buildLandlordHand(l, full));
        }
    } else {
        m_digits = kGrabSeconds;
    }
}

// The turn does not move. The third decision triggers the host's play-starts step.
void LordGame::applyDouble(int seat, int value, Effects& out) {
    GameState& s = m_state;
    moved();
    s.doubleDecided[at(seat)] = true;
    s.doubleFactor[at(seat)] = value;
    if (s.doubleDecided[0] && s.doubleDecided[1] && s.doubleDecided[2]) hostPlayStarts(out);
}

// Showing the cards triples the multiplier.
void LordGame::applyShowCards(Effects& out) {
    moved();
    m_state.cardsShown = true;
    m_state.multiplier *= 3;
    push(out, EffectKind::SystemLine, std::string(kShowText));
}

void LordGame::applyPlay(int seat, std::string_view cards) {
    GameState& s = m_state;
    const HandType type = ClassifyHand(cards);
    // Each bomb or rocket doubles the multiplier.
    if (type == HandType::Bomb || type == HandType::Rocket) s.multiplier *= 2;
    s.tableHand.assign(cards);
    s.hands[at(seat)] = RemoveCards(s.hands[at(seat)], cards);
    s.lastAction[at(seat)].assign(cards);
    s.turnSeat = next(seat);
    // The next seat's last action is kept as its previous one, then cleared for its new move.
    s.previousAction[at(s.turnSeat)] = s.lastAction[at(s.turnSeat)];
    s.lastAction[at(s.turnSeat)].clear();
    // The player becomes the lead, so a round of passes that returns to it gives it the next lead.
    s.leadSeat = seat;
    s.lastPassSeat = -1;
    s.elapsedSeconds = 0;
    m_digits = s.options.playTime;
    moved();
}

void LordGame::applyPass(int seat) {
    GameState& s = m_state;
    s.lastPassSeat = seat;
    // The text "?" marks a pass in the last actions.
    s.lastAction[at(seat)] = "?";
    s.turnSeat = next(seat);
    s.previousAction[at(s.turnSeat)] = s.lastAction[at(s.turnSeat)];
    s.lastAction[at(s.turnSeat)].clear();
    // When the turn returns to the lead, the round is over and every last action is cleared.
    if (s.turnSeat == s.leadSeat) s.lastAction = {};
    s.elapsedSeconds = 0;
    m_digits = s.options.playTime;
    moved();
}

// The bookkeeping after a play or pass: the play count and the end test. Every member runs the
// end test on the same state, so every replica ends the play at the same move; only the game
// host reports the result and ends the game at the table.
void LordGame::finishMove(int seat, bool counted, Effects& out) {
    GameState& s = m_state;
    if (counted) ++s.playCount[at(seat)];
    const int landlord = s.landlordSeat;
    // The end test runs only during play, with a landlord seat in range.
    if (!s.playPhase || s.gameOver || landlord < 0 || landlord > 2) return;
    // The seats sum to 3, so with seat 0 and landlord 2 the other farmer is 1.
    const int other = 3 - seat - landlord;  // the other farmer, when `seat` is a farmer
    // A farmer also wins when the other farmer has emptied a hand.
    const bool won = s.hands[at(seat)].empty() || (seat != landlord && s.hands[at(other)].empty());
    if (!won) return;

    GameResult r;
    r.winnerSeat = seat;
    const int f1 = next(landlord), f2 = next(f1);
    // It is a spring when the landlord played only once, or when neither farmer played at all.
    const bool spring =
        s.playCount[at(landlord)] == 1 || (s.playCount[at(f1)] == 0 && s.playCount[at(f2)] == 0);
    r.spring = spring ? 2 : 1;
    const bool landlordWon = seat == landlord;
    // With a bid of 2, one bomb (multiplier 2) and no spring, base is 2 × 2 × 1 = 4.
    const std::int64_t base = std::int64_t{std::max(s.bidPoints, 1)} * s.multiplier * r.spring;
    const std::int64_t dl = s.doubleFactor[at(landlord)];
    for (int p = 0; p < 3; ++p) {
        const bool sideWon = (p == landlord) == landlordWon;
        const std::int64_t sign = sideWon ? 1 : -1;
        // The landlord is scored against both farmers' factors. With landlord factor 2, farmer
        // factors 1 and 2, base 4 and a landlord win, the landlord gets (1+2) × 2 × 4 = 24 and the
        // farmers −8 and −16. The three scores always sum to zero.
        const std::int64_t units =
            p == landlord ? sign * (s.doubleFactor[at(f1)] + s.doubleFactor[at(f2)]) * dl
                          : sign * s.doubleFactor[at(p)] * dl;
        r.scores[at(p)] = units * base;
    }
    r.playCount = s.playCount;
    r.timeoutCount = s.timeoutCount;
    r.leadSeat = s.leadSeat;
    r.reported = !s.options.noBeans;
    m_result = r;
    s.gameOver = true;
    s.playPhase = false;
    // Only the host, and only once per state, reports the scores (skipped in a no-beans room) and
    // ends the game.
    if (m_roles.isHost() && latch(kLatchGameOver)) {
        if (r.reported) {
            Effect e;
            e.kind = EffectKind::ReportScores;
            e.scores = r.scores;
            out.push_back(e);
        }
        push(out, EffectKind::SendGameOver);
    }
}

void LordGame::countTimeout(int seat, Effects& out) {
    int& count = m_state.timeoutCount[at(seat)];
    ++count;
    // A third timeout of the own seat turns on trustee mode. This happens once, while trustee mode
    // is off.
    if (seat == m_roles.ownSeat && m_roles.ownIsPlayer && count > 2 && !m_trustee) {
        m_trustee = true;
        push(out, EffectKind::TrusteeChanged, {}, 1);
    }
}

// Closes every bidding phase and takes from the host's message the landlord, the hands, the bid,
// the multiplier and the double factors.
void LordGame::applyPlayStarts(const PlayStartsMsg& m) {
    GameState& s = m_state;
    s.biddingPhase = false;
    s.playPhase = true;
    s.gameOver = s.grabPhase = s.doublePhase = false;
    s.grabCounter = s.doubleCounter = -1;
    s.grabDecided = {true, true, true};
    s.doubleDecided = {true, true, true};
    s.doubleFactor = m.doubleFactor;
    if (s.bidPoints != 0) ++s.gamesPlayed;
    s.lastPassSeat = -1;
    s.turnSeat = s.leadSeat = s.landlordSeat = m.landlord;
    s.tableHand.clear();
    s.hands = m.hands;
    s.bidPoints = m.bidPoints;
    s.multiplier = m.multiplier;
    s.elapsedSeconds = 0;
    // Up to here `s.bidPoints` is still this member's own value, so the games-played count above
    // reflects the local bidding, not the message.
    m_digits = s.options.playTime;
    moved();
}

}  // namespace velmora::lord
