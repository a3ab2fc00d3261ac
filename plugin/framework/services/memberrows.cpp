/*
 * Keeps member rows in a vector in display order and derives cell texts and sort order from it.
 * Rows are addressed by index for the view and found by id through a linear scan, so any upsert,
 * remove or sort can change which index a member has.
 */
#include "plugin/framework/services/memberrows.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "plugin/framework/services/tablelists.h"

namespace velmora::plugin {

int MemberRows::upsert(const TUserInfo& info) {
    const int existing = rowOf(info.UserId);
    if (existing >= 0) {
        // A refresh keeps the row where it is, even the own row after a sort has moved it; only a
        // first insert puts the own row in front.
        m_rows[static_cast<std::size_t>(existing)] = info;
        return existing;
    }
    if (info.UserId == m_ownId) {
        m_rows.insert(m_rows.begin(), info);
        return 0;
    }
    m_rows.push_back(info);
    return count() - 1;
}

bool MemberRows::remove(std::int64_t id) {
    const int r = rowOf(id);
    if (r < 0) return false;
    m_rows.erase(m_rows.begin() + r);
    return true;
}

int MemberRows::rowOf(std::int64_t id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].UserId == id) return static_cast<int>(i);
    }
    return -1;
}

TUserInfo* MemberRows::find(std::int64_t id) {
    const int r = rowOf(id);
    // The pointer is into the vector: an insert or erase can invalidate it, and after a sort it
    // points at whichever row then sits there.
    return r < 0 ? nullptr : &m_rows[static_cast<std::size_t>(r)];
}

QString MemberRows::cellText(int row, int column) const {
    if (row < 0 || row >= count() || column < 0 || column >= kUserColumns) return {};
    const TUserInfo& u = m_rows[static_cast<std::size_t>(row)];
    const bool other = u.UserId != m_ownId;
    // Column 0, the id, is never masked, nor is the own row; for another member, hidden
    // information masks columns 1 to 6, and column 6 is masked regardless.
    if (other && column >= 1 && (m_hideUserInfo || column == 6)) return QStringLiteral("****");
    switch (column) {
        case 0:
            return QString::number(u.UserId);
        case 1:
            return u.Name;
        case 2:
            return u.LevelName;
        case 3:
            return QString::number(u.Score);
        case 4:
            return QString::number(u.Gold);
        case 5:
            return u.Watched;
        default:
            return QString::number(u.GameCoins);
    }
}

int MemberRows::sortDirection(int column) const {
    return column >= 0 && column < kUserColumns ? m_direction[static_cast<std::size_t>(column)] : 1;
}

bool MemberRows::sortByColumn(int column) {
    if (m_hideUserInfo || column < 0 || column >= kUserColumns) return false;
    int& dir = m_direction[static_cast<std::size_t>(column)];
    // The flip comes first, so from the initial 1 the first click sorts descending and the second
    // ascending.
    dir = dir == 1 ? 0 : 1;
    const bool ascending = dir == 1;
    auto less = [column](const TUserInfo& a, const TUserInfo& b) {
        switch (column) {
            case 0:
                return a.UserId < b.UserId;
            case 1:
                return QString::localeAwareCompare(a.Name, b.Name) < 0;
            case 2:
                return QString::localeAwareCompare(a.LevelName, b.LevelName) < 0;
            case 3:
                return a.Score < b.Score;
            case 4:
                return a.Gold < b.Gold;
            case 5:
                return QString::localeAwareCompare(a.Watched, b.Watched) < 0;
            default:
                return a.GameCoins < b.GameCoins;
        }
    };
    // Descending passes the arguments swapped, which keeps a strict ordering; the stable sort
    // keeps ties in their previous order, and the own row is not held first.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TUserInfo& a, const TUserInfo& b) {
        return ascending ? less(a, b) : less(b, a);
    });
    return true;
}

TUserInfo userInfoFrom(const contract::STRU_PLUGIN_USERINFO& member, const QString& levelName,
                       const QString& watched) {
    TUserInfo u;
    u.UserId = member.UserId;
    u.Seat = member.SeatIndex;
    u.IsPlayer = member.IsPlayer;
    u.FaceNum = member.FaceNum;
    u.Name = platform::fromGbk(displayName(member, member.UserId, false));
    u.LevelName = levelName;
    u.Score = member.Score;
    u.Gold = member.Gold;
    u.GameCoins = member.GameCoins;
    // Players get no watched name; Spare stays empty.
    u.Watched = member.IsPlayer ? QString() : watched;
    return u;
}

}  // namespace velmora::plugin
