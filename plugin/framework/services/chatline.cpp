/*
 * Chooses a chat line's colour and shown text. Senders 0 to 11 that have a case get a fixed kind
 * style; any other sender is treated as a member, giving an action line or a name-prefixed line.
 */
#include "plugin/framework/services/chatline.h"

namespace velmora::plugin {

ChatLineStyle styleChatLine(const QString& text, std::int64_t sender, int fontColorType,
                            const ChatSenderInfo& member) {
    // With FontColorType 1, pick returns the first value of each pair; any other value returns the
    // second.
    const bool first = fontColorType == 1;
    auto pick = [first](std::uint32_t a, std::uint32_t b) { return first ? a : b; };
    switch (sender) {
        case 0:
            return {0xFF0000, QStringLiteral("[系统消息]: %1").arg(text)};
        case 1:
            return {pick(4227327, 255), text};
        case 2:
            return {pick(0xFFFF, 0x8000), QStringLiteral("[管理员]: %1").arg(text)};
        case 6:
            return {pick(4227327, 0xFF0000), text};
        case 7:
            return {128, QStringLiteral("[提示]：%1").arg(text)};
        case 8:
            return {pick(11053224, 8421504), text};
        case 9:
            return {0xFF0080, text};
        case 10:
            return {pick(0x804000, 0x808000), text};
        case 11:
            return {pick(0xFFFF, 0x8000), text};
        default:
            break;
    }
    // Any 0x07 in the text marks an action line; mid(1) drops the first character, where
    // fillActionTemplate puts the mark.
    if (text.contains(QChar(kActionMark))) {
        return {member.admin ? pick(128, 0x8000) : 128u, text.mid(1)};
    }
    const std::uint32_t colour =
        member.admin ? pick(0xFFFF, 0x8000) : pick(15263976, kDefaultColour);
    // The "[管理员]" prefix follows the colour: an admin with colour set 1 gets 0xFFFF and no prefix.
    const QString format =
        colour == 0x8000 ? QStringLiteral("[管理员]%1：%2") : QStringLiteral("%1：%2");
    return {colour, format.arg(member.displayName, text)};
}

}  // namespace velmora::plugin
