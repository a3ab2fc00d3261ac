/*
 * Appends each read to one buffer and consumes packets from a start offset. feed() compacts the
 * buffer only occasionally instead of after every packet.
 */
#include "video/protocol/streamframer.h"

#include <algorithm>

namespace velmora::video {

void StreamFramer::feed(ByteSpan bytes) {
    // Compacts once everything is consumed or the consumed prefix exceeds kMaxPacket, which keeps
    // the erase cost bounded.
    if (m_start > 0 && (m_start >= m_buffer.size() || m_start > kMaxPacket)) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<Packet> StreamFramer::next() {
    for (;;) {
        const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start);
        const auto marker = std::find(begin, m_buffer.end(), kMarker);
        const std::size_t skipped = static_cast<std::size_t>(marker - begin);
        m_dropped += skipped;
        m_start += skipped;
        const std::size_t available = m_buffer.size() - m_start;
        if (available < kHeaderSize) {
            // An empty remainder resets the buffer; a partial header is kept for the next feed().
            if (available == 0) clear();
            return std::nullopt;
        }
        const std::uint8_t* head = m_buffer.data() + m_start;
        const std::size_t length = static_cast<std::size_t>(head[3] | (head[4] << 8));
        // An implausible length means this marker did not start a packet: skip one byte and search
        // again.
        if (length > kMaxPayload) {
            ++m_start;
            ++m_dropped;
            continue;
        }
        // The marker stays at m_start, so the next call finds it again without counting any bytes
        // as dropped.
        if (available < kHeaderSize + length) return std::nullopt;
        Packet packet{{head[1], head[2]}, Bytes(head + kHeaderSize, head + kHeaderSize + length)};
        m_start += kHeaderSize + length;
        return packet;
    }
}

std::size_t StreamFramer::takeDropped() {
    const std::size_t n = m_dropped;
    m_dropped = 0;
    return n;
}

void StreamFramer::clear() {
    m_buffer.clear();
    m_start = 0;
}

}  // namespace velmora::video
