// The game flow as every member applies it: tables of event scripts with the answers and the
// final state they must give.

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

// Drives the landlord game through scripted text events and checks the answer to each event and
// the final report. The first tests are tables of cases replayed by runScript from a fresh deal.
// The TableTest fixture builds one LordTable whose members are the three seats plus the host at
// index 3. It posts their effects and delivers them, so each replica can be compared with the
// host's state. The later tests press members directly, inject raw requests, results and
// snapshots, and tick the host clock to check refusals, one-shot host messages, resyncs, dealing
// and seating.
struct FlowCase {
    const char* name;
    RoomOptions options;
    // One hand per seat, in the card letters makeDeal parses; "hands" expectations show the
    // landlord's hand gaining the bottom cards appended after its own.
    std::array<std::string, 3> hands;
    // Cards the landlord receives once named; an empty string gives nothing.
    std::string bottom;
    // Seat that bids first; bidding then goes first, first+1, first+2 modulo 3.
    int first;
    // One event per entry, fed to runScript in order; an empty string is a line of its own and is
    // refused.
    std::vector<std::string> events;
    // The whole vector is compared, so it needs exactly one answer per event.
    std::vector<std::string> answers;
    std::map<std::string, std::string> expect;  // report keys that must have these values
};

// Each case gets a new game from its own deal, so cases do not affect each other. The ASSERT on a
// missing report key returns from runCases, so the cases after it in the table are not run.
void runCases(const std::vector<FlowCase>& cases) {
    for (const auto& c : cases) {
        const auto run = runScript(c.options, makeDeal(c.hands, c.bottom), c.first, c.events);
        EXPECT_EQ(run.answers, c.answers) << c.name;
        for (const auto& [key, value] : c.expect) {
            const auto it = run.report.find(key);
            ASSERT_NE(it, run.report.end()) << c.name << ": " << key;
            EXPECT_EQ(it->second, value) << c.name << ": " << key;
        }
    }
}

// A bid is 1 to 3 and 4 is a no-bid. A 3 ends the bidding at once; otherwise, after all three
// seats decide, the highest bidder is landlord. With events "bid 0 1", "bid 1 4", "bid 2 4", seat
// 0 is landlord at 1. A refused event leaves the turn where it was.
TEST(GameFlow, Bidding) {
    const RoomOptions plain;
    const auto h = kSeed7Hands;
    const std::string b = kSeed7Bottom;
    runCases({
        {"a first bid of 3 ends the bidding at once",
         plain,
         h,
         b,
         0,
         {"bid 0 3"},
         {"ok"},
         {{"phase", "play"},
          {"landlord", "0"},
          {"bid", "3"},
          {"turn", "0"},
          {"lead", "0"},
          {"hands", h[0] + "wpM," + h[1] + "," + h[2]}}},
        {"raises to 3",
         plain,
         h,
         b,
         0,
         {"bid 0 1", "bid 1 2", "bid 2 3"},
         {"ok", "ok", "ok"},
         {{"phase", "play"}, {"landlord", "2"}, {"bid", "3"}, {"turn", "2"}}},
        {"the highest bidder takes it after the last no-bid",
         plain,
         h,
         b,
         0,
         {"bid 0 1", "bid 1 4", "bid 2 4"},
         {"ok", "ok", "ok"},
         {{"phase", "play"}, {"landlord", "0"}, {"bid", "1"}, {"multiplier", "1"}}},
        {"the last seat's bid makes it landlord",
         plain,
         h,
         b,
         0,
         {"bid 0 4", "bid 1 1", "bid 2 2"},
         {"ok", "ok", "ok"},
         {{"landlord", "2"}, {"bid", "2"}}},
        {"three no-bids void the deal",
         plain,
         h,
         b,
         0,
         {"bid 0 4", "bid 1 4", "bid 2 4", "bid 0 1"},
         {"ok", "ok", "ok", "refused"},
         {{"phase", "void"}, {"landlord", "-1"}, {"bid", "0"}}},
        {"a bid must rise",
         plain,
         h,
         b,
         0,
         {"bid 0 2", "bid 1 1", "bid 1 2", "bid 1 3"},
         {"ok", "refused", "refused", "ok"},
         {{"landlord", "1"}, {"bid", "3"}}},
        {"out of turn",
         plain,
         h,
         b,
         0,
         {"bid 1 1", "bid 2 4"},
         {"refused", "refused"},
         {{"phase", "bidding"}, {"turn", "0"}}},
        {"the last bidder is the one before the first",
         plain,
         h,
         b,
         1,
         {"bid 1 4", "bid 2 1", "bid 0 4"},
         {"ok", "ok", "ok"},
         {{"landlord", "2"}, {"bid", "1"}}},
        {"bad bid lines",
         plain,
         h,
         b,
         0,
         {"bid 0 5", "bid 0 0", "bid 0", "bid x 1", "bid 3 1", "bid 0 1 1", "frobnicate 0", ""},
         {"refused", "refused", "refused", "refused", "refused", "refused", "refused", "refused"},
         {{"phase", "bidding"}, {"turn", "0"}}},
        {"no grab, double or play during the bidding",
         plain,
         h,
         b,
         0,
         {"grab 0 2", "double 0 2", "play 0 t", "pass 0", "show 0"},
         {"refused", "refused", "refused", "refused", "refused"},
         {{"phase", "bidding"}}},
    });
}

