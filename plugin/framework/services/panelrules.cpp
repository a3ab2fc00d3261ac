/*
 * Text rules for the panels. splitEventsText cuts the events string into its four fields.
 * normaliseBroadcast turns the broadcast markup into plain text with line breaks.
 */
#include "plugin/framework/services/panelrules.h"

#include <QStringList>

namespace velmora::plugin {

EventsText splitEventsText(const QString& text) {
    // QStringList::value returns an empty string for a missing index. Text without "@$" therefore
    // fills only memo, and any fields past the fourth are ignored.
    const QStringList f = text.split(QStringLiteral("@$"));
    EventsText e;
    e.memo = f.value(0);
    e.caption = f.value(1);
    e.detailsCaption = f.value(2);
    e.address = f.value(3);
    return e;
}

QString normaliseBroadcast(const QString& text) {
    QString t = text;
    t.remove(QStringLiteral("<b>"), Qt::CaseInsensitive);
    t.remove(QStringLiteral("</b>"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("<br />"), QStringLiteral("\n"), Qt::CaseInsensitive);
    // The blank test uses a trimmed copy, but the returned text keeps its own leading and trailing
    // blanks.
    if (t.trimmed().isEmpty()) return {};
    return t;
}

}  // namespace velmora::plugin
