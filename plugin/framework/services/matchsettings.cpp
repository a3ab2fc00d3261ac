/*
 * Decodes 3/17 payloads into the header values, the settings block, a flag byte and the match
 * table, and reads fields back out of the block by fixed offsets. apply overwrites header, block
 * and flag first and only then checks whether the table part is usable, so a short payload or a
 * bad count leaves the previous table while the rest is updated.
 */
#include "plugin/framework/services/matchsettings.h"

#include <QtEndian>
#include <algorithm>

#include "platform/codepage/codepage.h"

namespace velmora::plugin {

namespace {
constexpr int kHeaderEnd = 19;  // [2..17] four integers, [18] a byte
constexpr int kBlockAt = 19;
constexpr int kFlag2At = 147;
constexpr int kCountAt = 148;
constexpr int kEntriesAt = 152;

std::int32_t readInt32(const char* p) {
    return qFromLittleEndian<qint32>(p);
}
}  // namespace

MatchSettings::MatchSettings() {
    reset();
}

void MatchSettings::reset() {
    m_block.fill(0);
    // Offset 4 is PointMultiple, which defaults to 1.
    qToLittleEndian<qint32>(1, m_block.data() + 4);
    m_header = {1, 0, 1, 0};
    m_headerByte = 0;
    m_flag2 = 0;
    m_table.clear();
}

bool MatchSettings::apply(const QByteArray& p) {
    // 148 bytes cover byte 0 through the flag at 147, so every fixed read before the count is in
    // range.
    if (p.size() < kCountAt || quint8(p[0]) != kPeerMatchSettings) return false;
    static_assert(kHeaderEnd == kBlockAt);
    for (int i = 0; i < 4; ++i) m_header[std::size_t(i)] = readInt32(p.constData() + 2 + 4 * i);
    m_headerByte = quint8(p[18]);
    std::copy(p.constData() + kBlockAt, p.constData() + kBlockAt + kRoomSettingsSize,
              m_block.begin());
    m_flag2 = quint8(p[kFlag2At]);
    if (p.size() < kEntriesAt) return true;
    const std::int32_t count = readInt32(p.constData() + kCountAt);
    if (count < 0 || count > kMaxMatchEntries) return true;
    // Only whole 67-byte entries are read: a 296-byte payload holds (296-152)/67 = 2, so a count
    // of 3 reads 2.
    const int fits = int((p.size() - kEntriesAt) / kMatchEntrySize);
    m_table.clear();
    for (int i = 0; i < std::min(count, fits); ++i) {
        const char* e = p.constData() + kEntriesAt + i * kMatchEntrySize;
        MatchEntry m;
        m.memberId = qFromLittleEndian<qint64>(e);
        const QByteArray name(e + 8, 24);
        const qsizetype end = name.indexOf('\0');
        m.name = end < 0 ? name : name.left(end);
        // Entry layout: id at 0, name at 8, finished flag at 36 (only the value 1 counts), rounds
        // at 37; the remaining bytes are kept only in raw.
        m.finished = quint8(e[36]) == 1;
        m.roundsPlayed = readInt32(e + 37);
        m.raw = QByteArray(e, kMatchEntrySize);
        m_table.push_back(m);
    }
    return true;
}

void MatchSettings::applyRoomSettings(std::int32_t pointMultiple, std::int32_t goldMultiple,
                                      bool matchRoom, bool hideUserInfo, bool chatOff) {
    qToLittleEndian<qint32>(pointMultiple, m_block.data() + 4);
    qToLittleEndian<qint32>(goldMultiple, m_block.data() + 8);
    m_block[40] = matchRoom ? 1 : 0;
    m_block[41] = hideUserInfo ? 1 : 0;
    m_block[42] = chatOff ? 1 : 0;
}

std::int32_t MatchSettings::int32At(int offset) const {
    return qFromLittleEndian<qint32>(m_block.data() + offset);
}

QString MatchSettings::shortStringAt(int offset, int maxChars, const char* fallback) const {
    // The first byte is a length capped by the field size; the caps keep each read inside the
    // block: 45+1+41 = 87, 87+1+20 = 108 and 108+1+19 = 128.
    const int len = std::min<int>(m_block[std::size_t(offset)], maxChars);
    const QString s =
        platform::fromGbk(reinterpret_cast<const char*>(m_block.data()) + offset + 1, len);
    return s.isEmpty() ? QString::fromUtf8(fallback) : s;
}

QString MatchSettings::gameCoinName() const {
    return shortStringAt(45, 41, "游戏币");
}
QString MatchSettings::goldName() const {
    return shortStringAt(87, 20, "金币");
}
QString MatchSettings::scoreName() const {
    return shortStringAt(108, 19, "积分");
}

const MatchEntry* MatchSettings::find(std::int64_t id) const {
    for (const MatchEntry& e : m_table)
        if (e.memberId == id) return &e;
    return nullptr;
}

QByteArray MatchSettings::matchName(std::int64_t id) const {
    const MatchEntry* e = find(id);
    return e ? e->name : QByteArray();
}

std::int32_t MatchSettings::roundsPlayed(std::int64_t id) const {
    const MatchEntry* e = find(id);
    return e ? e->roundsPlayed : 0;
}

int MatchSettings::unfinishedCount() const {
    return int(std::count_if(m_table.begin(), m_table.end(),
                             [](const MatchEntry& e) { return !e.finished; }));
}

bool MatchSettings::mayLeaveMatch(std::int64_t id) const {
    const MatchEntry* e = find(id);
    // Members outside the table, finished ones, and those with no rounds or all required rounds
    // played may leave.
    if (!e || e->finished || e->roundsPlayed < 1 || e->roundsPlayed >= requiredRounds())
        return true;
    // Mid-match, leaving is allowed only while fewer unfinished players remain than the minimum;
    // with a minimum of 4 and 4 unfinished it is refused.
    return unfinishedCount() < minPlayerCount();
}

std::optional<QByteArray> readTipText(const QByteArray& p) {
    if (p.isEmpty() || quint8(p[0]) != kPeerTip) return std::nullopt;
    // mid stops at the payload's end, so a payload of only the kind byte yields an empty text
    // rather than nothing.
    QByteArray text = p.mid(1, 500);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0) text.truncate(end);
    return text;
}

}  // namespace velmora::plugin
