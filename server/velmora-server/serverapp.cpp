#include "server/velmora-server/serverapp.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdio>

#include "server/room/roomserverhost.h"
#include "server/room/stopsignals.h"

namespace velmora::server {

bool ParseListenAddress(const QString& text, QHostAddress* host, quint16* port) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    QString hostText = text.left(colon);
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535) return false;
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']')))
        hostText = hostText.mid(1, hostText.size() - 2);
    QHostAddress address = QHostAddress::LocalHost;
    if (hostText == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (hostText == QLatin1String("*"))
        address = QHostAddress::Any;
    else if (!hostText.isEmpty() && !address.setAddress(hostText))
        return false;
    *host = address;
    *port = quint16(number);
    return true;
}

std::optional<ServerOptions> ParseServerArguments(const QStringList& arguments, QString* error) {
    ServerOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        auto next = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (arg == QLatin1String("--data")) {
            const auto value = next();
            if (!value || value->isEmpty()) {
                *error = QStringLiteral("--data needs a folder");
                return std::nullopt;
            }
            options.dataFolder = *value;
        } else if (arg == QLatin1String("--database")) {
            const auto value = next();
            QString why;
            if (!value || !DatabaseLocation::parse(*value, &why)) {
                *error =
                    QStringLiteral("--database: ") +
                    (value ? why
                           : QStringLiteral("needs postgresql://USER:PASSWORD@HOST:PORT/DBNAME"));
                return std::nullopt;
            }
            options.database = *value;
        } else if (arg == QLatin1String("--web")) {
            const auto value = next();
            if (!value || !ParseListenAddress(*value, &options.webHost, &options.webPort)) {
                *error = QStringLiteral("--web needs HOST:PORT");
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--rooms")) {
            const auto value = next();
            if (!value || !ParseListenAddress(*value, &options.roomsHost, &options.roomsPort) ||
                options.roomsHost.protocol() != QAbstractSocket::IPv4Protocol) {
                *error = QStringLiteral("--rooms needs IPV4-HOST:PORT");
                return std::nullopt;
            }
            options.moveRooms = true;
        } else if (arg == QLatin1String("--demo")) {
            options.demo = true;
        } else if (arg == QLatin1String("--no-rooms")) {
            options.rooms = false;
        } else if (arg == QLatin1String("--video")) {
            const auto value = next();
            if (!value ||
                !ParseListenAddress(*value, &options.videoConfig.host, &options.videoConfig.port)) {
                *error = QStringLiteral("--video needs HOST:PORT");
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--no-video")) {
            options.video = false;
        } else if (arg == QLatin1String("--video-trace")) {
            options.videoConfig.trace = true;
        } else if (arg == QLatin1String("--video-impair")) {
            const auto value = next();
            if (!value || !ParseVideoImpairments(*value, &options.videoConfig.impairments)) {
                *error = QStringLiteral("--video-impair needs drop=N,dup=N,reorder=N,seed=N");
                return std::nullopt;
            }
        } else {
            *error = QStringLiteral("unknown argument: ") + arg;
            return std::nullopt;
        }
    }
    if (options.dataFolder.isEmpty())
        options.dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Velmora");
    return options;
}

ServerApp::ServerApp(ServerOptions options) : m_options(std::move(options)) {}

// The room servers go first (they belong to this thread); the web service is deleted on its
// own thread, which deletes pending objects when it finishes.
ServerApp::~ServerApp() {
    m_rooms.reset();
    if (m_webThread) {
        m_web.release()->deleteLater();
        m_webThread->quit();
        m_webThread->wait();
    }
}

quint64 RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return raised.rlim_cur;
    }
    return limit.rlim_cur;
}

