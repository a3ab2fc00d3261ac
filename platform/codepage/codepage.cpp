/*
 * Converts text between QString (UTF-16) and the GBK code page (iconv's CP936), and cuts, copies
 * and reads GBK bytes in fixed zero-terminated buffers. Each thread gets its own encoder and
 * decoder, opened on first use. Pure ASCII input skips iconv and goes through Latin-1. Input that
 * cannot be converted becomes "?" and conversion goes on. copyGbkZ encodes with toGbk and trims
 * with gbkPrefixLength, so a double-byte character is never split at the end of the buffer.
 */
#include "platform/codepage/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace velmora::platform {
namespace {

// One converter per direction and thread: iconv_t carries shift state and is not thread-safe.
class Converter {
public:
    // iconv_open answers (iconv_t)-1 when it cannot open a converter; the destructor and valid()
    // test for that value.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Resetting on every hand-out means a conversion left unfinished earlier on this thread cannot
    // affect the next one.
    iconv_t get() {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

Converter& encoder() {
    // The first argument is the target code and the second the source, so this encoder writes GBK
    // from UTF-16LE.
    thread_local Converter c("CP936", "UTF-16LE");
    return c;
}
Converter& decoder() {
    thread_local Converter c("UTF-16LE", "CP936");
    return c;
}

bool isAscii(const char16_t* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] >= 0x80) return false;
    return true;
}

}  // namespace

QByteArray toGbk(const QString& text) {
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Every code unit below 0x80 is the same single byte in GBK, so Latin-1 gives the exact
    // result.
    if (isAscii(src, n)) return text.toLatin1();

    QByteArray out;
    out.reserve(n * 2);
    Converter& conv = encoder();
    // Without a converter every code unit becomes "?", so the length still matches the input in
    // code units.
    if (!conv.valid()) return QByteArray(n, '?');
    iconv_t cd = conv.get();
    char buffer[256];
    // Runs of convertible text go through in one call; a character without a GBK form
    // (one code unit, or a surrogate pair) is replaced by "?" and skipped.
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
    size_t inLeft = static_cast<size_t>(n) * 2;
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // iconv advances all four counters. Whatever it wrote before stopping is appended next,
        // even when it stopped on an error.
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        // A result other than -1 means all input was consumed.
        if (r != static_cast<size_t>(-1)) break;
        // E2BIG only means the 256-byte buffer is full; the next pass starts with an empty buffer
        // at the same `in`.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: the character at `in` has no GBK form.
        const auto* at = reinterpret_cast<const char16_t*>(in);
        qsizetype skip = 1;
        // A valid pair such as D83D DE00 skips 4 bytes, so one "?" stands for the whole character.
        // A lone surrogate, or a high one in the last two bytes, skips 2.
        if (QChar::isHighSurrogate(at[0]) && inLeft >= 4 && QChar::isLowSurrogate(at[1])) skip = 2;
        out.append('?');
        in += skip * 2;
        inLeft -= static_cast<size_t>(skip) * 2;
        // The shift state is reset after the error before conversion resumes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

QString fromGbk(const char* data, qsizetype size) {
    // A zero or negative size gives an empty string.
    if (size <= 0) return {};
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return QString::fromLatin1(data, size);

    QString out;
    out.reserve(size);
    Converter& conv = decoder();
    if (!conv.valid()) return QString(size, QLatin1Char('?'));
    iconv_t cd = conv.get();
    char16_t buffer[256];
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // outPtr advances in bytes; cast back to char16_t* to count the code units written.
        out.append(QStringView(buffer, (reinterpret_cast<char16_t*>(outPtr) - buffer)));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // On an invalid sequence, or a lead byte cut off at the end (EINVAL), one "?" replaces a
        // single byte and decoding resumes at the next byte.
        out.append(QLatin1Char('?'));
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

QString fromGbk(const QByteArray& bytes) {
    return fromGbk(bytes.constData(), bytes.size());
}

// Treats bytes 0x81–0xFE as lead bytes that take the next byte with them. Example: bytes 41 B0 A1
// with limit 2: 'A' gives i=1, then B0 needs 2 and 1+2>2, so 1 is returned.
qsizetype gbkPrefixLength(const QByteArray& bytes, qsizetype limit) {
    if (limit <= 0) return 0;
    const qsizetype n = bytes.size();
    // The whole array fits, so it is returned without a scan.
    if (n <= limit) return n;
    qsizetype i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // A lead byte in the last position counts as one byte, so the scan ends exactly at n.
        const qsizetype width = (b >= 0x81 && b <= 0xFE && i + 1 < n) ? 2 : 1;
        if (i + width > limit) break;
        i += width;
    }
    return i;
}

QByteArray gbkCut(const QByteArray& bytes, qsizetype limit) {
    return bytes.left(gbkPrefixLength(bytes, limit));
}

// `size` includes the terminator: at most size-1 bytes are copied, then '\0'. The return value
// leaves the terminator out. A size of 1 writes only '\0'.
qsizetype copyGbkZ(const QString& text, char* buffer, qsizetype size) {
    if (buffer == nullptr || size <= 0) return 0;
    const QByteArray bytes = toGbk(text);
    const qsizetype n = gbkPrefixLength(bytes, size - 1);
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

QString readGbkZ(const char* buffer, qsizetype size) {
    if (buffer == nullptr || size <= 0) return {};
    // Decoding stops at the first zero byte within `size`. With no zero byte present, all `size`
    // bytes are decoded.
    const void* zero = std::memchr(buffer, '\0', static_cast<size_t>(size));
    const qsizetype n = zero ? static_cast<const char*>(zero) - buffer : size;
    return fromGbk(buffer, n);
}

}  // namespace velmora::platform
