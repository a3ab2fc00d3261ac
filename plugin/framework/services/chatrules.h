#pragma once
// The chat panel's rules without widgets: what happens to a line the player sends (clear
// command, throttle, silence, duplicate check), the input's history list and the history
// view's line cap.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "plugin/framework/services/clock.h"

namespace velmora::plugin {

inline const QString kClearChatCommand = QStringLiteral("清空聊天信息");
inline const QString kSilencedText = QStringLiteral("您已被管理员禁言");
inline const QString kDuplicateText = QStringLiteral("3秒内不能发重复消息!");
inline constexpr std::int64_t kChatMinIntervalMs = 2000;
inline constexpr std::int64_t kChatDuplicateWindowMs = 3000;
inline constexpr int kInputHistoryMax = 50;
inline constexpr int kInputMaxChars = 200;
inline constexpr int kHistoryLineCap = 120;      // at this many lines ...
inline constexpr int kHistoryLinesDropped = 81;  // ... the oldest 81 go

// The time of the last line sent, shared by every chat panel of the process.
class ChatThrottle {
public:
    static ChatThrottle& processWide();

    std::optional<std::int64_t> lastSentMs() const { return m_lastSentMs; }
    void markSent(std::int64_t nowMs) { m_lastSentMs = nowMs; }
    void reset() { m_lastSentMs.reset(); }

private:
    std::optional<std::int64_t> m_lastSentMs;
};

// The input's drop-down history: newest first, at most 50 entries, no duplicates.
class InputHistory {
public:
    void add(const QString& text);
    const QStringList& entries() const { return m_entries; }
    QString newest() const { return m_entries.isEmpty() ? QString() : m_entries.first(); }
    void clear() { m_entries.clear(); }

private:
    QStringList m_entries;
};

enum class ChatSendVerdict {
    Nothing,       // empty input, or the throttle holds the line back (input kept)
    ClearHistory,  // "清空聊天信息": clear the view and the input, send nothing
    Silenced,      // show kSilencedText as a system line, send nothing
    Duplicate,     // show kDuplicateText as a system line, send nothing
    Send,          // hand `text` to the share, then call sent()
};

struct ChatSendDecision {
    ChatSendVerdict verdict = ChatSendVerdict::Nothing;
    QString text;  // the trimmed input
};

// One panel's send rule. The clock and the throttle are the owner's (the throttle is
// normally ChatThrottle::processWide()).
class ChatSendRule {
public:
    ChatSendRule(const IClock& clock, ChatThrottle& throttle)
        : m_clock(clock), m_throttle(throttle) {}

    // `input` as typed; `silenced`: the player is in the silence list.
    ChatSendDecision decide(const QString& input, bool silenced) const;
    // After the share took the line: history and throttle.
    void sent(const QString& text);

    InputHistory& history() { return m_history; }
    const InputHistory& history() const { return m_history; }

private:
    const IClock& m_clock;
    ChatThrottle& m_throttle;
    InputHistory m_history;
};

// How many of the oldest lines to delete before a line is added to a view holding
// `lineCount` lines.
constexpr int historyLinesToDrop(int lineCount) {
    return lineCount >= kHistoryLineCap ? kHistoryLinesDropped : 0;
}

}  // namespace velmora::plugin
