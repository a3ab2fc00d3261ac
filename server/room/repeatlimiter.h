#pragma once
// Holds back repeated log lines: a kind of event is logged at most once per interval, and the
// line that is logged says how many of its kind were held back since the last one. A client
// sending junk then costs one log line per interval, not one per line it sends.

#include <QHash>
#include <QString>

namespace velmora::server {

class RepeatLimiter {
public:
    static constexpr qint64 kDefaultIntervalMs = 10000;
    // Kinds remembered at most; beyond it the oldest interval's kinds are forgotten.
    static constexpr qsizetype kMaxKinds = 256;

    explicit RepeatLimiter(qint64 intervalMs = kDefaultIntervalMs) : m_intervalMs(intervalMs) {}

    // True when this event of `kind` is to be logged; `held` then receives how many events of
    // the kind were held back since the last logged one.
    bool allow(const QString& kind, qint64 nowMs, qint64* held);

private:
    struct Entry {
        qint64 loggedMs = 0;
        qint64 held = 0;
    };
    qint64 m_intervalMs;
    QHash<QString, Entry> m_kinds;
};

}  // namespace velmora::server
