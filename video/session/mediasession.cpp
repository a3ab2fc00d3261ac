// MediaSession: the methods, the link, login and room entry. Incoming messages are in
// mediadispatch.cpp, probing and media in mediatransport.cpp.
#include "video/session/mediasession.h"

#include <algorithm>
#include <cstdio>

namespace velmora::video {
namespace {

std::string format(const char* pattern, auto... values) {
    char line[1024];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

// Copies at most `limit` bytes and silently cuts the rest.
Bytes bytesOf(ByteSpan span, std::size_t limit) {
    return Bytes(span.begin(),
                 span.begin() + static_cast<std::ptrdiff_t>(std::min(span.size(), limit)));
}

}  // namespace

MediaSession::MediaSession(IVideoTransport& transport, ISessionClock& clock, ISessionHost& host)
    : m_transport(transport), m_clock(clock), m_host(host) {
    // -1 marks a free mic slot everywhere in the session.
    m_mic.fill(-1);
}

RoomUserEntry* MediaSession::user(std::int32_t id) {
    for (RoomUserEntry& e : m_users)
        if (e.user.userId == id) return &e;
    return nullptr;
}

const RoomUserEntry* MediaSession::findUser(std::int32_t id) const {
    for (const RoomUserEntry& e : m_users)
        if (e.user.userId == id) return &e;
    return nullptr;
}

// Sends only while the link is in Handshake or Connected. A packet that failed to encode (nullopt)
// is dropped silently.
void MediaSession::send(const std::optional<Bytes>& packet) {
    if (packet && m_link != Link::None && m_link != Link::Closed && m_link != Link::Connecting)
        m_transport.sendTcp(*packet);
}

void MediaSession::sendUdp(const std::optional<Bytes>& packet, Endpoint to) {
    if (packet && to.valid()) m_transport.sendUdp(*packet, to);
}

// The port comes from the low 16 bits of settings value 0. When those bits are zero, for example
// 0x10000, it falls back to the TCP port. An address that does not parse becomes 0.
Endpoint MediaSession::serverUdp() const {
    const auto address = parseIpv4(m_serverAddress);
    const std::uint16_t port = static_cast<std::uint16_t>(m_settings.values[0] & 0xFFFF);
    return {address.value_or(0), port != 0 ? port : m_serverPort};
}

// The first link tick runs at once; the Link timer repeats it, and the Probe timer runs every 1000
// ms.
void MediaSession::startVideoClient(const std::string& address, std::uint16_t port) {
    m_serverAddress = address;
    m_serverPort = port;
    m_started = true;
    m_host.log(format("CheckClientSocketLink\t Connect(ip=%s,port=%d)", address.c_str(), port));
    linkTick();
    m_clock.startTimer(SessionTimer::Link, m_linkInterval);
    m_clock.startTimer(SessionTimer::Probe, 1000);
}

// Each tick moves one step: None connects, Closed closes the socket and returns to None, Connected
// stops the timer. After a failure, two ticks therefore pass before the next connect.
void MediaSession::linkTick() {
    switch (m_link) {
        case Link::None:
            m_framer.clear();
            if (!parseIpv4(m_serverAddress)) {
                // The server must be a dotted IPv4 address: the attempt fails at once.
                m_link = Link::Closed;
                m_host.notify(notify::kOnConnect, 0, 0);
                m_host.log("Message\tOnConnect(bSuccess=0)");
                return;
            }
            m_link = Link::Connecting;
            m_transport.connectTcp(m_serverAddress, m_serverPort);
            break;
        case Link::Connected:
            m_clock.stopTimer(SessionTimer::Link);
            break;
        case Link::Closed:
            // Discarded now, so that the next tick connects afresh.
            m_transport.closeTcp();
            m_link = Link::None;
            break;
        case Link::Connecting:
        case Link::Handshake:
            break;
    }
}

void MediaSession::onTcpConnected(bool ok) {
    // Results are ignored unless a connect is in progress.
    if (m_link != Link::Connecting) return;
    if (!ok) {
        m_link = Link::Closed;
        m_host.notify(notify::kOnConnect, 0, 0);
        m_host.log("Message\tOnConnect(bSuccess=0)");
        return;
    }
    m_link = Link::Handshake;
    m_transport.sendTcp(emptyPacket(msg::kHello));
}

void MediaSession::onTcpClosed() {
    // Taken before the state changes, so a lost link can be told apart from a failed connect.
    const bool wasUp = m_link == Link::Connected;
    if (m_link == Link::None || m_link == Link::Closed) return;
    m_link = Link::Closed;
    m_loggedIn = false;
    m_framer.clear();
    m_queue.clear();
    if (wasUp) {
        m_host.notify(notify::kOnLinkClose, 0, 0);
        m_host.log("Message\tOnLinkClose()");
    } else {
        m_host.notify(notify::kOnConnect, 0, 0);
    }
    // The room is left locally; the pending room stays, so the next login enters it again.
    clearRoom();
    // The link timer restarts unless the server sent no-reconnect or the client was released.
    if (!m_noReconnect && m_started) m_clock.startTimer(SessionTimer::Link, m_linkInterval);
}

void MediaSession::registerUser(const std::string& name, const std::string& password,
                                int encoding) {
    m_userName = name;
    m_password = password;
    m_passwordEncoding = encoding;
    // Logs in at once if the link is already up; otherwise the handshake-done branch calls login.
    if (m_link == Link::Connected && !m_loggedIn) login();
}

void MediaSession::login() {
    if (m_userName.empty()) return;
    // The short Login form is used only when both name and password fit kNameField.
    if (m_userName.size() <= kNameField && m_password.size() <= kNameField)
        send(encodeMessage(Login{m_userName, m_password, m_passwordEncoding}));
    else
        send(encodeMessage(LongLogin{m_passwordEncoding, m_userName, m_password}));
}

void MediaSession::unregisterUser() {
    if (!m_loggedIn) return;
    if (m_inRoom) send(encodeMessage(LeaveRequest{roomId(), m_self.userId}));
    send(emptyPacket(msg::kLogout));
    clearRoom();
    m_loggedIn = false;
}

void MediaSession::enterRoom(std::int32_t roomId, const std::string& password, int encoding) {
    m_host.log(format("Invoke\tEnterRoom(roomid=%d)", roomId));
    // The pending room is kept, so a later login answer or a reconnect enters it.
    m_pendingRoom = roomId;
    m_roomPassword = password;
    m_roomPasswordEncoding = encoding;
    if (m_loggedIn && !m_inRoom) sendEnter();
}

void MediaSession::sendEnter() {
    send(encodeMessage(EnterRoom{m_pendingRoom, m_roomPassword, m_roomPasswordEncoding}));
    m_host.log("Invoke\tEnterRoom\tSendPack");
}

void MediaSession::leaveRoom(std::int32_t room) {
    m_host.log(format("Invoke\tLeaveRoom(roomid=%d)", room));
    // -1 means the current room. Clearing the pending room stops a reconnect from entering it
    // again.
    if (m_loggedIn) send(encodeMessage(LeaveRequest{room == -1 ? roomId() : room, m_self.userId}));
    m_pendingRoom = -1;
    clearRoom();
}

// Keeps the login, the pending room and the link; only room state goes.
void MediaSession::clearRoom() {
    m_inRoom = false;
    m_udpRegistered = false;
    m_clock.stopTimer(SessionTimer::KeepAlive);
    m_localPanel = {};
    m_capturing = false;
    m_users.clear();
    m_requests.clear();
    m_videoReceivers.clear();
    m_audioReceivers.clear();
    m_closedVideo.clear();
    m_closedVoice.clear();
    m_keyFrameBytes = 0;
    m_framesSinceKey = 0;
    m_mic.fill(-1);
}

void MediaSession::sendText(std::int32_t target, bool secret, ByteSpan text) {
    if (!m_loggedIn) return;
    send(encodeMessage(TextMessage{roomId(), m_self.userId, target, std::uint8_t(secret ? 1 : 0),
                                   bytesOf(text, kMaxData)}));
}

void MediaSession::transBuffer(std::int32_t target, ByteSpan data) {
    if (!m_loggedIn) return;
    send(encodeMessage(RawBuffer{target, bytesOf(data, kMaxData)}));
}

void MediaSession::whiteboardOperate(std::int32_t userId, std::int32_t board,
                                     std::int32_t operation, const std::uint8_t* info28) {
    if (!m_loggedIn) return;
    WhiteboardOperate op{roomId(), userId, board, static_cast<std::uint8_t>(operation), {}};
    if (info28) std::copy(info28, info28 + 28, op.info.begin());
    send(encodeMessage(op));
}

void MediaSession::whiteboardDraw(std::int32_t userId, std::int32_t board, std::int32_t drawType,
                                  ByteSpan data) {
    // Larger than 1024 bytes is not sent; so is anything that would not fit the packet.
    if (!m_loggedIn || data.size() > 1024) return;
    send(encodeMessage(WhiteboardDraw{roomId(), userId, board, static_cast<std::uint8_t>(drawType),
                                      bytesOf(data, 1024)}));
}

// Kind 0 is video, any other kind is voice. The closed sets remember refusals so that showPanel
// does not reopen those streams.
void MediaSession::openUserStream(std::int32_t userId, bool open, int kind) {
    if (!linkUp() || !m_inRoom || isSelf(userId)) return;
    send(encodeMessage(
        StreamOpen{roomId(), m_self.userId, userId, std::uint8_t(open ? 1 : 0), kind}));
    std::set<std::int32_t>& closed = kind == 0 ? m_closedVideo : m_closedVoice;
    if (open)
        closed.erase(userId);
    else
        closed.insert(userId);
}

void MediaSession::speakControl(bool open) {
    if (!linkUp() || !m_inRoom) return;
    const bool holds = std::find(m_mic.begin(), m_mic.end(), m_self.userId) != m_mic.end();
    // Closing always sends the give-back, even if no slot is held.
    if (!open) {
        send(encodeMessage(MicGiveBack{}));
        return;
    }
    const bool anyFree = std::find(m_mic.begin(), m_mic.end(), -1) != m_mic.end();
    // Asks for the mic only when room value 13 is at least 1, the local user holds no slot and
    // some slot is free.
    if (m_room.values[13] >= 1 && !holds && anyFree) send(encodeMessage(MicAsk{}));
}

void MediaSession::answerEnterRequest(std::int32_t userId, bool accept) {
    const auto it = std::find_if(m_requests.begin(), m_requests.end(),
                                 [&](const EnterRequestEntry& e) { return e.userId == userId; });
    if (it == m_requests.end()) return;
    if (m_loggedIn)
        send(encodeMessage(EnterRequestAnswer{roomId(), userId, std::uint16_t(accept ? 0 : 305)}));
    m_requests.erase(it);
}

void MediaSession::setChatMode(std::uint8_t mode) {
    m_chatMode = mode;
    send(encodeMessage(ChatMode{roomId(), m_self.userId, mode}));
    m_host.notify(notify::kOnChatModeChange, m_self.userId, mode);
}

void MediaSession::changeChatMode(std::int32_t requested) {
    // Only the low byte counts. Leaving mode 1 ends every private chat and clears pending
    // requests.
    const std::uint8_t mode = static_cast<std::uint8_t>(requested & 0xFF);
    if (mode == m_chatMode || !linkUp() || !m_inRoom) return;
    if (m_chatMode == 1) {
        for (std::int32_t partner : m_partners)
            send(encodeMessage(PrivateChat{roomId(), 3, m_self.userId, partner, 0}));
        m_partners.clear();
        m_privateRequests.clear();
    }
    setChatMode(mode);
}

std::int32_t MediaSession::privateChatRequest(std::int32_t userId) {
    // Returns 3 outside a room, 403 for the local user, otherwise 0.
    if (!m_inRoom) return 3;
    if (isSelf(userId)) return 403;
    if (m_loggedIn) send(encodeMessage(PrivateChat{roomId(), 1, m_self.userId, userId, 0}));
    return 0;
}

std::int32_t MediaSession::privateChatEcho(std::int32_t userId, std::int32_t requestId,
                                           bool accept) {
    if (!m_inRoom) return 3;
    // Returns 421 for an existing partner, and 420 when no request is pending or its id differs.
    if (m_partners.count(userId)) return 421;
    const auto it = m_privateRequests.find(userId);
    if (it == m_privateRequests.end() || it->second != requestId) return 420;
    if (accept && m_chatMode == 0) setChatMode(1);
    send(encodeMessage(PrivateChat{roomId(), 2, m_self.userId, userId, accept ? 0 : 402}));
    if (accept) m_partners.insert(userId);
    m_privateRequests.erase(it);
    return 0;
}

std::int32_t MediaSession::privateChatExit(std::int32_t userId) {
    if (!m_inRoom) return 3;
    if (!m_partners.count(userId)) return 0;
    send(encodeMessage(PrivateChat{roomId(), 3, m_self.userId, userId, 0}));
    m_partners.erase(userId);
    m_host.notify(notify::kOnPrivateExit, userId, 0);
    return 0;
}

void MediaSession::showPanel(std::int32_t userId, bool show) {
    if (!linkUp()) return;
    // The local panel is only recorded, and no stream is opened.
    if (isSelf(userId)) {
        m_localPanel = {true, show};
        return;
    }
    RoomUserEntry* entry = user(userId);
    if (!entry) return;
    const bool created = !entry->panel.exists;
    entry->panel = {true, show};
    // Only the first creation opens video and voice, each unless previously closed.
    if (created) {
        if (!m_closedVideo.count(userId)) openUserStream(userId, true, 0);
        if (!m_closedVoice.count(userId)) openUserStream(userId, true, 1);
    }
}

void MediaSession::closePanel(std::int32_t userId) {
    if (!linkUp()) return;
    if (isSelf(userId)) {
        m_localPanel = {};
        setLocalCapture(false);
        return;
    }
    if (RoomUserEntry* entry = user(userId)) {
        entry->panel = {};
        // Dropping the reassembler discards any half-built frame.
        entry->reassembler.reset();
    }
}

int MediaSession::panelState(std::int32_t userId) const {
    const PanelState* panel = nullptr;
    if (isSelf(userId)) {
        panel = &m_localPanel;
    } else if (const RoomUserEntry* entry = findUser(userId)) {
        panel = &entry->panel;
    }
    if (!panel || !panel->exists) return 0;
    // 0 means no panel, 1 visible, 2 hidden.
    return panel->visible ? 1 : 2;
}

int MediaSession::localCameraState() const {
    // 2 while capturing; otherwise 1 when m_deviceFlags has the 4 bit set, else 0.
    if (m_capturing) return 2;
    return (m_deviceFlags & 4) ? 1 : 0;
}

void MediaSession::setLocalCapture(bool capturing) {
    // Repeated calls with the same value send nothing.
    if (capturing == m_capturing) return;
    m_capturing = capturing;
    if (!capturing) m_keyFrameBytes = 0;
    // Sent as state kind 1, the camera kind that onUserState reads.
    if (m_inRoom) send(encodeMessage(UserState{roomId(), m_self.userId, 1, localCameraState(), 0}));
    m_host.notify(notify::kOnCameraState, m_self.userId, localCameraState());
}

// A full teardown: after it the link is None and startVideoClient is needed again.
void MediaSession::release() {
    if (m_loggedIn) send(emptyPacket(msg::kLogout));
    clearRoom();
    m_loggedIn = false;
    m_started = false;
    m_clock.stopTimer(SessionTimer::Link);
    m_clock.stopTimer(SessionTimer::Probe);
    m_transport.closeTcp();
    m_link = Link::None;
}

void MediaSession::onTimer(SessionTimer timer) {
    switch (timer) {
        case SessionTimer::Link:
            linkTick();
            break;
        case SessionTimer::Probe:
            probeTick();
            break;
        case SessionTimer::KeepAlive:
            keepAliveTick();
            break;
    }
}

// Counted together with undecodable datagrams in m_dropped, and logged as command/sub.
void MediaSession::drop(const char* why, PacketId id) {
    ++m_dropped;
    m_host.log(format("Message\tdropped %d/%d: %s", id.command, id.sub, why));
}

}  // namespace velmora::video
