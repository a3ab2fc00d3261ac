/*
 * Adapts the share's plug-in callbacks to the game model m_game and turns the model's Effects back
 * into share calls. Events follow one order, packed into VELMORA_EVENT: copy the share's roles
 * into the model, let the model act and collect Effects, carry them out, then run afterEvent.
 * afterEvent counts finished games, emits changed and queues the auto-player. A one-second clock,
 * running from OnInitialize to OnFinalize, drives the model's timeouts. Seat records with names
 * and pictures are kept here, beside the model, and seatsChanged follows every seating change.
 */
#include "TQuellmark.h"

#include <QLoggingCategory>
#include <QtEndian>

#include "contract/PluginFrames.h"
#include "game/snapshot.h"
#include "plugin/framework/PluginShare50.h"

namespace velmora::lord {

namespace {

// Info level by default; the tick trace is built only when debug is enabled for this category.
Q_LOGGING_CATEGORY(lcGame, "velmora.landlord", QtInfoMsg)

std::string_view view(const QByteArray& data) {
    // Borrows the bytes without copying, so the view is valid only while data lives.
    return {data.constData(), static_cast<std::size_t>(data.size())};
}

// Copies by explicit size, so embedded NULs survive.
QByteArray bytes(const std::string& data) {
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

}  // namespace

// m_dealer and m_player use *m_random, and m_game uses m_dealer, so each must already exist when
// the next one is built.
TQuellmark::TQuellmark(std::unique_ptr<RandomSource> random, QObject* parent)
    : QObject(parent),
      m_random(std::move(random)),
      m_dealer(*m_random),
      m_game(RoomOptions{}, &m_dealer),
      m_player(m_game, *m_random) {
    // One tick per second; it starts only through setClockRunning.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TQuellmark::tick);
}

TQuellmark::~TQuellmark() = default;

QByteArray TQuellmark::replicatedStateText() const {
    // The snapshot does not carry a voided deal: the phase name after it does. An own play or
    // pass applied before its echo is not agreed yet (the echo does its bookkeeping): marked.
    const GameState state = replicated(m_game.state());
    // The text is snapshot;phase, with ";pending" added while an own move waits for its echo.
    std::string text =
        buildSnapshot(state, m_game.roles().settings) + ';' + std::string(phaseName(state));
    if (m_game.hasPendingMove()) text += ";pending";
    return QByteArray::fromStdString(text);
}

void TQuellmark::setAutoPlay(bool on, int thinkMs) {
    m_autoPlay = on;
    m_thinkMs = thinkMs;
    // Turning auto-play on runs afterEvent at once, so the player acts without waiting for the
    // next event.
    if (on) afterEvent();
}

void TQuellmark::setClockRunning(bool running) {
    if (running)
        m_clock.start();
    else
        m_clock.stop();
}

void TQuellmark::syncRoles() {
    TableRoles& r = m_game.roles();
    r.ownUserId = OwnUserId();
    r.ownSeat = OwnSeat();
    // Counts as a player only when the share says so and the seat is one of the three.
    r.ownIsPlayer = OwnIsPlayer() && OwnSeat() >= 0 && OwnSeat() < 3;
    r.hostId = HostId();
    r.masterId = MasterId();
    // The unsynced flags and stability are copied on every event, so the model decides on the
    // share's current view.
    for (int s = 0; s < 3; ++s) r.unsynced[static_cast<std::size_t>(s)] = SeatSync(s) != 0;
    r.stability = Stability();
}

void TQuellmark::carryOut(Effects& effects) {
    // A send can bring a frame back only through the event loop (the share queues frames that
    // arrive while one is dispatched), so the list is never re-entered.
    for (const Effect& e : effects) {
        switch (e.kind) {
            // Each effect kind maps to one share call: requests go to the host, results to peers,
            // snapshots to one user and backups to the host id.
            case EffectKind::SendRequest:
                SendToHost(bytes(e.data), 0);
                break;
            case EffectKind::SendResult:
                SendPeerData(bytes(e.data), 0);
                break;
            case EffectKind::SendSnapshot:
                SendToUser(bytes(e.data), e.id);
                break;
            case EffectKind::SendBackup:
                SendHostSync(bytes(e.data), HostId());
                break;
            case EffectKind::RequestResync:
                RequestResync(e.id);
                break;
            case EffectKind::SendGameStart:
                SendGameStart();
                break;
            case EffectKind::SendGameOver:
                SendGameOver();
                break;
            case EffectKind::SendKindText: {
                // "kind@text": the share puts the kind back in front.
                const QByteArray all = bytes(e.data);
                // "12@hello" sends "hello" with kind 12; a missing or leading '@', or a
                // non-numeric kind, drops the effect.
                const qsizetype at = all.indexOf('@');
                bool ok = false;
                const int kind = at > 0 ? all.left(at).toInt(&ok) : 0;
                if (ok) SendKindText(all.mid(at + 1), 0, kind);
                break;
            }
            case EffectKind::ReportScores:
                reportScores(e);
                break;
            case EffectKind::SystemLine:
                AddSystemLine(false, bytes(e.data));
                break;
            case EffectKind::PressReady:
                SendReady();
                break;
            // Nothing is sent for this kind; the table sees the change through afterEvent's
            // changed signal.
            case EffectKind::TrusteeChanged:
                break;
        }
    }
    // Cleared, so the same effects are never carried out twice.
    effects.clear();
}

// The three seats' changes (score change = gold change) to the share's score report, factor 1:
// the share sends it only when the player hosts the game, and applies the room's multiples.
void TQuellmark::reportScores(const Effect& e) {
    QByteArray entries;
    for (int seat = 0; seat < 3; ++seat) {
        const auto i = static_cast<std::size_t>(seat);
        // Each seat adds a 24-byte record: user id, score change and gold change, each a
        // little-endian 64-bit value.
        QByteArray record(24, '\0');
        qToLittleEndian<qint64>(m_game.roles().seatUser[i], record.data());
        qToLittleEndian<qint64>(e.scores[i], record.data() + 8);
        qToLittleEndian<qint64>(e.scores[i], record.data() + 16);
        entries += record;
    }
    ReportScores(1, 3, entries);
}

void TQuellmark::afterEvent() {
    // A result is computed while a request, a result or a tick is applied: count it once.
    const bool over = m_game.state().gameOver;
    // A game is counted on the first event that sees gameOver with a result; m_wasOver blocks a
    // repeat until the game is no longer over.
    if (over && !m_wasOver && m_game.lastResult()) {
        ++m_gamesFinished;
        emit gameFinished(m_gamesFinished);
    }
    m_wasOver = over;
    emit changed();
    // The auto-player acts from the event loop, once for any number of events, and never while
    // its last move is on its way: it decides on the state its echo leaves behind.
    if (m_autoPlay && !m_actQueued) {
        // m_actQueued keeps at most one pending act, however many events arrive before it runs.
        m_actQueued = true;
        // Precise: Qt gathers coarse timers into the same moments, and many auto-players at
        // one pace would then move together.
        QTimer::singleShot(m_thinkMs, Qt::PreciseTimer, this, &TQuellmark::autoAct);
    }
}

void TQuellmark::autoAct() {
    m_actQueued = false;
    // Checked again when it runs: auto-play may be off, the player unseated or the share gone
    // since it was queued.
    if (!m_autoPlay || !OwnIsPlayer() || !share()) return;
    syncRoles();
    // Waits while its own move is unechoed; the echo's afterEvent queues the next try.
    if (m_game.hasPendingMove()) return;
    Effects out;
    const GameState& g = m_game.state();
    const int seat = m_game.roles().ownSeat;
    // Outside a running game, the only move is pressing ready, once per game.
    if (!g.playing || g.gameOver) {
        // Ready once per game: the flag is set again only by the echo.
        if (!m_readyPressed && !g.readyFlags[std::size_t(seat)] && m_game.pressReady(out))
            m_readyPressed = true;
    } else {
        // During play, the model's player picks the move.
        m_player.act(out);
    }
    carryOut(out);
    if (!out.empty()) emit changed();
}

void TQuellmark::tick() {
    syncRoles();
    Effects out;
    // The model handles timeouts, and the stability it settles on goes back to the share before
    // the effects are sent.
    m_game.onTick(out);
    if (lcGame().isDebugEnabled()) {
        const TableRoles& r = m_game.roles();
        const GameState& g = m_game.state();
        qCDebug(lcGame,
                "tick: own seat %d player %d turn %d digits %d trustee %d pending %d "
                "unsynced %d%d%d stability %d playing %d sent %d",
                r.ownSeat, int(r.ownIsPlayer), g.turnSeat, m_game.countdownDigits(),
                int(m_game.trustee()), int(m_game.hasPendingMove()), int(r.unsynced[0]),
                int(r.unsynced[1]), int(r.unsynced[2]), r.stability, int(g.playing),
                int(out.size()));
    }
    SetStability(m_game.roles().stability);
    carryOut(out);
    afterEvent();
}

// out is declared inside the macro, so the call text must write to that name.
#define VELMORA_EVENT(call) \
    do {                    \
        syncRoles();        \
        Effects out;        \
        call;               \
        carryOut(out);      \
        afterEvent();       \
    } while (false)

// Each press returns whether the model took it; the effects and afterEvent run either way.
bool TQuellmark::pressBid(int value) {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressBid(value, out));
    return acted;
}
bool TQuellmark::pressGrab(int value) {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressGrab(value, out));
    return acted;
}
bool TQuellmark::pressDouble(int value) {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressDouble(value, out));
    return acted;
}
bool TQuellmark::pressShowCards() {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressShowCards(out));
    return acted;
}
bool TQuellmark::pressPlay(const std::string& cards) {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressPlay(cards, out));
    return acted;
}
bool TQuellmark::pressPass() {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressPass(out));
    return acted;
}
bool TQuellmark::pressReady() {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.pressReady(out));
    return acted;
}
bool TQuellmark::setTrustee(bool on) {
    bool acted = false;
    VELMORA_EVENT(acted = m_game.setTrustee(on, out));
    return acted;
}

