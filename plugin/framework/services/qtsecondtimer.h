#pragma once
// The one-second timer of the rules over a QTimer on the calling thread.

#include <QTimer>

#include "plugin/framework/services/clock.h"

namespace velmora::plugin {

class QtSecondTimer : public ISecondTimer {
public:
    QtSecondTimer() {
        m_timer.setInterval(1000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_onTick) m_onTick();
        });
    }
    void start(std::function<void()> onTick) override {
        m_onTick = std::move(onTick);
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTick;
};

}  // namespace velmora::plugin
