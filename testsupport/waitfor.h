#pragma once
// Waiting in tests: spin the calling thread's event loop until a condition holds or a signal
// fires. The deadline is generous and only a failing test reaches it; tests never sleep for a
// fixed time.

#include <QObject>
#include <functional>

namespace velmora::testsupport {

inline constexpr int kWaitMs = 20000;

// True as soon as `done()` holds; false when the deadline passes first.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs);

// True once `sender` emitted `signal` (counting from this call); false on the deadline.
template <typename Sender, typename Signal>
bool waitForSignal(const Sender* sender, Signal signal, int timeoutMs = kWaitMs) {
    bool fired = false;
    const QMetaObject::Connection c = QObject::connect(sender, signal, [&fired] { fired = true; });
    const bool ok = waitFor([&fired] { return fired; }, timeoutMs);
    QObject::disconnect(c);
    return ok;
}

}  // namespace velmora::testsupport
