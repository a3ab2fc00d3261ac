#pragma once
// The video server's packet: a 5-byte header (marker 0x01, command, sub-command, 16-bit payload
// length) and a payload of at most 1023 bytes. The same packet travels over TCP (framed by
// StreamFramer) and as one UDP datagram.

#include <optional>

#include "video/protocol/videobytes.h"

namespace velmora::video {

inline constexpr std::uint8_t kMarker = 0x01;
inline constexpr std::size_t kHeaderSize = 5;
// No payload of 1024 bytes or more is accepted or produced.
inline constexpr std::size_t kMaxPayload = 1023;
inline constexpr std::size_t kMaxPacket = kHeaderSize + kMaxPayload;
// Text, raw buffers and media data carry at most this many bytes.
inline constexpr std::size_t kMaxData = 1000;

struct PacketId {
    std::uint8_t command = 0;
    std::uint8_t sub = 0;
    friend constexpr bool operator==(PacketId, PacketId) = default;
};

struct Endpoint {
    std::uint32_t address = 0;  // first part of the dotted form in the highest byte
    std::uint16_t port = 0;
    bool valid() const { return address != 0 && port != 0; }
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

struct Packet {
    PacketId id;
    Bytes payload;
};

// Header plus payload; nothing when the payload is longer than kMaxPayload.
std::optional<Bytes> encodePacket(PacketId id, ByteSpan payload);
// Exactly one packet (a datagram): marker, a length below 1024 and a length that matches the
// bytes that follow. Anything else is nothing.
std::optional<Packet> decodeDatagram(ByteSpan datagram);

}  // namespace velmora::video
