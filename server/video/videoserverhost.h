#pragma once
// The stand-in video server's network shell: a TCP listener and a UDP socket on the same port
// number, one StreamFramer per connection, and VideoServerCore for the rules. Socket writes go
// through Qt's buffered sockets, so partial writes are completed in order by one writer.
//
// Bounds: at most kMaxConnectionsPerAddress connections per peer address; a connection whose
// unsent output exceeds kMaxQueuedBytes is closed; the core closes connections that do not log in
// or go silent. Test switches: a packet trace on stderr, and impairments of the UDP datagrams the
// server sends (drop, duplicate, reorder), drawn from a seeded generator.

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <random>

#include "server/video/videoservercore.h"
#include "video/protocol/streamframer.h"

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace velmora::server {

struct VideoImpairments {
    int dropPercent = 0;
    int duplicatePercent = 0;
    int reorderPercent = 0;  // a datagram held back and sent after the next one
    std::uint32_t seed = 1;
};

struct VideoHostConfig {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 18200;  // 0: any free port (TCP and UDP then share the TCP port's number)
    bool trace = false;
    VideoImpairments impairments;
    VideoServerConfig core;
};

// "drop=N,dup=N,reorder=N,seed=N" (any subset); false on a bad text.
bool ParseVideoImpairments(const QString& text, VideoImpairments* out);

class VideoServerHost : public QObject, public VideoServerOutput {
    Q_OBJECT
public:
    static constexpr int kMaxConnectionsPerAddress = 64;
    static constexpr qint64 kMaxQueuedBytes = 1 << 20;

    VideoServerHost(VideoHostConfig config, VideoLoginCheck& logins, QObject* parent = nullptr);
    ~VideoServerHost() override;

    bool listen(QString* error);
    void stop();
    quint16 port() const { return m_port; }
    VideoServerCore* core() { return m_core.get(); }

    // VideoServerOutput, for the core.
    void sendTcp(VideoConnectionId to, const Bytes& packet) override;
    void sendUdp(Endpoint to, const Bytes& packet) override;
    void close(VideoConnectionId connection) override;
    void log(const std::string& line) override;

private:
    struct Client {
        QTcpSocket* socket = nullptr;
        video::StreamFramer framer;
    };
    void onNewConnection();
    void onReadable(VideoConnectionId id);
    void onGone(VideoConnectionId id);
    void onDatagrams();
    void writeDatagram(Endpoint to, const Bytes& packet);
    void trace(const char* direction, const std::string& who, const Bytes& bytes);
    std::int64_t now() const { return m_clock.elapsed(); }

    VideoHostConfig m_config;
    VideoLoginCheck& m_logins;
    std::unique_ptr<VideoServerCore> m_core;  // made by listen(), once the port is known
    QTcpServer* m_tcp = nullptr;
    QUdpSocket* m_udp = nullptr;
    QTimer m_tick;
    QElapsedTimer m_clock;
    quint16 m_port = 0;
    VideoConnectionId m_nextId = 1;
    std::map<VideoConnectionId, Client> m_clients;
    std::mt19937 m_random;
    std::optional<std::pair<Endpoint, Bytes>> m_heldBack;
};

}  // namespace velmora::server
