/*
 * Parses the online-count reply into a table from names to text, and reads counts and the caption
 * from that table. Values are converted to numbers only when they are looked up.
 */
#include "hall/shell/core/onlinecount.h"

#include <QRegularExpression>

namespace velmora::hall {

// Longest entry list the hall reads from one reply; the service sends a few hundred.
static constexpr qsizetype kMaxOnlineEntries = 100000;

qint64 OnlineCounts::count(const QString& name) const {
    bool ok = false;
    // An absent entry gives an empty string, which fails to parse and reads as 0; a value such as
    // "12a" also reads as 0.
    const qint64 value = entries.value(name).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString OnlineCounts::caption() const {
    const QString all = entries.value(QStringLiteral("all")).trimmed();
    return kOnlineCaptionPrefix + (all.isEmpty() ? QStringLiteral("0") : all);
}

OnlineCounts ParseOnlineCounts(const QString& reply) {
    OnlineCounts counts;
    // Only the exact text "Error" marks expiry; "Error" followed by a newline is parsed as
    // entries.
    if (reply == QLatin1String("Error")) {
        counts.expired = true;
        return counts;
    }
    static const QRegularExpression kSeparators(QStringLiteral("[\\r\\n ]+"));
    const QStringList items = reply.split(kSeparators, Qt::SkipEmptyParts);
    for (const QString& item : items) {
        // The cap counts distinct names, because repeats are never inserted.
        if (counts.entries.size() >= kMaxOnlineEntries) break;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Items without "=" or starting with "=" are skipped; "all=" keeps an empty value, which
        // caption shows as "0".
        if (eq <= 0) continue;
        const QString name = item.left(eq);
        if (!counts.entries.contains(name)) counts.entries.insert(name, item.mid(eq + 1));
    }
    return counts;
}

QString CountedTitle(const QString& title, qint64 count) {
    return title + QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
}

}  // namespace velmora::hall
