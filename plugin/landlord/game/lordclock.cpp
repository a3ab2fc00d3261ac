// LordGame: the one-second clock, the host's duties and the own player's buttons.

#include "game/lordgame.h"
#include "game/messages.h"
#include "rules/cards.h"
#include "rules/handtype.h"
#include "rules/playcheck.h"
#include "rules/trustee.h"

namespace velmora::lord {

namespace {

// Sent as the kind text just before the game-over effect when the host gives up on an idle game.
constexpr std::string_view kAbortText =  // 1@网络故障,游戏结束,此盘不计分!
    "1@\xcd\xf8\xc2\xe7\xb9\xca\xd5\xcf,\xd3\xce\xcf\xb7\xbd\xe1\xca\xf8,"
    "\xb4\xcb\xc5\xcc\xb2\xbb\xbc\xc6\xb7\xd6!";

// Seat to array index; callers pass seats already known to be 0..2.
std::size_t at(int seat) {
    return static_cast<std::size_t>(seat);
}

// Appends one effect; the carrier executes effects in push order, so the order of calls here is
// the wire order.
void push(Effects& out, EffectKind kind, std::string data = {}, std::int64_t id = 0) {
    Effect e;
    e.kind = kind;
    e.data = std::move(data);
    e.id = id;
    out.push_back(std::move(e));
}

// The slice of the game state the play checker needs; inProgress is always true because it is only
// built during play.
PlayState playState(const GameState& s) {
    PlayState p;
    p.inProgress = true;
    p.hands = {s.hands[0], s.hands[1], s.hands[2]};
    p.turnSeat = s.turnSeat;
    p.leadSeat = s.leadSeat;
    p.tableHand = s.tableHand;
    return p;
}

}  // namespace

// While any seat is unsynced the clock stands still. After that, stability climbs by one per tick
// up to 21: ticks 1 to 4 do nothing, tick 5 makes the host broadcast a full snapshot, and from
// tick 6 on the host duties and the game clock run.
void LordGame::onTick(Effects& out) {
    if (m_roles.anyUnsynced()) return;
    if (m_roles.stability <= 20) {
        ++m_roles.stability;
        if (m_roles.stability < 5) return;
        if (m_roles.stability == 5) {
            if (m_roles.isHost()) sendSnapshot(0, out);
            return;
        }
    }
    hostDuties(out);
    const GameState& s = m_state;
    if (!s.playing) return;
    // The counter advances and resets on every member, but only the host sends the backup.
    if (++m_backupTicks >= kBackupTicks) {
        if (m_roles.isHost()) sendBackup(out);
        m_backupTicks = 0;
    }
    // m_digits falls once per playing tick; the trustee acts only once it has fallen kTrusteeDelay
    // below the play time, and never during grab, double, void or over.
    --m_digits;
    const bool trusteeTime = !s.grabPhase && !s.doublePhase && !s.gameOver && !s.dealVoided &&
                             (s.biddingPhase || s.playPhase) &&
                             m_digits <= s.options.playTime - kTrusteeDelay;
    if (trusteeTime && m_trustee && ownTurn()) trusteeAct(out);
}

// The ready countdown runs on every member, not just the host: while no game runs and no host is
// named, a full table counts down for an unready own player and presses ready when it reaches 0;
// an incomplete table keeps resetting it.
void LordGame::hostDuties(Effects& out) {
    GameState& s = m_state;
    if (!s.playing && m_roles.hostId == 0) {
        const bool full =
            m_roles.seatUser[0] != 0 && m_roles.seatUser[1] != 0 && m_roles.seatUser[2] != 0;
        if (!full) {
            m_readyCountdown = s.options.countdownTime;
        } else if (m_roles.ownIsPlayer && !s.readyFlags[at(m_roles.ownSeat)]) {
            if (--m_readyCountdown <= 0) {
                m_readyCountdown = s.options.countdownTime;
                push(out, EffectKind::PressReady);
            }
        }
    }
    // Everything below is the host's alone, and only once the table is stable past the opening
    // snapshot.
    if (m_roles.anyUnsynced() || m_roles.stability <= 4 || !m_roles.isHost()) return;
    if (!s.playing) {
        hostDeal(out);
        return;
    }
    if (s.gameOver || s.dealVoided) return;
    // Every kCheckEverySeconds idle seconds the host sends a check of the turn seat's hand and the
    // table hand.
    ++m_idleSeconds;
    if (m_idleSeconds % kCheckEverySeconds == 0) {
        CheckMsg check;
        check.turnSeat = s.turnSeat;
        check.leadSeat = s.leadSeat;
        check.tableHand = s.tableHand;
        check.turnHand = s.hands[at(s.turnSeat)];
        push(out, EffectKind::SendRequest, buildCheck(check));
    }
    // The snapshot goes out only on the exact second, and that tick does nothing else.
    if (m_idleSeconds == kIdleSnapshotSeconds) {
        sendSnapshot(0, out);
        return;
    }
    // The latch keeps the abort text and game-over to one pair, however many ticks follow.
    if (m_idleSeconds >= kAbortSeconds) {
        if (latch(kLatchAbort)) {
            push(out, EffectKind::SendKindText, std::string(kAbortText));
            push(out, EffectKind::SendGameOver);
        }
        return;
    }
    // A negative counter means not running; from 0 it reaches kGrabSeconds on the kGrabSeconds-th
    // tick, forces a grab for the turn seat and restarts at 0.
    if (s.grabPhase && s.grabCounter >= 0) {
        if (++s.grabCounter > kGrabSeconds - 1) {
            push(out, EffectKind::SendResult, buildForcedGrab(s.turnSeat));
            s.grabCounter = 0;
        }
    } else if (s.doublePhase && s.doubleCounter >= 0) {
        // Doubling time out ends in play-starts; its latch allows one per deal.
        if (++s.doubleCounter > kDoubleSeconds - 1) hostPlayStarts(out);
    } else if (s.playPhase && !s.biddingPhase && !s.grabPhase && !s.doublePhase) {
        hostForcePlayMove(out);
    } else if (s.biddingPhase) {
        // elapsedSeconds stops at playTime + 1, so the forced-bid test stays true and the latch
        // keeps it to one message.
        if (s.elapsedSeconds <= s.options.playTime) ++s.elapsedSeconds;
        if (s.elapsedSeconds > s.options.playTime && !s.landlordDecided && latch(kLatchForcedBid))
            push(out, EffectKind::SendResult, buildForcedBid(s.turnSeat));
        // Without grab mode the play begins as soon as a landlord is known.
        if (!s.options.grabMode && s.landlordDecided) hostComplete(out);
    }
}

void LordGame::hostForcePlayMove(Effects& out) {
    GameState& s = m_state;
    if (s.elapsedSeconds <= s.options.playTime) ++s.elapsedSeconds;
    const int turn = s.turnSeat;
    // The leader is never hopeless: it may always play.
    if (turn != s.leadSeat) {
        // Only a rocket on the table, or a single card against more than one, can never be
        // followed; a hand holding both jokers with others may still be beaten by a bomb.
        const bool hopeless = ClassifyHand(s.tableHand) == HandType::Rocket ||
                              (s.hands[at(turn)].size() == 1 && s.tableHand.size() > 1);
        if (hopeless) {
            // A hopeless pass is sent at once without waiting for the time, flagged as no timeout.
            if (latch(kLatchHopelessPass))
                push(out, EffectKind::SendResult, buildForcedPass(turn, false));
            s.elapsedSeconds = 0;
            return;
        }
    }
    // Not yet timed out: the turn keeps running.
    if (s.elapsedSeconds <= s.options.playTime) return;
    if (turn == s.leadSeat) {
        const std::string weakest = SortCards(s.hands[at(turn)], false).substr(0, 1);
        // If the first card of the sorted hand is rejected, nothing is sent and elapsedSeconds is
        // left unreset, so the next tick tries again.
        if (CheckPlay(playState(s), turn, weakest) != PlayError::None) return;
        ForcedPlayMsg m;
        m.seat = turn;
        m.cards = weakest;
        m.timeout = true;
        push(out, EffectKind::SendResult, buildForcedPlay(m));
    } else {
        push(out, EffectKind::SendResult, buildForcedPass(turn, true));
    }
    s.elapsedSeconds = 0;
}

void LordGame::hostDeal(Effects& out) {
    // A member without a dealer never deals.
    if (m_dealer == nullptr) return;
    // The new deal starts from the current lead seat, then the game start and a full snapshot go
    // to everybody.
    beginDeal(m_dealer->DealCards(), m_state.leadSeat);
    push(out, EffectKind::SendGameStart);
    sendSnapshot(0, out);
}

// Without grab mode: the landlord's hand with the bottom cards goes out in the play-starts.
void LordGame::hostComplete(Effects& out) {
    const GameState& s = m_state;
    if (!m_roles.isHost() || !s.landlordDecided || !s.biddingPhase || s.options.grabMode) return;
    // The latch makes this one play-starts per deal even though hostDuties calls it every tick.
    if (!latch(kLatchComplete)) return;
    PlayStartsMsg m;
    m.landlord = s.landlordSeat;
    m.hands = s.hands;
    // The three bottom cards are appended to the landlord's hand in the message.
    m.hands[at(m.landlord)] += s.bottomCards[0] + s.bottomCards[1] + s.bottomCards[2];
    m.bidPoints = s.bidPoints;
    m.multiplier = s.multiplier;
    push(out, EffectKind::SendResult, buildPlayStarts(m));
}

// Grab mode: the end of the doubling (all decided, or the time ran out).
void LordGame::hostPlayStarts(Effects& out) {
    const GameState& s = m_state;
    // Unlike hostComplete, the hands go out as held and the double factors travel with them.
    if (!m_roles.isHost() || !s.doublePhase || !latch(kLatchPlayStarts)) return;
    PlayStartsMsg m;
    m.landlord = s.landlordSeat;
    m.doubleFactor = s.doubleFactor;
    m.hands = s.hands;
    m.bidPoints = s.bidPoints;
    m.multiplier = s.multiplier;
    push(out, EffectKind::SendResult, buildPlayStarts(m));
}

// ---- the own player's buttons ------------------------------------------------------------

bool LordGame::pressBid(int value, Effects& out) {
    // Only the request goes out; the lock keeps a second bid from being sent in the meantime.
    if (!mayAct() || m_bidLock || !canBid(m_roles.ownSeat, value)) return false;
    m_bidLock = true;
    push(out, EffectKind::SendRequest, buildBid(m_roles.ownSeat, value));
    return true;
}

bool LordGame::pressGrab(int value, Effects& out) {
    if (!mayAct() || m_grabLock || !canGrab(m_roles.ownSeat, value)) return false;
    m_grabLock = true;
    push(out, EffectKind::SendRequest, buildGrab(m_roles.ownSeat, value));
    return true;
}

bool LordGame::pressDouble(int value, Effects& out) {
    // Only factors 1 and 2 are accepted, and only once per game.
    if (!mayAct() || m_doubleSent || (value != 1 && value != 2) || !canDouble(m_roles.ownSeat))
        return false;
    m_doubleSent = true;
    push(out, EffectKind::SendRequest, buildDouble(m_roles.ownSeat, value));
    return true;
}

bool LordGame::pressShowCards(Effects& out) {
    // No show while an own play awaits its echo.
    if (!mayAct() || m_showLock || m_pending.active || !canShowCards(m_roles.ownSeat)) return false;
    m_showLock = true;
    push(out, EffectKind::SendRequest, buildShowCards(m_roles.ownSeat));
    return true;
}

bool LordGame::pressPlay(std::string_view cards, Effects& out) {
    if (!mayAct() || m_pending.active || m_showLock || !canPlay(m_roles.ownSeat, cards))
        return false;
    // The own play is applied before the echo, and m_pending remembers it; further plays, passes
    // and shows are refused until it clears.
    applyPlay(m_roles.ownSeat, cards);
    m_pending.active = true;
    m_pending.pass = false;
    m_pending.cards.assign(cards);
    push(out, EffectKind::SendRequest, buildPlay(m_roles.ownSeat, cards));
    return true;
}

bool LordGame::pressPass(Effects& out) {
    if (!mayAct() || m_pending.active || m_showLock || !canPass(m_roles.ownSeat)) return false;
    applyPass(m_roles.ownSeat);
    m_pending.active = true;
    m_pending.pass = true;
    m_pending.cards.clear();
    push(out, EffectKind::SendRequest, buildPass(m_roles.ownSeat));
    return true;
}

bool LordGame::pressReady(Effects& out) {
    // The view carries out the ready press; the core only checks that a player is seated outside a
    // game.
    if (!m_roles.ownIsPlayer || m_state.playing) return false;
    push(out, EffectKind::PressReady);
    return true;
}

bool LordGame::setTrustee(bool on, Effects& out) {
    // Asking for the current mode succeeds without any effect.
    if (on == m_trustee) return true;
    const int own = m_roles.ownSeat;
    // After three timeouts in the running game the trustee cannot be switched off.
    if (!on && m_state.playing && own >= 0 && own <= 2 && m_state.timeoutCount[at(own)] >= 3)
        return false;
    m_trustee = on;
    push(out, EffectKind::TrusteeChanged, {}, on ? 1 : 0);
    // Switching the trustee on outside a game also presses ready for an unready own seat.
    if (on && !m_state.playing && m_roles.ownIsPlayer && own >= 0 && own <= 2 &&
        !m_state.readyFlags[at(own)])
        push(out, EffectKind::PressReady);
    return true;
}

bool LordGame::trusteeAct(Effects& out) {
    if (!mayAct() || !ownTurn()) return false;
    const GameState& s = m_state;
    TrusteeState t;
    t.biddingPhase = s.biddingPhase;
    // The trustee sees play only in the play proper, not in grab, double or a voided deal.
    t.playPhase = inPlay(s);
    t.ownSeat = m_roles.ownSeat;
    t.turnSeat = s.turnSeat;
    t.leadSeat = s.leadSeat;
    t.landlordSeat = s.landlordSeat;
    t.hands = {s.hands[0], s.hands[1], s.hands[2]};
    t.tableHand = s.tableHand;
    // The choice runs through the press functions, so their locks and checks still apply; Wait
    // acts on nothing and answers false.
    const TrusteeChoice choice = ChooseTrusteeMove(t);
    switch (choice.move) {
        case TrusteeMove::Bid:
            return pressBid(choice.bidValue, out);
        case TrusteeMove::Play:
            return pressPlay(choice.cards, out);
        case TrusteeMove::Pass:
            return pressPass(out);
        case TrusteeMove::Wait:
            break;
    }
    return false;
}

}  // namespace velmora::lord
