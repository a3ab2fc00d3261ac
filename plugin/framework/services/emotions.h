#pragma once
// Emotion codes in chat texts: "/T00" to "/T89", each standing for the picture with that index.
// Codes match regardless of case; a code whose picture does not exist stays text.

#include <QString>
#include <vector>

namespace velmora::plugin {

inline constexpr int kEmotionCount = 90;

QString emotionCode(int index);      // "/T07"
QString emotionHintName(int index);  // "闭嘴"; empty outside 0..89

// One piece of a chat line: text, or the picture of an emotion.
struct ChatPiece {
    QString text;      // the text, or the code as it stood in the line
    int emotion = -1;  // picture index, -1 for text
    bool operator==(const ChatPiece&) const = default;
};

// Splits `line` into text and emotions; only indexes below min(90, imageCount) become pictures.
std::vector<ChatPiece> splitEmotions(const QString& line, int imageCount);

}  // namespace velmora::plugin
