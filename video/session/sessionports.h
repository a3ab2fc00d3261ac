#pragma once
// What the session core needs from outside: the sockets, the timers with their clock, and the
// host that receives notifications and events. The control implements them over Qt; tests use
// plain fakes. Every call comes from, and goes back to, the host's thread.

#include <string>

#include "video/protocol/framereassembler.h"

namespace velmora::video {

class IVideoTransport {
public:
    virtual ~IVideoTransport() = default;
    // Starts a TCP connection; the outcome arrives as MediaSession::onTcpConnected().
    virtual void connectTcp(const std::string& host, std::uint16_t port) = 0;
    virtual void closeTcp() = 0;
    // Queued in order behind anything not yet written (one writer per socket).
    virtual void sendTcp(const Bytes& packet) = 0;
    virtual void sendUdp(const Bytes& packet, Endpoint to) = 0;
    // The local address the server is reached from and the UDP socket's port.
    virtual Endpoint localUdp() const = 0;
};

enum class SessionTimer { Link = 1, Probe = 3, KeepAlive = 4 };

class ISessionClock {
public:
    virtual ~ISessionClock() = default;
    // (Re)arms a repeating timer; its ticks arrive as MediaSession::onTimer().
    virtual void startTimer(SessionTimer timer, int milliseconds) = 0;
    virtual void stopTimer(SessionTimer timer) = 0;
    // A whole number in [0, bound).
    virtual int random(int bound) = 0;
};

// The notification messages (window message numbers of the host).
namespace notify {
inline constexpr int kOnConnect = 1225, kOnLoginSystem = 1226, kOnEnterRoom = 1227,
                     kOnMicStateChange = 1228, kOnUserAtRoom = 1229, kOnLinkClose = 1230,
                     kOnReceiveOnlineUser = 1231, kOnFortuneMenuCommand = 1232,
                     kOnServerValues = 1233, kOnEnterRequest = 1234, kOnCameraState = 1235,
                     kOnChatModeChange = 1236, kOnUserState = 1237, kOnPrivateRequest = 1245,
                     kOnPrivateEcho = 1246, kOnPrivateExit = 1247, kOnMoreButton = 1255;
}  // namespace notify

class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    // A notification for the host's notify target (queued there; dropped without a target).
    virtual void notify(int message, std::int32_t wParam, std::int32_t lParam) = 0;
    // The five events, fired synchronously; buffers are valid only during the call.
    virtual void textMessage(std::int32_t from, std::int32_t to, bool secret, ByteSpan text) = 0;
    virtual void whiteboardOperate(std::int32_t user, std::int32_t board, std::int32_t operation,
                                   ByteSpan info28) = 0;
    virtual void whiteboardDraw(std::int32_t user, std::int32_t board, std::int32_t drawType,
                                ByteSpan data) = 0;
    virtual void transBuffer(std::int32_t user, ByteSpan data) = 0;
    // A reassembled video frame of a remote user's panel, and an audio packet (for the media
    // side of the control).
    virtual void videoFrame(std::int32_t user, const AssembledFrame& frame) = 0;
    virtual void audioPacket(std::int32_t user, ByteSpan data) = 0;
    virtual void log(const std::string& line) = 0;
};

}  // namespace velmora::video
