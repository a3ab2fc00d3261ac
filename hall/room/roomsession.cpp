/*
 * Runs a GameClientCore on Qt. The session owns the room socket, a system clock and five timers,
 * and hands them to the core as its transport, clock and timer port. Timer timeouts come back as
 * calls on the core. Connect, error and disconnect events go through deliver(), so they reach the
 * core later on the event loop, and only while their connection is still current.
 */
#include "hall/room/roomsession.h"

#include <QRandomGenerator>

namespace velmora::hall {

int SystemRoomClock::randomKeyIndex() {
    // An index from 0 to 9, taken from Qt's shared generator.
    return static_cast<int>(QRandomGenerator::global()->bounded(10));
}

// m_socket and m_clock are declared before m_core, so both are already constructed when they are
// passed to the core.
RoomSession::RoomSession(RoomView& view, RoomServices& services, PluginHost& plugins,
                         QObject* parent, HallContext* context)
    : QObject(parent),
      m_core(std::make_unique<GameClientCore>(m_socket, m_clock, static_cast<RoomTimers&>(*this),
                                              view, services, plugins, context)) {
    m_loading.setSingleShot(true);
    m_connect.setSingleShot(true);
    m_pluginRetry.setSingleShot(true);
    connect(&m_pluginRetry, &QTimer::timeout, this, [this] { m_core->onPluginRetryTimer(); });
    connect(&m_connect, &QTimer::timeout, this, [this] { m_core->onConnectTimer(); });
    connect(&m_housekeeping, &QTimer::timeout, this, [this] { m_core->onHousekeepingTimer(); });
    connect(&m_countdown, &QTimer::timeout, this, [this] { m_core->onCountdownTimer(); });
    connect(&m_loading, &QTimer::timeout, this, [this] { m_core->onLoadingTimer(); });
    // Received bytes go to the core at once, inside the socket's signal; only the other three
    // events are queued.
    m_socket.setEvents({
        [this] { deliver([this] { m_core->onConnected(); }); },
        [this](const QByteArray& data) { m_core->onData(data); },
        [this](const QString& error) { deliver([this, error] { m_core->onSocketError(error); }); },
        [this] { deliver([this] { m_core->onDisconnected(); }); },
    });
}

void RoomSession::deliver(std::function<void()> event) {
    // Socket events reach the core through queued calls: the core may close the socket while
    // handling one, and must never do so under the socket's own signal emission. An event of a
    // connection that has been closed or replaced meanwhile is dropped.
    const quint64 generation = m_socket.generation();
    QMetaObject::invokeMethod(
        this,
        [this, generation, event = std::move(event)] {
            // Example: an error is queued at generation 3, then the core closes the socket and
            // raises it to 4; the queued call finds 4 and does nothing.
            if (m_socket.generation() == generation) event();
        },
        Qt::QueuedConnection);
}

RoomSession::~RoomSession() {
    // The callbacks reach into the core, and m_core is the first member destroyed after this body,
    // so they are cleared and the socket closed before that happens.
    m_socket.setEvents({});
    m_socket.close();
}

QTimer& RoomSession::timer(RoomTimer t) {
    switch (t) {
        case RoomTimer::Housekeeping:
            return m_housekeeping;
        case RoomTimer::Countdown:
            return m_countdown;
        case RoomTimer::Connect:
            return m_connect;
        case RoomTimer::PluginRetry:
            return m_pluginRetry;
        case RoomTimer::Loading:
            // Loading, and any value outside the enum, ends at m_loading.
            break;
    }
    return m_loading;
}

void RoomSession::start(RoomTimer t, int intervalMs) {
    timer(t).start(intervalMs);
}

void RoomSession::stop(RoomTimer t) {
    timer(t).stop();
}

}  // namespace velmora::hall
