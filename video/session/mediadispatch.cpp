// MediaSession: the message dispatcher. A payload that does not parse as its message (short,
// long, or an inner length that disagrees) is dropped with a log line, never repaired.
#include <algorithm>
#include <cstdio>

#include "video/session/mediasession.h"

namespace velmora::video {
namespace {

// Lines longer than the 1024-byte buffer are truncated by snprintf.
std::string format(const char* pattern, auto... values) {
    char line[1024];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

// Messages the control takes over UDP; everything else only over TCP (3/35, 3/67 and 4/3 over
// both).
bool udpAllowed(PacketId id) {
    return id == msg::kVideoChunk || id == msg::kAudio || id == msg::kUdpRegistered ||
           id == msg::kPeerEndpoints || id == msg::kProbe || id == msg::kProbeAnswer ||
           id == msg::kProbeConfirm;
}
// Accepts every message that is not UDP-only, plus video chunks, audio and peer endpoints, which
// go both ways. The UDP registration and the three probe messages are therefore refused over TCP.
bool tcpAllowed(PacketId id) {
    return !udpAllowed(id) || id == msg::kVideoChunk || id == msg::kAudio ||
           id == msg::kPeerEndpoints;
}

}  // namespace

// Declares `name` in the enclosing scope as the parsed optional. On failure it logs a drop and
// returns, so it can be used only inside functions that return void.
#define PARSE_OR_DROP(Type, name, packet)                   \
    const auto name = parseMessage<Type>((packet).payload); \
    if (!name) {                                            \
        drop("payload does not match " #Type, (packet).id); \
        return;                                             \
    }

// Data is ignored until the TCP link is past Connecting. The framer buffers partial packets across
// calls.
void MediaSession::onTcpData(ByteSpan bytes) {
    if (m_link == Link::None || m_link == Link::Closed || m_link == Link::Connecting) return;
    m_framer.feed(bytes);
    while (auto packet = m_framer.next()) {
        // The ping is answered at once, ahead of anything queued.
        if (packet->id == msg::kPing) {
            send(emptyPacket(msg::kPing));
            continue;
        }
        // An invalid Endpoint marks the packet as TCP: dispatch receives from.valid() as its udp
        // flag.
        m_queue.emplace_back(std::move(*packet), Endpoint{});
    }
    if (const std::size_t dropped = m_framer.takeDropped())
        m_host.log(
            format("Message\tskipped %d bytes of the TCP stream", static_cast<int>(dropped)));
    // If a host callback reenters while the queue is being drained, the nested call only queues.
    // The outer loop then dispatches everything in arrival order.
    if (m_dispatching) return;
    m_dispatching = true;
    while (!m_queue.empty()) {
        auto [packet, from] = std::move(m_queue.front());
        m_queue.pop_front();
        dispatch(packet, from.valid(), from);  // datagrams queued meanwhile keep their source
    }
    m_dispatching = false;
}

// Undecodable datagrams are only counted, with no log line.
void MediaSession::onUdpDatagram(ByteSpan datagram, Endpoint from) {
    const auto packet = decodeDatagram(datagram);
    if (!packet) {
        ++m_dropped;
        return;
    }
    // Queued with their source while another dispatch runs, so they are handled after it and still
    // pass the UDP checks.
    if (m_dispatching) {
        m_queue.emplace_back(*packet, from);
        return;
    }
    m_dispatching = true;
    dispatch(*packet, true, from);
    while (!m_queue.empty()) {
        auto [queued, source] = std::move(m_queue.front());
        m_queue.pop_front();
        dispatch(queued, source.valid(), source);
    }
    m_dispatching = false;
}

// Checks the transport rule first, then routes by command group. Unknown groups are ignored
// without counting a drop.
void MediaSession::dispatch(const Packet& packet, bool udp, Endpoint from) {
    if (udp ? !udpAllowed(packet.id) : !tcpAllowed(packet.id)) {
        drop(udp ? "not taken over UDP" : "not taken over TCP", packet.id);
        return;
    }
    switch (packet.id.command) {
        case 1:
            dispatchSystem(packet);
            break;
        case 2:
            dispatchRoom(packet);
            break;
        case 3:
            dispatchData(packet, udp, from);
            break;
        case 4:
            dispatchNetwork(packet, udp, from);
            break;
        case 5:
            dispatchWhiteboard(packet);
            break;
        default:
            break;
    }
}

void MediaSession::dispatchSystem(const Packet& packet) {
    const PacketId id = packet.id;
    if (id == msg::kChallenge) {
        // Only meaningful during the handshake; late or repeated challenges are ignored.
        if (m_link != Link::Handshake) return;
        PARSE_OR_DROP(Challenge, c, packet)
        if (c->status != 0) {
            m_link = Link::Closed;
            m_host.notify(notify::kOnConnect, 0, 0);
            m_host.log("Message\tOnConnect(bSuccess=0)");
            return;
        }
        send(encodeMessage(ChallengeAnswer{challengeAnswer(c->challenge)}));
    } else if (id == msg::kHandshakeDone) {
        if (m_link != Link::Handshake) return;
        PARSE_OR_DROP(HandshakeDone, h, packet)
        const bool ok = h->status == 0;
        m_link = ok ? Link::Connected : Link::Closed;
        m_host.notify(notify::kOnConnect, ok ? 1 : 0, 0);
        m_host.log(format("Message\tOnConnect(bSuccess=%d)", ok ? 1 : 0));
        // On success the reconnect timer stops and login is sent if a user name was registered.
        if (ok) {
            m_clock.stopTimer(SessionTimer::Link);
            login();
        }
    } else if (id == msg::kLoginAnswer) {
        // Not gated on link state. Error 0 marks the session logged in, sends the device flags and
        // clears the no-reconnect flag. It also enters the pending room if one is waiting and the
        // session is not yet in a room.
        PARSE_OR_DROP(LoginAnswer, a, packet)
        if (a->error == 0) {
            m_loggedIn = true;
            m_self = a->user;
            send(encodeMessage(DeviceFlags{m_self.userId, m_deviceFlags}));
            m_noReconnect = false;
            if (!m_inRoom && m_pendingRoom != -1) sendEnter();
        }
        m_host.notify(notify::kOnLoginSystem, a->user.userId, a->error);
        m_host.log(format("Message\tOnLoginSystem(userid=%d,errorcode=%d,username=%s)",
                          a->user.userId, a->error, m_userName.c_str()));
    } else if (id == msg::kServerSettings) {
        PARSE_OR_DROP(ServerSettings, s, packet)
        m_settings = *s;
    } else if (id == msg::kDeviceFlags) {
        PARSE_OR_DROP(DeviceFlags, d, packet)
        RoomUserEntry* entry = user(d->userId);
        // Flags are stored only for users whose panel exists.
        if (entry && entry->panel.exists) entry->deviceFlags = d->flags;
    } else if (id == msg::kNoReconnect) {
        // The payload must be exactly one byte. The flag stops onTcpClosed from restarting the
        // link timer.
        if (packet.payload.size() != 1) return drop("not one byte", id);
        m_noReconnect = true;
    }
}

void MediaSession::dispatchRoom(const Packet& packet) {
    const PacketId id = packet.id;
    if (id == msg::kEnterAnswer) {
        PARSE_OR_DROP(EnterAnswer, a, packet)
        onEnterAnswer(*a);
    } else if (id == msg::kEnterRequest) {
        PARSE_OR_DROP(EnterRequest, r, packet)
        if (std::none_of(m_requests.begin(), m_requests.end(),
                         [&](auto& e) { return e.userId == r->userId; }))
            m_requests.push_back({r->userId, r->name});
        m_host.notify(notify::kOnEnterRequest, r->userId, 1);
    } else if (id == msg::kEnterRequestGone) {
        PARSE_OR_DROP(EnterRequestGone, r, packet)
        std::erase_if(m_requests,
                      [&](const EnterRequestEntry& e) { return e.userId == r->userId; });
        m_host.notify(notify::kOnEnterRequest, r->userId, 0);
    } else if (id == msg::kRoomUser || id == msg::kUserEntered) {
        PARSE_OR_DROP(RoomUser, u, packet)
        if (!m_inRoom) return;
        RoomUserEntry* entry = user(u->user.userId);
        if (!entry) entry = &m_users.emplace_back();
        entry->user = u->user;
        // Only an entry message notifies, and never for an invisible manager.
        if (id == msg::kUserEntered && !u->user.invisibleManager()) {
            m_host.notify(notify::kOnUserAtRoom, u->user.userId, 1);
            m_host.log(format("Message\tOnUserAtRoom(userid=%d,bEnter=1,nickname=%s)",
                              u->user.userId, u->user.nick.c_str()));
        }
    } else if (id == msg::kRoomListDone) {
        PARSE_OR_DROP(RoomListDone, d, packet)
        int count = 1;
        for (const RoomUserEntry& e : m_users) count += e.user.invisibleManager() ? 0 : 1;
        m_host.notify(notify::kOnReceiveOnlineUser, count, d->roomId);
        m_host.log(format("Message\tOnReceiveOnlineUser(count=%d,roomid=%d)", count, d->roomId));
    } else if (id == msg::kLeave) {
        PARSE_OR_DROP(UserLeft, l, packet)
        onUserLeft(l->userId);
    } else if (id == msg::kRoomRecord) {
        PARSE_OR_DROP(RoomRecord, r, packet)
        m_room = *r;
    } else if (id == msg::kMicInitial || id == msg::kMicChanged || id == msg::kMicGranted) {
        PARSE_OR_DROP(MicSlot, s, packet)
        if (s->slot >= kMicSlots) return drop("slot index out of range", id);
        const std::int32_t previous = m_mic[s->slot];
        if (id == msg::kMicInitial) {
            m_mic[s->slot] = s->userId;
        } else if (id == msg::kMicChanged) {
            m_mic[s->slot] = s->userId;
            // A userId of -1 frees the slot. The release is reported for the previous holder, or
            // for the local user if the slot was already free.
            if (s->userId != -1)
                m_host.notify(notify::kOnMicStateChange, s->userId, 1);
            else
                m_host.notify(notify::kOnMicStateChange, previous != -1 ? previous : m_self.userId,
                              0);
        } else if (s->userId == m_self.userId) {
            m_mic[s->slot] = s->userId;
            for (RoomUserEntry& e : m_users)
                if (e.endpointsKnown) probeRound(e);
        }
    } else if (id == msg::kMicTaken) {
        // Frees every slot the local user holds, without reading a payload.
        for (std::int32_t& slot : m_mic)
            if (slot == m_self.userId) slot = -1;
        m_host.notify(notify::kOnMicStateChange, m_self.userId, 0);
    } else if (id == msg::kUserState) {
        PARSE_OR_DROP(UserState, s, packet)
        onUserState(*s);
    } else if (id == msg::kPrivateChat) {
        PARSE_OR_DROP(PrivateChat, p, packet)
        onPrivateChat(*p);
    } else if (id == msg::kServerValues) {
        PARSE_OR_DROP(ServerValues, v, packet)
        m_host.notify(notify::kOnServerValues, v->first, v->second);
    }
}

void MediaSession::onEnterAnswer(const EnterAnswer& answer) {
    // An answer for any room other than the one requested is logged and ignored.
    if (answer.roomId != m_pendingRoom) {
        m_host.log(format("Message\tOnEnterRoom error RoomID(oldroomid=%d)", answer.roomId));
        return;
    }
    // Success resets all room state and records the room id in values[0]. It then registers the
    // local UDP endpoint with the server and starts the keep-alive after 1000 × random(60)
    // milliseconds. m_inRoom is set last.
    if (answer.error == 0) {
        clearRoom();
        m_partners.clear();
        m_privateRequests.clear();
        m_requestCounter = 0;
        m_room = RoomRecord{};
        m_room.values[0] = answer.roomId;
        const Endpoint local = m_transport.localUdp();
        sendUdp(encodeMessage(UdpRegister{answer.roomId, m_self.userId, local.address, local.port}),
                serverUdp());
        m_clock.startTimer(SessionTimer::KeepAlive, 1000 * m_clock.random(60));
        m_inRoom = true;
    }
    // The host is notified with the error code whether or not entry succeeded.
    m_host.notify(notify::kOnEnterRoom, answer.roomId, answer.error);
    m_host.log(format("Message\tOnEnterRoom(roomid=%d,errorcode=%d)", answer.roomId, answer.error));
}

void MediaSession::onUserLeft(std::int32_t userId) {
    // When the local user leaves, only m_inRoom is cleared. The user list stays until clearRoom.
    if (userId == m_self.userId) {
        m_inRoom = false;
    } else {
        std::erase_if(m_users, [&](const RoomUserEntry& e) { return e.user.userId == userId; });
        m_videoReceivers.erase(userId);
        m_audioReceivers.erase(userId);
    }
    m_host.notify(notify::kOnUserAtRoom, userId, 0);
    m_host.log(format("Message\tOnUserAtRoom(userid=%d,bEnter=0,nickname=%s)", userId, ""));
}

void MediaSession::onUserState(const UserState& s) {
    RoomUserEntry* entry = user(s.userId);
    // Ignored for unknown users and for users with no panel.
    if (!entry || !entry->panel.exists) return;
    // The stored value keeps only the low byte, while the notification carries the full value.
    const std::uint8_t value = static_cast<std::uint8_t>(s.value);
    switch (s.kind) {
        case 0:
            entry->user.state = value;
            m_host.notify(notify::kOnUserState, s.userId, s.value);
            break;
        case 1:
            entry->user.camera = value;
            m_host.notify(notify::kOnCameraState, s.userId, s.value);
            break;
        // Kind 2 and any kind above 3 fall through to default and are ignored.
        case 3:
            entry->user.chatMode = value;
            m_host.notify(notify::kOnChatModeChange, s.userId, s.value);
            break;
        default:
            break;
    }
}

void MediaSession::onPrivateChat(const PrivateChat& p) {
    const std::int32_t from = p.userId;
    switch (p.type) {
        case 1:
            // A request from a user already pending or already a partner is ignored. Otherwise it
            // gets the next request id, which privateChatEcho must match.
            if (m_privateRequests.count(from) || m_partners.count(from)) return;
            m_privateRequests[from] = ++m_requestCounter;
            m_host.notify(notify::kOnPrivateRequest, from, m_requestCounter);
            break;
        case 2:
            if (m_partners.count(from)) return;
            // Code 0 means accepted: the user becomes a partner, and chat mode switches to 1 if it
            // was 0.
            if (p.code == 0) {
                m_partners.insert(from);
                if (m_chatMode == 0) setChatMode(1);
            }
            m_privateRequests.erase(from);
            m_host.notify(notify::kOnPrivateEcho, from, p.code);
            break;
        case 3:
            // Notifies only if the user was a partner.
            if (m_partners.erase(from)) m_host.notify(notify::kOnPrivateExit, from, p.code);
            break;
        default:
            break;
    }
}

void MediaSession::dispatchData(const Packet& packet, bool udp, Endpoint from) {
    const PacketId id = packet.id;
    if (id == msg::kText) {
        PARSE_OR_DROP(TextMessage, t, packet)
        if (t->text.size() > kMaxData) return drop("text over 1000 bytes", id);
        m_host.textMessage(t->sender, t->target, t->secret == 1, t->text);
    } else if (id == msg::kBuffer) {
        PARSE_OR_DROP(RawBuffer, b, packet)
        if (b->data.size() > kMaxData) return drop("buffer over 1000 bytes", id);
        m_host.transBuffer(b->user, b->data);
    } else if (id == msg::kVideoChunk || id == msg::kAudio) {
        const bool video = id == msg::kVideoChunk;
        std::int32_t sender = 0;
        std::optional<VideoChunk> chunk;
        std::optional<AudioPacket> audio;
        if (video) {
            chunk = parseMessage<VideoChunk>(packet.payload);
            if (!chunk) return drop("payload does not match VideoChunk", id);
            sender = chunk->sender;
        } else {
            audio = parseMessage<AudioPacket>(packet.payload);
            if (!audio) return drop("payload does not match AudioPacket", id);
            sender = audio->sender;
        }
        RoomUserEntry* entry = user(sender);
        // Media from a sender not in the room list is ignored without counting a drop.
        if (!entry) return;
        // Over UDP, media must come from the server's UDP endpoint or from an endpoint announced
        // for that user.
        if (udp && !(from == serverUdp() || fromAnnounced(*entry, from)))
            return drop("media from an endpoint the server did not announce", id);
        if (!video) {
            m_host.audioPacket(sender, audio->data);
            return;
        }
        // Each user gets a reassembler on the first chunk. One chunk may complete zero or more
        // frames.
        if (!entry->reassembler) entry->reassembler = std::make_unique<FrameReassembler>();
        for (const AssembledFrame& frame : entry->reassembler->add(chunk->chunk, chunk->data))
            m_host.videoFrame(sender, frame);
    } else if (id == msg::kStreamOpen) {
        PARSE_OR_DROP(StreamOpen, s, packet)
        onStreamOpen(*s);
    }
}

void MediaSession::dispatchWhiteboard(const Packet& packet) {
    // Any other whiteboard sub-id is ignored.
    if (packet.id == msg::kWhiteboardOperate) {
        PARSE_OR_DROP(WhiteboardOperate, w, packet)
        m_host.whiteboardOperate(w->userId, w->board, w->operation, w->info);
    } else if (packet.id == msg::kWhiteboardDraw) {
        PARSE_OR_DROP(WhiteboardDraw, w, packet)
        m_host.whiteboardDraw(w->userId, w->board, w->drawType, w->data);
    }
}

#undef PARSE_OR_DROP

}  // namespace velmora::video