void TQuellmark::OnGameResult(int kind, const std::vector<contract::ScoreEntry>& entries) {
    syncRoles();
    RoomResult r;
    r.kind = kind;
    // At most three entries are read. Each is matched to a seat by member id, where id 0 never
    // matches, and unmatched seats stay absent.
    const std::size_t n = std::min<std::size_t>(entries.size(), 3);
    for (std::size_t i = 0; i < n; ++i)
        for (int seat = 0; seat < 3; ++seat)
            if (entries[i].memberId != 0 &&
                entries[i].memberId == m_game.roles().seatUser[std::size_t(seat)]) {
                r.present[std::size_t(seat)] = true;
                r.scoreChange[std::size_t(seat)] = entries[i].scoreChange;
                r.goldChange[std::size_t(seat)] = entries[i].goldChange;
            }
    emit roomResult(r);
}

void TQuellmark::OnInitialize() {
    // The clock runs only between Initialize and Finalize.
    setClockRunning(true);
}

void TQuellmark::OnFinalize() {
    setClockRunning(false);
}

void TQuellmark::OnHostRequest(const QByteArray& data, std::int64_t sender) {
    VELMORA_EVENT(m_game.onHostRequest(view(data), sender, out));
}

void TQuellmark::OnUserJoined(std::int64_t id) {
    VELMORA_EVENT(m_game.onUserJoined(id, out));
}

