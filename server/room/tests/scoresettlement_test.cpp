// The arithmetic of an accepted score report: multiples, coins that stop at zero, winners that
// share what the losers could pay, and totals that stay bounded.
#include "server/room/scoresettlement.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

// One row of the table: the room's point and gold multiples, the reported scores in seat order,
// and for each player at the same index the point and gold expected to be applied and whether the
// gold was cut from what was reported.
struct Case {
    const char* name;
    qint32 pointMultiple, goldMultiple;
    std::vector<ReportedScore> reported;
    std::vector<std::pair<qint64, qint64>> applied;  // point, gold per player
    std::vector<bool> cut;
};

// goldGiven false marks a report without a gold figure; settlement then uses the point change as
// the gold change, so pointsOnly(2, 0) with gold multiple 10 yields 20 coins.
ReportedScore player(qint64 point, qint64 gold, qint64 holdingGold, bool goldGiven = true) {
    ReportedScore r;
    r.point = point;
    r.gold = gold;
    r.goldGiven = goldGiven;
    r.holdingGold = holdingGold;
    return r;
}
ReportedScore pointsOnly(qint64 point, qint64 holdingGold) {
    return player(point, 0, holdingGold, false);
}

TEST(ScoreSettlement, TableOfCases) {
    const std::vector<Case> cases = {
        {"as reported",
         1,
         1,
         {player(4, 40, 1000), player(-2, -20, 1000), player(-2, -20, 1000)},
         {{4, 40}, {-2, -20}, {-2, -20}},
         {false, false, false}},
        {"multiples; gold missing takes the point change",
         3,
         10,
         {pointsOnly(2, 0), pointsOnly(-1, 500), pointsOnly(-1, 500)},
         {{6, 20}, {-3, -10}, {-3, -10}},
         {false, false, false}},
        {"a room without coins",
         2,
         0,
         {player(2, 200, 0), player(-1, -100, 0), player(-1, -100, 0)},
         {{4, 0}, {-2, 0}, {-2, 0}},
         {false, false, false}},
        {"a poor loser pays what it has; the winner gets what was paid",
         1,
         1,
         {player(2, 200, 5), player(-1, -100, 1000), player(-1, -100, 30)},
         {{2, 130}, {-1, -100}, {-1, -30}},
         {true, false, true}},
        {"two winners share in proportion; the unit left over goes to the first",
         1,
         1,
         {player(1, 100, 0), player(1, 50, 0), player(-2, -150, 100)},
         {{1, 67}, {1, 33}, {-2, -100}},
         {true, true, true}},
        {"nothing to pay: nobody wins coins; points still count",
         1,
         1,
         {player(-2, -200, 0), player(1, 100, 7), player(1, 100, 7)},
         {{-2, 0}, {1, 0}, {1, 0}},
         {true, true, true}},
        {"a negative multiple counts as zero",
         -1,
         -5,
         {player(1, 1, 10), player(-1, -1, 10)},
         {{0, 0}, {0, 0}},
         {false, false}},
    };
    for (const Case& c : cases) {
        std::vector<ReportedScore> reported = c.reported;
        // Distinct ids 100, 101, … let the loop below check that the settled list keeps the input
        // order.
        for (size_t i = 0; i < reported.size(); ++i) reported[i].userId = qint64(100 + i);
        const auto settled = SettleScores(reported, c.pointMultiple, c.goldMultiple);
        ASSERT_EQ(settled.size(), c.applied.size()) << c.name;
        qint64 goldSum = 0;
        for (size_t i = 0; i < settled.size(); ++i) {
            EXPECT_EQ(settled[i].userId, qint64(100 + i)) << c.name;
            EXPECT_EQ(settled[i].point, c.applied[i].first) << c.name << " player " << i;
            EXPECT_EQ(settled[i].gold, c.applied[i].second) << c.name << " player " << i;
            EXPECT_EQ(settled[i].goldCut, c.cut[i]) << c.name << " player " << i;
            // No player's coins may end below zero, whatever was reported.
            EXPECT_GE(reported[i].holdingGold + settled[i].gold, 0) << c.name;
            goldSum += settled[i].gold;
        }
        // Coins are neither made nor lost by a report whose changes sum to zero.
        qint64 reportedSum = 0;
        // The reported sum follows the same rule as settlement, taking the point change when no
        // gold was given. The zero-sum check applies only to balanced reports.
        for (const ReportedScore& r : reported) reportedSum += r.goldGiven ? r.gold : r.point;
        if (reportedSum == 0) {
            EXPECT_EQ(goldSum, 0) << c.name;
        }
    }
}

TEST(ScoreSettlement, TotalsStayBoundedAtTheExtremes) {
    // The rich player is 3 points and 5 coins below kMaxTotal, so even a huge win is capped at +3
    // points and +5 coins, and goldCut is set.
    ReportedScore rich = player(1'000'000'000, 1'000'000'000, kMaxTotal - 5);
    rich.holdingPoint = kMaxTotal - 3;
    ReportedScore poor = player(-1'000'000'000, -1'000'000'000, kMaxTotal);
    // The poor player's point total can fall only 1 more before reaching -kMaxTotal, so the point
    // loss is capped at -1. Its coins are large enough that the gold loss of 1e9 × 2147483647
    // (about 2.1e18, within qint64) is applied in full.
    poor.holdingPoint = -kMaxTotal + 1;
    const auto settled = SettleScores({rich, poor}, 2'147'483'647, 2'147'483'647);
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_EQ(settled[0].point, 3);
    EXPECT_EQ(settled[0].gold, 5);
    EXPECT_TRUE(settled[0].goldCut);
    EXPECT_EQ(settled[1].point, -1);
    EXPECT_EQ(settled[1].gold, -1'000'000'000LL * 2'147'483'647LL);
}

TEST(ScoreSettlement, TheListCarriesTheAppliedValuesAndTheReportedCards) {
    std::vector<SettledScore> settled(2);
    // The fields are userId, point, gold, the reported cards, and goldCut.
    settled[0] = {10001, 6, 60, QStringLiteral("4"), false};
    settled[1] = {10002, -6, -60, QString(), false};
    // The master id comes first, then each player's fields are numbered from 1. The prop field is
    // left out when the cards string is empty.
    EXPECT_EQ(SettledScoreList(10001, settled),
              QStringLiteral("masterid=10001&playerid1=10001&point1=6&gold1=60&prop1=4&"
                             "playerid2=10002&point2=-6&gold2=-60"));
}

}  // namespace
}  // namespace velmora::server
