/*
 * Drives one LordTable from text events: a private Impl owns the table, with three seated members
 * and the host watching as member 3, and the public methods forward to it. Each press event parses
 * its words, calls the matching press on that seat's game, posts the effects and delivers every
 * queued frame. It answers "ok" only when the host's serial moved. A tick event advances every
 * member's clock one second at a time, host first, and describes the forced, trustee and abort
 * effects produced. The delivery callback keeps the host's last state from before the game ended,
 * which report() falls back on.
 */
#include "game/scriptedtable.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

#include "game/lordtable.h"
#include "game/messages.h"
#include "rules/cards.h"

namespace velmora::lord {

namespace {

// The member index the table is built with as host, and the one that report(), finished() and
// remember() read.
constexpr int kHostMember = 3;  // the game host watches; members 0..2 sit at seats 0..2
// Upper bound for "tick N", so one event runs at most this many seconds.
constexpr long kMaxTickSeconds = 100000;

// Reads the whole text as a decimal long. Empty text, a non-number, trailing characters ("12x") or
// an overflowing value give nullopt. A leading minus is accepted, so callers check the range
// themselves.
std::optional<long> number(std::string_view text) {
    long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// An empty hand or table shows as "-", so the comma-separated report fields never go blank.
std::string orDash(std::string_view s) {
    return s.empty() ? std::string("-") : std::string(s);
}

// Joins the three values as "a,b,c", e.g. {-24,48,-24} gives "-24,48,-24".
template <typename T>
std::string joined(const std::array<T, 3>& v) {
    std::ostringstream o;
    o << v[0] << ',' << v[1] << ',' << v[2];
    return o.str();
}

}  // namespace

class ScriptedTable::Impl {
public:
    // The callback is installed before startGame so that frames delivered while starting are
    // remembered. The call after startGame records the opening state even if no frame was
    // delivered.
    Impl(const RoomOptions& options, const Deal& deal, int first)
        : m_table(options, 1, kHostMember, std::nullopt) {
        m_table.onDelivered = [this](const TableFrame&) { remember(); };
        m_table.startGame(deal, first);
        remember();
    }

    // Words are split on whitespace. Once the deal is voided or the game is over, every event is
    // refused, including ticks.
    std::string event(const std::string& line) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (w.empty() || finished()) return "refused";
        if (w[0] == "tick") {
            if (w.size() > 2) return "refused";
            long n = 1;
            if (w.size() == 2) {
                const auto v = number(w[1]);
                if (!v || *v < 1 || *v > kMaxTickSeconds) return "refused";
                n = *v;
            }
            return tick(n);
        }
        // A press needs a seat word 0..2, so the host (member 3) can never press. A missing or
        // negative seat is refused.
        if (w.size() < 2) return "refused";
        const auto seatNumber = number(w[1]);
        if (!seatNumber || *seatNumber < 0 || *seatNumber > 2) return "refused";
        const int seat = static_cast<int>(*seatNumber);
        LordGame& g = m_table.member(seat);
        // The host's serial is taken before the press. After delivery, a press its own member
        // accepted but that left the host's serial unchanged is still answered "refused".
        const std::uint64_t before = m_table.host().serial();
        Effects out;
        bool pressed = false;
        // The third word must be a number 0..9 and there must be exactly three words, otherwise
        // -1. Since callers also require at least 1, "bid 0 0" and "bid 0" are both refused.
        auto value = [&w]() -> int {
            if (w.size() != 3) return -1;
            const auto v = number(w[2]);
            return v && *v >= 0 && *v <= 9 ? static_cast<int>(*v) : -1;
        };
        if (w[0] == "bid") {
            const int v = value();
            pressed = v >= 1 && g.pressBid(v, out);
        } else if (w[0] == "grab") {
            const int v = value();
            pressed = v >= 1 && g.pressGrab(v, out);
        } else if (w[0] == "double") {
            const int v = value();
            pressed = v >= 1 && g.pressDouble(v, out);
        } else if (w[0] == "show" && w.size() == 2) {
            pressed = g.pressShowCards(out);
        } else if (w[0] == "play" && w.size() == 3) {
            pressed = IsValidCardSet(w[2]) && g.pressPlay(w[2], out);
        } else if (w[0] == "pass" && w.size() == 2) {
            pressed = g.pressPass(out);
        }
        // Posting and delivering happen whatever the press returned.
        m_table.post(seat, out);
        m_table.deliverAll();
        return pressed && m_table.host().serial() != before ? "ok" : "refused";
    }

    // Reads the host's view. Once the game is over, plays, timeouts and lead come from the last
    // result if there is one, else from m_lastLive, the last state seen before the end.
    std::string report() const {
        std::ostringstream o;
        const GameState& s = m_table.member(kHostMember).state();
        const auto& result = m_table.member(kHostMember).lastResult();
        const GameState& at = m_lastLive;
        std::array<int, 3> plays = s.playCount, timeouts = s.timeoutCount;
        int lead = s.leadSeat;
        if (s.gameOver) {
            plays = result ? result->playCount : at.playCount;
            timeouts = result ? result->timeoutCount : at.timeoutCount;
            lead = result ? result->leadSeat : at.leadSeat;
        }
        o << "phase=" << phaseName(s) << '\n';
        o << "landlord=" << s.landlordSeat << '\n';
        o << "bid=" << s.bidPoints << '\n';
        o << "multiplier=" << s.multiplier << '\n';
        o << "turn=" << s.turnSeat << '\n';
        o << "lead=" << lead << '\n';
        o << "hands=" << orDash(s.hands[0]) << ',' << orDash(s.hands[1]) << ','
          << orDash(s.hands[2]) << '\n';
        o << "table=" << orDash(s.tableHand) << '\n';
        o << "shown=" << (s.cardsShown ? 1 : 0) << '\n';
        o << "plays=" << joined(plays) << '\n';
        o << "timeouts=" << joined(timeouts) << '\n';
        // Scores appear only when the game is over and the result was reported. An abort therefore
        // reports "none".
        o << "result=";
        if (s.gameOver && result && result->reported)
            o << joined(result->scores) << '\n';
        else
            o << "none\n";
        return o.str();
    }

