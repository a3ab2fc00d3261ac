#pragma once
// One table in one process: three seated members, watchers and the room side between them.
// Every frame a member sends goes into one queue (the room's global order) and is delivered to
// its addressees in that order, each member applying it with its own LordGame. Used by the
// tests, the benchmark, `lordtool game` and headless play; the real plug-in runs the same core
// behind the share instead.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/effects.h"
#include "game/lordgame.h"
#include "rules/deal.h"

namespace velmora::lord {

enum class Channel : std::uint8_t {
    Request,    // table frame 3/1
    Result,     // 3/17
    Snapshot,   // 3/18
    Backup,     // 3/149
    Resync,     // 3/2
    GameStart,  // 3/49
    GameOver,   // 3/50
    KindText,   // 3/73
    Ready,      // 3/3
};

struct TableFrame {
    Channel channel = Channel::Request;
    std::int64_t senderId = 0;
    std::int64_t userId = 0;  // the frame's member id: sender, addressee or subject
    std::string data;
};

class LordTable {
public:
    static constexpr int kSeats = 3;

    // Members 0..2 sit at seats 0..2 (user ids 1..3); members 3.. watch (ids 4..). The member
    // `hostMember` is made game host whenever the room side assigns one. With `seed` every
    // member gets its own dealer, seeded once from it; without, nobody deals.
    LordTable(const RoomOptions& options, int watchers, int hostMember,
              std::optional<std::uint64_t> seed);

    int memberCount() const { return static_cast<int>(m_members.size()); }
    LordGame& member(int i) { return *m_members[static_cast<std::size_t>(i)].game; }
    const LordGame& member(int i) const { return *m_members[static_cast<std::size_t>(i)].game; }
    std::int64_t userId(int i) const { return i + 1; }
    int hostMember() const { return m_hostMember; }
    void setHostMember(int i) { m_hostMember = i; }
    LordGame& host() { return member(m_hostMember); }

    // The room side makes the host member game host on every member.
    void assignHost();
    // Starts a game with the given deal as the host does, and delivers the start and the
    // snapshot to everybody.
    void startGame(const Deal& deal, int leadSeat);

    // Queues the effects of member `i` as the share would send them.
    void post(int i, Effects& effects);
    // Delivers the next queued frame; false when the queue is empty.
    bool deliverOne();
    void deliverAll();
    bool idle() const { return m_queue.empty(); }
    // One second on member `i`, its sends queued.
    void tick(int i);

    // Called after each delivered frame.
    std::function<void(const TableFrame&)> onDelivered;

    // What the room side saw.
    const std::vector<std::array<std::int64_t, 3>>& reports() const { return m_reports; }
    int playStartsCount() const { return m_playStarts; }
    int gameOverCount() const { return m_gameOvers; }
    int abortCount() const { return m_aborts; }
    int dealCount() const { return m_deals; }

private:
    struct Member {
        std::unique_ptr<SeededRandom> random;
        std::unique_ptr<Dealer> dealer;
        std::unique_ptr<LordGame> game;
    };
    void deliverTo(int i, const TableFrame& frame);

    std::vector<Member> m_members;
    std::deque<TableFrame> m_queue;
    int m_hostMember = 0;
    std::array<bool, 3> m_ready{};
    std::vector<std::array<std::int64_t, 3>> m_reports;
    int m_playStarts = 0;
    int m_gameOvers = 0;
    int m_aborts = 0;
    int m_deals = 0;
    Effects m_scratch;
};

}  // namespace velmora::lord
