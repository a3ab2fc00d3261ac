#pragma once
// The member context menu's captions and visibility (19 items), and what a click on an item
// does, without widgets. The share fills MemberMenuContext from its state before every popup.

#include <QString>
#include <array>
#include <cstdint>

namespace velmora::plugin {

inline constexpr int kMemberMenuItems = 19;

namespace MenuItem {
inline constexpr int kName = 0;
inline constexpr int kAction = 1;
inline constexpr int kGold = 2;
inline constexpr int kScore = 3;
inline constexpr int kRecord = 4;
inline constexpr int kWinRate = 6;
inline constexpr int kFleeRate = 7;
inline constexpr int kWatched = 8;
inline constexpr int kNetDelay = 9;
inline constexpr int kAddFriend = 11;
inline constexpr int kKick = 12;
inline constexpr int kKick24 = 13;
inline constexpr int kKickForever = 14;
inline constexpr int kExpel = 15;
inline constexpr int kMute = 17;
inline constexpr int kSilence = 18;
}  // namespace MenuItem

struct MemberMenuContext {
    std::int64_t memberId = 0;
    std::int64_t ownId = 0;
    int ownRights = 0;
    bool namesHidden = false;
    bool chatEnabled = true;
    QString displayName;
    QString goldName = QStringLiteral("金币");
    QString scoreName = QStringLiteral("积分");
    QString levelName;
    std::int64_t gold = 0;
    std::int64_t score = 0;
    int wins = 0, losses = 0, draws = 0, flees = 0;
    int netDelay = 0;
    bool onlooker = false;
    QString watchedName;  // the player at an onlooker's seat
    bool muted = false;
    bool silenced = false;  // in SilenceList
};

struct MemberMenuItem {
    QString caption;
    bool visible = true;
    bool separator = false;
};

using MemberMenu = std::array<MemberMenuItem, kMemberMenuItems>;

// The items as they are created (initial captions, all visible).
MemberMenu initialMemberMenu();
// The items for one popup.
MemberMenu buildMemberMenu(const MemberMenuContext& ctx);

enum class MenuClick {
    None,
    ShowUserInfo,  // hall onDisplayUserInfo(id)
    AddFriend,     // hall onAddFriend(id)
    Kick,          // KickUser(kind, id)
    Expel,         // ExpelUser(id)
    ToggleMute,    // mute table toggled; show S3 or S4
    AdminRefused,  // system text `text`
};

struct MenuClickEffect {
    MenuClick kind = MenuClick::None;
    int kickKind = 0;
    QString text;  // for AdminRefused
};

// `memberIsAdmin`: the member is in AdminList.
MenuClickEffect memberMenuClick(int item, bool memberIsAdmin);

// The texts S3 and S4 after a mute toggle: `nowMuted` selects S4.
QString muteToggleText(const QString& name, bool nowMuted);

}  // namespace velmora::plugin
