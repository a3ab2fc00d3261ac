#pragma once
// The member list's rows without widgets: one TUserInfo per member, the player's own row
// first, cell texts with masking, and sorting by a column.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "contract/PluginPublic50.h"

namespace velmora::plugin {

inline constexpr int kUserColumns = 7;

// Column tags: 0 id, 1 name, 2 level, 3 score, 4 gold, 5 watched player, 6 game coins.
struct TUserInfo {
    std::int64_t UserId = 0;
    std::uint8_t Seat = 0;
    std::uint8_t IsPlayer = 0;
    std::uint16_t FaceNum = 0;
    QString Name;
    QString LevelName;
    QString Spare;
    std::int64_t Score = 0;
    std::int64_t Gold = 0;
    std::int64_t GameCoins = 0;
    QString Watched;  // an onlooker's: the nickname of the player at his seat
};

class MemberRows {
public:
    // Texts are UTF-16 here; the share converts GBK names before handing them in.
    void setOwnId(std::int64_t id) { m_ownId = id; }
    std::int64_t ownId() const { return m_ownId; }
    void setHideUserInfo(bool hide) { m_hideUserInfo = hide; }
    bool hideUserInfo() const { return m_hideUserInfo; }

    // Adds the member (the player's own row goes first, others are appended) or refreshes his
    // record in place. Returns the row.
    int upsert(const TUserInfo& info);
    // False when the member has no row.
    bool remove(std::int64_t id);
    void clear() { m_rows.clear(); }
    int rowOf(std::int64_t id) const;  // -1 when absent
    int count() const { return static_cast<int>(m_rows.size()); }
    const TUserInfo& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    TUserInfo* find(std::int64_t id);

    // The text of a cell: "****" in columns 1 to 6 of other members' rows while information is
    // hidden, and always in column 6 of other members' rows.
    QString cellText(int row, int column) const;

    // A click on a column header: unless information is hidden, flips that column's direction
    // and sorts by it (stable). Returns false when nothing was done.
    bool sortByColumn(int column);
    int sortDirection(int column) const;  // 1 ascending next time flips to 0 (descending)

private:
    std::vector<TUserInfo> m_rows;
    std::int64_t m_ownId = 0;
    bool m_hideUserInfo = false;
    std::array<int, kUserColumns> m_direction{1, 1, 1, 1, 1, 1, 1};
};

// A row filled from a member record. `watched` is the onlooker's watched player's nickname.
TUserInfo userInfoFrom(const contract::STRU_PLUGIN_USERINFO& member, const QString& levelName,
                       const QString& watched);

}  // namespace velmora::plugin
