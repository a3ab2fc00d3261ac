/*
 * Opens the web service's database and builds the session and user stores and the login check over
 * it. It then starts the video host and points the rooms that name the demo's default video
 * address at the address actually listened on. Each object is made after the ones it holds
 * references to, and all of them live as long as this object.
 */
#include "server/video/videoservices.h"

#include "server/video/weblogincheck.h"
#include "server/web/gamestore.h"
#include "server/web/sessionstore.h"
#include "server/web/userstore.h"
#include "server/web/webdatabase.h"

namespace velmora::server {

VideoServices::VideoServices(const QString& dataFolder, VideoHostConfig config)
    : m_dataFolder(dataFolder), m_config(std::move(config)) {}

VideoServices::~VideoServices() = default;

bool VideoServices::start(QString* error) {
    QString locationError;
    const auto location = DatabaseLocation::resolve(m_dataFolder, m_databaseUrl, &locationError);
    if (!location) {
        if (error) *error = QStringLiteral("video server: ") + locationError;
        return false;
    }
    m_database = std::make_unique<WebDatabase>(*location);
    if (!m_database->isOpen()) {
        if (error)
            *error = QStringLiteral("video server: cannot open the database: ") +
                     m_database->errorText();
        return false;
    }
    m_sessions = std::make_unique<SessionStore>(*m_database);
    m_users = std::make_unique<UserStore>(*m_database);
    m_login = std::make_unique<WebVideoLogin>(*m_sessions, *m_users);
    m_host = std::make_unique<VideoServerHost>(m_config, *m_login);
    if (!m_host->listen(error)) return false;
    const QHostAddress& h = m_config.host;
    const bool anyAddress =
        h == QHostAddress::Any || h == QHostAddress::AnyIPv4 || h == QHostAddress::AnyIPv6;
    GameStore::ServerMove move;
    move.fromHost = QLatin1String(GameStore::kDemoVideoHost);
    move.fromPort = GameStore::kDemoVideoPort;
    // A wildcard address names no host to connect to, so rooms get the loopback address instead.
    move.toHost = anyAddress ? QStringLiteral("127.0.0.1") : h.toString();
    move.toPort = m_host->port();
    QList<qint32> demoRooms;
    if (m_demo)
        for (qint32 id : GameStore::kDemoRooms) demoRooms.append(id);
    GameStore games(*m_database);
    // A failed move only fills *error: start() still returns true, since the listener is already
    // running.
    if (games.moveVideoServer(move, demoRooms) < 0 && error)
        *error = QStringLiteral("video server: the rooms still name %1:%2")
                     .arg(move.fromHost)
                     .arg(move.fromPort);
    return true;
}

}  // namespace velmora::server
