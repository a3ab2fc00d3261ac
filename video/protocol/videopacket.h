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
