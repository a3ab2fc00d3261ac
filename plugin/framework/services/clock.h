#pragma once
// The time sources the UI-free rules take from their owner, so that tests drive them with fakes.

#include <QElapsedTimer>
#include <cstdint>
#include <functional>

namespace velmora::plugin {

// A monotonic millisecond tick count.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class SteadyClock : public IClock {
public:
    SteadyClock() { m_timer.start(); }
    std::int64_t nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// A repeating one-second timer; the owner's callback runs on every tick.
class ISecondTimer {
public:
    virtual ~ISecondTimer() = default;
    virtual void start(std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

}  // namespace velmora::plugin
