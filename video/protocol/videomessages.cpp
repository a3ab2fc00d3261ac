/*
 * Holds the out-of-line field visitors, the dotted IPv4 conversions and the challenge transform.
 */
#include "video/protocol/videomessages.h"

#include <charconv>

namespace velmora::video {

// Both lengths come before both texts, so the reader can size each raw read before any text byte.
void FieldWriter::textPair16(std::string& a, std::string& b) {
    m_w.u16(static_cast<std::uint16_t>(a.size()));
    m_w.u16(static_cast<std::uint16_t>(b.size()));
    m_w.raw(ByteSpan(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()));
    m_w.raw(ByteSpan(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

void FieldReader::textPair16(std::string& a, std::string& b) {
    const std::size_t na = m_r.u16();
    const std::size_t nb = m_r.u16();
    // A length larger than the bytes left fails the reader and leaves the text empty;
    // parseMessage() then refuses the payload.
    const Bytes ba = m_r.raw(na);
    const Bytes bb = m_r.raw(nb);
    a.assign(ba.begin(), ba.end());
    b.assign(bb.begin(), bb.end());
}

void FieldWriter::user(UserRecord& r) {
    // 4 id bytes, 32 nick bytes and 4 one-byte fields make the 40-byte record.
    m_w.u32(static_cast<std::uint32_t>(r.userId));
    // The nick name field keeps its terminator: at most 31 bytes of text.
    m_w.fixedText(r.nick.substr(0, kNickField - 1), kNickField);
    m_w.u8(r.state);
    m_w.u8(r.camera);
    m_w.u8(r.level);
    m_w.u8(r.chatMode);
}

void FieldReader::user(UserRecord& r) {
    r.userId = static_cast<std::int32_t>(m_r.u32());
    r.nick = m_r.fixedText(kNickField);
    r.state = m_r.u8();
    r.camera = m_r.u8();
    r.level = m_r.u8();
    r.chatMode = m_r.u8();
}

std::optional<std::uint32_t> parseIpv4(const std::string& text) {
    std::uint32_t out = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        unsigned value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        // Each part must be 1 to 3 digits and at most 255; from_chars accepts no sign for an
        // unsigned value, so "-1" and "+1" fail, and "0001" fails by length.
        if (ec != std::errc() || next == p || next - p > 3 || value > 255) return std::nullopt;
        p = next;
        out = (out << 8) | value;
    }
    // Trailing text, such as a fifth part or a port, makes the whole text invalid.
    if (p != end) return std::nullopt;
    return out;
}

std::string formatIpv4(std::uint32_t a) {
    return std::to_string(a >> 24) + '.' + std::to_string((a >> 16) & 255) + '.' +
           std::to_string((a >> 8) & 255) + '.' + std::to_string(a & 255);
}

std::uint32_t challengeAnswer(std::uint32_t challenge) {
    // Rotate left by 7 and mix in a fixed word; both sides link this one function.
    const std::uint32_t rotated = (challenge << 7) | (challenge >> 25);
    return rotated ^ 0x5A3C96E1u;
}

}  // namespace velmora::video
