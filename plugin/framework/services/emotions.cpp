/*
 * Turns emotion indexes into "/Tnn" codes and hint names, and cuts chat lines into runs of text
 * and recognised codes. splitEmotions scans the line once, gathering plain characters into a
 * pending text run that is flushed whenever a code becomes a picture and again at the end.
 */
#include "plugin/framework/services/emotions.h"

#include <algorithm>
#include <array>

namespace velmora::plugin {

namespace {
// Hint names in index order, one per emotion; emotionHintName reads it only after its range check.
const std::array<const char*, kEmotionCount> kHints = {
    "微笑",   "撇嘴", "色",   "发呆",   "得意", "流泪",   "害羞",   "闭嘴", "睡",   "大哭",
    "尴尬",   "发怒", "调皮", "呲牙",   "惊讶", "难过",   "酷",     "冷汗", "抓狂", "吐",
    "偷笑",   "可爱", "白眼", "傲慢",   "饥饿", "困",     "惊恐",   "流汗", "憨笑", "大兵",
    "奋斗",   "咒骂", "疑问", "嘘...",  "晕",   "折磨",   "衰",     "骷髅", "敲打", "再见",
    "擦汗",   "抠鼻", "鼓掌", "糗大了", "坏笑", "左哼哼", "右哼哼", "哈欠", "鄙视", "委屈",
    "快哭了", "阴险", "亲亲", "吓",     "可怜", "菜刀",   "西瓜",   "啤酒", "篮球", "乒乓",
    "咖啡",   "吃饭", "猪头", "玫瑰",   "凋谢", "示爱",   "爱心",   "心碎", "蛋糕", "闪电",
    "炸弹",   "刀",   "足球", "瓢虫",   "便便", "月亮",   "太阳",   "礼物", "拥抱", "强",
    "弱",     "握手", "胜利", "抱拳",   "勾引", "拳头",   "差劲",   "爱你", "No",   "OK",
};

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
}  // namespace

QString emotionCode(int index) {
    // Two digits, zero-padded: index 7 gives "/T07".
    return QStringLiteral("/T%1").arg(index, 2, 10, QLatin1Char('0'));
}

QString emotionHintName(int index) {
    if (index < 0 || index >= kEmotionCount) return {};
    return QString::fromUtf8(kHints[static_cast<std::size_t>(index)]);
}

std::vector<ChatPiece> splitEmotions(const QString& line, int imageCount) {
    // A negative count acts as 0, so no code becomes a picture; counts above 90 act as 90.
    const int usable = std::clamp(imageCount, 0, kEmotionCount);
    std::vector<ChatPiece> pieces;
    QString text;
    qsizetype i = 0;
    while (i < line.size()) {
        // A code needs four characters from i: a slash, a T in either case and two ASCII digits.
        if (line[i] == QLatin1Char('/') && i + 3 < line.size() &&
            line[i + 1].toUpper() == QLatin1Char('T') && isDigit(line[i + 2]) &&
            isDigit(line[i + 3])) {
            const int index = (line[i + 2].unicode() - '0') * 10 + (line[i + 3].unicode() - '0');
            // With imageCount 10, "a/t07b" gives {"a",-1}, {"/t07",7}, {"b",-1}, while "/T12"
            // stays in the text run because 12 is not below 10.
            if (index < usable) {
                if (!text.isEmpty()) pieces.push_back({text, -1});
                text.clear();
                pieces.push_back({line.mid(i, 4), index});
                i += 4;
                continue;
            }
        }
        text += line[i];
        ++i;
    }
    if (!text.isEmpty()) pieces.push_back({text, -1});
    return pieces;
}

}  // namespace velmora::plugin
