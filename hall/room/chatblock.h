#pragma once
// The chat block of the chat page ("divchat"): lines are appended while it holds fewer than
// kCapChars characters; the line that finds it full starts it again with the room's welcome.

#include <QString>

namespace velmora::hall {

class ChatBlock {
public:
    static constexpr qsizetype kCapChars = 51200;

    // A loaded page starts with the welcome and "<br />".
    void start(const QString& welcome);
    void append(const QString& html);
    const QString& html() const { return m_html; }

private:
    QString m_welcome;
    QString m_html;
};

}  // namespace velmora::hall