void TQuellmark::OnUserReady(int seat) {
    VELMORA_EVENT(m_game.onUserReady(seat));
}

void TQuellmark::OnPeerData(const QByteArray& data, std::int64_t) {
    const std::uint64_t before = m_game.serial();
    const bool wasOver = m_game.state().gameOver;
    VELMORA_EVENT(m_game.onPeerData(view(data), out));
    if (m_game.serial() != before && !wasOver && m_game.state().gameOver && m_game.lastResult()) {
        ++m_gamesFinished;
        emit gameFinished(m_gamesFinished);
    }
}

void TQuellmark::OnTableData(const QByteArray& data) {
    // The host's own backup (3/149) arrives here too and is followed by OnHostData: it is
    // handed over there, on its own channel, never read as an ordinary snapshot.
    if (share() && share()->dispatchingSubCode() == contract::SubCode::kHostSync) return;
    VELMORA_EVENT(m_game.onTableData(view(data), false, out));
}

void TQuellmark::OnHostData(const QByteArray& data) {
    // true marks this data as the host backup, not an ordinary snapshot.
    VELMORA_EVENT(m_game.onTableData(view(data), true, out));
}

void TQuellmark::OnGameStart() {
    // Lets the auto-player press ready again for the next game.
    m_readyPressed = false;
    VELMORA_EVENT(m_game.onGameStart());
}

