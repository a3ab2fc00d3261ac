/*
 * Runs one in-process table. The constructor builds one LordGame per member. post turns a member's
 * effects into TableFrames on a single queue, and deliverOne pops frames in queue order and hands
 * each one to every member through deliverTo. Whatever a member emits while handling a frame goes
 * straight back onto the tail of the same queue, so deliverAll keeps running until no member has
 * anything left to send. m_scratch is one effects buffer shared by deliverTo and tick. The
 * counters and score reports record what passed through the room side.
 */
#include "game/lordtable.h"

#include "game/messages.h"

namespace velmora::lord {

LordTable::LordTable(const RoomOptions& options, int watchers, int hostMember,
                     std::optional<std::uint64_t> seed)
    : m_hostMember(hostMember) {
    const int count = kSeats + watchers;
    for (int i = 0; i < count; ++i) {
        Member m;
        if (seed) {
            // Each member's generator is seeded with seed + i, so with seed 7 member 0 gets 7 and
            // member 2 gets 9: members draw differently, but a run repeats exactly.
            m.random = std::make_unique<SeededRandom>(*seed + static_cast<std::uint64_t>(i));
            // Both objects live on the heap, so their addresses stay fixed when the Member is
            // moved into m_members.
            m.dealer = std::make_unique<Dealer>(*m.random);
        }
        // Without a seed, m.dealer is empty and the game receives a null dealer.
        m.game = std::make_unique<LordGame>(options, m.dealer.get());
        TableRoles& r = m.game->roles();
        r.ownUserId = userId(i);
        // Watchers report seat 0, and ownIsPlayer is what tells them apart from the seat-0 player.
        r.ownSeat = i < kSeats ? i : 0;
        r.ownIsPlayer = i < kSeats;
        r.seatUser = {1, 2, 3};
        // With 3 seats and 2 watchers, count is 5, which is also userId(4), the last member's id.
        r.masterId = count;  // the largest id present
        m_members.push_back(std::move(m));
    }
}

void LordTable::assignHost() {
    // Watchers are included, so every member agrees on the same host id.
    for (auto& m : m_members) m.game->onHostAssigned(userId(m_hostMember));
}

void LordTable::startGame(const Deal& deal, int leadSeat) {
    // hostId is set directly on every member before the deal, so Backup frames for the host pass
    // the host check in deliverTo.
    for (auto& m : m_members) m.game->roles().hostId = userId(m_hostMember);
    Effects out;
    LordGame& h = host();
    h.beginDeal(deal, leadSeat);
    // Posting this increments m_deals, and the start frame is queued ahead of the snapshot. The
    // snapshot's id 0 makes it reach every member.
    out.push_back({EffectKind::SendGameStart, {}, 0, {}});
    out.push_back({EffectKind::SendSnapshot, h.snapshotText(), 0, {}});
    post(m_hostMember, out);
    deliverAll();
}

void LordTable::post(int i, Effects& effects) {
    const std::int64_t sender = userId(i);
    for (auto& e : effects) {
        TableFrame f;
        f.senderId = sender;
        // Request, GameStart, GameOver and Ready frames carry the sender as userId. Snapshot,
        // Backup and Resync frames carry the effect's id. Result and KindText frames leave it 0.
        switch (e.kind) {
            case EffectKind::SendRequest:
                f.channel = Channel::Request;
                f.userId = sender;
                break;
            case EffectKind::SendResult:
                f.channel = Channel::Result;
                break;
            case EffectKind::SendSnapshot:
                f.channel = Channel::Snapshot;
                f.userId = e.id;
                break;
            case EffectKind::SendBackup:
                f.channel = Channel::Backup;
                f.userId = e.id;
                break;
            case EffectKind::RequestResync:
                f.channel = Channel::Resync;
                f.userId = e.id;
                break;
            case EffectKind::SendGameStart:
                f.channel = Channel::GameStart;
                f.userId = sender;
                ++m_deals;
                break;
            case EffectKind::SendGameOver:
                f.channel = Channel::GameOver;
                f.userId = sender;
                break;
            case EffectKind::SendKindText:
                f.channel = Channel::KindText;
                ++m_aborts;
                break;
            case EffectKind::PressReady:
                f.channel = Channel::Ready;
                f.userId = sender;
                break;
            // Scores are recorded on the room side and never queued.
            case EffectKind::ReportScores:
                m_reports.push_back(e.scores);
                continue;
            // These effects are local to a member and are dropped here.
            case EffectKind::SystemLine:
            case EffectKind::TrusteeChanged:
                continue;
        }
        f.data = std::move(e.data);
        m_queue.push_back(std::move(f));
    }
    // The moved-from effects are discarded, so the caller's buffer is empty afterwards.
    effects.clear();
}

void LordTable::deliverTo(int i, const TableFrame& f) {
    LordGame& g = member(i);
    // The buffer is cleared for each member, because each member's replies are posted under that
    // member's own sender id.
    m_scratch.clear();
    switch (f.channel) {
        case Channel::Request:
            g.onHostRequest(f.data, f.userId, m_scratch);
            break;
        case Channel::Result:
            g.onPeerData(f.data, m_scratch);
            break;
        case Channel::Snapshot:
            // An id of 0 broadcasts the snapshot; any other id limits it to that one member.
            if (f.userId == 0 || f.userId == userId(i)) g.onTableData(f.data, false, m_scratch);
            break;
        case Channel::Backup:
            // A backup needs both conditions. For example, a backup for user 2 is applied by
            // member 1 only if member 1 also holds hostId 2.
            if (f.userId == userId(i) && g.roles().hostId == userId(i))
                g.onTableData(f.data, true, m_scratch);
            break;
        case Channel::Resync:
            g.onUserJoined(f.userId, m_scratch);
            break;
        case Channel::GameStart:
            g.onGameStart();
            break;
        case Channel::GameOver:
            g.onGameOver(m_scratch);
            break;
        case Channel::KindText:
            break;
        case Channel::Ready:
            // User ids 1..3 map to seats 0..2; Ready frames from watcher ids are ignored.
            if (f.userId >= 1 && f.userId <= kSeats) g.onUserReady(static_cast<int>(f.userId - 1));
            break;
    }
    // Replies join the tail of the queue behind frames already waiting, which keeps one global
    // order.
    post(i, m_scratch);
}

bool LordTable::deliverOne() {
    if (m_queue.empty()) return false;
    // The frame is moved out and popped before delivery, since delivering it pushes new frames
    // onto the same queue.
    const TableFrame f = std::move(m_queue.front());
    m_queue.pop_front();
    // An empty payload yields nullopt, which never equals PlayStarts, so it is not counted.
    if (f.channel == Channel::Result &&
        messageType(f.data) == std::uint8_t(MessageType::PlayStarts))
        ++m_playStarts;
    if (f.channel == Channel::GameOver) ++m_gameOvers;
    for (int i = 0; i < memberCount(); ++i) deliverTo(i, f);
    if (f.channel == Channel::Ready && f.userId >= 1 && f.userId <= kSeats) {
        m_ready[static_cast<std::size_t>(f.userId - 1)] = true;
        // Member 0's state decides whether a game is running. Once all three seats are ready
        // outside a game, the flags reset and the host is assigned.
        if (m_ready[0] && m_ready[1] && m_ready[2] && !member(0).state().playing) {
            m_ready = {};
            assignHost();
        }
    }
    if (onDelivered) onDelivered(f);
    return true;
}

void LordTable::deliverAll() {
    while (deliverOne()) {
    }
}

// The member's output is only queued here; the caller must deliver it with deliverOne or
// deliverAll.
void LordTable::tick(int i) {
    m_scratch.clear();
    member(i).onTick(m_scratch);
    post(i, m_scratch);
}

}  // namespace velmora::lord
