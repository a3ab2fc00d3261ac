/*
 * Test doubles for the two time sources. FakeClock returns a time that only advance and set move;
 * FakeSecondTimer stores the tick callback given to start and runs it once per fire, only while
 * started.
 */
#pragma once
// Fakes of the time sources for the rule tests.

#include "plugin/framework/services/clock.h"

namespace velmora::plugin::testing {

class FakeClock : public IClock {
public:
    std::int64_t nowMs() const override { return m_now; }
    void advance(std::int64_t ms) { m_now += ms; }
    void set(std::int64_t ms) { m_now = ms; }

private:
    // A non-zero start, so a first send is not measured against time zero.
    std::int64_t m_now = 100000;
};

class FakeSecondTimer : public ISecondTimer {
public:
    void start(std::function<void()> onTick) override {
        m_onTick = std::move(onTick);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool active() const override { return m_active; }
    // One second passes.
    void fire() {
        // stop keeps the callback, but fire does nothing until start is called again.
        if (m_active && m_onTick) m_onTick();
    }

private:
    std::function<void()> m_onTick;
    bool m_active = false;
};

}  // namespace velmora::plugin::testing
