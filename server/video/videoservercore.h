#pragma once
// The stand-in video server's rules, without sockets: connections are numbers, packets come in
// parsed, and everything that goes out goes through VideoServerOutput. The Qt shell
// (VideoServerHost) carries the bytes.
//
// Order rules the client depends on: 1/2 answers 1/1; 1/4 and then the server settings (1/7)
// answer a right challenge answer; the enter answer (2/2) comes first, then the room record
// (2/9), the present users (2/5), the held microphone slots (2/10), the end of the list (2/6),
// and after it the device flags (1/10) and UDP endpoints (4/3) of the present users; the others
// get 2/7 for the newcomer only after its 2/2.

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "server/video/videologin.h"
#include "video/protocol/videomessages.h"

namespace velmora::server {

using video::Bytes;
using video::Endpoint;
using video::Packet;

using VideoConnectionId = std::uint64_t;

struct VideoServerConfig {
    std::uint16_t udpPort = 0;       // announced in the server settings (value 0)
    bool relayVideoOverTcp = false;  // settings value 3
    bool relayAudioOverTcp = false;  // settings value 2
    bool probingOff = false;         // settings value 1
    int speakPermission = 1;         // room record value 13
    int roomCapacity = 50;
    std::int64_t pingEveryMs = 30000;
    std::int64_t dropSilentAfterMs = 90000;
    std::int64_t loginWithinMs = 30000;  // a connection that has not logged in by then is closed
};

class VideoServerOutput {
public:
    virtual ~VideoServerOutput() = default;
    virtual void sendTcp(VideoConnectionId to, const Bytes& packet) = 0;
    virtual void sendUdp(Endpoint to, const Bytes& packet) = 0;
    virtual void close(VideoConnectionId connection) = 0;
    virtual void log(const std::string& line) = 0;
};

class VideoServerCore {
public:
    VideoServerCore(VideoServerConfig config, VideoLoginCheck& logins, VideoServerOutput& out,
                    std::function<std::uint32_t()> random);

    void connected(VideoConnectionId id, std::uint32_t address, std::int64_t nowMs);
    void disconnected(VideoConnectionId id);
    void tcpPacket(VideoConnectionId id, const Packet& packet, std::int64_t nowMs);
    void udpPacket(Endpoint from, const Packet& packet, std::int64_t nowMs);
    // Pings and drops; call about once a second.
    void tick(std::int64_t nowMs);

    std::size_t connectionCount() const { return m_connections.size(); }
    std::size_t roomMembers(std::int32_t room) const;

private:
    struct Connection {
        VideoConnectionId id = 0;
        std::uint32_t address = 0;
        std::int64_t since = 0, lastSeen = 0, lastPing = 0;
        std::uint32_t challenge = 0;
        bool challenged = false, handshaken = false, loggedIn = false;
        video::UserRecord user;
        std::uint8_t deviceFlags = 0;
        std::int32_t room = -1;
        Endpoint udpPublic, udpLocal;
        std::set<std::int32_t> partners;
        std::set<std::int32_t> relayTo[2];  // receivers of this user's video (0) and voice (1)
    };
    struct Room {
        std::vector<VideoConnectionId> members;  // in order of entry
        std::array<std::int32_t, video::kMicSlots> mic;
    };

    Connection* byUser(std::int32_t userId);
    Connection* inRoom(std::int32_t room, std::int32_t userId);
    void send(const Connection& c, const std::optional<Bytes>& packet);
    void toRoom(std::int32_t room, const std::optional<Bytes>& packet,
                VideoConnectionId except = 0);
    void handleLogin(Connection& c, const std::string& name, const std::string& password,
                     std::int32_t encoding);
    void enter(Connection& c, std::int32_t room);
    void leave(Connection& c);
    void relay(Connection& sender, const Packet& packet, int kind, bool viaUdp);
    bool chatAllows(const Connection& from, const Connection& to) const;
    video::ServerSettings settings() const;
    void drop(const Connection& c, const char* why, video::PacketId id);

    VideoServerConfig m_config;
    VideoLoginCheck& m_logins;
    VideoServerOutput& m_out;
    std::function<std::uint32_t()> m_random;
    std::map<VideoConnectionId, Connection> m_connections;
    std::map<std::int32_t, Room> m_rooms;
};

}  // namespace velmora::server