// Every case starts from the same bids, which leave seat 0 landlord at 1. Grab 2 grabs and 1
// declines; any other value is refused. Grabbing starts at the seat after the landlord. The
// landlord is asked only if someone grabbed, and each grab doubles the multiplier: two grabs give
// 1×2×2 = 4.
TEST(GameFlow, GrabAndDouble) {
    const auto h = kSeed7Hands;
    const std::string b = kSeed7Bottom;
    const std::vector<std::string> bid = {"bid 0 1", "bid 1 4", "bid 2 4"};
    // Prepends the shared bid events to a case's own events.
    auto with = [&bid](std::vector<std::string> more) {
        std::vector<std::string> all = bid;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::vector<std::string> ok3 = {"ok", "ok", "ok"};
    // Prepends the three "ok" answers to those bids.
    auto answers = [&ok3](std::vector<std::string> more) {
        std::vector<std::string> all = ok3;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    runCases({
        {"the grab phase follows the bidding",
         grabRoom(),
         h,
         b,
         0,
         bid,
         ok3,
         {{"phase", "grab"}, {"landlord", "0"}, {"turn", "1"}}},
        {"nobody grabs: the landlord is not asked",
         grabRoom(),
         h,
         b,
         0,
         with({"grab 1 1", "grab 2 1", "grab 0 2"}),
         answers({"ok", "ok", "refused"}),
         {{"phase", "double"},
          {"landlord", "0"},
          {"multiplier", "1"},
          {"hands", h[0] + "wpM," + h[1] + "," + h[2]}}},
        {"after a grab everybody decides; each grab doubles",
         grabRoom(),
         h,
         b,
         0,
         with({"grab 1 2", "grab 2 1", "grab 0 2"}),
         answers({"ok", "ok", "ok"}),
         {{"phase", "double"}, {"landlord", "0"}, {"multiplier", "4"}}},
        {"the last grabber is landlord",
         grabRoom(),
         h,
         b,
         0,
         with({"grab 1 2", "grab 2 2", "grab 0 1"}),
         answers({"ok", "ok", "ok"}),
         {{"landlord", "2"},
          {"multiplier", "4"},
          {"hands", h[0] + "," + h[1] + "," + h[2] + "wpM"}}},
        {"grab out of turn, twice, or with a bad value",
         grabRoom(),
         h,
         b,
         0,
         with({"grab 2 2", "grab 1 3", "grab 1 1", "grab 1 2"}),
         answers({"refused", "refused", "ok", "refused"}),
         {{"phase", "grab"}, {"turn", "2"}}},
        {"doubles: one each, any order, then play",
         grabRoom(),
         h,
         b,
         0,
         with({"grab 1 1", "grab 2 1", "double 2 2", "double 2 1", "double 0 1", "play 0 p",
               "double 1 2", "double 1 2"}),
         answers({"ok", "ok", "ok", "refused", "ok", "refused", "ok", "refused"}),
         {{"phase", "play"}, {"turn", "0"}, {"multiplier", "1"}}},
        {"no double before the grab ends",
         grabRoom(),
         h,
         b,
         0,
         with({"double 1 2"}),
         answers({"refused"}),
         {{"phase", "grab"}}},
    });
}

// Only the landlord may show, once, before the first play and only with mayShowCards. In the first
// case it is asked after seat 0 won at bid 2, and the multiplier it expects after showing is 3.
TEST(GameFlow, ShowCards) {
    RoomOptions may;
    may.mayShowCards = true;
    const auto h = kSeed7Hands;
    const std::string b = kSeed7Bottom;
    runCases({
        {"the landlord shows before the first play",
         may,
         h,
         b,
         0,
         {"bid 0 2", "bid 1 4", "bid 2 4", "show 1", "show 0", "show 0"},
         {"ok", "ok", "ok", "refused", "ok", "refused"},
         {{"shown", "1"}, {"multiplier", "3"}}},
        {"not after the first play",
         may,
         h,
         b,
         0,
         {"bid 0 3", "play 0 p", "show 0"},
         {"ok", "ok", "refused"},
         {{"shown", "0"}, {"multiplier", "1"}}},
        {"not without the room option",
         RoomOptions{},
         h,
         b,
         0,
         {"bid 0 3", "show 0"},
         {"ok", "refused"},
         {{"shown", "0"}}},
        {"not in the bidding", may, h, b, 0, {"show 0"}, {"refused"}, {{"shown", "0"}}},
    });
}

// The cases fit one scoring rule: each farmer settles bid × multiplier, doubled for a spring or
// anti-spring. "no spring" gives 1×1 = 1 per farmer, and "spring" gives 3×2×2 = 12 per farmer, 24
// to the landlord. In "grabs and doubles" each farmer's 1×4×2 = 8 is scaled by his own and the
// landlord's double factors. That gives 8×2×2 = 32 for seat 0 and 8×1×2 = 16 for seat 2, and the
// landlord takes the sum, 48.
TEST(GameFlow, Scoring) {
    RoomOptions noBeans;
    noBeans.noBeans = true;
    const RoomOptions plain;
    runCases({
        {"spring: the landlord's one bomb",
         plain,
         {"CcPp", "D", "E"},
         "",
         0,
         {"bid 0 3", "play 0 CcPp", "play 1 D"},
         {"ok", "ok", "refused"},
         {{"phase", "over"},
          {"multiplier", "2"},
          {"plays", "1,0,0"},
          {"result", "24,-12,-12"},
          {"hands", "-,D,E"}}},
        {"anti-spring: the landlord played once and lost",
         plain,
         {"CD", "E", "F"},
         "",
         0,
         {"bid 0 1", "bid 1 4", "bid 2 4", "play 0 C", "play 1 E"},
         {"ok", "ok", "ok", "ok", "ok"},
         {{"phase", "over"}, {"result", "-4,2,2"}, {"lead", "1"}}},
        {"no spring",
         plain,
         {"CH", "EJ", "FG"},
         "",
         0,
         {"bid 0 1", "bid 1 4", "bid 2 4", "play 0 C", "play 1 E", "pass 2", "play 0 H"},
         {"ok", "ok", "ok", "ok", "ok", "ok", "ok"},
         {{"result", "2,-1,-1"}, {"plays", "2,1,0"}}},
        {"rocket and spring (no farmer played)",
         plain,
         {"10C", "D", "E"},
         "",
         0,
         {"bid 0 3", "play 0 10", "pass 1", "pass 2", "play 0 C"},
         {"ok", "ok", "ok", "ok", "ok"},
         {{"multiplier", "2"}, {"result", "24,-12,-12"}}},
        {"a farmer's win is his partner's",
         plain,
         {"CD", "E", "F"},
         "G",
         1,
         {"bid 1 2", "bid 2 4", "bid 0 4", "play 1 E", "play 2 F"},
         {"ok", "ok", "ok", "ok", "ok"},
         {{"landlord", "1"}, {"phase", "over"}, {"plays", "0,1,1"}, {"result", "4,-8,4"}}},
        {"grabs and doubles",
         grabRoom(),
         {"G", "Ddq", "H"},
         "Q",
         0,
         {"bid 0 1", "bid 1 4", "bid 2 4", "grab 1 2", "grab 2 1", "grab 0 1", "double 0 2",
          "double 1 2", "double 2 1", "play 1 DdqQ"},
         {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok"},
         {{"landlord", "1"}, {"multiplier", "4"}, {"result", "-32,48,-16"}}},
        {"no beans: over without a result",
         noBeans,
         {"CcPp", "D", "E"},
         "",
         0,
         {"bid 0 3", "play 0 CcPp"},
         {"ok", "ok"},
         {{"phase", "over"}, {"result", "none"}}},
        {"nothing is accepted after the end",
         plain,
         {"CcPp", "D", "E"},
         "",
         0,
         {"bid 0 3", "play 0 CcPp", "pass 1", "tick", "tick 5"},
         {"ok", "ok", "refused", "refused", "refused"},
         {{"phase", "over"}}},
    });
}

// ---- the mends: every member refuses alike, one-shot host sends, the end of the play -----

class TableTest : public ::testing::Test {
protected:
    // Member index of the host; it has no seat, so it also acts as the watcher.
    static constexpr int kHost = 3;

    // Replaces any earlier table, so each call starts from a fresh table and deal.
    void start(const RoomOptions& options, const Deal& deal, int first) {
        m_table = std::make_unique<LordTable>(options, 1, kHost, std::nullopt);
        m_table->startGame(deal, first);
    }
    // Member `from` sends a raw request.
    void sendRequest(int from, const Bytes& payload) {
        // The effect is posted as if member `from` had produced it, so requests naming another
        // seat can be injected.
        Effects out;
        out.push_back({EffectKind::SendRequest, payload, 0, {}});
        m_table->post(from, out);
        m_table->deliverAll();
    }
    // Only the host posts results, so the result is sent from kHost.
    void sendResult(const Bytes& payload) {
        Effects out;
        out.push_back({EffectKind::SendResult, payload, 0, {}});
        m_table->post(kHost, out);
        m_table->deliverAll();
    }
    // Runs a member's press method on its own replica, then posts and delivers whatever it
    // emitted. The returned value is the press method's own accept or refuse answer.
    bool press(int seat, const std::function<bool(LordGame&, Effects&)>& f) {
        Effects out;
        const bool r = f(m_table->member(seat), out);
        m_table->post(seat, out);
        m_table->deliverAll();
        return r;
    }
    // The loop includes the host itself, so it compares the host with every member, seats and
    // watcher alike.
    void expectReplicasEqual() {
        for (int i = 0; i < m_table->memberCount(); ++i)
            EXPECT_EQ(replicated(m_table->member(i).state()), replicated(m_table->host().state()))
                << "member " << i;
    }
    // The host's state is the reference all checks read.
    const GameState& state() { return m_table->host().state(); }

    std::unique_ptr<LordTable> m_table;
};

// Neither seat 1 nor the seatless watcher may bid for seat 0, and no replica may change. Member 2
// then plays for seat 0, and the landlord's hand must keep its 20 cards.
TEST_F(TableTest, RequestsForAnotherSeatAreRefusedByEveryMember) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    const GameState before = state();
    sendRequest(1, buildBid(0, 3));  // member 1 sits at seat 1
    sendRequest(3, buildBid(0, 3));  // the watcher has no seat
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(replicated(m_table->member(i).state()), replicated(before));
    sendRequest(0, buildBid(0, 3));
    EXPECT_EQ(state().landlordSeat, 0);
    sendRequest(2, buildPlay(0, "p"));
    EXPECT_EQ(state().hands[0].size(), 20u);
    expectReplicasEqual();
}

// Each refused request (early double, out-of-turn grab, second grab, second double) must be
// refused identically everywhere. Seat 1 declined, so the multiplier stays 1. The doubling has not
// closed, so the play-starts message has not been sent.
TEST_F(TableTest, DoubleAndGrabRefusalsAreTheSameOnEveryMember) {
    start(grabRoom(), makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    sendRequest(0, buildDouble(0, 2));  // before the doubling
    sendRequest(0, buildBid(0, 1));
    sendRequest(1, buildBid(1, 4));
    sendRequest(2, buildBid(2, 4));
    sendRequest(2, buildGrab(2, 2));  // out of turn
    sendRequest(1, buildGrab(1, 1));
    sendRequest(1, buildGrab(1, 2));  // second decision
    expectReplicasEqual();
    EXPECT_EQ(state().multiplier, 1);
    sendRequest(2, buildGrab(2, 1));
    ASSERT_TRUE(state().doublePhase);
    sendRequest(0, buildDouble(0, 2));
    sendRequest(0, buildDouble(0, 1));  // second double
    expectReplicasEqual();
    EXPECT_EQ(state().doubleFactor[0], 2);
    EXPECT_EQ(m_table->playStartsCount(), 0);
}

// deliverOne hands only the bid to the host, leaving the echo queued while the clock runs.
TEST_F(TableTest, PlayStartsIsSentOnceHoweverLateItsEchoArrives) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    Effects out;
    m_table->member(0).pressBid(3, out);
    m_table->post(0, out);
    // The bid reaches the host, which completes the landlord's hand at once; its clock then
    // runs for 40 seconds before anything else is delivered.
    ASSERT_TRUE(m_table->deliverOne());
    // The late echo must not make the host send play-starts a second time.
    for (int t = 0; t < 40; ++t) m_table->tick(kHost);
    m_table->deliverAll();
    EXPECT_EQ(m_table->playStartsCount(), 1);
    EXPECT_EQ(state().hands[0].size(), 20u);
    // A stray copy arriving during the play does not deal the hands again.
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressPlay("p", o); }));
    // A copy of the play-starts message, with the bottom added to seat 0's hand, arrives after
    // seat 0 has played one card. Its hand must stay at 19, not be dealt back to 20.
    PlayStartsMsg again;
    again.landlord = 0;
    again.hands = {kSeed7Hands[0] + "wpM", kSeed7Hands[1], kSeed7Hands[2]};
    again.bidPoints = 3;
    sendResult(buildPlayStarts(again));
    EXPECT_EQ(state().hands[0].size(), 19u);
    expectReplicasEqual();
}

