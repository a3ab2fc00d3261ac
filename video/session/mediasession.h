#pragma once
// The video control's session with the video server: the link (connect, handshake, login,
// reconnect), the room state the messages maintain (users, microphone slots, enter requests,
// receivers, chat modes, private chat), UDP with peer-to-peer probing and relay fall-back, and
// the media transport (chunking with the key-frame cache, reassembly per remote user).
//
// One session per control; nothing is shared between sessions. All calls come on the host's
// thread; received bytes are handed in by the transport and dispatched at once (never
// re-entered: a packet that arrives while one is handled waits in the queue).

#include <deque>
#include <map>
#include <memory>
#include <set>

#include "video/protocol/framereassembler.h"
#include "video/protocol/streamframer.h"
#include "video/session/sessionports.h"

namespace velmora::video {

enum class PeerState { New = 0, Probing = 1, Failed = 2, Connected = 3 };

struct PanelState {
    bool exists = false;
    bool visible = false;
};

struct RoomUserEntry {
    UserRecord user;
    std::uint8_t deviceFlags = 0;
    Endpoint publicEndpoint;
    Endpoint localEndpoint;
    Endpoint peerEndpoint;
    bool endpointsKnown = false;
    PeerState peerState = PeerState::New;
    int probesSent = 0;
    PanelState panel;
    std::unique_ptr<FrameReassembler> reassembler;
};

struct EnterRequestEntry {
    std::int32_t userId = 0;
    std::string name;
};

class MediaSession {
public:
    static constexpr int kProbeRounds = 5;
    static constexpr std::size_t kKeyFrameCache = 51200;
    static constexpr int kLinkTimerMs = 10000;

    MediaSession(IVideoTransport& transport, ISessionClock& clock, ISessionHost& host);
    // The connection timer's period (10 s; tests shorten it).
    void setLinkInterval(int milliseconds) { m_linkInterval = milliseconds; }

    // --- driven by the control's methods ---
    void startVideoClient(const std::string& address, std::uint16_t port);
    void registerUser(const std::string& name, const std::string& password, int encoding);
    void unregisterUser();
    void enterRoom(std::int32_t roomId, const std::string& password, int encoding);
    void leaveRoom(std::int32_t roomId);
    void sendText(std::int32_t target, bool secret, ByteSpan text);
    void transBuffer(std::int32_t target, ByteSpan data);
    void whiteboardOperate(std::int32_t user, std::int32_t board, std::int32_t operation,
                           const std::uint8_t* info28);
    void whiteboardDraw(std::int32_t user, std::int32_t board, std::int32_t drawType,
                        ByteSpan data);
    // Opens or closes another user's stream (kind 0 video, 1 voice).
    void openUserStream(std::int32_t user, bool open, int kind);
    void speakControl(bool open);
    void answerEnterRequest(std::int32_t user, bool accept);
    void changeChatMode(std::int32_t mode);
    std::int32_t privateChatRequest(std::int32_t user);
    std::int32_t privateChatEcho(std::int32_t user, std::int32_t requestId, bool accept);
    std::int32_t privateChatExit(std::int32_t user);
    // Panels: created on show, for the local user (-1) or a room user.
    void showPanel(std::int32_t user, bool show);
    void closePanel(std::int32_t user);
    int panelState(std::int32_t user) const;
    // Local capture (the media side): camera state 2 while capturing.
    void setLocalCapture(bool capturing);
    void setDeviceFlags(std::uint8_t flags) { m_deviceFlags = flags; }
    // An encoded frame / audio packet of the local user for every receiver.
    void sendVideoFrame(ByteSpan frame, bool key);
    void sendAudio(ByteSpan packet);
    void release();

    // --- driven by the transport and the clock ---
    void onTcpConnected(bool ok);
    void onTcpData(ByteSpan bytes);
    void onTcpClosed();
    void onUdpDatagram(ByteSpan datagram, Endpoint from);
    void onTimer(SessionTimer timer);