    LordTable& table() { return m_table; }

    bool finished() const {
        const GameState& s = m_table.member(kHostMember).state();
        return s.gameOver || s.dealVoided;
    }

    // Copies only while the game is not over, so m_lastLive keeps the last live state after the
    // end.
    void remember() {
        const GameState& s = m_table.member(kHostMember).state();
        if (!s.gameOver) m_lastLive = s;
    }

    // Each second ticks the host and then seats 0..2. Each member's effects are described, posted
    // and delivered at once, so later members in the same second see the earlier ones' frames. The
    // loop stops mid-second when the game finishes. With nothing described the answer is "ok",
    // else the descriptions joined by "; ".
    std::string tick(long seconds) {
        std::vector<std::string> happened;
        for (long t = 0; t < seconds && !finished(); ++t) {
            for (int i : {kHostMember, 0, 1, 2}) {
                if (finished()) break;
                LordGame& g = m_table.member(i);
                // Read before onTick, which may end the double phase. Only a PlayStarts emitted
                // while doubling is reported as "doubles closed".
                const bool doubling = g.state().doublePhase;
                Effects out;
                g.onTick(out);
                for (const Effect& e : out) describe(i, doubling, e, happened);
                m_table.post(i, out);
                m_table.deliverAll();
            }
        }
        if (happened.empty()) return "ok";
        std::string line;
        for (const auto& h : happened) line += (line.empty() ? "" : "; ") + h;
        return line;
    }

    // A SendKindText effect is always "abort", checked before the message type. Forced moves name
    // the seat carried in the message. Forced bids and grabs are reported with the fixed values 4
    // and 1. Trustee moves are reported only for seated members, named by member index.
    static void describe(int member, bool doubling, const Effect& e,
                         std::vector<std::string>& happened) {
        const auto type = messageType(e.data);
        if (e.kind == EffectKind::SendKindText) {
            happened.push_back("abort");
            return;
        }
        if (!type) return;
        // Empty for the host, but only the trustee branch uses it, and that branch requires member
        // < 3.
        const std::string s = member < 3 ? std::to_string(member) : std::string();
        if (e.kind == EffectKind::SendResult) {
            switch (static_cast<MessageType>(*type)) {
                case MessageType::ForcedBid:
                    if (auto seat = readForcedBid(e.data))
                        happened.push_back("forced bid " + std::to_string(*seat) + " 4");
                    break;
                case MessageType::ForcedGrab:
                    if (auto seat = readForcedGrab(e.data))
                        happened.push_back("forced grab " + std::to_string(*seat) + " 1");
                    break;
                case MessageType::ForcedPass:
                    if (auto m = readForcedPass(e.data))
                        happened.push_back("forced pass " + std::to_string(m->seat) +
                                           (m->flag ? " timeout" : ""));
                    break;
                case MessageType::ForcedPlay:
                    if (auto m = readForcedPlay(e.data))
                        happened.push_back("forced play " + std::to_string(m->seat) + " " +
                                           m->cards + (m->timeout ? " timeout" : ""));
                    break;
                case MessageType::PlayStarts:
                    if (doubling) happened.push_back("doubles closed");
                    break;
                default:
                    break;
            }
        } else if (e.kind == EffectKind::SendRequest && member < 3) {
            switch (static_cast<MessageType>(*type)) {
                case MessageType::Bid:
                    if (auto m = readBid(e.data))
                        happened.push_back("trustee bid " + s + " " + std::to_string(m->value));
                    break;
                case MessageType::Play:
                    if (auto m = readPlay(e.data))
                        happened.push_back("trustee play " + s + " " + m->cards);
                    break;
                case MessageType::Pass:
                    happened.push_back("trustee pass " + s);
                    break;
                default:
                    break;
            }
        }
    }

    LordTable m_table;
    // The host's state as of the last delivery before the game ended; report() falls back on it
    // when no result exists.
    GameState m_lastLive;
};

ScriptedTable::ScriptedTable(const RoomOptions& options, const Deal& deal, int firstSeat)
    : m_impl(std::make_unique<Impl>(options, deal, firstSeat)) {}

// Defined here, where Impl is complete, as std::unique_ptr requires for its deleter.
ScriptedTable::~ScriptedTable() = default;

std::string ScriptedTable::event(const std::string& line) {
    return m_impl->event(line);
}

std::string ScriptedTable::report() const {
    return m_impl->report();
}

bool ScriptedTable::finished() const {
    return m_impl->finished();
}

LordTable& ScriptedTable::table() {
    return m_impl->table();
}

}  // namespace velmora::lord
