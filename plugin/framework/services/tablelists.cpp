/*
 * Helpers for the table's comma-terminated id lists, a fixed-size mute table shared across the
 * process, and the GBK display names of members. displayName and absentDisplayName both pass their
 * result through stripControlBytes.
 */
#include "plugin/framework/services/tablelists.h"

namespace velmora::plugin {

bool idListContains(const QByteArray& list, std::int64_t id) {
    // Prepending a comma lets the first id match too. In "12,345,", id 345 is found through
    // ",345,", while 34 and 45 are not.
    const QByteArray needle = ',' + QByteArray::number(static_cast<qlonglong>(id)) + ',';
    return (',' + list).contains(needle);
}

MuteTable& MuteTable::processWide() {
    static MuteTable table;
    return table;
}

bool MuteTable::isMuted(std::int64_t id) const {
    if (id <= 0) return false;
    // Only a slot holding exactly this id counts as muted. Id 205 shares slot 5 with id 5, but
    // only whichever was muted last is reported as muted.
    return m_slots[static_cast<std::size_t>(id % kSlots)] == id;
}

bool MuteTable::mute(std::int64_t id) {
    if (id <= 0) return false;
    // A later id with the same remainder silently replaces the one stored.
    m_slots[static_cast<std::size_t>(id % kSlots)] = id;
    return true;
}

void MuteTable::unmute(std::int64_t id) {
    if (id <= 0) return;
    std::int64_t& s = m_slots[static_cast<std::size_t>(id % kSlots)];
    // Unmuting leaves the slot alone when another id has since taken it.
    if (s == id) s = 0;
}

QByteArray stripControlBytes(const QByteArray& name) {
    QByteArray out;
    out.reserve(name.size());
    for (char c : name) {
        // Only bytes 0x00 to 0x1F are dropped. Bytes 0x80 and above, which GBK uses for
        // double-byte characters, are kept.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out;
}

QByteArray displayName(const contract::STRU_PLUGIN_USERINFO& member, std::int64_t ownId,
                       bool namesHidden) {
    if (namesHidden && member.UserId != ownId) return kMaskedText;
    // The nickname is a fixed-size buffer; with no zero inside it, the whole buffer is used.
    const QByteArray raw(member.NickName, contract::kNickNameSize);
    const qsizetype end = raw.indexOf('\0');
    return stripControlBytes(end < 0 ? raw : raw.left(end));
}

QByteArray absentDisplayName(std::int64_t id, const QByteArray& matchTableName) {
    const QByteArray name = stripControlBytes(matchTableName);
    if (!name.isEmpty()) return name;
    return '<' + QByteArray::number(static_cast<qlonglong>(id)) + '>';
}

}  // namespace velmora::plugin
