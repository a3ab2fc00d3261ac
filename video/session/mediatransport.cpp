// MediaSession: UDP registration, peer-to-peer probing, keep-alive, relay requests and the
// media send path (chunking, key-frame cache, direct or relayed copies).
#include <algorithm>

#include "video/protocol/framechunker.h"
#include "video/session/mediasession.h"

namespace velmora::video {

// Accepts a peer datagram only after the server has announced endpoints for that user, and only
// when its source is the announced public endpoint, the local endpoint, the local endpoint one
// port higher, or the endpoint a probe already connected on. For example, a local endpoint on port
// 4000 also admits port 4001.
bool MediaSession::fromAnnounced(const RoomUserEntry& entry, Endpoint from) const {
    if (!entry.endpointsKnown) return false;
    // Port plus one matches the third address probeRound sends to, so replies coming back from
    // that port pass the check.
    const Endpoint localNext{entry.localEndpoint.address,
                             static_cast<std::uint16_t>(entry.localEndpoint.port + 1)};
    return from == entry.publicEndpoint || from == entry.localEndpoint || from == localNext ||
           (entry.peerEndpoint.valid() && from == entry.peerEndpoint);
}

// Handles the UDP registration reply, endpoint announcements, probe requests and the three-message
// probe exchange; any other id falls through and nothing happens.
void MediaSession::dispatchNetwork(const Packet& packet, bool udp, Endpoint from) {
    const PacketId id = packet.id;
    if (id == msg::kUdpRegistered) {
        // Only the server's own UDP endpoint can mark the registration done; a reply from anywhere
        // else is ignored without counting as a drop.
        if (from == serverUdp()) m_udpRegistered = true;
        return;
    }
    if (id == msg::kPeerEndpoints) {
        // Over TCP the announcement is taken as it is; over UDP only the server's endpoint may
        // send it.
        if (udp && !(from == serverUdp())) return drop("endpoints not from the server", id);
        const auto p = parseMessage<PeerEndpoints>(packet.payload);
        if (!p) return drop("payload does not match PeerEndpoints", id);
        RoomUserEntry* entry = user(p->userId);
        // An announcement for a user not in the room is ignored and not counted as dropped.
        if (!entry) return;
        entry->publicEndpoint = {p->publicAddress, p->publicPort};
        entry->localEndpoint = {p->localAddress, p->localPort};
        // A fresh announcement forgets any connected endpoint and restarts the peer at New with
        // zero probes, so the next probeTick begins a new set of rounds.
        entry->peerEndpoint = {};
        entry->endpointsKnown = true;
        entry->peerState = PeerState::New;
        entry->probesSent = 0;
        return;
    }
    // The server asks us to probe back a user that is probing us, so both sides send toward each
    // other at once; only the public and local endpoints are used here, not port plus one.
    if (id == msg::kProbeRequest) {
        const auto p = parseMessage<ProbeRequest>(packet.payload);
        if (!p) return drop("payload does not match ProbeRequest", id);
        RoomUserEntry* entry = user(p->userId);
        if (!entry || !entry->endpointsKnown) return;
        const auto probe = encodeMessage(PeerHello{roomId(), m_self.userId}, msg::kProbe);
        sendUdp(probe, entry->publicEndpoint);
        sendUdp(probe, entry->localEndpoint);
        return;
    }
    // A peer Probe gets a Probe and a ProbeAnswer back. A ProbeAnswer gets a ProbeConfirm and
    // connects at its source. A ProbeConfirm connects at its source. Trace: A probes B, B answers,
    // A confirms and connects, then B connects on the confirm.
    if (id == msg::kProbe || id == msg::kProbeAnswer || id == msg::kProbeConfirm) {
        const auto p = parseMessage<PeerHello>(packet.payload);
        if (!p) return drop("payload does not match a probe", id);
        RoomUserEntry* entry = user(p->userId);
        // Peer messages count only from the endpoints the server announced for that user.
        if (!entry || !fromAnnounced(*entry, from))
            return drop("probe from an unannounced endpoint", id);
        // Once connected, further Probes and ProbeAnswers get no reply, but a ProbeConfirm still
        // goes through and moves peerEndpoint to its source.
        const bool connected = entry->peerState == PeerState::Connected;
        const PeerHello me{roomId(), m_self.userId};
        if (id == msg::kProbe) {
            if (connected) return;
            sendUdp(encodeMessage(me, msg::kProbe), from);
            sendUdp(encodeMessage(me, msg::kProbeAnswer), from);
        } else if (id == msg::kProbeAnswer) {
            if (connected) return;
            sendUdp(encodeMessage(me, msg::kProbeConfirm), from);
            onPeerConnected(*entry, from);
        } else {
            onPeerConnected(*entry, from);
        }
    }
}

// Always records the newest endpoint. Only the first change to Connected sends the server two
// Relay messages with flag 0, the flag onStreamOpen uses on close, one for kind 0 and one for kind
// 1.
void MediaSession::onPeerConnected(RoomUserEntry& entry, Endpoint at) {
    const bool was = entry.peerState == PeerState::Connected;
    entry.peerState = PeerState::Connected;
    entry.peerEndpoint = at;
    if (was) return;
    send(encodeMessage(Relay{roomId(), entry.user.userId, 0, 0}));
    send(encodeMessage(Relay{roomId(), entry.user.userId, 0, 1}));
}

void MediaSession::probeRound(RoomUserEntry& e) {
    // With server setting 1 non-zero nothing is sent, yet probeTick still counts the round, so the
    // peer reaches Failed after five ticks anyway.
    if (m_settings.values[1] != 0 || e.peerState == PeerState::Connected) return;
    const auto probe = encodeMessage(PeerHello{roomId(), m_self.userId}, msg::kProbe);
    sendUdp(probe, e.publicEndpoint);
    sendUdp(probe, e.localEndpoint);
    sendUdp(probe, {e.localEndpoint.address, static_cast<std::uint16_t>(e.localEndpoint.port + 1)});
    // Over TCP, asks the server to have the peer probe us back (see kProbeRequest above).
    send(encodeMessage(ProbeRequest{roomId(), m_self.userId, e.user.userId}));
}

// Each tick moves every user whose endpoints are known through its state. New becomes Probing with
// a zero count. Probing sends one round per tick, up to kProbeRounds (5). On the sixth tick
// without a connection the user becomes Failed and stays there until a new announcement. Connected
// and Failed users are skipped.
void MediaSession::probeTick() {
    if (!m_inRoom) return;
    for (RoomUserEntry& e : m_users) {
        if (!e.endpointsKnown) continue;
        if (e.peerState == PeerState::New) {
            e.peerState = PeerState::Probing;
            e.probesSent = 0;
        }
        if (e.peerState != PeerState::Probing) continue;
        if (e.probesSent < kProbeRounds) {
            probeRound(e);
            ++e.probesSent;
        } else {
            e.peerState = PeerState::Failed;
        }
    }
}

// Keeps every connected peer path and the server path alive, then re-arms itself with a random
// delay of 0 to 59 000 ms (1000 × a value in [0, 60)).
void MediaSession::keepAliveTick() {
    const auto alive = encodeMessage(PeerHello{roomId(), m_self.userId}, msg::kKeepAlive);
    for (const RoomUserEntry& e : m_users)
        if (e.peerState == PeerState::Connected) sendUdp(alive, e.peerEndpoint);
    sendUdp(alive, serverUdp());
    m_clock.startTimer(SessionTimer::KeepAlive, 1000 * m_clock.random(60));
}

// In local chat mode 1 only private-chat partners receive media. In any other mode, every receiver
// whose own chat mode is 1 is skipped.
bool MediaSession::passesChatMode(const RoomUserEntry& receiver) const {
    if (m_chatMode == 1) return m_partners.count(receiver.user.userId) > 0;
    return receiver.user.chatMode != 1;
}

int MediaSession::keyFrameInterval() const {
    const int v = m_settings.values[6];
    // Server setting 6 counts only when it lies in 1..199; for example, 0 or 250 gives 20.
    return v >= 1 && v <= 199 ? v : 20;
}

// Splits the frame into chunks, each with its own header, all addressed to target (-1 for the
// relayed copy). They go direct to the peer endpoint when direct is given, otherwise over TCP when
// server setting 3 is 1, otherwise to the server's UDP endpoint.
void MediaSession::sendFrameTo(std::uint32_t number, bool key, ByteSpan frame, std::int32_t target,
                               const RoomUserEntry* direct) {
    const bool overTcp = m_settings.values[3] == 1;
    for (const FrameChunk& c : chunkFrame(number, key, frame)) {
        const auto packet = encodeMessage(VideoChunk{roomId(), m_self.userId, target, c.header,
                                                     Bytes(c.data.begin(), c.data.end())});
        if (direct)
            sendUdp(packet, direct->peerEndpoint);
        else if (overTcp)
            send(packet);
        else
            sendUdp(packet, serverUdp());
    }
}

void MediaSession::sendVideoFrame(ByteSpan frame, bool key) {
    // A rejected frame uses no frame number, so numbers stay consecutive over the frames actually
    // sent; the first one is 0.
    if (!m_inRoom || frame.empty() || frame.size() > kMaxFrameBytes) return;
    const std::uint32_t number = m_frameCounter++;
    if (key) {
        m_framesSinceKey = 0;
        // Key frames larger than 51 200 bytes leave the previous cache in place, though they still
        // reset the count since the last key frame.
        if (frame.size() <= kKeyFrameCache) {
            m_keyFrame.assign(frame.begin(), frame.end());
            m_keyFrameBytes = frame.size();
        }
    } else {
        ++m_framesSinceKey;
    }
    // A single relayed copy addressed to -1 serves every receiver that is not directly connected;
    // three such receivers still cost one relayed send.
    bool relay = false;
    for (std::int32_t receiver : m_videoReceivers) {
        const RoomUserEntry* entry = findUser(receiver);
        if (!entry || !passesChatMode(*entry)) continue;
        if (entry->peerState == PeerState::Connected)
            sendFrameTo(number, key, frame, receiver, entry);
        else
            relay = true;
    }
    if (relay) sendFrameTo(number, key, frame, -1, nullptr);
}

void MediaSession::sendAudio(ByteSpan data) {
    // Audio uses the same routing as video, but as one unchunked packet per direct receiver. The
    // relayed copy goes over TCP when server setting 2 is 1.
    if (!m_inRoom || data.empty() || data.size() > kMaxData) return;
    const Bytes bytes(data.begin(), data.end());
    bool relay = false;
    for (std::int32_t receiver : m_audioReceivers) {
        const RoomUserEntry* entry = findUser(receiver);
        if (!entry || !passesChatMode(*entry)) continue;
        if (entry->peerState == PeerState::Connected)
            sendUdp(encodeMessage(AudioPacket{roomId(), m_self.userId, receiver, bytes}),
                    entry->peerEndpoint);
        else
            relay = true;
    }
    if (!relay) return;
    const auto copy = encodeMessage(AudioPacket{roomId(), m_self.userId, -1, bytes});
    if (m_settings.values[2] == 1)
        send(copy);
    else
        sendUdp(copy, serverUdp());
}

void MediaSession::onStreamOpen(const StreamOpen& s) {
    const RoomUserEntry* sender = findUser(s.sender);
    if (!sender || (s.kind != 0 && s.kind != 1)) return;
    const bool open = s.open != 0;
    const bool connected = sender->peerState == PeerState::Connected;
    // When a remote user opens our video, the cached key frame is sent again if one exists and it
    // is still fresh. With an interval of 20, that means at most 15 frames since the last key
    // frame; at 16 or more nothing is resent. The copy carries the latest frame number.
    if (open && s.kind == 0 && m_keyFrameBytes > 0 && m_frameCounter > 0) {
        const int interval = keyFrameInterval();
        if (m_framesSinceKey + interval / 4 <= interval)
            sendFrameTo(m_frameCounter - 1, true, ByteSpan(m_keyFrame.data(), m_keyFrameBytes),
                        connected ? s.sender : -1, connected ? sender : nullptr);
    }
    // A close always tells the server to stop relaying that kind (flag 0). An open asks for
    // relaying (flag 1) only when no direct path exists.
    if (!open)
        send(encodeMessage(Relay{roomId(), s.sender, 0, s.kind}));
    else if (!connected)
        send(encodeMessage(Relay{roomId(), s.sender, 1, s.kind}));
    // The receiver sets change only after the resend, and being sets, they absorb repeated opens
    // or closes.
    std::set<std::int32_t>& receivers = s.kind == 0 ? m_videoReceivers : m_audioReceivers;
    if (open)
        receivers.insert(s.sender);
    else
        receivers.erase(s.sender);
}

}  // namespace velmora::video
