/*
 * Parses a GBK rules text of "name=value" items separated by ";" into RoomOptions fields.
 * cleanRules first strips everything except double-byte characters, digits, '=' and ';'. apply
 * then splits the items, matches each name against the fixed byte strings and sets a field only
 * when its value is valid. Unknown names, items without '=', and bad or out-of-range numbers all
 * leave the options unchanged.
 */
#include "game/roomoptions.h"

#include <charconv>
#include <string>

namespace velmora::lord {

namespace {

// The item names as GBK bytes.
constexpr std::string_view kPlayTime = "\xb3\xf6\xc5\xc6\xca\xb1\xbc\xe4";           // 出牌时间
constexpr std::string_view kCountdown = "\xb5\xb9\xbc\xc6\xca\xb1\xca\xb1\xbc\xe4";  // 倒计时时间
constexpr std::string_view kGrab = "\xc7\xc0\xb5\xd8\xd6\xf7";                       // 抢地主
constexpr std::string_view kNoBeans = "\xce\xde\xd3\xce\xcf\xb7\xb6\xb9";            // 无游戏豆
constexpr std::string_view kShowCards = "\xbf\xc9\xc3\xf7\xc5\xc6";                  // 可明牌
constexpr std::string_view kWinnerFirst = "\xca\xa4\xc0\xfb\xb7\xbd\xbd\xd0\xc5\xc6";  // 胜利方叫牌
constexpr std::string_view kHideCount = "\xb2\xbb\xcf\xd4\xca\xbe\xc5\xc6\xca\xfd";  // 不显示牌数

bool isLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// Keeps double-byte characters (without the full-width space A1A1), digits, "=" and ";".
std::string cleanRules(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A lead byte followed by a trail byte 0x40..0xFE other than 0x7F forms one character, and
        // both bytes are kept or skipped together, so a trail byte is never read as ASCII. A lead
        // byte with a bad trail, or at the end of the text, fails the digit test below and is
        // dropped.
        if (isLead(b) && i + 1 < text.size()) {
            const auto t = static_cast<unsigned char>(text[i + 1]);
            if (t >= 0x40 && t != 0x7F && t != 0xFF) {
                // The full-width space pair is dropped, but both of its bytes are still consumed.
                if (!(b == 0xA1 && t == 0xA1)) {
                    out.push_back(text[i]);
                    out.push_back(text[i + 1]);
                }
                ++i;
                continue;
            }
        }
        // Everything else, such as letters and spaces, is dropped, so "a = 3;" becomes "=3;".
        if ((b >= '0' && b <= '9') || b == '=' || b == ';') out.push_back(text[i]);
    }
    return out;
}

bool readInt(std::string_view text, int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be one number: "12" passes, while an empty text or an int overflow
    // fails.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
    value = v;
    return true;
}

}  // namespace

void RoomOptions::apply(std::string_view gbkRules) {
    const std::string clean = cleanRules(gbkRules);
    std::string_view rest = clean;
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        const std::string_view item = rest.substr(0, semi);
        // The last item is taken whole even without a trailing ';'.
        rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = item.substr(0, eq);
        // The name ends at the first '=', so in "x=y=1" the value is "y=1", and that fails
        // readInt.
        const std::string_view value = item.substr(eq + 1);
        int number = 0;
        if (name == kPlayTime) {
            // The range is inclusive, and an out-of-range number keeps the previous playTime.
            if (readInt(value, number) && number >= kMinPlayTime && number <= kMaxPlayTime)
                playTime = number;
        } else if (name == kCountdown) {
            if (readInt(value, number) && number >= 1 && number <= kMaxPlayTime)
                countdownTime = number;
        } else if (value == "1") {
            if (name == kGrab) grabMode = true;
            if (name == kNoBeans) noBeans = true;
            if (name == kShowCards) mayShowCards = true;
            if (name == kWinnerFirst) winnerBidsFirst = true;
            if (name == kHideCount) hideCardCount = true;
        }
    }
}

}  // namespace velmora::lord
