/*
 * Runs a whole ServerApp on its own thread. run() builds it on a fresh temporary data folder with
 * every port at 0, records the ports it got, releases m_ready and enters the event loop until
 * stop() quits it. startAndWait() blocks on that semaphore, so m_started, m_error and the ports
 * are set before any caller reads them. call() and webLogin() reach the app only through
 * m_context, a QObject living on the server thread, and do nothing when it is unset.
 */
#include "testsupport/standinthread.h"

#include "protocol/publicfunc.h"
#include "server/room/roomserverhost.h"
#include "server/velmora-server/serverapp.h"
#include "server/video/videoservices.h"
#include "server/web/webrequest.h"
#include "server/web/webservice.h"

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
    // m_context is set only while run()'s event loop is live, so work given before a successful
    // start or after stop is dropped.
    if (!m_context) return;
    // The blocking queued call runs work on the server thread while the caller waits, which is why
    // capturing work by reference holds; calling this from the server thread itself would
    // deadlock.
    QMetaObject::invokeMethod(
        m_context, [this, &work] { work(*m_app); }, Qt::BlockingQueuedConnection);
}

QString StandInThread::webLogin(const QString& account, const QString& password,
                                const QString& address) {
    QString token;
    call([&](server::ServerApp& app) {
        // Text between the first <name> and the next </name> in the body, or empty when either tag
        // is missing, e.g. "<errid>200</errid>" gives "200".
        const auto field = [](const QByteArray& body, const char* name) {
            const QByteArray open = '<' + QByteArray(name) + '>';
            const qsizetype from = body.indexOf(open);
            const qsizetype to = body.indexOf("</" + QByteArray(name) + '>', from);
            return from < 0 || to < 0 ? QByteArray()
                                      : body.mid(from + open.size(), to - from - open.size());
        };
        server::WebRequest session;
        session.method = "GET";
        session.path = QStringLiteral("/info/getsession.php");
        session.remote = QHostAddress(address);
        // The bootstrap reply's token must travel in the login form below, and it becomes the
        // returned token when the login is accepted.
        const QByteArray fresh = field(app.web()->handle(session).body, "token");
        server::WebRequest login;
        login.method = "POST";
        login.path = QStringLiteral("/user/login.php");
        login.remote = QHostAddress(address);
        // The account is Base64-encoded then URL-encoded, and the password goes as its MD5 hex.
        login.form = server::ParseForm(
            "username=" + protocol::UrlEncodeText(protocol::Base64EncodeText(account)).toLatin1() +
            "&password=" + protocol::Md5Hex(password).toLatin1() + "&token=" + fresh +
            "&logintype=username");
        // Only an errid of exactly "200" counts as accepted; any other or missing errid leaves the
        // token empty.
        if (field(app.web()->handle(login).body, "errid") == "200")
            token = QString::fromLatin1(fresh);
    });
    return token;
}

void StandInThread::run() {
    server::ServerOptions options;
    options.dataFolder = m_data.path();
    // Port 0 everywhere lets the system pick free ports, which are read back after start.
    options.webPort = 0;
    options.demo = m_options.demo;
    options.rooms = m_options.rooms;
    options.moveRooms = true;
    options.roomsPort = 0;
    options.pbkdf2Iterations = m_options.pbkdf2Iterations;
    options.video = m_options.video;
    options.videoConfig.port = 0;
    server::ServerApp app(options);
    QObject context;
    // A failed start leaves its reason in m_error for startAndWait() to hand out.
    m_started = app.start(&m_error);
    if (m_started) {
        // The app and context are locals of run(), so they are published only for the life of
        // exec().
        m_app = &app;
        m_context = &context;
        m_webPort = app.web()->port();
        if (app.video() && app.video()->host()) m_videoPort = app.video()->host()->port();
        if (app.rooms() && app.rooms()->host())
            for (server::RoomTcpServer* room : app.rooms()->host()->servers())
                m_roomPorts.push_back(room->serverPort());
    }
    // Released on failure too, so startAndWait() never waits forever.
    m_ready.release();
    if (m_started) exec();
    // Cleared as soon as the loop ends, before the locals they point to are destroyed.
    m_context = nullptr;
    m_app = nullptr;
}

}  // namespace velmora::testsupport