// Counts ForcedBid results as they are delivered to any member.
TEST_F(TableTest, ForcedBidIsSentOncePerTurn) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    int forcedBids = 0;
    m_table->onDelivered = [&forcedBids](const TableFrame& f) {
        if (f.channel == Channel::Result &&
            messageType(f.data) == std::uint8_t(MessageType::ForcedBid))
            ++forcedBids;
    };
    // Although the timeout passes long before tick 45, only one forced bid is sent. It is a no-bid
    // for seat 0, so lastPassSeat is 0 and the turn moves on to 1.
    for (int t = 0; t < 45; ++t) m_table->tick(kHost);  // nothing delivered meanwhile
    m_table->deliverAll();
    EXPECT_EQ(forcedBids, 1);
    EXPECT_EQ(state().turnSeat, 1);
    EXPECT_EQ(state().lastPassSeat, 0);
}

TEST_F(TableTest, ForcedPassOnlyAgainstWhatCannotBeBeaten) {
    // Four with two jokers as wings is no rocket: the follower's bomb beats it.
    start({}, makeDeal({"CcPp01E", "DdQqF", "G"}, ""), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressPlay("CcPp01", o); }));
    // A few ticks with seat 1 able to beat the lead: no forced pass is sent and the turn stays
    // with seat 1.
    for (int t = 0; t < 3; ++t) m_table->tick(kHost);
    m_table->deliverAll();
    EXPECT_EQ(state().turnSeat, 1);
    EXPECT_TRUE(press(1, [](LordGame& g, Effects& o) { return g.pressPlay("DdQq", o); }));
    EXPECT_EQ(state().multiplier, 2);
}

