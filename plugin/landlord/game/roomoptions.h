#pragma once
// The room options of the Landlord game, read from the room's rules text (GBK bytes, items
// "name=value" separated by ";").

#include <string_view>

namespace velmora::lord {

// Bounds of the turn time a rules text or a snapshot may set; anything outside is ignored.
inline constexpr int kMinPlayTime = 1;
inline constexpr int kMaxPlayTime = 999;

struct RoomOptions {
    int playTime = 30;          // "出牌时间": seconds per turn in the bidding and the play
    int countdownTime = 20;     // "倒计时时间": seconds before a seated player is made ready
    bool grabMode = false;      // "抢地主"
    bool noBeans = false;       // "无游戏豆": the game end reports no result
    bool mayShowCards = false;  // "可明牌"
    bool winnerBidsFirst = false;  // "胜利方叫牌"
    bool hideCardCount = false;    // "不显示牌数"

    // Reads the items it knows from a rules text. A flag is set only by the exact value "1"
    // and never cleared by a later text; a number item absent or out of bounds keeps the value.
    void apply(std::string_view gbkRules);

    friend bool operator==(const RoomOptions&, const RoomOptions&) = default;
};

}  // namespace velmora::lord
