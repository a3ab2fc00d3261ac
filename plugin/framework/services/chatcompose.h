#pragma once
// What SendChat does with a line the player sends: the duty notice, administrator text,
// action templates, the length cut, the word filter and the chat frame. The result is a list
// of effects that the share carries out in order; nothing here sends or shows anything.
// Texts are GBK bytes, as they travel in the frames.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::plugin {

inline constexpr int kChatMaxBytes = 200;
inline constexpr int kAdminTextPayload = 264;
inline constexpr int kReportPayload = 520;
inline constexpr int kShortStringMax = 255;

struct ChatSendContext {
    std::int64_t ownId = 0;
    int ownRights = 0;
    bool expelled = false;
    QByteArray ownNickName;
    QByteArray dutyList;
    // GameIni section "Action": the template of an action word ("&wave"); empty when none.
    std::function<QByteArray(const QByteArray& word)> actionTemplate;
    // A member's display name (displayname rules); called for "<id>" targets.
    std::function<QByteArray(std::int64_t id)> displayName;
    // The hall's word filter with kind 1; true when the text may be sent. Unset: everything may.
    std::function<bool(const QByteArray& text)> allowed;
};

struct ChatEffect {
    enum Kind {
        SendFrame,    // `bytes` is a frame for onPrepOrder (to the table)
        ShowLine,     // a chat line (`bytes`, `sender`) for the chat panel only
        AddChatLine,  // the share's AddChatLine(`bytes`, `sender`) (game view and panel)
        FireChatText  // the share's OnChatText notification (`bytes`, `sender`)
    };
    Kind kind;
    QByteArray bytes;
    std::int64_t sender = 0;
    bool operator==(const ChatEffect&) const = default;
};

std::vector<ChatEffect> composeChat(const QByteArray& text, const ChatSendContext& ctx);

// Fills an action template: the byte 0x07, the template with %1 = nickname and %2 = target
// (a "%2" inside the nickname stays as it is), then "(nickname)".
QByteArray fillActionTemplate(const QByteArray& templ, const QByteArray& nickName,
                              const QByteArray& target);

// A short string of at most `maxChars` bytes in a field of maxChars + 1 bytes: [0] length, then
// the text cut on a GBK character boundary, zero-padded.
QByteArray shortString(const QByteArray& text, int maxChars);

// 3/81 payload: [0..7] own id, [8..263] the text as a short string of at most 255.
QByteArray adminTextPayload(std::int64_t ownId, const QByteArray& text);
// 3/128 payload: [0..7] id, [8..263] text1, [264..519] text2 (short strings of at most 255).
QByteArray reportPayload(std::int64_t id, const QByteArray& text1, const QByteArray& text2);
// The frames themselves (table frames carry own id in their header). A 520-byte report does
// not fit a 513-byte frame: see sendReportFrame().
QByteArray adminTextFrame(std::int64_t ownId, const QByteArray& text);
// 3/128 cut to fit the frame: both texts are cut on character boundaries so that the payload
// stays within 503 bytes ([0..7] id, then two short strings of at most 247 bytes each).
QByteArray sendReportFrame(std::int64_t ownId, std::int64_t id, const QByteArray& text1,
                           const QByteArray& text2);

}  // namespace velmora::plugin