// Seat 0 plays out at once, so the game is over after one report.
TEST_F(TableTest, NoPlayIsAcceptedOutsideAGame) {
    start({}, makeDeal({"CcPp", "D", "EF"}, ""), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressPlay("CcPp", o); }));
    EXPECT_EQ(m_table->gameOverCount(), 1);
    EXPECT_FALSE(state().playing);
    const GameState over = state();
    // Neither late requests nor a forced-play result may change anything or produce a second
    // report.
    sendRequest(1, buildPlay(1, "D"));
    sendRequest(2, buildPass(2));
    sendResult(buildForcedPlay({1, "D", true}));
    EXPECT_EQ(replicated(state()), replicated(over));
    expectReplicasEqual();
    ASSERT_EQ(m_table->reports().size(), 1u);
}

// While member 0 marks seat 2 unsynced, its own play is refused before any effect or local change.
// Clearing the mark lets the same press pass.
TEST_F(TableTest, AnUnsyncedSeatBlocksThePlayBeforeItIsApplied) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    m_table->member(0).roles().unsynced[2] = true;
    Effects out;
    EXPECT_FALSE(m_table->member(0).pressPlay("p", out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(m_table->member(0).state().hands[0].size(), 20u);
    m_table->member(0).roles().unsynced[2] = false;
    EXPECT_TRUE(m_table->member(0).pressPlay("p", out));
}

TEST_F(TableTest, PlayCountsTravelInTheSnapshot) {
    start({}, makeDeal({"CH", "E", "FG"}, ""), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressPlay("C", o); }));
    // A member that learnt the game from a snapshot ends it with the same spring rule.
    LordGame late;
    late.roles() = m_table->member(2).roles();
    Effects out;
    late.onGameStart();
    late.onTableData(m_table->host().snapshotText(), false, out);
    EXPECT_EQ(late.state().playCount, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(replicated(late.state()), replicated(state()));
}

