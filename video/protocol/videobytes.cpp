/*
 * Implements the writer's padded text and the reader's checked reads. Every read goes through
 * take(), which tests for room without moving the position.
 */
#include "video/protocol/videobytes.h"

#include <algorithm>

namespace velmora::video {

void ByteWriter::fixedText(const std::string& text, std::size_t width) {
    // Example: "abc" at width 5 writes a, b, c, 0, 0; "abcdef" at width 5 writes a to e with no
    // NUL.
    const std::size_t n = std::min(text.size(), width);
    m_out.insert(m_out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    zeros(width - n);
}

bool ByteReader::take(std::size_t count) {
    // m_pos never exceeds the span size, so the subtraction cannot wrap; once m_ok is false, every
    // later take() fails.
    if (!m_ok || m_in.size() - m_pos < count) {
        m_ok = false;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8() {
    if (!take(1)) return 0;
    return m_in[m_pos++];
}

std::uint16_t ByteReader::u16() {
    if (!take(2)) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(m_in[m_pos] | (m_in[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

std::uint32_t ByteReader::u32() {
    const std::uint32_t low = u16();
    const std::uint32_t high = u16();
    // The low half is read first; if either half failed, the result is 0 rather than a partial
    // value.
    return m_ok ? (low | (high << 16)) : 0;
}

Bytes ByteReader::raw(std::size_t count) {
    if (!take(count)) return {};
    Bytes out(m_in.begin() + static_cast<std::ptrdiff_t>(m_pos),
              m_in.begin() + static_cast<std::ptrdiff_t>(m_pos + count));
    m_pos += count;
    return out;
}

std::string ByteReader::fixedText(std::size_t width) {
    if (!take(width)) return {};
    const auto begin = m_in.begin() + static_cast<std::ptrdiff_t>(m_pos);
    // Example: width 4 over 'a', 'b', 0, 'c' gives "ab" but still consumes all 4 bytes, keeping
    // later fields in place.
    const auto end = std::find(begin, begin + static_cast<std::ptrdiff_t>(width), std::uint8_t{0});
    m_pos += width;
    return std::string(begin, end);
}

void ByteReader::skip(std::size_t count) {
    if (take(count)) m_pos += count;
}

}  // namespace velmora::video
