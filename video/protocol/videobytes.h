#pragma once
// Little-endian byte writing and bounds-checked reading for the video packets. A reader never
// reads past its span: every read reports failure instead, and a failed reader stays failed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::video {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

class ByteWriter {
public:
    explicit ByteWriter(Bytes& out) : m_out(out) {}
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void raw(ByteSpan bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }
    // A NUL-padded text field of `width` bytes; a longer text is cut (no terminator when full).
    void fixedText(const std::string& text, std::size_t width);
    void zeros(std::size_t count) { m_out.insert(m_out.end(), count, 0); }

private:
    Bytes& m_out;
};

class ByteReader {
public:
    explicit ByteReader(ByteSpan in) : m_in(in) {}
    bool ok() const { return m_ok; }
    std::size_t remaining() const { return m_ok ? m_in.size() - m_pos : 0; }
    bool atEnd() const { return m_ok && m_pos == m_in.size(); }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    // `count` bytes; empty (and failed) when fewer remain.
    Bytes raw(std::size_t count);
    // A NUL-padded text field: the bytes before the first NUL, at most `width`.
    std::string fixedText(std::size_t width);
    void skip(std::size_t count);

private:
    bool take(std::size_t count);
    ByteSpan m_in;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace velmora::video
