#pragma once
// The velmora-server program as a library: command line, start of the stand-in services in one
// process. The web service is here; the room and video servers join through startServices().
//
//     velmora-server --data DIR [--database postgresql://USER:PASSWORD@HOST:PORT/DBNAME]
//                    [--web HOST:PORT] [--rooms HOST:PORT] [--demo] [--no-rooms]
//                    [--video HOST:PORT] [--no-video] [--video-trace] [--video-impair RATES]

#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>
#include <optional>

#include "server/room/roomservices.h"
#include "server/video/videoservices.h"
#include "server/web/webservice.h"

namespace velmora::server {

struct ServerOptions {
    QString dataFolder;
    // --database: the shared state in PostgreSQL instead of DIR/web.sqlite (empty: SQLite).
    QString database;
    QHostAddress webHost = QHostAddress::LocalHost;
    quint16 webPort = 18080;
    bool demo = false;
    bool rooms = true;  // start the room servers the database's rooms name
    // --rooms: the first room server (in address order) listens here, the others on the next
    // ports (port 0: each on a free port), and the rooms in the database follow them.
    bool moveRooms = false;
    QHostAddress roomsHost = QHostAddress::LocalHost;
    quint16 roomsPort = 0;
    // Password hashing cost of the web service (tests lower it; not on the command line).
    int pbkdf2Iterations = kDefaultPbkdf2Iterations;
    // The video server (TCP and UDP on one port number); trace and impairments are test switches.
    bool video = true;
    VideoHostConfig videoConfig;
    // The web service (with its password hashing) on a thread of its own, so that the room
    // servers on the starting thread never wait for it. The program always does; tests that
    // call web() directly leave it off.
    bool webThread = false;
};

// Nothing (with a message in `error`) for a bad command line; `arguments` excludes the program
// name. --data defaults to $XDG_DATA_HOME/Velmora.
std::optional<ServerOptions> ParseServerArguments(const QStringList& arguments, QString* error);

// "HOST:PORT", "[v6]:PORT" or ":PORT".
bool ParseListenAddress(const QString& text, QHostAddress* host, quint16* port);

class ServerApp {
public:
    explicit ServerApp(ServerOptions options);
    ~ServerApp();
    // Starts every service; false with a reason when one cannot start (the web service, a room
    // server that cannot listen, or the database).
    bool start(QString* error);
    // With `webThread` the web service lives on its own thread: call it there only.
    WebService* web() { return m_web.get(); }
    QThread* webThread() { return m_webThread.get(); }
    RoomServices* rooms() { return m_rooms.get(); }
    VideoServices* video() { return m_video.get(); }
    const QString& videoWarning() const { return m_videoWarning; }
    // A note about the room servers (no room names an address); empty when there is none.
    const QString& roomWarning() const { return m_roomWarning; }

private:
    ServerOptions m_options;
    std::unique_ptr<QThread> m_webThread;
    std::unique_ptr<WebService> m_web;
    std::unique_ptr<RoomServices> m_rooms;
    QString m_roomWarning;
    void startVideo();
    std::unique_ptr<VideoServices> m_video;
    QString m_videoWarning;
};

// Raises the soft limit of open descriptors to the hard limit (every connection costs one).
// Returns the limit now in force.
quint64 RaiseDescriptorLimit();

// The program: parse, start, run the event loop. Returns the exit code.
int RunServer(int argc, char** argv);

}  // namespace velmora::server
