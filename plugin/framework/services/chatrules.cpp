/*
 * Decides a chat panel's outgoing line from a clock, a throttle shared by the whole process, and
 * the panel's own input history. decide only judges the line; the caller must call sent() once the
 * line has gone.
 */
#include "plugin/framework/services/chatrules.h"

namespace velmora::plugin {

ChatThrottle& ChatThrottle::processWide() {
    // A function-local static, so every panel in the process sees the same last-send time.
    static ChatThrottle throttle;
    return throttle;
}

void InputHistory::add(const QString& text) {
    if (text.isEmpty()) return;
    // Removing before prepending moves a repeated line to the front instead of keeping two copies.
    m_entries.removeAll(text);
    m_entries.prepend(text);
    while (m_entries.size() > kInputHistoryMax) m_entries.removeLast();
}

ChatSendDecision ChatSendRule::decide(const QString& input, bool silenced) const {
    ChatSendDecision d;
    d.text = input.trimmed();
    if (d.text.isEmpty()) return d;
    if (d.text == kClearChatCommand) {
        d.verdict = ChatSendVerdict::ClearHistory;
        return d;
    }
    const std::int64_t now = m_clock.nowMs();
    const auto last = m_throttle.lastSentMs();
    // Within 2000 ms the line is held back silently, before the silence check.
    if (last && now - *last <= kChatMinIntervalMs) return d;
    if (silenced) {
        d.verdict = ChatSendVerdict::Silenced;
        return d;
    }
    // Example: "hi" is sent at 0 ms. The same text at 2500 ms is a Duplicate; at 3100 ms it is
    // sent.
    if (last && now - *last <= kChatDuplicateWindowMs && d.text == m_history.newest()) {
        d.verdict = ChatSendVerdict::Duplicate;
        return d;
    }
    d.verdict = ChatSendVerdict::Send;
    return d;
}

void ChatSendRule::sent(const QString& text) {
    m_history.add(text);
    m_throttle.markSent(m_clock.nowMs());
}

}  // namespace velmora::plugin
