#pragma once
// What an accepted score report does to the players' points and coins: the room's multiples,
// and coins that never go below zero. Pure arithmetic, no room state; the room server applies
// the result to its members, the broadcast and the accounts alike.
//
// The rule (docs/room-server.md, "Settling a score report"):
// 1. point change = reported point × the room's point multiple; coin change = reported gold ×
//    the room's gold multiple, where a player without "gold" in the report takes its point
//    change (the plug-in's text report carries points only, and in Landlord both are the same
//    units). A multiple below 0 counts as 0.
// 2. A loser pays at most the coins it has (never below zero).
// 3. What the losers could not pay is taken from the winners in proportion to their wins
//    (rounded down; the units left over go one each to the winners in report order), so that
//    a report whose changes sum to zero neither makes nor loses coins.
// 4. Totals stay within ±kMaxTotal (a change that would pass it is cut).

#include <QString>
#include <vector>

namespace velmora::server {

struct ReportedScore {
    qint64 userId = 0;
    qint64 point = 0;
    qint64 gold = 0;
    bool goldGiven = false;
    QString prop;             // the card used, passed on as reported (digits only)
    qint64 holdingPoint = 0;  // the player's totals before this report
    qint64 holdingGold = 0;
};

struct SettledScore {
    qint64 userId = 0;
    qint64 point = 0;  // applied changes
    qint64 gold = 0;
    QString prop;
    bool goldCut = false;  // the coin change is less than the report asked for
};

// Within ±kMaxTotal a total cannot overflow when a change of at most ±kMaxScoreChange times a
// 32-bit multiple is added.
constexpr qint64 kMaxTotal = 4'000'000'000'000'000'000LL;

std::vector<SettledScore> SettleScores(const std::vector<ReportedScore>& reported,
                                       qint32 pointMultiple, qint32 goldMultiple);

// "masterid=<host>&playerid1=..&point1=..&gold1=..[&prop1=..]&playerid2=..": the applied list
// that the reply, the broadcast and lastScores carry.
QString SettledScoreList(qint64 hostId, const std::vector<SettledScore>& settled);

}  // namespace velmora::server