void TQuellmark::OnGameOver() {
    // Same reset when a game ends.
    m_readyPressed = false;
    VELMORA_EVENT(m_game.onGameOver(out));
}

void TQuellmark::OnSyncState(const QByteArray&, int) {
    // No model call here: the roles are refreshed and the view is told.
    syncRoles();
    afterEvent();
}

void TQuellmark::OnUserOffline(bool, std::int64_t) {
    syncRoles();
    afterEvent();
}

void TQuellmark::OnHostAssigned(int, std::int64_t host, std::int64_t) {
    VELMORA_EVENT(m_game.onHostAssigned(host));
    // A new host may change stability, so it is pushed back to the share.
    SetStability(m_game.roles().stability);
}

void TQuellmark::OnMatchHost(int, const QByteArray&, std::int32_t, std::int32_t, std::int64_t id) {
    // A match host with id 0 is ignored.
    if (id == 0) return;
    VELMORA_EVENT(m_game.onHostAssigned(id));
}

void TQuellmark::OnRoomSettings(const contract::RoomSettings& settings) {
    // No Effects can come from this, so it skips VELMORA_EVENT and only calls afterEvent.
    m_game.applyRoomRules(view(settings.rules));
    RoomSettings& r = m_game.roles().settings;
    r.pointMultiple = settings.pointMultiple;
    r.goldMultiple = settings.goldMultiple;
    afterEvent();
}

void TQuellmark::OnPlayerSeated(const QByteArray& name, int face, int seat, const QByteArray& photo,
                                std::int64_t id) {
    // A seat outside 0..2 is logged and dropped before any record or model change.
    if (seat < 0 || seat > 2) {
        qCInfo(lcGame) << "member" << id << "seated at" << seat << "outside the three seats";
        return;
    }
    // The record is stored before the model hears of it, so seatsChanged listeners read the new
    // name and picture.
    m_seats[std::size_t(seat)] = {id, name, photo, face};
    VELMORA_EVENT(m_game.onPlayerSeated(seat, id));
    emit seatsChanged();
}

void TQuellmark::OnPlayerUnseated(int seat, std::int64_t) {
    if (seat < 0 || seat > 2) return;
    // The emptied record has userId 0, which reads as unoccupied.
    m_seats[std::size_t(seat)] = {};
    VELMORA_EVENT(m_game.onPlayerUnseated(seat, out));
    emit seatsChanged();
}

void TQuellmark::OnUserSeat(int, bool, bool, std::int64_t) {
    // Only refreshes: seat flags reach the model through syncRoles.
    syncRoles();
    afterEvent();
    emit seatsChanged();
}

#undef VELMORA_EVENT

}  // namespace velmora::lord
