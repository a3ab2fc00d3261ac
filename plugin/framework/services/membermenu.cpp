/*
 * Builds the member context menu as plain data and turns a click into an effect for the caller.
 * buildMemberMenu starts from the initial items, rewrites captions from the context, then applies
 * visibility rules whose order matters: the names-hidden rule blanks every item near the end, and
 * only the action item is set after it.
 */
#include "plugin/framework/services/membermenu.h"

namespace velmora::plugin {

MemberMenu initialMemberMenu() {
    const char* captions[kMemberMenuItems] = {"昵称[ID]",
                                              "做动作",
                                              "Bean, Gold",
                                              "Score, Level",
                                              "胜:%d,  负%d,  平%d",
                                              "-",
                                              "胜率",
                                              "逃跑率",
                                              "旁观对象",
                                              "网络响应时间间隔",
                                              "-",
                                              "加为好友",
                                              "踢出用户",
                                              "24小时踢出",
                                              "永久踢出",
                                              "发起驱逐",
                                              "-",
                                              "屏蔽该玩家聊天信息",
                                              "禁言该玩家"};
    MemberMenu menu;
    for (int i = 0; i < kMemberMenuItems; ++i) {
        menu[std::size_t(i)].caption = QString::fromUtf8(captions[i]);
        // Items 5, 10 and 16 are the separators.
        menu[std::size_t(i)].separator = menu[std::size_t(i)].caption == QLatin1String("-");
    }
    return menu;
}

MemberMenu buildMemberMenu(const MemberMenuContext& c) {
    MemberMenu m = initialMemberMenu();
    auto item = [&m](int i) -> MemberMenuItem& { return m[std::size_t(i)]; };
    item(MenuItem::kName).caption = QStringLiteral("%1[%2]").arg(c.displayName).arg(c.memberId);
    item(MenuItem::kGold).caption = QStringLiteral("%1:%2").arg(c.goldName).arg(c.gold);
    item(MenuItem::kScore).caption =
        QStringLiteral("%1:%2  等级:%3").arg(c.scoreName).arg(c.score).arg(c.levelName);
    item(MenuItem::kRecord).caption =
        QStringLiteral("胜:%1  负:%2  平:%3").arg(c.wins).arg(c.losses).arg(c.draws);
    // Summed in 64 bits so the four int counts cannot overflow, and flees count toward the total:
    // 3 wins, 1 loss and 1 flee give 0.60 and 0.20.
    const std::int64_t total = std::int64_t(c.wins) + c.losses + c.draws + c.flees;
    if (total != 0) {
        item(MenuItem::kWinRate).caption =
            QStringLiteral("胜率: %1").arg(double(c.wins) / double(total), 0, 'f', 2);
        item(MenuItem::kFleeRate).caption =
            QStringLiteral("逃跑率: %1").arg(double(c.flees) / double(total), 0, 'f', 2);
    } else {
        item(MenuItem::kWinRate).caption = QStringLiteral("胜率: 0");
        item(MenuItem::kFleeRate).caption = QStringLiteral("逃跑率: 0");
    }
    // When hidden, the watched item keeps its initial caption.
    item(MenuItem::kWatched).visible = c.onlooker;
    if (c.onlooker)
        item(MenuItem::kWatched).caption = QStringLiteral("旁观对象: %1").arg(c.watchedName);
    item(MenuItem::kNetDelay).caption = QStringLiteral("网络响应时间间隔: %1").arg(c.netDelay);
    // The delay caption is filled in, but the item stays hidden.
    item(MenuItem::kNetDelay).visible = false;
    if (c.muted) item(MenuItem::kMute).caption = QStringLiteral("恢复显示该玩家聊天信息");
    item(MenuItem::kSilence).caption =
        c.silenced ? QStringLiteral("◆禁言此玩家") : QStringLiteral("禁言此玩家");

    const bool other = c.memberId != c.ownId;
    // Separator 10 and the friend and expel items are hidden for every member; separator 16 shows
    // only above the other-member items.
    item(10).visible = false;
    item(MenuItem::kAddFriend).visible = false;
    item(MenuItem::kExpel).visible = false;
    // Kicks and silencing need any nonzero rights, kicking forever needs rights of 2 or more, and
    // none of them appear on the player's own row.
    const bool admin = c.ownRights != 0 && other;
    item(MenuItem::kKick).visible = admin;
    item(MenuItem::kKick24).visible = admin;
    item(MenuItem::kSilence).visible = admin;
    item(MenuItem::kKickForever).visible = c.ownRights >= 2 && other;
    item(16).visible = other;
    item(MenuItem::kMute).visible = other;
    // For another member under hidden names, even the name and statistics items disappear.
    if (c.namesHidden && other)
        for (MemberMenuItem& i : m) i.visible = false;
    // The action submenu follows the chat state whether names are hidden or not.
    item(MenuItem::kAction).visible = c.chatEnabled;
    return m;
}

MenuClickEffect memberMenuClick(int item, bool memberIsAdmin) {
    switch (item) {
        case MenuItem::kName:
            return {MenuClick::ShowUserInfo, 0, {}};
        case MenuItem::kAddFriend:
            return {MenuClick::AddFriend, 0, {}};
        case MenuItem::kKick:
            return {MenuClick::Kick, 0, {}};
        case MenuItem::kKick24:
            // Kick kinds 0, 1 and 2 belong to items 12, 13 and 14.
            return {MenuClick::Kick, 1, {}};
        case MenuItem::kKickForever:
            return {MenuClick::Kick, 2, {}};
        case MenuItem::kExpel:
            return {MenuClick::Expel, 0, {}};
        case MenuItem::kMute:
            // Admins cannot be muted; the refusal text goes out instead of a toggle.
            if (memberIsAdmin)
                return {MenuClick::AdminRefused, 0, QStringLiteral("不可屏蔽管理员的聊天信息")};
            return {MenuClick::ToggleMute, 0, {}};
        case MenuItem::kSilence:
            if (memberIsAdmin)
                return {MenuClick::AdminRefused, 0, QStringLiteral("不可禁言管理员")};
            // A silence click on a non-admin yields no effect here, as do separators and the
            // remaining items.
            return {};
        default:
            return {};
    }
}

QString muteToggleText(const QString& name, bool nowMuted) {
    // nowMuted picks the muted text, otherwise the restored text; the name sits inside quotes.
    return nowMuted ? QStringLiteral("您已屏蔽玩家\"%1\"的聊天信息").arg(name)
                    : QStringLiteral("您已恢复显示玩家\"%1\"的聊天信息").arg(name);
}

}  // namespace velmora::plugin
