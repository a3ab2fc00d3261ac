#pragma once
// The level table from the game's ini, section "Level": "LevelCount", then "Level%dScore" and
// "Level%dName" for 1..LevelCount. The first level's score is lowered to -2147483647 so that
// every score has a level; an empty table gives every score an empty name.

#include <QString>
#include <cstdint>
#include <vector>

namespace velmora::platform {
class IniFile;
}

namespace velmora::plugin {

struct TLevelNode {
    std::int64_t Score = 0;
    QString Name;
};

class LevelTable {
public:
    static constexpr std::int64_t kFloor = -2147483647;
    // More levels than this in a file are not read (a bad count must not allocate without bound).
    static constexpr int kMaxLevels = 1000;

    void load(const platform::IniFile& gameIni);
    void setLevels(std::vector<TLevelNode> levels);  // applies the floor to the first entry
    // The name of the last level, in file order, whose score is at most `value`.
    QString nameFor(std::int64_t value) const;
    const std::vector<TLevelNode>& levels() const { return m_levels; }

private:
    std::vector<TLevelNode> m_levels;
};

}  // namespace velmora::plugin