// A backup of the host's own older state, offered back to it during the game, must not roll the
// host back.
TEST_F(TableTest, AnOrdinaryBackupDoesNotTakeTheHostBack) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    const std::string old = m_table->host().snapshotText();
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    Effects out;
    m_table->host().onTableData(old, true, out);
    EXPECT_EQ(state().landlordSeat, 0);
    // After a new assignment the host has lost nothing it could trust: it restores.
    m_table->host().onHostAssigned(m_table->userId(kHost));
    m_table->host().onTableData(old, true, out);
    EXPECT_EQ(state().landlordSeat, -1);
    EXPECT_TRUE(state().biddingPhase);
}

TEST_F(TableTest, AFailedRequestBringsTheTableBackInStep) {
    // Seat 1 asks to play while seat 0 is still to bid: its request fails the rules on every
    // member. The host answers with a snapshot for everybody; the others ask for the sender's
    // state to be sent again; nobody applies anything.
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    // A card from seat 1's own hand, so only the turn makes the play illegal.
    const GameState before = state();
    const Bytes play = buildPlay(1, std::string(1, kSeed7Hands[1][0]));
    const std::int64_t sender = m_table->userId(1);
    Effects hostOut;
    // Snapshot id 0 addresses everybody.
    m_table->host().onHostRequest(play, sender, hostOut);
    ASSERT_EQ(hostOut.size(), 2u);  // the snapshot, and during a game its backup
    EXPECT_EQ(hostOut[0].kind, EffectKind::SendSnapshot);
    EXPECT_EQ(hostOut[0].id, 0);
    EXPECT_EQ(hostOut[1].kind, EffectKind::SendBackup);
    // The loop covers the three seated members; the host was checked above.
    for (int i = 0; i < 3; ++i) {
        Effects out;
        m_table->member(i).onHostRequest(play, sender, out);
        ASSERT_EQ(out.size(), 1u) << "member " << i;
        EXPECT_EQ(out[0].kind, EffectKind::RequestResync) << "member " << i;
        EXPECT_EQ(out[0].id, sender) << "member " << i;
        EXPECT_EQ(replicated(m_table->member(i).state()), replicated(before)) << "member " << i;
    }
}

