#pragma once
// The member list's groups and its sort order (no widgets).
//
// Groups: 0 the player (headed by a welcome), 1 "我的好友" (friends), 2 "VIP玩家" (VIP level 1
// or more), 3 "普通玩家" (everybody else). Sorting a column compares the cells' texts: the id,
// name and status columns (0 to 2) as text without regard to case ("10" before "9"), every
// other column as a 32-bit integer, anything that does not read as one counting 0.

#include <QString>

#include "hall/room/roomuser.h"

namespace velmora::hall {

inline constexpr int kMemberGroups = 4;

int MemberGroup(const STRU_ROOMUSER& member, bool isPlayer);
// The group's header; the player's group greets `player` (a VIP greeting for VIP level 1+).
QString MemberGroupHeader(int group, const STRU_USERINFO& player);
// < 0, 0, > 0 as `a` sorts before, with or after `b` in ascending order of `column`.
int CompareMemberCells(const QString& a, const QString& b, int column);

// ColumnToSort / ColumnToSortDesc and the caption marks of the sorted column.
struct MemberSortState {
    int column = 0;
    bool descending = false;
    bool active = false;  // no column clicked yet: rows stay in arrival order
    // A click on `clicked`: the sorted column flips its order, another column sorts ascending.
    void click(int clicked);
    // The caption with "△" (ascending) or "▽" (descending) when `column` is the sorted one.
    QString caption(int column, const QString& plain) const;
};

}  // namespace velmora::hall
