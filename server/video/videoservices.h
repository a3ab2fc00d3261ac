#pragma once
// The video server of one process over the web service's database: its own connection, the
// stores the login check reads, and the listener. Used by velmora-server.

#include <QString>
#include <memory>

#include "server/video/videoserverhost.h"

namespace velmora::server {

class WebDatabase;
class SessionStore;
class UserStore;
class WebVideoLogin;
class GameStore;

class VideoServices {
public:
    VideoServices(const QString& dataFolder, VideoHostConfig config);
    ~VideoServices();
    // A PostgreSQL database in place of the data folder's web.sqlite; before start().
    void setDatabase(const QString& url) { m_databaseUrl = url; }
    // The demo's rooms are this video server's, wherever an earlier run put them; before start().
    void setDemo(bool demo) { m_demo = demo; }
    // Listens; then the rooms that name the video stand-in's default address (and with the demo
    // the demo's rooms) name the address it listens on, as rooms follow their moved room
    // servers, so that a video server moved with --video (or to a free port) is the one the
    // halls are sent to.
    bool start(QString* error);
    VideoServerHost* host() { return m_host.get(); }

private:
    QString m_dataFolder;
    QString m_databaseUrl;
    bool m_demo = false;
    VideoHostConfig m_config;
    std::unique_ptr<WebDatabase> m_database;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<WebVideoLogin> m_login;
    std::unique_ptr<VideoServerHost> m_host;
};

}  // namespace velmora::server