bool ServerApp::start(QString* error) {
    WebServiceConfig config;
    config.dataFolder = m_options.dataFolder;
    config.database = m_options.database;
    config.host = m_options.webHost;
    config.port = m_options.webPort;
    config.demo = m_options.demo;
    config.pbkdf2Iterations = m_options.pbkdf2Iterations;
    m_web = std::make_unique<WebService>(config);
    if (m_options.webThread) {
        m_webThread = std::make_unique<QThread>();
        m_webThread->setObjectName(QStringLiteral("velmora-web"));
        m_web->moveToThread(m_webThread.get());
        m_webThread->start();
        bool started = false;
        QMetaObject::invokeMethod(
            m_web.get(), [&] { started = m_web->start(error); }, Qt::BlockingQueuedConnection);
        if (!started) return false;
    } else if (!m_web->start(error)) {
        return false;
    }
    startVideo();
    if (!m_options.rooms) return true;
    // The room servers open their own connection to the same database (after the web service
    // has created and seeded it). A room server that cannot listen is an error: the hall would
    // find rooms in the list that nobody serves, or another program's room server.
    m_rooms = std::make_unique<RoomServices>(m_options.dataFolder);
    m_rooms->setDatabase(m_options.database);
    if (m_options.moveRooms) m_rooms->moveTo(m_options.roomsHost.toString(), m_options.roomsPort);
    QString roomError;
    if (!m_rooms->start(&roomError)) {
        if (error)
            *error = QStringLiteral(
                         "room server %1 (move the room servers with --rooms HOST:PORT, or "
                         "leave them out with --no-rooms)")
                         .arg(roomError);
        return false;
    }
    m_roomWarning = roomError;
    return true;
}

// The video server opens its own connection to the web service's database (for the sessions);
// one that cannot listen leaves the other services up.
void ServerApp::startVideo() {
    if (!m_options.video) return;
    m_video = std::make_unique<VideoServices>(m_options.dataFolder, m_options.videoConfig);
    m_video->setDatabase(m_options.database);
    m_video->setDemo(m_options.demo);
    if (!m_video->start(&m_videoWarning)) m_video.reset();
}

int RunServer(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = ParseServerArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr,
                     "velmora-server: %s\nusage: velmora-server --data DIR"
                     " [--database postgresql://USER:PASSWORD@HOST:PORT/DBNAME] [--web HOST:PORT] "
                     "[--rooms HOST:PORT] [--demo] [--no-rooms]"
                     " [--video HOST:PORT] [--no-video] [--video-trace] [--video-impair RATES]\n",
                     qPrintable(error));
        return 2;
    }
    const quint64 descriptors = RaiseDescriptorLimit();
    ServerOptions threaded = *options;
    threaded.webThread = true;
    ServerApp server(threaded);
    if (!server.start(&error)) {
        std::fprintf(stderr, "velmora-server: %s\n", qPrintable(error));
        return 1;
    }
    // As with the rooms: a video port that cannot be bound (another stand-in has it) is an
    // error, not a server that silently runs without video.
    if (options->video && server.video() == nullptr) {
        std::fprintf(stderr,
                     "velmora-server: %s (move the video server with --video HOST:PORT, or leave "
                     "it out with --no-video)\n",
                     qPrintable(server.videoWarning()));
        return 1;
    }
    std::printf("velmora-server: web service on %s (data %s)\n",
                qPrintable(server.web()->baseUrl()),
                qPrintable(options->database.isEmpty()
                               ? options->dataFolder
                               : DatabaseLocation::parse(options->database, nullptr)->describe()));
    if (server.rooms() != nullptr && server.rooms()->host() != nullptr)
        for (RoomTcpServer* room : server.rooms()->host()->servers())
            std::printf("velmora-server: room server on %s:%u\n", qPrintable(room->core().host()),
                        room->serverPort());
    std::printf("velmora-server: up to %llu open descriptors\n",
                static_cast<unsigned long long>(descriptors));
    if (server.video() != nullptr)
        std::printf("velmora-server: video server on %s:%u (TCP and UDP)\n",
                    qPrintable(options->videoConfig.host.toString()),
                    server.video()->host()->port());
    if (!server.videoWarning().isEmpty())
        std::fprintf(stderr, "velmora-server: %s\n", qPrintable(server.videoWarning()));
    if (!server.roomWarning().isEmpty())
        std::fprintf(stderr, "velmora-server: room servers: %s\n",
                     qPrintable(server.roomWarning()));
    std::fflush(stdout);
    QuitOnStopSignals(app);
    const int code = app.exec();
    if (server.rooms() != nullptr) server.rooms()->stop();
    return code;
}

}  // namespace velmora::server
