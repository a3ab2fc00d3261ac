/*
 * Describes each protocol message as a struct whose fields() template lists its wire fields once.
 * FieldWriter runs that list to append little-endian bytes, and FieldReader runs the same list to
 * fill the struct, so both directions share one layout. encodeMessage() wraps the written payload
 * with encodePacket(). parseMessage() accepts a payload only when every read succeeded and no byte
 * is left over. Structs that share a layout derive from one another and change only kId, and two
 * structs under one pair are told apart by payload size.
 */
#pragma once
// Every message of the video protocol as a record with its command pair and its fields in wire
// order. encodeMessage() writes a packet; parseMessage() reads a payload and refuses one whose
// size disagrees with its fields or whose inner length disagrees with the bytes that follow
// (such a packet is dropped, never repaired). Text fields are GBK bytes kept as std::string.

#include <array>
#include <string>

#include "video/protocol/videopacket.h"

namespace velmora::video {

// Fixed widths of the text fields.
inline constexpr std::size_t kNameField = 30;
// A nick fills this whole width on the wire but keeps at most 31 text bytes, so a NUL always ends
// it.
inline constexpr std::size_t kNickField = 32;
// A 4-byte id, the 32-byte nick and four one-byte fields, in the order FieldWriter::user() writes
// them.
inline constexpr std::size_t kUserRecordSize = 40;
// The level value that invisibleManager() tests for.
inline constexpr std::uint8_t kInvisibleManagerLevel = 240;
inline constexpr int kMicSlots = 10;
// Frame number (4), count (1), flags (1) and 3 zero bytes: the part of VideoChunk between target
// and the data length.
inline constexpr std::size_t kChunkHeaderSize = 9;

// Message pairs.
namespace msg {
// Pairs are grouped by their first number; the structs below bind them through kId, and
// encodeMessage() can send a struct under another pair.
inline constexpr PacketId kHello{1, 1}, kChallenge{1, 2}, kChallengeAnswer{1, 3},
    kHandshakeDone{1, 4}, kLogin{1, 5}, kLoginAnswer{1, 6}, kServerSettings{1, 7}, kPing{1, 9},
    kDeviceFlags{1, 10}, kLogout{1, 11}, kNoReconnect{1, 14}, kLongLogin{1, 17};
// kLeave serves both LeaveRequest and UserLeft, which differ only in payload length.
inline constexpr PacketId kEnterRoom{2, 1}, kEnterAnswer{2, 2}, kEnterRequest{2, 3},
    kEnterRequestAnswer{2, 4}, kRoomUser{2, 5}, kRoomListDone{2, 6}, kUserEntered{2, 7},
    kLeave{2, 8}, kRoomRecord{2, 9}, kMicInitial{2, 10}, kMicAsk{2, 17}, kMicGranted{2, 18},
    kMicTaken{2, 19}, kMicGiveBack{2, 20}, kMicChanged{2, 21}, kUserState{2, 22},
    kPrivateChat{2, 49}, kChatMode{2, 53}, kServerValues{2, 65}, kEnterRequestGone{2, 66};
inline constexpr PacketId kText{3, 1}, kBuffer{3, 2}, kVideoChunk{3, 35}, kAudio{3, 67},
    kStreamOpen{3, 97};
inline constexpr PacketId kUdpRegister{4, 1}, kUdpRegistered{4, 2}, kPeerEndpoints{4, 3},
    kKeepAlive{4, 4}, kProbeRequest{4, 33}, kProbe{4, 34}, kProbeAnswer{4, 35},
    kProbeConfirm{4, 36}, kRelay{4, 66};
inline constexpr PacketId kWhiteboardOperate{5, 1}, kWhiteboardDraw{5, 2};
}  // namespace msg

// The 40-byte user record.
struct UserRecord {
    // Sent as the bits of a 32-bit value, so negative ids survive the round trip.
    std::int32_t userId = 0;
    std::string nick;  // at most 31 bytes kept, NUL-terminated on the wire
    std::uint8_t state = 0;
    std::uint8_t camera = 0;
    std::uint8_t level = 0;
    std::uint8_t chatMode = 0;
    // True only for exactly level 240.
    bool invisibleManager() const { return level == kInvisibleManagerLevel; }
    // Compares all six fields, the nick by content, so a parsed record can be compared with the
    // record that was encoded.
    friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

// Field visitors: a writer and a reader share each message's field list.
class FieldWriter {
public:
    // Appends to the caller's vector, which must outlive the writer.
    explicit FieldWriter(Bytes& out) : m_w(out) {}
    void u8(std::uint8_t& v) { m_w.u8(v); }
    void u16(std::uint16_t& v) { m_w.u16(v); }
    void u32(std::uint32_t& v) { m_w.u32(v); }
    // Two's-complement bits, so -1 goes out as FF FF FF FF.
    void i32(std::int32_t& v) { m_w.u32(static_cast<std::uint32_t>(v)); }
    // A longer text is cut to width with no terminator; a shorter text is NUL-padded.
    void text(std::string& v, std::size_t width) { m_w.fixedText(v, width); }
    void zeros(std::size_t n) { m_w.zeros(n); }
    template <std::size_t N>
    void array(std::array<std::uint8_t, N>& v) {
        m_w.raw(v);
    }
    template <std::size_t N>
    void values(std::array<std::int32_t, N>& v) {
        for (auto& x : v) i32(x);
    }
    // A 16-bit length and that many bytes.
    void data16(Bytes& v) {
        // The reader takes exactly this many bytes after the length.
        m_w.u16(static_cast<std::uint16_t>(v.size()));
        m_w.raw(v);
    }
    // Two 16-bit lengths, then both texts.
    void textPair16(std::string& a, std::string& b);
    void user(UserRecord& r);
    // No length precedes these bytes, and the reader takes everything left, so rest can only be a
    // message's last field.
    void rest(Bytes& v) { m_w.raw(v); }
    // Writing cannot fail, so this always returns true, which lets the same code test either
    // visitor.
    bool ok() const { return true; }

private:
    ByteWriter m_w;
};

class FieldReader {
public:
    explicit FieldReader(ByteSpan in) : m_r(in) {}
    // After a failed read, each value reads as 0, and the reader stays failed.
    void u8(std::uint8_t& v) { v = m_r.u8(); }
    void u16(std::uint16_t& v) { v = m_r.u16(); }
    void u32(std::uint32_t& v) { v = m_r.u32(); }
    void i32(std::int32_t& v) { v = static_cast<std::int32_t>(m_r.u32()); }
    // Consumes the whole width and keeps the bytes before the first NUL.
    void text(std::string& v, std::size_t width) { v = m_r.fixedText(width); }
    // Skips padding without checking that the bytes are zero.
    void zeros(std::size_t n) { m_r.skip(n); }
    template <std::size_t N>
    void array(std::array<std::uint8_t, N>& v) {
        const Bytes b = m_r.raw(N);
        // On a short read the array keeps its previous contents and the reader is left failed.
        if (b.size() == N) std::copy(b.begin(), b.end(), v.begin());
    }
    template <std::size_t N>
    void values(std::array<std::int32_t, N>& v) {
        for (auto& x : v) i32(x);
    }
    // The length is read first; when fewer bytes follow, v becomes empty and the reader fails.
    void data16(Bytes& v) { v = m_r.raw(m_r.u16()); }
    void textPair16(std::string& a, std::string& b);
    void user(UserRecord& r);
    // Takes every remaining byte, leaving the reader at its end.
    void rest(Bytes& v) { v = m_r.raw(m_r.remaining()); }
    bool ok() const { return m_r.ok(); }
    // parseMessage() needs this as well as ok(), because a payload longer than its fields reads
    // without any failure.
    bool atEnd() const { return m_r.atEnd(); }

private:
    ByteReader m_r;
};

// Gives a struct its kId; derived structs declare their own kId to reuse a parent's fields under
// another pair.
#define VELMORA_VIDEO_MESSAGE(pair) static constexpr PacketId kId = pair;

// 1/2: status, challenge.
struct Challenge {
    // Payload of 6 bytes: 2 of status, then 4 of challenge.
    VELMORA_VIDEO_MESSAGE(msg::kChallenge)
    std::uint16_t status = 0;
    std::uint32_t challenge = 0;
    template <class V>
    void fields(V& v) {
        v.u16(status);
        v.u32(challenge);
    }
};
struct ChallengeAnswer {
    VELMORA_VIDEO_MESSAGE(msg::kChallengeAnswer)
    std::uint32_t answer = 0;
    template <class V>
    void fields(V& v) {
        v.u32(answer);
    }
};
struct HandshakeDone {
    VELMORA_VIDEO_MESSAGE(msg::kHandshakeDone)
    std::uint16_t status = 0;
    template <class V>
    void fields(V& v) {
        v.u16(status);
    }
};
// 1/5: used when name and password each fit 30 bytes.
struct Login {
    // 30 + 30 + 4 = 64 bytes; a 30-byte name fills its field with no NUL.
    VELMORA_VIDEO_MESSAGE(msg::kLogin)
    std::string name, password;
    std::int32_t encoding = 0;
    template <class V>
    void fields(V& v) {
        v.text(name, kNameField);
        v.text(password, kNameField);
        v.i32(encoding);
    }
};
// 1/17: any name and password that fit the packet.
struct LongLogin {
    // Wire order differs from member order: encoding, one zero byte, both 16-bit lengths, then
    // name and password, so the payload is 9 bytes plus both texts.
    VELMORA_VIDEO_MESSAGE(msg::kLongLogin)
    std::int32_t encoding = 0;
    std::string name, password;
    template <class V>
    void fields(V& v) {
        v.i32(encoding);
        v.zeros(1);
        v.textPair16(name, password);
    }
};
struct LoginAnswer {
    VELMORA_VIDEO_MESSAGE(msg::kLoginAnswer)
    std::uint16_t error = 0;
    // 2 + 40 = 42 bytes.
    UserRecord user;
    template <class V>
    void fields(V& v) {
        v.u16(error);
        v.user(user);
    }
};
struct ServerSettings {
    VELMORA_VIDEO_MESSAGE(msg::kServerSettings)
    std::array<std::int32_t, 15> values{};
    template <class V>
    void fields(V& v) {
        v.values(values);
    }
};
struct DeviceFlags {
    VELMORA_VIDEO_MESSAGE(msg::kDeviceFlags)
    std::int32_t userId = 0;
    std::uint8_t flags = 0;
    template <class V>
    void fields(V& v) {
        v.i32(userId);
        v.u8(flags);
    }
};
struct NoReconnect {
    VELMORA_VIDEO_MESSAGE(msg::kNoReconnect)
    std::uint8_t value = 1;
    template <class V>
    void fields(V& v) {
        v.u8(value);
    }
};
struct EnterRoom {
    VELMORA_VIDEO_MESSAGE(msg::kEnterRoom)
    std::int32_t roomId = 0;
    std::string password;
    std::int32_t encoding = 0;
    template <class V>
    void fields(V& v) {
        // 4 + 30 + 4 = 38 bytes.
        v.i32(roomId);
        v.text(password, kNameField);
        v.i32(encoding);
    }
};
struct EnterAnswer {
    VELMORA_VIDEO_MESSAGE(msg::kEnterAnswer)
    std::int32_t roomId = 0;
    std::int32_t error = 0;
    template <class V>
    void fields(V& v) {
        v.i32(roomId);
        v.i32(error);
    }
};
struct EnterRequest {
    VELMORA_VIDEO_MESSAGE(msg::kEnterRequest)
    std::int32_t room = 0, userId = 0;
    std::string name;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        // The name is cut to 30 bytes when written, making 38 bytes in all.
        v.text(name, kNameField);
    }
};
struct EnterRequestAnswer {
    VELMORA_VIDEO_MESSAGE(msg::kEnterRequestAnswer)
    std::int32_t room = 0, userId = 0;
    std::uint16_t answer = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.u16(answer);
    }
};
struct EnterRequestGone {
    VELMORA_VIDEO_MESSAGE(msg::kEnterRequestGone)
    std::int32_t room = 0, userId = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
    }
};
// 2/5 (initial list) and 2/7 (entered) share the layout.
struct RoomUser {
    VELMORA_VIDEO_MESSAGE(msg::kRoomUser)
    std::int32_t room = 0;
    UserRecord user;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.user(user);
    }
};
struct UserEntered : RoomUser {
    // Only kId differs, so parseMessage<UserEntered>() reads the same 44-byte RoomUser layout.
    static constexpr PacketId kId = msg::kUserEntered;
};
struct RoomListDone {
    VELMORA_VIDEO_MESSAGE(msg::kRoomListDone)
    std::int32_t roomId = 0;
    template <class V>
    void fields(V& v) {
        v.i32(roomId);
    }
};
// 2/8 from the client: room, me, 0.
struct LeaveRequest {
    VELMORA_VIDEO_MESSAGE(msg::kLeave)
    std::int32_t room = 0, userId = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        // Four zero bytes make this 12 bytes against UserLeft's 8, so each parse refuses the
        // other's payload: 12 bytes leave 4 unread for UserLeft, and 8 bytes run short for
        // LeaveRequest.
        v.zeros(4);
    }
};
// 2/8 from the server: room, user.
struct UserLeft {
    VELMORA_VIDEO_MESSAGE(msg::kLeave)
    std::int32_t room = 0, userId = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
    }
};
struct RoomRecord {
    VELMORA_VIDEO_MESSAGE(msg::kRoomRecord)
    std::array<std::int32_t, 14> values{};
    template <class V>
    void fields(V& v) {
        v.values(values);
    }
};
// 2/10, 2/18 and 2/21 share the layout.
struct MicSlot {
    VELMORA_VIDEO_MESSAGE(msg::kMicInitial)
    std::int32_t room = 0;
    std::uint8_t slot = 0;
    std::int32_t userId = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        // The one-byte slot sits between two 4-byte values with no padding, making 9 bytes.
        v.u8(slot);
        v.i32(userId);
    }
};
struct MicGranted : MicSlot {
    // The same 9-byte layout under another pair.
    static constexpr PacketId kId = msg::kMicGranted;
};
struct MicChanged : MicSlot {
    static constexpr PacketId kId = msg::kMicChanged;
};
// 2/17 and 2/20 carry -1.
struct MicAsk {
    VELMORA_VIDEO_MESSAGE(msg::kMicAsk)
    std::int32_t value = -1;
    template <class V>
    void fields(V& v) {
        v.i32(value);
    }
};
struct MicGiveBack : MicAsk {
    // Inherits the -1 default and the 4-byte layout.
    static constexpr PacketId kId = msg::kMicGiveBack;
};
struct UserState {
    VELMORA_VIDEO_MESSAGE(msg::kUserState)
    std::int32_t room = 0, userId = 0, kind = 0, value = 0, extra = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.i32(kind);
        v.i32(value);
        v.i32(extra);
    }
};
struct PrivateChat {
    VELMORA_VIDEO_MESSAGE(msg::kPrivateChat)
    std::int32_t room = 0;
    std::uint8_t type = 0;  // 1 request, 2 answer, 3 exit
    std::int32_t userId = 0, target = 0, code = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.u8(type);
        v.i32(userId);
        v.i32(target);
        v.i32(code);
    }
};
struct ChatMode {
    VELMORA_VIDEO_MESSAGE(msg::kChatMode)
    std::int32_t room = 0, userId = 0;
    // mode is one byte, so the payload is 9 bytes.
    std::uint8_t mode = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.u8(mode);
    }
};
struct ServerValues {
    VELMORA_VIDEO_MESSAGE(msg::kServerValues)
    std::int32_t room = 0;
    // Two 16-bit values after the room make 8 bytes.
    std::uint16_t first = 0, second = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.u16(first);
        v.u16(second);
    }
};
struct TextMessage {
    VELMORA_VIDEO_MESSAGE(msg::kText)
    std::int32_t room = 0, sender = 0, target = 0;
    std::uint8_t secret = 0;
    // Raw bytes rather than std::string, prefixed on the wire by a 16-bit length.
    Bytes text;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(sender);
        v.i32(target);
        v.u8(secret);
        // 13 fixed bytes come before the length-prefixed text.
        v.data16(text);
    }
};
// 3/2: the client names the target, the server the sender, in the same place.
struct RawBuffer {
    VELMORA_VIDEO_MESSAGE(msg::kBuffer)
    std::int32_t user = 0;
    // Prefixed on the wire by a 16-bit length.
    Bytes data;
    template <class V>
    void fields(V& v) {
        v.i32(user);
        v.data16(data);
    }
};
struct ChunkHeader {
    std::uint32_t frame = 0;
    std::uint8_t count = 0;
    std::uint8_t flags = 0;  // bit 7 key frame, bits 0-6 index
    bool key() const { return (flags & 0x80) != 0; }
    // Example: flags 0x85 is a key chunk with index 5, and 0x05 is the same index without the key
    // bit.
    int index() const { return flags & 0x7F; }
};
struct VideoChunk {
    VELMORA_VIDEO_MESSAGE(msg::kVideoChunk)
    std::int32_t room = 0, sender = 0, target = 0;
    ChunkHeader chunk;
    Bytes data;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(sender);
        v.i32(target);
        // The chunk header starts here: kChunkHeaderSize bytes, counting the three zeros below.
        v.u32(chunk.frame);
        v.u8(chunk.count);
        v.u8(chunk.flags);
        // Three padding bytes, skipped on read without being checked.
        v.zeros(3);
        // The data length and the data follow 21 fixed bytes.
        v.data16(data);
    }
};
struct AudioPacket {
    VELMORA_VIDEO_MESSAGE(msg::kAudio)
    std::int32_t room = 0, sender = 0, target = 0;
    Bytes data;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(sender);
        v.i32(target);
        v.data16(data);
    }
};
struct StreamOpen {
    VELMORA_VIDEO_MESSAGE(msg::kStreamOpen)
    std::int32_t room = 0, sender = 0, user = 0;
    // One byte, so kind starts at offset 13 and the payload is 17 bytes.
    std::uint8_t open = 0;
    std::int32_t kind = 0;  // 0 video, 1 audio
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(sender);
        v.i32(user);
        v.u8(open);
        v.i32(kind);
    }
};
struct UdpRegister {
    VELMORA_VIDEO_MESSAGE(msg::kUdpRegister)
    std::int32_t room = 0, userId = 0;
    std::uint32_t localAddress = 0;
    std::uint16_t localPort = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.u32(localAddress);
        v.u16(localPort);
    }
};
struct PeerEndpoints {
    VELMORA_VIDEO_MESSAGE(msg::kPeerEndpoints)
    std::int32_t userId = 0;
    std::uint32_t publicAddress = 0;
    // 16 bytes in all: the id, then each endpoint as a 4-byte address and a 2-byte port.
    std::uint16_t publicPort = 0;
    std::uint32_t localAddress = 0;
    std::uint16_t localPort = 0;
    template <class V>
    void fields(V& v) {
        v.i32(userId);
        v.u32(publicAddress);
        v.u16(publicPort);
        v.u32(localAddress);
        v.u16(localPort);
    }
};
// 4/4, 4/34, 4/35, 4/36: room and user.
struct PeerHello {
    // Defaults to 4/4; passing another pair to encodeMessage() sends the same room-and-user
    // layout.
    VELMORA_VIDEO_MESSAGE(msg::kKeepAlive)
    std::int32_t room = 0, userId = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
    }
};
struct ProbeRequest {
    VELMORA_VIDEO_MESSAGE(msg::kProbeRequest)
    std::int32_t room = 0, userId = 0, target = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.i32(target);
    }
};
struct Relay {
    VELMORA_VIDEO_MESSAGE(msg::kRelay)
    std::int32_t room = 0, user = 0;
    std::uint8_t relay = 0;
    std::int32_t kind = 0;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(user);
        v.u8(relay);
        // The one-byte relay flag puts kind at offset 9, making 13 bytes.
        v.i32(kind);
    }
};
struct WhiteboardOperate {
    VELMORA_VIDEO_MESSAGE(msg::kWhiteboardOperate)
    std::int32_t room = 0, userId = 0, board = 0;
    std::uint8_t operation = 0;
    // A fixed 28 bytes, read whole or not at all, making a 41-byte payload.
    std::array<std::uint8_t, 28> info{};
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.i32(board);
        v.u8(operation);
        v.array(info);
    }
};
struct WhiteboardDraw {
    VELMORA_VIDEO_MESSAGE(msg::kWhiteboardDraw)
    std::int32_t room = 0, userId = 0, board = 0;
    std::uint8_t drawType = 0;
    Bytes data;
    template <class V>
    void fields(V& v) {
        v.i32(room);
        v.i32(userId);
        v.i32(board);
        v.u8(drawType);
        // Length-prefixed drawing bytes after 13 fixed bytes.
        v.data16(data);
    }
};

