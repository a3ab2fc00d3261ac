#pragma once
// What the game core asks its surroundings to do. The core never sends, draws or plays
// anything itself: a view (or the table simulator, or a bot) carries the effects out in order.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::lord {

enum class EffectKind : std::uint8_t {
    SendRequest,    // payload on the request channel, to the whole table (SendToHost, target 0)
    SendResult,     // payload on the result channel, to the whole table (SendPeerData, id 0)
    SendSnapshot,   // snapshot text on the snapshot channel to member `id`, 0 for everybody
    SendBackup,     // snapshot text on the backup channel (back to the game host only)
    RequestResync,  // the share's resync announcement for member `id`
    SendGameStart,
    SendGameOver,
    SendKindText,    // `text` (GBK, "kind@text") to everybody
    ReportScores,    // `scores` of seats 0..2 (score change = gold change), factor 1, count 3
    SystemLine,      // a system line for the chat (GBK `text`)
    PressReady,      // the view presses ready for its own seat
    TrusteeChanged,  // the own trustee mode changed; `id` is 1 for on
};

struct Effect {
    EffectKind kind = EffectKind::SendRequest;
    std::string data;  // payload, snapshot text or GBK text
    std::int64_t id = 0;
    std::array<std::int64_t, 3> scores{};
};

using Effects = std::vector<Effect>;

}  // namespace velmora::lord
