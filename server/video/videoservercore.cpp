/*
 * Runs the video server's connection logic without any sockets: the caller reports connects,
 * disconnects, decoded TCP and UDP packets and clock ticks, and the core answers only through the
 * VideoServerOutput it was given. Each connection must go through hello, challenge answer and
 * login before tcpPacket lets it enter a room, and most messages also need a room. Rooms hold
 * member connection ids and microphone slots; they are created on first entry and erased when the
 * last member leaves. Media arrive over TCP or from a registered UDP endpoint and go through
 * relay, which checks the sender and room and then applies the relay sets and private chat. Login
 * decisions come from the injected VideoLoginCheck, and challenge values come from the injected
 * random function.
 */
#include "server/video/videoservercore.h"

#include <algorithm>
#include <charconv>

namespace velmora::server {

using namespace video;

// Parses into 64 bits so that an overlong value is caught by the bound instead of overflowing. For
// example, "2147483648" parses but exceeds INT32_MAX, "12a" fails the end check, "-5" fails value
// > 0, and "+5" fails in from_chars.
std::optional<std::int32_t> memberIdFromName(const std::string& name) {
    // The length cap keeps parsing within 10 digits, and a leading zero is refused so that each id
    // has exactly one accepted spelling.
    if (name.empty() || name.size() > 10 || name[0] == '0') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size() || value <= 0 || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// On a mismatch this logs through drop and returns from the enclosing function. It can therefore
// only be used in void functions that have a Connection named c in scope.
#define PARSE_OR_DROP(Type, name, packet)                      \
    const auto name = parseMessage<Type>((packet).payload);    \
    if (!name) {                                               \
        drop(c, "payload does not match " #Type, (packet).id); \
        return;                                                \
    }

// The core keeps references to logins and out, so both must outlive it. random is called once per
// first hello on each connection.
VideoServerCore::VideoServerCore(VideoServerConfig config, VideoLoginCheck& logins,
                                 VideoServerOutput& out, std::function<std::uint32_t()> random)
    : m_config(config), m_logins(logins), m_out(out), m_random(std::move(random)) {}

std::size_t VideoServerCore::roomMembers(std::int32_t room) const {
    const auto it = m_rooms.find(room);
    return it == m_rooms.end() ? 0 : it->second.members.size();
}

// A linear scan over logged-in connections only. handleLogin removes any older login of the same
// member before marking a new one, so at most one connection matches.
VideoServerCore::Connection* VideoServerCore::byUser(std::int32_t userId) {
    for (auto& [id, c] : m_connections)
        if (c.loggedIn && c.user.userId == userId) return &c;
    return nullptr;
}

VideoServerCore::Connection* VideoServerCore::inRoom(std::int32_t room, std::int32_t userId) {
    Connection* c = byUser(userId);
    // -1 is the "no room" marker, so asking for room -1 never matches members who are outside
    // every room.
    return c && c->room == room && room != -1 ? c : nullptr;
}

// When encoding produced nothing, nothing is sent.
void VideoServerCore::send(const Connection& c, const std::optional<Bytes>& packet) {
    if (packet) m_out.sendTcp(c.id, *packet);
}

// Passing the sender's id as except spares it its own echo; calls without it reach every member.
void VideoServerCore::toRoom(std::int32_t room, const std::optional<Bytes>& packet,
                             VideoConnectionId except) {
    const auto it = m_rooms.find(room);
    if (!packet || it == m_rooms.end()) return;
    for (VideoConnectionId member : it->second.members)
        if (member != except) m_out.sendTcp(member, *packet);
}

// Only logs: the packet is ignored and the connection stays open.
void VideoServerCore::drop(const Connection& c, const char* why, PacketId id) {
    m_out.log("video: connection " + std::to_string(c.id) + ": dropped " +
              std::to_string(id.command) + "/" + std::to_string(id.sub) + ": " + why);
}

// The transport options from the config go in values 0 to 3, and fixed media parameters follow.
ServerSettings VideoServerCore::settings() const {
    ServerSettings s;
    s.values[0] = m_config.udpPort;
    s.values[1] = m_config.probingOff ? 1 : 0;
    s.values[2] = m_config.relayAudioOverTcp ? 1 : 0;
    s.values[3] = m_config.relayVideoOverTcp ? 1 : 0;
    s.values[4] = 3;   // 320x240
    s.values[5] = 15;  // frames per second
    s.values[6] = 20;  // key-frame interval
    s.values[7] = 256000;
    s.values[8] = 28;
    s.values[9] = 24;
    s.values[10] = 16000;
    s.values[11] = 1;
    s.values[12] = 16;
    return s;
}

// All three timestamps start at the connect time, so the login, silence and ping timers all count
// from it. Reusing an id overwrites the old entry.
void VideoServerCore::connected(VideoConnectionId id, std::uint32_t address, std::int64_t nowMs) {
    Connection c;
    c.id = id;
    c.address = address;
    c.since = c.lastSeen = c.lastPing = nowMs;
    m_connections[id] = c;
}

void VideoServerCore::disconnected(VideoConnectionId id) {
    const auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    leave(it->second);
    m_connections.erase(it);
}

// Each connection gets at most one action per tick: drop if it is not logged in within
// loginWithinMs, drop if silent longer than dropSilentAfterMs, otherwise ping. Pings follow
// lastPing rather than lastSeen, so busy connections are pinged too.
void VideoServerCore::tick(std::int64_t nowMs) {
    std::vector<VideoConnectionId> closing;
    for (auto& [id, c] : m_connections) {
        if (!c.loggedIn && nowMs - c.since > m_config.loginWithinMs) {
            closing.push_back(id);
        } else if (nowMs - c.lastSeen > m_config.dropSilentAfterMs) {
            closing.push_back(id);
        } else if (nowMs - c.lastPing >= m_config.pingEveryMs) {
            c.lastPing = nowMs;
            send(c, emptyPacket(msg::kPing));
        }
    }
    // Closing happens after the loop because disconnected erases from m_connections, which the
    // loop is walking.
    for (VideoConnectionId id : closing) {
        m_out.log("video: connection " + std::to_string(id) + " dropped (silent or not logged in)");
        disconnected(id);
        m_out.close(id);
    }
}

// Packets for unknown ids are ignored. Every packet, even one dropped later, refreshes lastSeen
// and so keeps the connection from the silence drop.
void VideoServerCore::tcpPacket(VideoConnectionId id, const Packet& packet, std::int64_t nowMs) {
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) return;
    Connection& c = found->second;
    c.lastSeen = nowMs;
    const PacketId pid = packet.id;

    if (pid == msg::kHello) {
        // A repeated hello is ignored, so the challenge cannot change once it has been sent.
        if (c.challenged) return;
        c.challenged = true;
        c.challenge = m_random();
        send(c, encodeMessage(Challenge{0, c.challenge}));
        return;
    }
    if (pid == msg::kChallengeAnswer) {
        // Answers before hello, or after a completed handshake, are ignored.
        if (!c.challenged || c.handshaken) return;
        PARSE_OR_DROP(ChallengeAnswer, a, packet)
        if (a->answer != challengeAnswer(c.challenge)) {
            send(c, encodeMessage(HandshakeDone{1}));
            m_out.close(c.id);
            return;
        }
        c.handshaken = true;
        send(c, encodeMessage(HandshakeDone{0}));
        send(c, encodeMessage(settings()));
        return;
    }
    // Every message below this point needs a completed handshake. A ping after the handshake
    // serves only to refresh lastSeen.
    if (!c.handshaken) return drop(c, "before the handshake", pid);
    if (pid == msg::kPing) return;
    if (pid == msg::kLogin) {
        PARSE_OR_DROP(Login, l, packet)
        return handleLogin(c, l->name, l->password, l->encoding);
    }
    if (pid == msg::kLongLogin) {
        PARSE_OR_DROP(LongLogin, l, packet)
        return handleLogin(c, l->name, l->password, l->encoding);
    }
    // Everything except login needs a logged-in connection.
    if (!c.loggedIn) return drop(c, "before the login", pid);
    const std::int32_t me = c.user.userId;

    if (pid == msg::kDeviceFlags) {
        PARSE_OR_DROP(DeviceFlags, d, packet)
        c.deviceFlags = d->flags;
        // The flags are stored even outside a room, because enter announces c.deviceFlags to the
        // room.
        if (c.room != -1) toRoom(c.room, encodeMessage(DeviceFlags{me, d->flags}), c.id);
    } else if (pid == msg::kLogout) {
        leave(c);
        // Leaving first lets the room hear UserLeft under the member's id. The connection stays
        // handshaken and may log in again.
        c.loggedIn = false;
    } else if (pid == msg::kEnterRoom) {
        PARSE_OR_DROP(EnterRoom, e, packet)
        enter(c, e->roomId);
    } else if (c.room == -1) {
        drop(c, "outside a room", pid);
    } else if (pid == msg::kLeave) {
        PARSE_OR_DROP(LeaveRequest, l, packet)
        if (l->room == c.room) leave(c);
    } else if (pid == msg::kMicAsk || pid == msg::kMicGiveBack) {
        // The room exists, because rooms are erased only when their last member leaves.
        Room& room = m_rooms[c.room];
        auto held = std::find(room.mic.begin(), room.mic.end(), me);
        // A member holds at most one slot, because an ask is refused while a slot is held.
        if (pid == msg::kMicGiveBack) {
            if (held == room.mic.end()) return;
            *held = -1;
            toRoom(c.room,
                   encodeMessage(MicChanged{{c.room, std::uint8_t(held - room.mic.begin()), -1}}));
            return;
        }
        auto free = std::find(room.mic.begin(), room.mic.end(), -1);
        // The ask is refused silently when speakPermission is below 1, when the member already
        // holds a slot, or when no slot is free.
        if (m_config.speakPermission < 1 || held != room.mic.end() || free == room.mic.end())
            return;
        *free = me;
        const std::uint8_t slot = static_cast<std::uint8_t>(free - room.mic.begin());
        send(c, encodeMessage(MicGranted{{c.room, slot, me}}));
        // The grant goes to the asker alone, and the change goes to the whole room, asker
        // included.
        toRoom(c.room, encodeMessage(MicChanged{{c.room, slot, me}}));
    } else if (pid == msg::kUserState) {
        PARSE_OR_DROP(UserState, s, packet)
        if (s->kind != 1) return;
        c.user.camera = static_cast<std::uint8_t>(s->value);
        toRoom(c.room, encodeMessage(UserState{c.room, me, 1, s->value, 0}), c.id);
    } else if (pid == msg::kChatMode) {
        PARSE_OR_DROP(ChatMode, m, packet)
        if (m->mode > 1) return drop(c, "chat mode out of range", pid);
        c.user.chatMode = m->mode;
        // Leaving private mode ends every pairing on both sides, so the former partners also drop
        // this member.
        if (m->mode == 0) {
            for (std::int32_t partner : c.partners)
                if (Connection* p = byUser(partner)) p->partners.erase(me);
            c.partners.clear();
        }
        toRoom(c.room, encodeMessage(UserState{c.room, me, 3, m->mode, 0}), c.id);
    } else if (pid == msg::kPrivateChat) {
        PARSE_OR_DROP(PrivateChat, p, packet)
        Connection* target = inRoom(c.room, p->target);
        // Only types 1 to 3, sent to another member of the same room, are acted on. Type 2 with
        // code 0 pairs both members, type 3 unpairs them, and type 1 is only forwarded.
        if (!target || target == &c || p->type < 1 || p->type > 3) return;
        if (p->type == 2 && p->code == 0) {
            c.partners.insert(target->user.userId);
            target->partners.insert(me);
        } else if (p->type == 3) {
            c.partners.erase(target->user.userId);
            target->partners.erase(me);
        }
        // The forwarded copy always carries the sender's own id and room.
        send(*target, encodeMessage(PrivateChat{c.room, p->type, me, p->target, p->code}));
    } else if (pid == msg::kText) {
        PARSE_OR_DROP(TextMessage, t, packet)
        if (t->text.size() > kMaxData) return drop(c, "text over 1000 bytes", pid);
        // The room and sender fields are replaced with the connection's own, so a forged sender id
        // never reaches anyone.
        const auto out = encodeMessage(TextMessage{c.room, me, t->target, t->secret, t->text});
        // Target -1 or 0 means the room minus the sender. A target outside the room is dropped
        // silently.
        if (t->target == -1 || t->target == 0) {
            toRoom(c.room, out, c.id);
        } else if (Connection* target = inRoom(c.room, t->target)) {
            send(*target, out);
        }
    } else if (pid == msg::kBuffer) {
        PARSE_OR_DROP(RawBuffer, b, packet)
        if (b->data.size() > kMaxData) return drop(c, "buffer over 1000 bytes", pid);
        // On the way in the user field names the target; on the way out it is replaced by the
        // sender's id.
        const auto out = encodeMessage(RawBuffer{me, b->data});
        if (b->user == -1 || b->user == 0) {
            toRoom(c.room, out, c.id);
        } else if (Connection* target = inRoom(c.room, b->user)) {
            send(*target, out);
        }
    } else if (pid == msg::kVideoChunk || pid == msg::kAudio) {
        // Over TCP, viaUdp is false, so chunks addressed to one user can be delivered.
        relay(c, packet, pid == msg::kVideoChunk ? 0 : 1, false);
    } else if (pid == msg::kStreamOpen) {
        PARSE_OR_DROP(StreamOpen, s, packet)
        if (Connection* target = inRoom(c.room, s->user); target && target != &c)
            send(*target, encodeMessage(StreamOpen{c.room, me, s->user, s->open, s->kind}));
    } else if (pid == msg::kProbeRequest) {
        PARSE_OR_DROP(ProbeRequest, p, packet)
        if (Connection* target = inRoom(c.room, p->target); target && target != &c)
            send(*target, encodeMessage(ProbeRequest{c.room, me, p->target}));
    } else if (pid == msg::kRelay) {
        PARSE_OR_DROP(Relay, r, packet)
        if (r->kind != 0 && r->kind != 1) return drop(c, "relay kind out of range", pid);
        // The relay sets hold user ids. leave erases departed users from them, and enter and leave
        // clear the member's own sets.
        if (r->relay)
            c.relayTo[r->kind].insert(r->user);
        else
            c.relayTo[r->kind].erase(r->user);
    } else if (pid == msg::kWhiteboardOperate || pid == msg::kWhiteboardDraw) {
        const bool valid = pid == msg::kWhiteboardOperate
                               ? parseMessage<WhiteboardOperate>(packet.payload).has_value()
                               : parseMessage<WhiteboardDraw>(packet.payload).has_value();
        if (!valid) return drop(c, "whiteboard payload does not match", pid);
        // Whiteboard payloads are only validated; they are forwarded byte for byte without any
        // sender rewriting.
        toRoom(c.room, encodePacket(pid, packet.payload), c.id);
    } else {
        drop(c, "unknown message", pid);
    }
}

void VideoServerCore::handleLogin(Connection& c, const std::string& name,
                                  const std::string& password, std::int32_t encoding) {
    // A login on a connection that is already logged in is logged and gets no answer.
    if (c.loggedIn) return drop(c, "second login on one connection", msg::kLogin);
    LoginAnswer answer;
    std::optional<VideoAccount> account;
    // A non-zero encoding is refused without asking the checker.
    if (encoding != 0) {
        answer.error = kVideoLoginBadEncoding;
    } else {
        // The checker receives the peer address in dotted form.
        account = m_logins.check(name, password, formatIpv4(c.address));
        if (!account) answer.error = kVideoLoginRefused;
    }
    if (!account) {
        m_out.log("video: connection " + std::to_string(c.id) + ": login refused for " +
                  name.substr(0, 40));
        send(c, encodeMessage(answer));
        return;
    }
    // A newer login of the same member replaces the older connection, which is told not to
    // reconnect.
    if (Connection* older = byUser(account->userId)) {
        send(*older, encodeMessage(NoReconnect{1}));
        const VideoConnectionId olderId = older->id;
        // disconnected takes the older connection out of its room, so the members hear UserLeft
        // before the close.
        disconnected(olderId);
        m_out.close(olderId);
    }
    c.loggedIn = true;
    // The record is reset so that camera and chat state from an earlier login on this connection
    // do not carry over.
    c.user = UserRecord{};
    c.user.userId = account->userId;
    c.user.nick = std::to_string(account->userId);
    answer.user = c.user;
    send(c, encodeMessage(answer));
}

void VideoServerCore::enter(Connection& c, std::int32_t roomId) {
    // -1 marks "no room", so it cannot be entered.
    if (roomId == -1) return;
    if (c.room != -1) leave(c);
    // A new room starts with every mic slot free (-1).
    auto [it, created] = m_rooms.try_emplace(roomId);
    Room& room = it->second;
    if (created) room.mic.fill(-1);
    // With capacity 2 and two members, a third gets status 1. A room created just for this refusal
    // has no members and is erased again.
    if (static_cast<int>(room.members.size()) >= m_config.roomCapacity) {
        send(c, encodeMessage(EnterAnswer{roomId, 1}));
        if (room.members.empty()) m_rooms.erase(it);
        return;
    }
    c.room = roomId;
    // Entering resets the UDP endpoints, partners, relay sets and chat mode, so the client must
    // register UDP again.
    c.udpPublic = c.udpLocal = {};
    c.partners.clear();
    c.relayTo[0].clear();
    c.relayTo[1].clear();
    c.user.chatMode = 0;
    send(c, encodeMessage(EnterAnswer{roomId, 0}));
    // Only the room id, capacity, slot count and speak permission are filled in; the other values
    // keep their defaults.
    RoomRecord record;
    record.values[0] = roomId;
    record.values[1] = m_config.roomCapacity;
    record.values[2] = kMicSlots;
    record.values[13] = m_config.speakPermission;
    send(c, encodeMessage(record));
    // The order is answer, record, members, held mic slots, list end, and then each member's flags
    // and endpoints.
    for (VideoConnectionId member : room.members)
        send(c, encodeMessage(RoomUser{roomId, m_connections[member].user}));
    for (int slot = 0; slot < kMicSlots; ++slot)
        if (room.mic[slot] != -1)
            send(c, encodeMessage(MicSlot{roomId, std::uint8_t(slot), room.mic[slot]}));
    send(c, encodeMessage(RoomListDone{roomId}));
    for (VideoConnectionId member : room.members) {
        const Connection& m = m_connections[member];
        send(c, encodeMessage(DeviceFlags{m.user.userId, m.deviceFlags}));
        if (m.udpPublic.valid())
            send(c,
                 encodeMessage(PeerEndpoints{m.user.userId, m.udpPublic.address, m.udpPublic.port,
                                             m.udpLocal.address, m.udpLocal.port}));
    }
    // These are sent before the newcomer joins members, so it never receives its own UserEntered
    // or flags.
    toRoom(roomId, encodeMessage(UserEntered{{roomId, c.user}}));
    toRoom(roomId, encodeMessage(DeviceFlags{c.user.userId, c.deviceFlags}));
    room.members.push_back(c.id);
}

void VideoServerCore::leave(Connection& c) {
    if (c.room == -1) return;
    const std::int32_t roomId = c.room;
    const std::int32_t me = c.user.userId;
    Room& room = m_rooms[roomId];
    const auto left = encodeMessage(UserLeft{roomId, me});
    toRoom(roomId, left);  // the leaver too: it clears its in-room state on its own 2/8
    // The leaver is removed only after the broadcast, so it still receives its own UserLeft.
    std::erase(room.members, c.id);
    // Every slot the leaver held is freed, and each change is announced to the remaining members.
    for (int slot = 0; slot < kMicSlots; ++slot) {
        if (room.mic[slot] != me) continue;
        room.mic[slot] = -1;
        toRoom(roomId, encodeMessage(MicChanged{{roomId, std::uint8_t(slot), -1}}));
    }
    // The remaining members forget the leaver as partner and relay receiver. Otherwise it would
    // get copies on rejoining without asking.
    for (VideoConnectionId member : room.members) {
        Connection& m = m_connections[member];
        m.partners.erase(me);
        m.relayTo[0].erase(me);
        m.relayTo[1].erase(me);
    }
    c.room = -1;
    c.partners.clear();
    c.relayTo[0].clear();
    c.relayTo[1].clear();
    c.udpPublic = c.udpLocal = {};
    // Erasing the empty room makes roomMembers read 0, and the next entry re-creates the room with
    // free mic slots.
    if (room.members.empty()) m_rooms.erase(roomId);
}

// Private mode on either side limits traffic to partners. If from is in mode 1 with partner 10003,
// sending to 10003 is allowed and to 10002 refused. When neither side is in mode 1, everything is
// allowed.
bool VideoServerCore::chatAllows(const Connection& from, const Connection& to) const {
    if (from.user.chatMode == 1 && !from.partners.count(to.user.userId)) return false;
    if (to.user.chatMode == 1 && !to.partners.count(from.user.userId)) return false;
    return true;
}

void VideoServerCore::relay(Connection& sender, const Packet& packet, int kind, bool viaUdp) {
    Connection& c = sender;
    std::int32_t target = 0;
    if (kind == 0) {
        PARSE_OR_DROP(VideoChunk, v, packet)
        if (v->data.size() > kMaxData || v->sender != c.user.userId || v->room != c.room)
            return drop(c, "chunk with a wrong sender, room or size", packet.id);
        target = v->target;
    } else {
        PARSE_OR_DROP(AudioPacket, a, packet)
        if (a->data.size() > kMaxData || a->sender != c.user.userId || a->room != c.room)
            return drop(c, "audio with a wrong sender, room or size", packet.id);
        target = a->target;
    }
    // The original id and payload are re-encoded unchanged.
    const auto bytes = encodePacket(packet.id, packet.payload);
    // A receiver gets UDP only when the config does not force TCP for this kind and the receiver
    // has registered an endpoint; otherwise it gets TCP.
    const bool overTcp = kind == 0 ? m_config.relayVideoOverTcp : m_config.relayAudioOverTcp;
    auto deliver = [&](const Connection& to) {
        if (!overTcp && to.udpPublic.valid())
            m_out.sendUdp(to.udpPublic, *bytes);
        else
            m_out.sendTcp(to.id, *bytes);
    };
    if (target != -1) {
        // Addressed to one user: only over TCP, and only within the room.
        if (viaUdp) return;
        if (Connection* to = inRoom(c.room, target); to && to != &c && chatAllows(c, *to))
            deliver(*to);
        return;
    }
    // Broadcast chunks go only to the users the sender asked for with Relay who are still in its
    // room, excluding itself, as chat mode allows.
    for (std::int32_t receiver : c.relayTo[kind]) {
        Connection* to = inRoom(c.room, receiver);
        if (to && to != &c && chatAllows(c, *to)) deliver(*to);
    }
}

void VideoServerCore::udpPacket(Endpoint from, const Packet& packet, std::int64_t nowMs) {
    const PacketId pid = packet.id;
    if (pid == msg::kUdpRegister) {
        const auto r = parseMessage<UdpRegister>(packet.payload);
        if (!r) return;
        Connection* c = inRoom(r->room, r->userId);
        // Only from the address the member's TCP connection comes from.
        if (!c || c->address != from.address) return;
        // A registration counts as activity for the silence timer.
        c->lastSeen = nowMs;
        c->udpPublic = from;
        c->udpLocal = {r->localAddress, r->localPort};
        // After the acknowledgement, endpoints are exchanged: every other member learns the new
        // one, and the newcomer learns those already registered.
        m_out.sendUdp(from, emptyPacket(msg::kUdpRegistered));
        const auto mine = encodeMessage(
            PeerEndpoints{c->user.userId, from.address, from.port, r->localAddress, r->localPort});
        for (VideoConnectionId member : m_rooms[c->room].members) {
            Connection& m = m_connections[member];
            if (m.id == c->id) continue;
            send(m, mine);
            if (m.udpPublic.valid())
                send(*c, encodeMessage(PeerEndpoints{m.user.userId, m.udpPublic.address,
                                                     m.udpPublic.port, m.udpLocal.address,
                                                     m.udpLocal.port}));
        }
        return;
    }
    // Everything else must come from a registered endpoint, under the sender's own id.
    std::int32_t sender = 0;
    // Keep-alives name the sender in PeerHello. Media are not fully parsed here; relay does that
    // later.
    if (pid == msg::kKeepAlive) {
        const auto k = parseMessage<PeerHello>(packet.payload);
        if (!k) return;
        sender = k->userId;
    } else if (pid == msg::kVideoChunk || pid == msg::kAudio) {
        if (packet.payload.size() < 8) return;
        // Reads the sender from payload bytes 4 to 7, little-endian. For example, 11 27 00 00
        // gives 0x2711, which is 10001.
        sender = static_cast<std::int32_t>(packet.payload[4] | (packet.payload[5] << 8) |
                                           (packet.payload[6] << 16) |
                                           (std::uint32_t(packet.payload[7]) << 24));
    } else {
        return;
    }
    Connection* c = byUser(sender);
    // The datagram must come from exactly the registered address and port; otherwise it is dropped
    // without a log entry.
    if (!c || !(c->udpPublic == from)) return;
    c->lastSeen = nowMs;
    // Keep-alives only refresh lastSeen. Media go through relay marked as UDP, so targeted chunks
    // are ignored.
    if (pid != msg::kKeepAlive) relay(*c, packet, pid == msg::kVideoChunk ? 0 : 1, true);
}

#undef PARSE_OR_DROP

}  // namespace velmora::server
