// The clock: forced moves at their second, the trustee's timing, the grab and double limits,
// the check request, the idle snapshot and the abort.

#include <gtest/gtest.h>

#include "game/lordtable.h"
#include "game/messages.h"
#include "scripthelpers.h"

namespace velmora::lord {
namespace {

using testing::grabRoom;
using testing::kSeed7Bottom;
using testing::kSeed7Hands;
using testing::makeDeal;
using testing::runScript;

// One script run: the room options, the deal's hands and bottom cards, the events fed in order,
// one expected answer per event, and a subset of report keys to check.
struct ClockCase {
    const char* name;
    RoomOptions options;
    std::array<std::string, 3> hands;
    std::string bottom;
    std::vector<std::string> events;
    std::vector<std::string> answers;
    std::map<std::string, std::string> expect;
};

// Default room options except the turn time.
RoomOptions playTime(int seconds) {
    RoomOptions o;
    o.playTime = seconds;
    return o;
}

TEST(TableClock, ForcesMovesWhenTimeRunsOut) {
    const auto h = kSeed7Hands;
    const std::string b = kSeed7Bottom;
    // With the default 30 seconds, "tick 30" forces nothing. The next second forces seat 0's bid,
    // answered "forced bid 0 4", and the turn passes to seat 1. Forced bids leave every timeout
    // count at 0. In the abort case, the 125th silent second answers "abort" and every later event
    // is refused.
    const ClockCase cases[] = {
        {"a bid at the 31st second",
         {},
         h,
         b,
         {"tick 30", "tick", "tick 30", "tick"},
         {"ok", "forced bid 0 4", "ok", "forced bid 1 4"},
         {{"turn", "2"}, {"timeouts", "0,0,0"}}},
        {"the leader's weakest card, then the follower's pass",
         {},
         h,
         b,
         {"bid 0 3", "tick 30", "tick", "tick 30", "tick"},
         {"ok", "ok", "forced play 0 p timeout", "ok", "forced pass 1 timeout"},
         {{"timeouts", "1,1,0"}, {"plays", "1,0,0"}, {"table", "p"}, {"turn", "2"}}},
        {"the turn time comes from the room",
         playTime(10),
         h,
         b,
         {"tick 10", "tick"},
         {"ok", "forced bid 0 4"},
         {}},
        {"a single card against a pair passes at once, not timed out",
         {},
         {"CcDE", "F", "GH"},
         "",
         {"bid 0 3", "play 0 Cc", "tick", "tick"},
         {"ok", "ok", "forced pass 1", "ok"},
         {{"turn", "2"}, {"timeouts", "0,0,0"}}},
        {"everybody passes against a rocket",
         {},
         {"10C", "D", "E"},
         "",
         {"bid 0 3", "play 0 10", "tick", "tick"},
         {"ok", "ok", "forced pass 1", "forced pass 2"},
         {{"turn", "0"}, {"timeouts", "0,0,0"}, {"multiplier", "2"}}},
        {"grab and double limits",
         grabRoom(),
         h,
         b,
         {"bid 0 1", "bid 1 4", "bid 2 4", "tick 9", "tick", "tick 9", "tick", "tick 7", "tick"},
         {"ok", "ok", "ok", "ok", "forced grab 1 1", "ok", "forced grab 2 1", "ok",
          "doubles closed"},
         {{"phase", "play"}, {"landlord", "0"}, {"multiplier", "1"}}},
        {"an undecided seat keeps factor 1",
         grabRoom(),
         {"G", "Ddq", "H"},
         "Q",
         {"bid 0 1", "bid 1 3", "grab 2 1", "grab 0 1", "double 1 2", "tick 8", "play 1 DdqQ"},
         {"ok", "ok", "ok", "ok", "ok", "doubles closed", "ok"},
         {{"result", "-24,48,-24"}}},
        {"three timeouts put the seat under the trustee",
         {},
         {"CDEFG", "Bb", "Aa"},
         "",
         {"bid 0 3", "play 0 C", "tick 31", "pass 2", "play 0 D", "tick 31", "pass 2", "play 0 E",
          "tick 31", "pass 2", "play 0 F", "tick 4", "tick", "pass 2", "pass 0", "tick 5"},
         {"ok", "ok", "forced pass 1 timeout", "ok", "ok", "forced pass 1 timeout", "ok", "ok",
          "forced pass 1 timeout", "ok", "ok", "ok", "trustee play 1 B", "ok", "ok",
          "trustee play 1 b"},
         {{"phase", "over"},
          {"timeouts", "0,3,0"},
          {"plays", "4,2,0"},
          {"result", "-6,3,3"},
          {"lead", "1"}}},
        {"a forced play counts for the spring rule",
         {},
         {"CH", "EJ", "FG"},
         "",
         {"bid 0 3", "tick 31", "play 1 E", "pass 2", "play 0 H"},
         {"ok", "forced play 0 C timeout", "ok", "ok", "ok"},
         {{"plays", "2,1,0"}, {"result", "6,-3,-3"}}},
        {"125 seconds without a move abort the game",
         playTime(200),
         h,
         b,
         {"tick 124", "tick", "tick", "bid 0 1"},
         {"ok", "abort", "refused", "refused"},
         {{"phase", "over"}, {"result", "none"}}},
    };
    // Every script starts with seat 0 opening the bidding. All answers are compared as one list,
    // and each expected key is looked up in the report.
    for (const auto& c : cases) {
        const auto run = runScript(c.options, makeDeal(c.hands, c.bottom), 0, c.events);
        EXPECT_EQ(run.answers, c.answers) << c.name;
        for (const auto& [key, value] : c.expect)
            EXPECT_EQ(run.report.at(key), value) << c.name << ": " << key;
    }
}

// The 200-second turn time keeps forced moves out of the 70-second runs below. Member 3 hosts.
class HostClock : public ::testing::Test {
protected:
    static constexpr int kHost = 3;
    HostClock() : m_table(playTime(200), 1, kHost, std::nullopt) {
        m_table.onDelivered = [this](const TableFrame& f) { m_frames.push_back(f); };
        m_table.startGame(makeDeal(kSeed7Hands, kSeed7Bottom), 0);
        // Frames from the deal are dropped, so the counts cover only the ticked seconds.
        m_frames.clear();
    }
    // Ticks all four members and delivers only once every member has ticked that second.
    void seconds(int n) {
        for (int t = 0; t < n; ++t) {
            for (int i : {kHost, 0, 1, 2}) m_table.tick(i);
            m_table.deliverAll();
        }
    }
    // Counts recorded frames on a channel, optionally only those of one message type.
    int count(Channel channel, std::optional<MessageType> type = std::nullopt) const {
        int n = 0;
        for (const auto& f : m_frames)
            if (f.channel == channel && (!type || messageType(f.data) == std::uint8_t(*type))) ++n;
        return n;
    }
    LordTable m_table;
    std::vector<TableFrame> m_frames;
};

// Checks go out at seconds 12, 24, 36 and 48, giving 4 after 59. Second 60 adds the fifth check
// and the one snapshot; none follows by second 70.
TEST_F(HostClock, ChecksEveryTwelveSecondsAndSendsOneSnapshotAtSixty) {
    seconds(59);
    EXPECT_EQ(count(Channel::Request, MessageType::Check), 4);
    EXPECT_EQ(count(Channel::Snapshot), 0);
    seconds(1);
    EXPECT_EQ(count(Channel::Request, MessageType::Check), 5);
    EXPECT_EQ(count(Channel::Snapshot), 1);
    seconds(10);
    EXPECT_EQ(count(Channel::Snapshot), 1);
    // Matching checks asked nobody for a resync.
    EXPECT_EQ(count(Channel::Resync), 0);
}

// A backup at seconds 8 and 16, and nothing on the snapshot channel.
TEST_F(HostClock, BacksUpEveryEightSecondsOnTheBackupChannelOnly) {
    seconds(8);
    EXPECT_EQ(count(Channel::Backup), 1);
    seconds(8);
    EXPECT_EQ(count(Channel::Backup), 2);
    EXPECT_EQ(count(Channel::Snapshot), 0);
}

TEST_F(HostClock, AMemberWhoseStateDiffersFromTheCheckAsksForItsOwnResync) {
    LordGame& seat0 = m_table.member(0);
    const std::int64_t hostId = m_table.userId(kHost);
    struct Case {
        const char* name;
        CheckMsg check;
        std::int64_t sender;
        bool resync;
    };
    const GameState& s = seat0.state();
    // Seat 0 asks for a resync only when a check from the host for seat 0 differs in hand (order
    // ignored), lead seat or table hand. A check for another seat, or from a non-host, yields no
    // effect.
    const Case cases[] = {
        {"matching", {0, 0, "", s.hands[0]}, hostId, false},
        {"matching in another order",
         {0, 0, "", std::string(s.hands[0].rbegin(), s.hands[0].rend())},
         hostId,
         false},
        {"another hand", {0, 0, "", s.hands[1]}, hostId, true},
        {"another lead seat", {0, 1, "", s.hands[0]}, hostId, true},
        {"another table hand", {0, 0, "A", s.hands[0]}, hostId, true},
        {"for another seat", {1, 0, "", s.hands[2]}, hostId, false},
        {"not from the host", {0, 0, "A", s.hands[0]}, m_table.userId(1), false},
    };
    for (const auto& c : cases) {
        Effects out;
        seat0.onHostRequest(buildCheck(c.check), c.sender, out);
        // Only a single RequestResync effect carrying seat 0's user id counts as asking.
        const bool asked = out.size() == 1 && out[0].kind == EffectKind::RequestResync &&
                           out[0].id == m_table.userId(0);
        EXPECT_EQ(asked, c.resync) << c.name;
        if (!c.resync) EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST_F(HostClock, AnUnsyncedSeatFreezesTheClockOnEveryMember) {
    // Seat 1 is marked unsynced on every member. 300 seconds then send no frame and leave the turn
    // at seat 0. After the flag is cleared, 125 seconds abort once, so the frozen seconds did not
    // count toward the abort.
    for (int i = 0; i < m_table.memberCount(); ++i) m_table.member(i).roles().unsynced[1] = true;
    seconds(300);
    EXPECT_TRUE(m_frames.empty());
    EXPECT_EQ(m_table.host().state().turnSeat, 0);
    for (int i = 0; i < m_table.memberCount(); ++i) m_table.member(i).roles().unsynced[1] = false;
    seconds(125);
    EXPECT_EQ(m_table.abortCount(), 1);
    EXPECT_EQ(count(Channel::GameOver), 1);
}

TEST_F(HostClock, StabilityReachingFiveSendsTheSnapshot) {
    // With stability at 0 on every member, the fifth second brings the snapshot, sent by the host.
    for (int i = 0; i < m_table.memberCount(); ++i) m_table.member(i).roles().stability = 0;
    seconds(4);
    EXPECT_EQ(count(Channel::Snapshot), 0);
    seconds(1);
    EXPECT_EQ(count(Channel::Snapshot), 1);
    EXPECT_EQ(m_frames.back().senderId, m_table.userId(kHost));
}

}  // namespace
}  // namespace velmora::lord
