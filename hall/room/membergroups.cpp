/*
 * Widget-free helpers for the member list: they place a member in one of four groups and build
 * each group's header, compare two cell texts for a column, and track which column is sorted and
 * in which direction.
 */
#include "hall/room/membergroups.h"

#include <limits>

namespace velmora::hall {

int MemberGroup(const STRU_ROOMUSER& m, bool isPlayer) {
    // The checks run in order, so a friend with VIP level 1 or more lands in friends, not VIP.
    if (isPlayer) return 0;
    if (m.bFriend) return 1;
    if (m.User.VIPLevel >= 1) return 2;
    return 3;
}

QString MemberGroupHeader(int group, const STRU_USERINFO& player) {
    switch (group) {
        case 0:
            return QStringLiteral("您好，") + player.UserName +
                   (player.VIPLevel >= 1 ? QStringLiteral("，欢迎您VIP会员。")
                                         : QStringLiteral("，欢迎您。"));
        case 1:
            return QStringLiteral("我的好友");
        case 2:
            return QStringLiteral("VIP玩家");
        default:
            return QStringLiteral("普通玩家");
    }
}

namespace {
// The text is trimmed first. Text that does not parse, or that falls outside the 32-bit range,
// reads as 0; "abc" and "3000000000" both compare as 0.
qint32 asInt32(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(v);
}
}  // namespace

int CompareMemberCells(const QString& a, const QString& b, int column) {
    if (column <= 2) return QString::compare(a, b, Qt::CaseInsensitive);
    const qint32 x = asInt32(a);
    const qint32 y = asInt32(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void MemberSortState::click(int clicked) {
    // Clicking column 3 twice gives ascending, then descending; a click on column 1 after that
    // gives ascending again.
    if (active && clicked == column) {
        descending = !descending;
    } else {
        column = clicked;
        descending = false;
    }
    active = true;
}

QString MemberSortState::caption(int c, const QString& plain) const {
    if (!active || c != column) return plain;
    return plain + (descending ? QStringLiteral("▽") : QStringLiteral("△"));
}

}  // namespace velmora::hall