#undef VELMORA_VIDEO_MESSAGE

// The packet of a message under its own pair (or `id`); nothing when it would exceed the
// payload limit.
template <class M>
std::optional<Bytes> encodeMessage(M message, PacketId id = M::kId) {
    // The message is a copy because fields() takes its members by non-const reference.
    Bytes payload;
    FieldWriter w(payload);
    message.fields(w);
    // Writing fields cannot fail, so only the packet size can make the result empty.
    return encodePacket(id, payload);
}

// A payload read as M; nothing when it is short, long, or an inner length disagrees.
template <class M>
std::optional<M> parseMessage(ByteSpan payload) {
    M message;
    FieldReader r(payload);
    message.fields(r);
    // Example for Challenge: 5 bytes fail the u32 read and 7 bytes leave one byte unread, so both
    // return nothing.
    if (!r.ok() || !r.atEnd()) return std::nullopt;
    return message;
}

// An empty-payload packet (1/1, 1/9, 1/11, 4/2, ...).
inline Bytes emptyPacket(PacketId id) {
    // An empty payload cannot exceed the payload limit, so the result is dereferenced directly.
    return *encodePacket(id, {});
}

// Dotted IPv4 text to the wire number (first part in the highest byte); nothing when not
// a dotted IPv4 address.
std::optional<std::uint32_t> parseIpv4(const std::string& text);
std::string formatIpv4(std::uint32_t address);

// The answer to the server's client-authenticity challenge.
std::uint32_t challengeAnswer(std::uint32_t challenge);

}  // namespace velmora::video