// A join during a game is answered like a failed request: a snapshot to everybody plus a backup.
TEST_F(TableTest, AResyncIsAnsweredToEverybody) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    Effects out;
    m_table->host().onUserJoined(m_table->userId(1), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, EffectKind::SendSnapshot);
    EXPECT_EQ(out[0].id, 0);
    EXPECT_EQ(out[1].kind, EffectKind::SendBackup);
    // Members that are not the host stay silent during a game.
    out.clear();
    m_table->member(2).onUserJoined(m_table->userId(1), out);
    EXPECT_TRUE(out.empty());
}

// The snapshot is taken while the game runs and applied after seat 0 has played out. Each member
// must keep the ended game, with the landlord's hand empty.
TEST_F(TableTest, ASnapshotOfARunningGameAfterTheEndIsDropped) {
    start({}, makeDeal({"CcPp", "D", "EF"}, ""), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    const std::string beforeEnd = m_table->host().snapshotText();
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressPlay("CcPp", o); }));
    ASSERT_FALSE(state().playing);
    Effects out;
    for (int i = 0; i < m_table->memberCount(); ++i) {
        m_table->member(i).onTableData(beforeEnd, false, out);
        EXPECT_FALSE(m_table->member(i).state().playing) << i;
        EXPECT_TRUE(m_table->member(i).state().hands[0].empty()) << i;
    }
}

