/*
 * Holds the chat page's HTML: append adds to it while it is at or below kCapChars, otherwise
 * restarts it from the welcome line.
 */
#include "hall/room/chatblock.h"

namespace velmora::hall {

void ChatBlock::start(const QString& welcome) {
    m_welcome = welcome;
    m_html = welcome + QStringLiteral("<br />");
}

void ChatBlock::append(const QString& html) {
    if (m_html.size() <= kCapChars) {
        m_html += html;
        return;
    }
    m_html = m_welcome + QStringLiteral("<br />") + html + QStringLiteral("<br />");
}

}  // namespace velmora::hall
