/*
 * Connects a TQuellmark game view to a LordTableView and an optional LordSounds. The constructor
 * routes each table action to the matching game press and subscribes to the game's changed,
 * seatsChanged and roomResult signals. It then draws once, so the table starts in step. refresh
 * compares the last state it saw with the current one to trigger explosions and sounds, so
 * m_previous must be updated after every comparison. showRoomResult keeps per-seat score and gold
 * totals that run for the binding's whole life.
 */
#include "LordTableBinding.h"

#include "platform/codepage/codepage.h"
#include "plugin/framework/PluginShare50.h"
#include "rules/handtype.h"
#include "sound/LordSounds.h"
#include "sound/SoundChoice.h"
#include "view/LordTableView.h"
#include "view/ScoreBoard.h"

namespace velmora::lord {

namespace {

// Cuts the GBK record at its first NUL, or keeps all of it when there is none, before decoding;
// "bob\0\0" gives "bob".
QString nameOf(const QByteArray& gbk) {
    return platform::fromGbk(gbk.left(gbk.indexOf('\0') < 0 ? gbk.size() : gbk.indexOf('\0')));
}

}  // namespace

LordTableBinding::LordTableBinding(TQuellmark& game, LordTableView& table, LordSounds* sounds,
                                   QObject* parent)
    : QObject(parent), m_game(game), m_table(table), m_sounds(sounds) {
    // The table's callbacks capture this binding and call the game's presses; the presses' success
    // results are dropped here.
    LordTableActions& a = m_table.actions;
    a.ready = [this] { m_game.pressReady(); };
    a.bid = [this](int v) { m_game.pressBid(v); };
    a.grab = [this](int v) { m_game.pressGrab(v); };
    a.dbl = [this](int v) { m_game.pressDouble(v); };
    a.play = [this](const std::string& cards) { m_game.pressPlay(cards); };
    a.pass = [this] { m_game.pressPass(); };
    a.showCards = [this] { m_game.pressShowCards(); };
    a.trustee = [this](bool on) { m_game.setTrustee(on); };
    connect(&m_game, &TQuellmark::changed, this, &LordTableBinding::refresh);
    connect(&m_game, &TQuellmark::seatsChanged, this, &LordTableBinding::refreshSeats);
    connect(&m_game, &TQuellmark::roomResult, this, &LordTableBinding::showRoomResult);
    // Drawn once here, because the signals fire only on later changes.
    refreshSeats();
    refresh();
}

// The male flag of the seat's member record picks the voice; a seat without one is female.
int LordTableBinding::voice(int seat) const {
    const auto* share = m_game.share();
    const std::int64_t id = m_game.seat(seat).userId;
    // No lookup is made for an empty seat (id 0) or when there is no share; an unknown member also
    // ends as std::nullopt.
    const auto* member = share && id != 0 ? share->findMember(id) : nullptr;
    return voiceDigit(member ? std::optional<unsigned char>(member->Male) : std::nullopt);
}

void LordTableBinding::refreshSeats() {
    m_table.setOwnSeat(m_game.OwnSeat(), m_game.OwnIsPlayer());
    for (int s = 0; s < 3; ++s) {
        const TQuellmark::SeatRecord& r = m_game.seat(s);
        SeatMember m;
        // A seat is occupied whenever its user id is non-zero; the name and picture are passed on
        // whatever the record holds.
        m.occupied = r.userId != 0;
        m.nickname = nameOf(r.nickName);
        m.pictureFile = platform::fromGbk(r.photo);
        m_table.setSeat(s, m);
    }
}

void LordTableBinding::refresh() {
    const GameState& now = m_game.game().state();
    // Every move between the last seen state and now is checked: a played bomb or rocket sets off
    // the explosion at that seat.
    for (const SoundMove& m : movesBetween(m_previous, now)) {
        const HandType t = ClassifyHand(m.cards);
        if (m.kind == SoundMove::Kind::Play && (t == HandType::Bomb || t == HandType::Rocket))
            m_table.explode(m.seat);
    }
    // The sounds get both states, with one voice per seat in seat order.
    if (m_sounds) m_sounds->followGame(m_previous, now, {voice(0), voice(1), voice(2)});
    // Stored only after both comparisons, so the next refresh sees just the newer moves.
    m_previous = now;
    std::array<bool, 3> unsynced{};
    // A seat shows as unsynced when the share's SeatSync for it is non-zero.
    for (int s = 0; s < 3; ++s) unsynced[std::size_t(s)] = m_game.SeatSync(s) != 0;
    m_table.setGame(now, m_game.game().trustee(), m_game.game().countdownDigits(), unsynced);
}

// The room's result record: the panel (nickname, then score and gold change after the room's
// multiples), the score board's last changes and running totals, and the own result sound.
void LordTableBinding::showRoomResult(const RoomResult& result) {
    std::vector<std::pair<QString, QString>> rows;
    std::array<ScoreRow, 3> scores;
    for (std::size_t i = 0; i < 3; ++i) {
        const QString name = nameOf(m_game.seat(int(i)).nickName);
        // An absent seat gets no panel row, shows zero changes and keeps its totals unchanged.
        if (!result.present[i]) {
            scores[i] = {name, 0, m_totals[i], 0, m_goldTotals[i]};
            continue;
        }
        rows.push_back({name, resultText(result.scoreChange[i], result.goldChange[i])});
        // Totals accumulate across rooms: a seat at 10 that changes by -3 shows -3 and a total of
        // 7.
        m_totals[i] += result.scoreChange[i];
        m_goldTotals[i] += result.goldChange[i];
        scores[i] = {name, result.scoreChange[i], m_totals[i], result.goldChange[i],
                     m_goldTotals[i]};
    }
    // A result that names none of the three seats shows and plays nothing.
    if (rows.empty()) return;
    m_table.showResult(rows);
    m_table.setScores(scores);
    const int own = m_game.OwnSeat();
    // The own sound plays only for a player whose seat is within 0..2 and present in this result.
    if (m_sounds && m_game.OwnIsPlayer() && own >= 0 && own < 3 && result.present[std::size_t(own)])
        m_sounds->result(result.scoreChange[std::size_t(own)], result.goldChange[std::size_t(own)]);
}

}  // namespace velmora::lord
