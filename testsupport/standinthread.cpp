#include "testsupport/standinthread.h"

#include "server/room/roomserverhost.h"
#include "server/velmora-server/serverapp.h"

namespace velmora::testsupport {

StandInThread::StandInThread(Options options) : m_options(options) {}

StandInThread::~StandInThread() {
    stop();
}

bool StandInThread::startAndWait(QString* error) {
    start();
    m_ready.acquire();
    if (!m_started && error) *error = m_error;
    return m_started;
}

void StandInThread::stop() {
    if (!isRunning()) return;
    quit();
    wait();
}

QString StandInThread::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_webPort);
}

QString StandInThread::bootstrapUrl() const {
    return baseUrl() + QStringLiteral("/info/getsession.php");
}

void StandInThread::call(const std::function<void(server::ServerApp&)>& work) {
    if (!m_context) return;
    QMetaObject::invokeMethod(
        m_context, [this, &work] { work(*m_app); }, Qt::BlockingQueuedConnection);
}

void StandInThread::run() {
    server::ServerOptions options;
    options.dataFolder = m_data.path();
    options.webPort = 0;
    options.demo = m_options.demo;
    options.rooms = m_options.rooms;
    options.moveRooms = true;
    options.roomsPort = 0;
    options.pbkdf2Iterations = m_options.pbkdf2Iterations;
    server::ServerApp app(options);
    QObject context;
    m_started = app.start(&m_error);
    if (m_started) {
        m_app = &app;
        m_context = &context;
        m_webPort = app.web()->port();
        if (app.rooms() && app.rooms()->host())
            for (server::RoomTcpServer* room : app.rooms()->host()->servers())
                m_roomPorts.push_back(room->serverPort());
    }
    m_ready.release();
    if (m_started) exec();
    m_context = nullptr;
    m_app = nullptr;
}

}  // namespace velmora::testsupport