    // --- state the methods read ---
    bool linkUp() const { return m_link == Link::Connected; }
    bool loggedIn() const { return m_loggedIn; }
    bool inRoom() const { return m_inRoom; }
    bool started() const { return m_started; }
    bool noReconnect() const { return m_noReconnect; }
    const UserRecord& self() const { return m_self; }
    std::int32_t roomId() const { return m_room.values[0]; }
    std::int32_t pendingRoom() const { return m_pendingRoom; }
    bool isSelf(std::int32_t user) const {
        return user == -1 || (m_loggedIn && user == m_self.userId);
    }
    const std::vector<RoomUserEntry>& users() const { return m_users; }
    const RoomUserEntry* findUser(std::int32_t user) const;
    const std::vector<EnterRequestEntry>& enterRequests() const { return m_requests; }
    const std::array<std::int32_t, kMicSlots>& micSlots() const { return m_mic; }
    std::uint8_t chatMode() const { return m_chatMode; }
    const std::set<std::int32_t>& partners() const { return m_partners; }
    // True when the local user closed that user's video (kind 0) or voice (kind 1).
    bool streamClosed(std::int32_t user, int kind) const {
        return (kind == 0 ? m_closedVideo : m_closedVoice).count(user) > 0;
    }
    const std::set<std::int32_t>& videoReceivers() const { return m_videoReceivers; }
    const std::set<std::int32_t>& audioReceivers() const { return m_audioReceivers; }
    const ServerSettings& settings() const { return m_settings; }
    int localCameraState() const;
    std::size_t cachedKeyFrameBytes() const { return m_keyFrameBytes; }
    std::uint32_t frameCounter() const { return m_frameCounter; }
    Endpoint serverUdp() const;
    std::size_t droppedPackets() const { return m_dropped; }

private:
    enum class Link { None, Connecting, Handshake, Connected, Closed };

    RoomUserEntry* user(std::int32_t id);
    void send(const std::optional<Bytes>& packet);
    void sendUdp(const std::optional<Bytes>& packet, Endpoint to);
    void login();
    void sendEnter();
    void clearRoom();
    void drop(const char* why, PacketId id);

    void dispatch(const Packet& packet, bool udp, Endpoint from);
    void dispatchSystem(const Packet& packet);
    void dispatchRoom(const Packet& packet);
    void dispatchData(const Packet& packet, bool udp, Endpoint from);
    void dispatchNetwork(const Packet& packet, bool udp, Endpoint from);
    void dispatchWhiteboard(const Packet& packet);
    void onEnterAnswer(const EnterAnswer& answer);
    void onUserLeft(std::int32_t userId);
    void onUserState(const UserState& state);
    void onPrivateChat(const PrivateChat& message);
    void onStreamOpen(const StreamOpen& message);
    void onPeerConnected(RoomUserEntry& entry, Endpoint at);
    bool fromAnnounced(const RoomUserEntry& entry, Endpoint from) const;
    void setChatMode(std::uint8_t mode);

    void probeRound(RoomUserEntry& entry);
    void probeTick();
    void keepAliveTick();
    void linkTick();
    bool passesChatMode(const RoomUserEntry& receiver) const;
    void sendFrameTo(std::uint32_t number, bool key, ByteSpan frame, std::int32_t target,
                     const RoomUserEntry* direct);
    int keyFrameInterval() const;

    IVideoTransport& m_transport;
    ISessionClock& m_clock;
    ISessionHost& m_host;

    // Link and login.
    int m_linkInterval = kLinkTimerMs;
    std::string m_serverAddress;
    std::uint16_t m_serverPort = 0;
    bool m_started = false;
    Link m_link = Link::None;
    bool m_loggedIn = false;
    bool m_noReconnect = false;
    std::string m_userName, m_password;
    int m_passwordEncoding = 0;
    std::int32_t m_pendingRoom = -1;
    std::string m_roomPassword;
    int m_roomPasswordEncoding = 0;
    StreamFramer m_framer;
    std::deque<std::pair<Packet, Endpoint>> m_queue;  // udp packets carry a non-zero endpoint
    bool m_dispatching = false;
    std::size_t m_dropped = 0;

    // Room.
    UserRecord m_self;
    std::uint8_t m_deviceFlags = 0;
    bool m_capturing = false;
    RoomRecord m_room;
    ServerSettings m_settings;
    bool m_inRoom = false;
    bool m_udpRegistered = false;
    std::vector<RoomUserEntry> m_users;
    std::array<std::int32_t, kMicSlots> m_mic{};
    std::vector<EnterRequestEntry> m_requests;
    std::set<std::int32_t> m_videoReceivers, m_audioReceivers, m_closedVideo, m_closedVoice,
        m_partners;
    std::map<std::int32_t, std::int32_t> m_privateRequests;  // user -> request id
    std::int32_t m_requestCounter = 0;
    std::uint8_t m_chatMode = 0;
    PanelState m_localPanel;

    // Media.
    Bytes m_keyFrame;
    std::size_t m_keyFrameBytes = 0;
    std::uint32_t m_frameCounter = 0;
    int m_framesSinceKey = 0;
};

}  // namespace velmora::video
