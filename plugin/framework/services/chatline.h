#pragma once
// How the chat panel shows a line by its sender: sender values 0 to 11 are line kinds, larger
// values member ids. Colours are 0x00BBGGRR values; kDefaultColour means the view's default.

#include <QString>
#include <cstdint>

namespace velmora::plugin {

inline constexpr std::uint32_t kDefaultColour = 0xFFFFFFFFu;
inline constexpr char16_t kActionMark = 0x07;  // the first character of an action line

struct ChatLineStyle {
    std::uint32_t colour = kDefaultColour;
    QString text;
};

// What the panel needs to know of the sender when it is a member.
struct ChatSenderInfo {
    QString displayName;  // already masked (see displayname.h)
    bool admin = false;   // in the administrator list
};

// `fontColorType` is the panel's FontColorType (1 selects the first colour set).
ChatLineStyle styleChatLine(const QString& text, std::int64_t sender, int fontColorType,
                            const ChatSenderInfo& member = {});

// 0x00BBGGRR to 0xRRGGBB (for QColor::fromRgb).
constexpr std::uint32_t colourToRgb(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace velmora::plugin
