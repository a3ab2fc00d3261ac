#pragma once
// Cuts packets out of a TCP byte stream. Bytes before a marker 0x01 are dropped; a header whose
// length is 1024 or more is a false start and costs its marker byte; a packet is taken out once
// all of it has arrived. The buffer never holds more than one packet plus the bytes of one read.

#include "video/protocol/videopacket.h"

namespace velmora::video {

class StreamFramer {
public:
    void feed(ByteSpan bytes);
    // The next whole packet, or nothing until more bytes arrive.
    std::optional<Packet> next();
    // Bytes dropped as garbage or false starts since the last call (for the log).
    std::size_t takeDropped();
    std::size_t buffered() const { return m_buffer.size() - m_start; }
    void clear();

private:
    Bytes m_buffer;
    std::size_t m_start = 0;
    std::size_t m_dropped = 0;
};

}  // namespace velmora::video
