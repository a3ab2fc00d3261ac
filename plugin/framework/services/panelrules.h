#pragma once
// Small text rules of the panels: the events text, the broadcast text.

#include <QString>

namespace velmora::plugin {

struct EventsText {
    QString memo;
    QString caption;
    QString detailsCaption;
    QString address;
};
// Split at "@$": memo, caption, details button caption, address; missing fields stay empty.
EventsText splitEventsText(const QString& text);

// The broadcast memo's text: "<b>" and "</b>" removed, "<br />" a line break. Empty (the memo
// hides) when nothing but blanks is left.
QString normaliseBroadcast(const QString& text);

}  // namespace velmora::plugin
