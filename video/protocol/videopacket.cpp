/*
 * Turns a packet id and payload into the wire form (5-byte header, then payload) and back.
 * Decoding accepts a datagram only when it holds exactly one whole packet, with a length field
 * equal to the bytes after the header.
 */
#include "video/protocol/videopacket.h"

namespace velmora::video {

std::optional<Bytes> encodePacket(PacketId id, ByteSpan payload) {
    if (payload.size() > kMaxPayload) return std::nullopt;
    Bytes out;
    out.reserve(kHeaderSize + payload.size());
    ByteWriter w(out);
    w.u8(kMarker);
    w.u8(id.command);
    w.u8(id.sub);
    w.u16(static_cast<std::uint16_t>(payload.size()));
    w.raw(payload);
    return out;
}

std::optional<Packet> decodeDatagram(ByteSpan datagram) {
    if (datagram.size() < kHeaderSize || datagram[0] != kMarker) return std::nullopt;
    // The length is little-endian: bytes 3 and 4 of 0x10 0x00 give 16.
    const std::size_t length = static_cast<std::size_t>(datagram[3] | (datagram[4] << 8));
    if (length > kMaxPayload || datagram.size() - kHeaderSize != length) return std::nullopt;
    return Packet{{datagram[1], datagram[2]},
                  Bytes(datagram.begin() + kHeaderSize, datagram.end())};
}

}  // namespace velmora::video