TEST_F(TableTest, AnOwnPlayOvertakenByASnapshotIsAppliedFromItsEcho) {
    start({}, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    // The host's snapshot (sent before the play) overtakes the play request.
    Effects snap;
    snap.push_back({EffectKind::SendSnapshot, m_table->host().snapshotText(), 0, {}});
    m_table->post(kHost, snap);
    Effects out;
    ASSERT_TRUE(m_table->member(0).pressPlay("p", out));
    m_table->post(0, out);
    m_table->deliverAll();
    // The echo of member 0's own play clears its pending move even though the snapshot came first.
    EXPECT_FALSE(m_table->member(0).hasPendingMove());
    EXPECT_EQ(state().hands[0].size(), 19u);
    EXPECT_EQ(state().playCount[0], 1);
    expectReplicasEqual();
}

// While its show is unconfirmed, member 0 refuses its own play. After the echo the play is
// accepted.
TEST_F(TableTest, ShowingLocksTheOwnPlayUntilItsEcho) {
    RoomOptions may;
    may.mayShowCards = true;
    start(may, makeDeal(kSeed7Hands, kSeed7Bottom), 0);
    ASSERT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressBid(3, o); }));
    Effects out;
    ASSERT_TRUE(m_table->member(0).pressShowCards(out));
    // Refused without adding to `out`, so only the show is posted.
    EXPECT_FALSE(m_table->member(0).pressPlay("p", out));
    m_table->post(0, out);
    m_table->deliverAll();
    EXPECT_TRUE(state().cardsShown);
    EXPECT_TRUE(press(0, [](LordGame& g, Effects& o) { return g.pressPlay("p", o); }));
    expectReplicasEqual();
}

