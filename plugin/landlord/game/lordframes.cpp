// LordGame: the frames from the table (requests, results, snapshots, resync requests) and the
// share's game start and end.

#include "game/lordgame.h"
#include "game/messages.h"
#include "rules/cards.h"

namespace velmora::lord {

namespace {

// Turns a seat into an index for the per-seat arrays; it does no range check of its own.
std::size_t at(int seat) {
    return static_cast<std::size_t>(seat);
}

// Appends one effect. `id` carries what the kind needs: a target user id (0 for everybody in a
// snapshot), or 1 and 0 for trustee on and off.
void push(Effects& out, EffectKind kind, std::string data = {}, std::int64_t id = 0) {
    Effect e;
    e.kind = kind;
    e.data = std::move(data);
    e.id = id;
    out.push_back(std::move(e));
}

}  // namespace

// Every member, host or not, runs the same checks on a table request. Only the host adds a backup
// after an applied move.
void LordGame::onHostRequest(std::string_view payload, std::int64_t senderId, Effects& out) {
    handleRequest(payload, senderId, out);
}

// A rejected request means the sender's view and this one differ. The host answers with a snapshot
// to everybody; any other member asks for a resync naming the sender.
void LordGame::requestFailed(std::int64_t senderId, Effects& out) {
    if (m_roles.isHost())
        sendSnapshot(0, out);
    else
        push(out, EffectKind::RequestResync, {}, senderId);
}

// Frames whose type cannot be read, or whose fields cannot be read, are dropped without any
// effect. Every move is checked against the sender's seat and the rules before it is applied.
void LordGame::handleRequest(std::string_view payload, std::int64_t senderId, Effects& out) {
    const auto type = messageType(payload);
    if (!type) return;
    // A request acts only for the seat of its sender.
    auto sentBySeat = [this, senderId](int seat) {
        // A sender id of 0 never matches, so an empty seat (user 0) can never be acted for.
        return senderId != 0 && m_roles.seatUser[at(seat)] == senderId;
    };
    // The own seat is where a locally applied move may be pending.
    auto own = [this](int seat) { return m_roles.ownIsPlayer && seat == m_roles.ownSeat; };
    const bool host = m_roles.isHost();

    switch (static_cast<MessageType>(*type)) {
        case MessageType::Play: {
            const auto m = readPlay(payload);
            if (!m) return;
            if (!sentBySeat(m->seat)) return requestFailed(senderId, out);
            // The echo matches the pending play only if the card text is identical. Since the
            // cards were already removed, applying them again would remove them twice; only the
            // serial is advanced.
            if (own(m->seat) && m_pending.active && !m_pending.pass &&
                m_pending.cards == m->cards) {
                // Applied before it was sent: only the bookkeeping of a successful play remains.
                m_pending = {};
                moved();
            } else {
                // Anything else is checked against the replicated state; a play that does not fit
                // takes the failure path.
                if (!canPlay(m->seat, m->cards)) return requestFailed(senderId, out);
                if (own(m->seat)) m_pending = {};
                applyPlay(m->seat, m->cards);
            }
            // A play adds to the play count and runs the end test in both branches.
            finishMove(m->seat, true, out);
            break;
        }
        case MessageType::Pass: {
            const auto seat = readPass(payload);
            if (!seat) return;
            if (!sentBySeat(*seat)) return requestFailed(senderId, out);
            // An own pass that was applied in advance only needs its serial step.
            if (own(*seat) && m_pending.active && m_pending.pass) {
                m_pending = {};
                moved();
            } else {
                if (!canPass(*seat)) return requestFailed(senderId, out);
                if (own(*seat)) m_pending = {};
                applyPass(*seat);
            }
            // A pass does not add to the play count.
            finishMove(*seat, false, out);
            break;
        }
        case MessageType::Bid: {
            const auto m = readBid(payload);
            if (!m) return;
            // applyBid may also find the landlord or void the deal.
            if (!sentBySeat(m->seat) || !canBid(m->seat, m->value))
                return requestFailed(senderId, out);
            applyBid(m->seat, m->value, out);
            break;
        }
        case MessageType::Grab: {
            const auto m = readGrab(payload);
            if (!m) return;
            if (!sentBySeat(m->seat) || !canGrab(m->seat, m->value))
                return requestFailed(senderId, out);
            applyGrab(m->seat, m->value, out);
            break;
        }
        case MessageType::Double: {
            // Refused quietly: a double never takes the failure path.
            const auto m = readDouble(payload);
            if (!m || !sentBySeat(m->seat) || !canDouble(m->seat)) return;
            // The sender's value is stored as its double factor.
            applyDouble(m->seat, m->value, out);
            break;
        }
        case MessageType::ShowCards: {
            const auto seat = readShowCards(payload);
            // A show-cards request from the wrong sender is dropped without a resync.
            if (!seat || !sentBySeat(*seat)) return;
            // The own lock is released on every echo, even when the check below then refuses the
            // request.
            if (own(*seat)) m_showLock = false;
            if (!canShowCards(*seat)) return;
            applyShowCards(out);
            break;
        }
        case MessageType::Check: {
            const auto m = readCheck(payload);
            // A check comes only from the host, with a nonzero sender id.
            if (!m || senderId == 0 || senderId != m_roles.hostId) return;
            // Only the player whose turn the check names compares it, and never the host itself.
            if (!m_roles.ownIsPlayer || m->turnSeat != m_roles.ownSeat || host) return;
            const GameState& s = m_state;
            // Two card texts count as the same when they have the same length and one contains the
            // other.
            auto sameSet = [](std::string_view a, std::string_view b) {
                return a.size() == b.size() && ContainsCards(a, b);
            };
            // Any difference in turn, lead, table hand or the turn seat's hand makes this member
            // ask a resync for itself.
            if (s.turnSeat != m->turnSeat || s.leadSeat != m->leadSeat ||
                !sameSet(s.tableHand, m->tableHand) ||
                !sameSet(s.hands[at(m->turnSeat)], m->turnHand))
                push(out, EffectKind::RequestResync, {}, m_roles.ownUserId);
            // Returns before the backup, since a check changes nothing.
            return;
        }
        default:
            return;
    }
    // After each applied move the host stores its state as a backup; sendBackup resets the backup
    // countdown.
    if (host) sendBackup(out);
}

// Takes the host's forced moves, play-starts and landlord's hand, which carry no sender check. A
// forced move the local rules refuse means this member's state has drifted, so it asks a resync
// for itself.
void LordGame::onPeerData(std::string_view payload, Effects& out) {
    const auto type = messageType(payload);
    if (!type) return;
    auto resyncSelf = [this, &out] { push(out, EffectKind::RequestResync, {}, m_roles.ownUserId); };
    switch (static_cast<MessageType>(*type)) {
        case MessageType::ForcedPlay: {
            const auto m = readForcedPlay(payload);
            if (!m) return;
            if (!canPlay(m->seat, m->cards)) return resyncSelf();
            // The host has moved for this seat, so any local pending move is dropped.
            if (m_roles.ownIsPlayer && m->seat == m_roles.ownSeat) m_pending = {};
            applyPlay(m->seat, m->cards);
            // A move forced by a timeout counts against the seat and may switch the own trustee
            // mode on.
            if (m->timeout) countTimeout(m->seat, out);
            finishMove(m->seat, true, out);
            break;
        }
        case MessageType::ForcedPass: {
            const auto m = readForcedPass(payload);
            if (!m) return;
            if (!canPass(m->seat)) return resyncSelf();
            if (m_roles.ownIsPlayer && m->seat == m_roles.ownSeat) m_pending = {};
            applyPass(m->seat);
            if (m->flag) countTimeout(m->seat, out);
            finishMove(m->seat, false, out);
            break;
        }
        case MessageType::ForcedBid: {
            const auto seat = readForcedBid(payload);
            if (!seat) return;
            // A forced bid is always a no-bid.
            if (!canBid(*seat, kBidNone)) return resyncSelf();
            applyBid(*seat, kBidNone, out);
            break;
        }
        case MessageType::ForcedGrab: {
            const auto seat = readForcedGrab(payload);
            if (!seat) return;
            // A forced grab is always a refusal.
            if (!canGrab(*seat, kGrabNo)) return resyncSelf();
            applyGrab(*seat, kGrabNo, out);
            break;
        }
        case MessageType::PlayStarts: {
            const auto m = readPlayStarts(payload);
            if (!m) return;
            const GameState& s = m_state;
            // Once per deal: the end of the bidding (without grab mode) or of the doubling.
            const bool due = s.playing && !s.gameOver && s.landlordDecided &&
                             (s.options.grabMode ? s.doublePhase : s.biddingPhase);
            // Repeats are ignored. In grab mode the message is due only in the double phase;
            // otherwise it is due only in the bidding phase.
            if (!due) return;
            applyPlayStarts(*m);
            break;
        }
        case MessageType::LandlordHand: {
            const auto m = readLandlordHand(payload);
            if (!m) return;
            GameState& s = m_state;
            const std::string& hand = s.hands[at(m->seat)];
            // Once per deal: exactly the landlord's cards plus the bottom cards.
            const std::string bottom = s.bottomCards[0] + s.bottomCards[1] + s.bottomCards[2];
            // The cards must be the landlord's hand plus the bottom cards, in the double phase,
            // once per deal.
            const bool due = s.playing && s.doublePhase && !s.gameOver &&
                             m->seat == s.landlordSeat && !m_landlordHandTaken &&
                             m->cards.size() == hand.size() + bottom.size() &&
                             ContainsCards(m->cards, hand) && ContainsCards(m->cards, bottom);
            if (!due) return;
            // The play phase opens while the double phase stays set. The double counter restarts
            // and the landlord holds the turn.
            s.biddingPhase = false;
            s.playPhase = true;
            s.grabPhase = false;
            s.doublePhase = true;
            s.doubleCounter = 0;
            s.turnSeat = s.landlordSeat = m->seat;
            s.tableHand.clear();
            s.hands[at(m->seat)] = m->cards;
            s.elapsedSeconds = 0;
            // Marks the result as taken, so a second landlord's-hand frame in this deal is
            // refused.
            m_landlordHandTaken = true;
            moved();
            break;
        }
        default:
            return;
    }
}

void LordGame::onUserJoined(std::int64_t memberId, Effects& out) {
    // A member with no own user id yet does nothing.
    if (m_roles.ownUserId == 0) return;
    if (m_state.playing) {
        // The answer goes to everybody: moves (and ready presses) applied between the sending
        // and the arrival of a snapshot are lost on whoever reads it, so a snapshot for one
        // member alone would leave that member behind the others.
        if (m_roles.isHost() && m_roles.stability > 4) sendSnapshot(0, out);
    } else if (m_roles.masterId == m_roles.ownUserId && memberId != m_roles.ownUserId) {
        sendSnapshot(0, out);
    }
}

// A member id of 0 sends to everybody. During a game the same text is also kept as the host's
// backup, which restarts the backup countdown.
void LordGame::sendSnapshot(std::int64_t memberId, Effects& out) {
    const std::string text = snapshotText();
    push(out, EffectKind::SendSnapshot, text, memberId);
    if (m_state.playing) {
        push(out, EffectKind::SendBackup, text, m_roles.hostId);
        m_backupTicks = 0;
    }
}

void LordGame::sendBackup(Effects& out) {
    // The backup is addressed to the host id and resets the tick counter the clock uses for
    // periodic backups.
    push(out, EffectKind::SendBackup, snapshotText(), m_roles.hostId);
    m_backupTicks = 0;
}

std::string LordGame::snapshotText() const {
    // The text holds the game state and the room settings.
    return buildSnapshot(m_state, m_roles.settings);
}

void LordGame::onTableData(std::string_view text, bool backupChannel, Effects&) {
    // A backup is a copy the host keeps for itself: it restores from it only when it has lost
    // its state (a reconnection or a new assignment). An ordinary backup coming back would
    // overwrite moves applied since it was sent.
    if (backupChannel && !(m_roles.isHost() && m_restorePending)) return;
    // Text that does not parse is ignored.
    const auto parsed = parseSnapshot(text);
    if (!parsed) return;
    // Only a game host sends the state of a running game, and the game over clears the host:
    // a snapshot of a running game that arrives without a host was sent before the game ended
    // and would bring the finished game back with nobody left to run it.
    if (parsed->playing && m_roles.hostId == 0) return;
    readSnapshot(*parsed);
}

// Replaces the replicated state with a snapshot's. The room options are taken except the countdown
// time; options the snapshot does not carry stay local.
void LordGame::readSnapshot(const GameState& p) {
    GameState& s = m_state;
    const RoomOptions keep = s.options;
    const bool restore = m_roles.isHost();
    // Fields 0..16 and 26..47 on every member.
    s.playing = p.playing;
    s.biddingPhase = p.biddingPhase;
    s.playPhase = p.playPhase;
    s.gameOver = p.gameOver;
    s.options.hideCardCount = p.options.hideCardCount;
    s.options.mayShowCards = p.options.mayShowCards;
    s.options.grabMode = p.options.grabMode;
    s.options.playTime = p.options.playTime;
    s.options.countdownTime = keep.countdownTime;
    s.turnSeat = p.turnSeat;
    s.lastPassSeat = p.lastPassSeat;
    s.leadSeat = p.leadSeat;
    s.landlordSeat = p.landlordSeat;
    s.highBidSeat = p.highBidSeat;
    s.bidPoints = p.bidPoints;
    s.gameCounter = p.gameCounter;
    s.gamesPlayed = p.gamesPlayed;
    s.multiplier = p.multiplier;
    s.tableHand = p.tableHand;
    s.readyFlags = p.readyFlags;
    s.elapsedSeconds = p.elapsedSeconds;
    s.cardsShown = p.cardsShown;
    s.timeoutCount = p.timeoutCount;
    s.playCount = p.playCount;
    s.grabPhase = p.grabPhase;
    s.grabCounter = p.grabCounter;
    s.grabDecided = p.grabDecided;
    s.doublePhase = p.doublePhase;
    s.doubleCounter = p.doubleCounter;
    s.doubleDecided = p.doubleDecided;
    s.doubleFactor = p.doubleFactor;
    // A landlord is decided exactly when the snapshot names one outside the bidding, or the
    // bidding has found one (the grab and double phases, or the wait for the play-starts).
    s.landlordDecided = p.landlordSeat >= 0 && !p.gameOver;
    // A snapshot never arrives in a voided deal, so the flag is cleared.
    s.dealVoided = false;
    // A member that is not restoring as host, has not seen a game, and receives a finished or idle
    // table does not take the old hands, bottom cards or last actions.
    if (!restore && !m_gameSeen && !p.playing) {
        s.hands = {};
        s.bottomCards = {};
        s.lastAction = {};
    } else {
        s.bottomCards = p.bottomCards;
        s.hands = p.hands;
        s.lastAction = p.lastAction;
    }
    if (p.playing) m_gameSeen = true;
    {
        const std::string bottom = s.bottomCards[0] + s.bottomCards[1] + s.bottomCards[2];
        // If the landlord's hand already holds the bottom cards, the landlord's-hand frame has
        // been applied and a later one is refused. With empty bottom cards this is false.
        m_landlordHandTaken = s.landlordSeat >= 0 && !bottom.empty() &&
                              ContainsCards(s.hands[at(s.landlordSeat)], bottom);
    }
    // The snapshot replaces all local state in flight: the restore, the pending move and the
    // button locks.
    m_restorePending = false;
    m_pending = {};
    m_bidLock = false;
    m_grabLock = false;
    m_showLock = false;
    // The countdown follows the phase. A grab counter of 3 shows 9 − 3 = 6, and a double counter
    // of 2 shows 7 − 2 = 5. In play it shows playTime minus the elapsed seconds. Outside a game it
    // is left unchanged.
    if (s.grabPhase)
        m_digits = 9 - s.grabCounter;
    else if (s.doublePhase)
        m_digits = 7 - s.doubleCounter;
    else if (s.playing)
        m_digits = s.options.playTime - s.elapsedSeconds;
    // A new snapshot is a new state for the serial and the latches.
    ++m_serial;
}

void LordGame::onUserReady(int seat) {
    // Seats outside 0 to 2 are ignored.
    if (seat < 0 || seat > 2) return;
    m_state.readyFlags[at(seat)] = true;
    // While the game counter is −1, the first seat to press ready becomes the lead, and the
    // counter takes that seat's number.
    if (m_state.gameCounter == -1) {
        m_state.leadSeat = seat;
        m_state.gameCounter = seat;
    }
}

void LordGame::onGameStart() {
    m_state.playing = true;
    // A new game starts with every seat counted as synced and the stability at 20.
    m_roles.stability = 20;
    m_roles.unsynced = {};
    m_grabLock = false;
    m_gameSeen = true;
    m_readyCountdown = m_state.options.countdownTime;
}

// Ends the game on every member and prepares the next one.
void LordGame::onGameOver(Effects& out) {
    GameState& s = m_state;
    s.playing = false;
    m_roles.stability = 20;
    m_roles.unsynced = {};
    // Clearing the host makes onTableData refuse any later snapshot of a running game.
    m_roles.hostId = 0;
    s.gameOver = true;
    s.playPhase = false;
    s.landlordDecided = false;
    m_bidLock = m_grabLock = m_doubleSent = m_showLock = false;
    // Read before the ready flags are cleared, so an own ready press carries over as a new press.
    const bool ownReady = m_roles.ownIsPlayer && s.readyFlags[at(m_roles.ownSeat)];
    s.playCount = {};
    s.timeoutCount = {};
    s.readyFlags = {};
    if (ownReady) push(out, EffectKind::PressReady);
    if (m_trustee) {
        m_trustee = false;
        push(out, EffectKind::TrusteeChanged, {}, 0);
    }
    // Unless the winner bids first, the lead rotates. With a game counter of 1 the next lead is
    // seat 2; otherwise the lead seat is left as it is.
    if (!s.options.winnerBidsFirst) s.leadSeat = (s.gameCounter + 1) % 3;
    ++s.gameCounter;
    s.elapsedSeconds = 0;
    m_idleSeconds = 0;
    m_readyCountdown = s.options.countdownTime;
    m_pending = {};
    ++m_serial;
}

void LordGame::onPlayerSeated(int seat, std::int64_t userId) {
    // Seats outside 0 to 2 are ignored.
    if (seat < 0 || seat > 2) return;
    m_roles.seatUser[at(seat)] = userId;
}

void LordGame::onPlayerUnseated(int seat, Effects& out) {
    if (seat < 0 || seat > 2) return;
    m_roles.seatUser[at(seat)] = 0;
    // Any seat leaving resets the games-played count.
    m_state.gamesPlayed = 0;
    if (m_roles.ownIsPlayer && seat == m_roles.ownSeat && m_trustee) {
        m_trustee = false;
        push(out, EffectKind::TrusteeChanged, {}, 0);
    }
}

// A new host means no stability yet. If this member is the new host, the next backup-channel
// snapshot is accepted as its restore.
void LordGame::onHostAssigned(std::int64_t hostId) {
    m_roles.hostId = hostId;
    m_roles.stability = 0;
    if (m_roles.isHost()) m_restorePending = true;
}

}  // namespace velmora::lord
