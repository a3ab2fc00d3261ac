/*
 * Encodes an animated GIF in memory. setPalette fixes the colour table. Each addFrame maps a
 * frame's pixels to palette indices and appends a control block, an image descriptor and LZW data
 * to m_data. write then wraps that data in the header, the 256-entry global table and a looping
 * extension, and saves it. The palette must be set before the first addFrame, because nearest
 * reads it while each frame is encoded. Index 0 is kept for transparency, and opaque pixels are
 * only ever matched against indices 1 and up.
 */
#pragma once
// A small GIF89a writer shared by the asset generators: global palette, transparent index 0,
// LZW with frequent clears.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

class GifWriter {
public:
    explicit GifWriter(int w, int h) : m_w(w), m_h(h) {}

    void setPalette(const std::vector<QRgb>& colors) { m_palette = colors; }

    void addFrame(const QImage& frame, int delayCs) {
        QByteArray& b = m_data;
        b += '\x21';
        b += '\xF9';
        b += '\x04';
        // Packed byte 0x09 holds disposal method 2 plus the transparency flag.
        b += '\x09';  // restore to background, transparent
        // Delay is in hundredths of a second, so 8 gives 80 ms per frame.
        le16(delayCs);
        // Transparent colour index 0, then the extension's block terminator.
        b += char(0);
        b += char(0);
        b += '\x2C';
        le16(0);
        le16(0);
        le16(m_w);
        le16(m_h);
        // No local colour table and no interlacing; every frame covers the whole m_w × m_h screen
        // from (0, 0).
        b += char(0);
        std::vector<uint8_t> idx;
        idx.reserve(size_t(m_w * m_h));
        // Pixels are read row by row, so the frame image must be at least m_w × m_h.
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) idx.push_back(nearest(frame.pixel(x, y)));
        lzw(idx);
    }

    bool write(const QString& path) {
        QByteArray out = "GIF89a";
        auto le = [&out](int v) {
            out += char(v & 0xFF);
            out += char((v >> 8) & 0xFF);
        };
        le(m_w);
        le(m_h);
        out += char(0xF7);  // global table of 256 entries
        // Background colour index 0 and pixel aspect byte 0.
        out += char(0);
        out += char(0);
        for (int i = 0; i < 256; ++i) {
            // Palette entries past the end are written as black, so the table always has 256
            // colours.
            const QRgb c = i < int(m_palette.size()) ? m_palette[size_t(i)] : 0;
            out += char(qRed(c));
            out += char(qGreen(c));
            out += char(qBlue(c));
        }
        // Looping extension; the two zero bytes after it are a loop count of 0 (repeat forever),
        // and the third zero ends the block.
        out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
        out += char(0);
        out += char(0);
        out += char(0);
        out += m_data;
        out += ';';
        // Creates the target folder first; the result is true only when the file opens and every
        // byte is written.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
    }

private:
    void le16(int v) {
        m_data += char(v & 0xFF);
        m_data += char((v >> 8) & 0xFF);
    }

    // Alpha below 128 maps to transparent index 0. Otherwise the smallest squared RGB distance
    // from index 1 up wins, and the lower index wins ties. Example: (250, 215, 70) against (255,
    // 214, 70) gives 25 + 1 + 0 = 26.
    uint8_t nearest(QRgb px) const {
        if (qAlpha(px) < 128) return 0;
        int best = 1, bestD = INT_MAX;
        for (size_t i = 1; i < m_palette.size(); ++i) {
            const QRgb c = m_palette[i];
            const int dr = qRed(c) - qRed(px), dg = qGreen(c) - qGreen(px),
                      db = qBlue(c) - qBlue(px);
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        return uint8_t(best);
    }

    // Variable-width LZW as GIF wants it: codes start at 9 bits, grow to 12, and the table is
    // cleared when it is full.
    void lzw(const std::vector<uint8_t>& idx) {
        QByteArray bits;
        uint32_t acc = 0;
        int nbits = 0;
        int width = 9;
        // Packs codes least significant bit first; acc never holds more than 7 leftover bits plus
        // one 12-bit code.
        auto put = [&](int code) {
            acc |= uint32_t(code) << nbits;
            nbits += width;
            while (nbits >= 8) {
                bits += char(acc & 0xFF);
                acc >>= 8;
                nbits -= 8;
            }
        };
        std::unordered_map<uint32_t, int> table;
        // 256 is the clear code and 257 end-of-information, so new strings start at 258; every
        // image's stream opens with a clear.
        int next = 258;
        put(256);
        int prefix = -1;
        for (uint8_t v : idx) {
            if (prefix < 0) {
                prefix = v;
                continue;
            }
            // A string is its prefix code followed by one index; prefix codes stay below 4096, so
            // the key fits in 20 bits.
            const uint32_t key = (uint32_t(prefix) << 8) | v;
            const auto it = table.find(key);
            if (it != table.end()) {
                prefix = it->second;
                continue;
            }
            put(prefix);
            if (next < 4096) {
                table.emplace(key, next);
                // Once code 512 is added, later codes are written 10 bits wide; after 1024 they
                // are 11 bits, and at 2048 they reach the 12-bit limit.
                if (next == (1 << width) && width < 12) ++width;
                ++next;
            } else {
                put(256);
                table.clear();
                next = 258;
                width = 9;
            }
            prefix = v;
        }
        if (prefix >= 0) put(prefix);
        put(257);
        if (nbits > 0) bits += char(acc & 0xFF);
        // Minimum code size 8, then the bits in sub-blocks of at most 255 bytes, each led by its
        // length, then a zero-length block ending the image. An empty frame carries only the clear
        // and end codes.
        m_data += char(8);
        for (qsizetype i = 0; i < bits.size(); i += 255) {
            const QByteArray block = bits.mid(i, 255);
            m_data += char(block.size());
            m_data += block;
        }
        m_data += char(0);
    }

    int m_w, m_h;
    std::vector<QRgb> m_palette;
    QByteArray m_data;
};
