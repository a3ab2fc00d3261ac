#include "server/room/repeatlimiter.h"

namespace velmora::server {

bool RepeatLimiter::allow(const QString& kind, qint64 nowMs, qint64* held) {
    auto it = m_kinds.find(kind);
    if (it != m_kinds.end() && nowMs - it->loggedMs < m_intervalMs) {
        ++it->held;
        return false;
    }
    if (it == m_kinds.end()) {
        if (m_kinds.size() >= kMaxKinds) {
            for (auto old = m_kinds.begin(); old != m_kinds.end();)
                old = nowMs - old->loggedMs >= m_intervalMs ? m_kinds.erase(old) : std::next(old);
            if (m_kinds.size() >= kMaxKinds) {
                // Every kind is fresh: count the newcomer nowhere rather than grow.
                return false;
            }
        }
        it = m_kinds.insert(kind, Entry{});
    }
    *held = it->held;
    it->held = 0;
    it->loggedMs = nowMs;
    return true;
}

}  // namespace velmora::server
