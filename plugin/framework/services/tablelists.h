#pragma once
// The table's id lists, the process-wide mute table and members' display names.

#include <QByteArray>
#include <array>
#include <cstdint>

#include "contract/PluginPublic50.h"

namespace velmora::plugin {

// A list as the server sends it: decimal ids, each followed by a comma ("12,345,").
// An id is in it when "," + id + "," occurs in "," + list.
bool idListContains(const QByteArray& list, std::int64_t id);

// 200 slots shared by every plug-in instance of the process. A member is muted when slot
// (id mod 200) holds exactly his id; two ids with the same remainder displace each other.
// Ids of 0 or below are never muted (a negative id must not index the table).
class MuteTable {
public:
    static constexpr int kSlots = 200;
    static MuteTable& processWide();

    bool isMuted(std::int64_t id) const;
    // False (nothing changes) for an id of 0 or below.
    bool mute(std::int64_t id);
    void unmute(std::int64_t id);
    void clear() { m_slots.fill(0); }

private:
    std::array<std::int64_t, kSlots> m_slots{};
};

inline const QByteArray kMaskedText = QByteArrayLiteral("****");

// A member's name for display, GBK: "****" when names are hidden and the member is not the
// player; otherwise the nickname (at most 24 bytes, up to its first zero) without bytes below
// 0x20.
QByteArray displayName(const contract::STRU_PLUGIN_USERINFO& member, std::int64_t ownId,
                       bool namesHidden);
// A member no longer present: the name kept in the match table when there is one (treated the
// same way), else "<id>".
QByteArray absentDisplayName(std::int64_t id, const QByteArray& matchTableName);
QByteArray stripControlBytes(const QByteArray& name);

}  // namespace velmora::plugin
