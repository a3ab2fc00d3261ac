#pragma once
// The player's table options as they live in the plug-in's user ini (section "Option"): which
// check box of the option panel stands for which key, their defaults, and reading and writing
// them. Booleans are stored as "1" and "0"; any other integer text reads as true when it is not
// 0, and text that is not a number reads as the default.

#include <QString>
#include <vector>

namespace velmora::platform {
class IniFile;
}

namespace velmora::plugin {

inline const QString kOptionSection = QStringLiteral("Option");

// One check box of the option panel.
struct OptionItem {
    QString key;          // ini key in section "Option"
    QString box;          // the check box's component name
    QString caption;      // shown beside the box
    bool initialChecked;  // the box's state when the panel is created
};

// The nine boxes, in the order the panel shows them.
const std::vector<OptionItem>& optionItems();
const OptionItem* findOptionItem(const QString& key);

struct PluginOptions {
    bool haveSound = true;          // HaveSound (share: sounds on)
    bool openMusic = true;          // OpenMusic
    bool haveCardTypeSound = true;  // HaveCardTypeSound
    bool canLook = true;            // CanLook (user panel: onlookers allowed)
    bool noShowScores = false;      // NoShowScores
    bool noShowInfo = false;        // NoShowInfo
    bool backFetch = true;          // BackFetch
    bool showExplode = true;        // ShowExplode
    bool bigCard = false;           // BigCard
    int backGroundType = 0;         // BackGroundType (0..2)
    bool needShout = true;          // NeedShout (read by the share only)

    bool value(const QString& key) const;  // false for an unknown key
    void setValue(const QString& key, bool on);
    bool operator==(const PluginOptions&) const = default;
};

bool readIniBool(const platform::IniFile& ini, const QString& section, const QString& key,
                 bool fallback);

// Reads every option; a missing or bad key keeps the value `defaults` holds.
PluginOptions readPluginOptions(const platform::IniFile& ini,
                                const PluginOptions& defaults = PluginOptions());

// Writes the nine box keys as Booleans (what the panel's OK writes); false when the file
// cannot be written.
bool writePluginOptions(platform::IniFile& ini, const PluginOptions& options);

// The next background on the topic button: (current + 1) mod 3, written as "BackGroundType".
int nextBackgroundType(int current);
bool writeBackgroundType(platform::IniFile& ini, int type);

}  // namespace velmora::plugin
