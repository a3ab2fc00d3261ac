/*
 * Turns an accepted score report into the changes applied to each player. Points are scaled by the
 * room's point multiple and coins by its gold multiple. Each loser pays at most the coins it
 * holds, and the shortfall is taken from the winners in proportion to their wins. Every total
 * stays within ±kMaxTotal. SettledScoreList then writes the result, in report order, as the list
 * the room sends.
 */
#include "server/room/scoresettlement.h"

#include <algorithm>

namespace velmora::server {
namespace {

// Adds `change` to `total` within ±kMaxTotal and returns the change actually made.
qint64 boundedChange(qint64 total, qint64 change) {
    // A holding already past the bound counts as the bound. For example, total kMaxTotal−5 with
    // change 10 gives from = kMaxTotal−5; the sum clamps to kMaxTotal, so 5 is returned.
    const qint64 from = std::clamp(total, -kMaxTotal, kMaxTotal);
    return std::clamp(from + change, -kMaxTotal, kMaxTotal) - from;
}

}  // namespace

std::vector<SettledScore> SettleScores(const std::vector<ReportedScore>& reported,
                                       qint32 pointMultiple, qint32 goldMultiple) {
    const qint64 pointFactor = std::max(pointMultiple, 0);
    const qint64 goldFactor = std::max(goldMultiple, 0);
    std::vector<SettledScore> out;
    out.reserve(reported.size());
    // Changes of at most ±10^9 (the report's bound) times a 32-bit multiple fit in 62 bits;
    // sums over a table are taken in 128 bits all the same.
    __int128 won = 0;
    __int128 lost = 0;
    __int128 paid = 0;
    std::vector<qint64> asked(reported.size());
    for (size_t i = 0; i < reported.size(); ++i) {
        const ReportedScore& r = reported[i];
        SettledScore s;
        s.userId = r.userId;
        s.prop = r.prop;
        s.point = boundedChange(r.holdingPoint, r.point * pointFactor);
        asked[i] = (r.goldGiven ? r.gold : r.point) * goldFactor;
        if (asked[i] < 0) {
            lost -= asked[i];
            // With holding 30 and an ask of −100, the loser pays 30; a holding below zero pays
            // nothing.
            s.gold = std::max(asked[i], -std::max(r.holdingGold, qint64(0)));
            paid -= s.gold;
        } else {
            won += asked[i];
        }
        s.goldCut = asked[i] < 0 && s.gold != asked[i];
        out.push_back(s);
    }
    if (won > 0) {
        // What the losers could not pay is taken from the winners, in proportion to their wins.
        const __int128 pot = std::max(won - (lost - paid), __int128(0));
        __int128 handed = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (asked[i] <= 0) continue;
            out[i].gold = static_cast<qint64>(__int128(asked[i]) * pot / won);
            handed += out[i].gold;
        }
        // Each share loses less than one unit to rounding down, so the leftover is smaller than
        // the number of winners and this single pass hands all of it out.
        for (size_t i = 0; i < out.size() && handed < pot; ++i) {
            if (asked[i] <= 0 || out[i].gold >= asked[i]) continue;
            ++out[i].gold;
            ++handed;
        }
        for (size_t i = 0; i < out.size(); ++i)
            if (asked[i] > 0) out[i].goldCut = out[i].gold != asked[i];
    }
    for (size_t i = 0; i < out.size(); ++i) {
        const qint64 bounded = boundedChange(reported[i].holdingGold, out[i].gold);
        if (bounded != out[i].gold) out[i].goldCut = true;
        out[i].gold = bounded;
    }
    return out;
}

QString SettledScoreList(qint64 hostId, const std::vector<SettledScore>& settled) {
    QString list = QStringLiteral("masterid=%1").arg(hostId);
    int n = 0;
    for (const SettledScore& s : settled) {
        ++n;
        list += QStringLiteral("&playerid%1=%2&point%1=%3&gold%1=%4")
                    .arg(n)
                    .arg(s.userId)
                    .arg(s.point)
                    .arg(s.gold);
        if (!s.prop.isEmpty()) list += QStringLiteral("&prop%1=%2").arg(n).arg(s.prop);
    }
    return list;
}

}  // namespace velmora::server