// A tick while stable with no game makes the host (ownUserId equal to hostId) deal. Three no-bids,
// sent with user ids seat+1, void the deal and make it deal again.
TEST(Dealing, TheHostDealsFromItsGeneratorSeededOnce) {
    SeededRandom random(11);
    Dealer dealer(random);
    LordGame host({}, &dealer);
    TableRoles& r = host.roles();
    r.ownUserId = 4;
    r.hostId = 4;
    r.seatUser = {1, 2, 3};
    Effects out;
    host.onTick(out);  // stable, no game: the host deals
    const auto first = host.state().hands;
    // Three no-bids: the host deals again from the same generator, not reseeded.
    for (int seat = 0; seat < 3; ++seat) host.onHostRequest(buildBid(seat, 4), seat + 1, out);
    const auto second = host.state().hands;
    // A second dealer seeded 11 must reproduce both deals in order, which shows the generator was
    // not reseeded between them.
    SeededRandom sameSeed(11);
    Dealer expected(sameSeed);
    EXPECT_EQ(expected.DealCards().hands, first);
    EXPECT_EQ(expected.DealCards().hands, second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(host.state().biddingPhase);
    // The redeal starts a new bidding at the lead seat.
    EXPECT_EQ(host.state().turnSeat, host.state().leadSeat);
}

}  // namespace
}  // namespace velmora::lord

namespace velmora::lord {
namespace {

// The countdown of 3 starts only once the third player is seated. Its third tick emits one
// PressReady.
TEST(Seats, TheGetReadyCountdownStartsWithThreePlayersAndPressesReady) {
    RoomOptions o;
    o.countdownTime = 3;
    LordGame g(o);
    TableRoles& r = g.roles();
    r.ownUserId = 1;
    r.ownSeat = 0;
    r.ownIsPlayer = true;
    Effects out;
    g.onPlayerSeated(0, 1);
    g.onPlayerSeated(1, 2);
    // `out` is never cleared, so later size checks count every effect since the start.
    for (int t = 0; t < 5; ++t) g.onTick(out);
    EXPECT_TRUE(out.empty());  // two players only
    g.onPlayerSeated(2, 3);
    g.onTick(out);
    g.onTick(out);
    EXPECT_TRUE(out.empty());
    g.onTick(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, EffectKind::PressReady);
}

TEST(Seats, TheFirstBidderTurnsAfterEveryGameUnlessTheWinnerBidsFirst) {
    // The first player to report ready bids first in the first game; after each game the next
    // seat does, unless the room lets the winner bid first (the lead stays where the game
    // ended).
    for (const bool winnerFirst : {false, true}) {
        SCOPED_TRACE(winnerFirst);
        LordGame g;
        // Room rules text that, by the expectations below, keeps the lead after each game.
        if (winnerFirst) g.applyRoomRules("\xca\xa4\xc0\xfb\xb7\xbd\xbd\xd0\xc5\xc6=1");
        // Only the first ready call counts; lead 1 follows from it.
        g.onUserReady(1);
        g.onUserReady(2);  // only the first ready player counts
        EXPECT_EQ(g.state().leadSeat, 1);
        std::vector<int> leads;
        // Each game starts and ends with no play. Without the rule the lead advances one seat per
        // game modulo 3: 1 becomes 2, 0, 1, 2.
        for (int game = 0; game < 4; ++game) {
            Effects out;
            g.onGameStart();
            g.onGameOver(out);
            leads.push_back(g.state().leadSeat);
        }
        EXPECT_EQ(leads,
                  winnerFirst ? (std::vector<int>{1, 1, 1, 1}) : (std::vector<int>{2, 0, 1, 2}));
    }
}

// Own seat 1 turns trustee on. Another seat leaving keeps it on; leaving the own seat turns it off
// with one TrusteeChanged effect and clears the seat's user to 0.
TEST(Seats, LeavingEndsTheOwnTrusteeAndTheGamesCount) {
    LordGame g;
    TableRoles& r = g.roles();
    r.ownUserId = 2;
    r.ownSeat = 1;
    r.ownIsPlayer = true;
    Effects out;
    ASSERT_TRUE(g.setTrustee(true, out));
    // Cleared so only the effects of unseating are counted.
    out.clear();
    g.onPlayerUnseated(0, out);
    EXPECT_TRUE(g.trustee());
    g.onPlayerUnseated(1, out);
    EXPECT_FALSE(g.trustee());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, EffectKind::TrusteeChanged);
    EXPECT_EQ(g.roles().seatUser[1], 0);
}

}  // namespace
}  // namespace velmora::lord
