/*
 * Implements the per-address token bucket: take() refills the sender's bucket for the time gone
 * by, capped at burst, then spends one token or refuses; giveBack() returns one. Levels are worked
 * out on each call from the stored time, with no timer running between calls.
 */
#include "server/web/addressrate.h"

#include <QElapsedTimer>

namespace velmora::server {

AddressRate::AddressRate(RateLimit limit) : m_limit(limit) {
    // One timer shared by every instance, started on its first reading.
    m_clock = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.elapsed();
    };
}

double AddressRate::level(const Bucket& b, qint64 nowMs) const {
    return std::min(m_limit.burst, b.tokens + double(nowMs - b.atMs) / 1000.0 * m_limit.perSecond);
}

QString AddressRate::keyOf(const QHostAddress& remote) {
    return remote.isNull() ? QStringLiteral("local") : remote.toString();
}

bool AddressRate::take(const QHostAddress& remote) {
    const qint64 now = m_clock();
    const QString key = keyOf(remote);
    auto it = m_buckets.find(key);
    if (it == m_buckets.end()) {
        // When the table is full, buckets already back at burst go first, since a missing address
        // starts full anyway; if none is full, an arbitrary one goes.
        if (m_buckets.size() >= kMaxAddresses) {
            for (auto b = m_buckets.begin(); b != m_buckets.end();)
                b = level(*b, now) >= m_limit.burst ? m_buckets.erase(b) : std::next(b);
            if (m_buckets.size() >= kMaxAddresses)
                m_buckets.erase(m_buckets.begin());  // every address is busy: forget one
        }
        it = m_buckets.insert(key, Bucket{m_limit.burst, now});
    }
    // Example: burst 10, 1 per second, 0.5 tokens 2500 ms ago: 0.5 + 2.5 = 3, so the request goes
    // on, leaving 2.
    it->tokens = level(*it, now);
    it->atMs = now;
    if (it->tokens < 1) return false;
    it->tokens -= 1;
    return true;
}

void AddressRate::giveBack(const QHostAddress& remote) {
    const auto it = m_buckets.find(keyOf(remote));
    if (it == m_buckets.end()) return;
    const qint64 now = m_clock();
    it->tokens = std::min(m_limit.burst, level(*it, now) + 1);
    it->atMs = now;
}

}  // namespace velmora::server
