/*
 * Reads the level table from the ini and maps a score to a level name; load and setLevels both end
 * with the floor applied to the first entry, which nameFor relies on.
 */
#include "plugin/framework/services/leveltable.h"

#include <algorithm>

#include "platform/ini/inifile.h"

namespace velmora::plugin {

void LevelTable::load(const platform::IniFile& ini) {
    const QString section = QStringLiteral("Level");
    const int count =
        std::clamp(ini.readInteger(section, QStringLiteral("LevelCount"), 0), 0, kMaxLevels);
    std::vector<TLevelNode> levels;
    levels.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        bool ok = false;
        // A missing or non-numeric score becomes 0.
        const qint64 score =
            ini.readString(section, QStringLiteral("Level%1Score").arg(i), QStringLiteral("0"))
                .trimmed()
                .toLongLong(&ok);
        levels.push_back(
            {ok ? score : 0, ini.readString(section, QStringLiteral("Level%1Name").arg(i))});
    }
    setLevels(std::move(levels));
}

void LevelTable::setLevels(std::vector<TLevelNode> levels) {
    m_levels = std::move(levels);
    if (!m_levels.empty()) m_levels.front().Score = kFloor;
}

QString LevelTable::nameFor(std::int64_t value) const {
    QString name;
    // Every level is scanned and the last match wins, so with scores floor, 100, 50 a value of 120
    // gets the third name, not the second.
    for (const TLevelNode& node : m_levels) {
        if (node.Score <= value) name = node.Name;
    }
    // A score below the floor (possible with Int64 scores) still gets the first level.
    if (name.isEmpty() && !m_levels.empty() && value < kFloor) name = m_levels.front().Name;
    return name;
}

}  // namespace velmora::plugin
