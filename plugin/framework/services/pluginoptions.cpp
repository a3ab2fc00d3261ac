/*
 * Maps the option panel's check boxes to ini keys and to the fields of PluginOptions, and reads
 * and writes them in the "Option" section. optionItems is the single ordered list that reading and
 * writing walk. slot is a name-to-member table that lets value and setValue reach a field by its
 * key. NeedShout and BackGroundType sit outside the nine-box list, so reading handles them
 * separately and writePluginOptions writes neither.
 */
#include "plugin/framework/services/pluginoptions.h"

#include "platform/ini/inifile.h"

namespace velmora::plugin {

const std::vector<OptionItem>& optionItems() {
    // Built once on first call. The returned reference stays valid for the process, which
    // findOptionItem relies on when it hands out pointers into it.
    static const std::vector<OptionItem> items = {
        {QStringLiteral("HaveSound"), QStringLiteral("CheckBoxHaveSound"),
         QStringLiteral("开启音效"), true},
        {QStringLiteral("OpenMusic"), QStringLiteral("chkOpenMusic"),
         QStringLiteral("开启背景音乐"), true},
        {QStringLiteral("HaveCardTypeSound"), QStringLiteral("chkTKSound"),
         QStringLiteral("开启出牌音效"), true},
        {QStringLiteral("CanLook"), QStringLiteral("CheckBoxCanLook"), QStringLiteral("允许旁观"),
         true},
        {QStringLiteral("NoShowScores"), QStringLiteral("CheckBoxNoShowScores"),
         QStringLiteral("不显示得分框"), false},
        {QStringLiteral("NoShowInfo"), QStringLiteral("CheckBoxNoShowInfo"),
         QStringLiteral("不显示聊天框"), false},
        {QStringLiteral("BackFetch"), QStringLiteral("CheckBoxBackFetch"),
         QStringLiteral("逆时针出牌"), true},
        {QStringLiteral("ShowExplode"), QStringLiteral("CheckBoxShowExplode"),
         QStringLiteral("显示爆炸效果"), true},
        {QStringLiteral("BigCard"), QStringLiteral("CheckBoxBigCard"), QStringLiteral("使用大牌"),
         false},
    };
    return items;
}

// Linear, case-insensitive search; returns a pointer into the static list, or null for a key with
// no box.
const OptionItem* findOptionItem(const QString& key) {
    for (const OptionItem& item : optionItems()) {
        if (item.key.compare(key, Qt::CaseInsensitive) == 0) return &item;
    }
    return nullptr;
}

namespace {
// Maps an ini key, case-insensitively, to the matching bool field of o. It holds ten entries (the
// nine boxes plus NeedShout), so NeedShout works through value and setValue even though it has no
// box. backGroundType is not a bool and has no entry.
bool* slot(PluginOptions& o, const QString& key) {
    const struct {
        const char* name;
        bool PluginOptions::*member;
    } map[] = {
        {"HaveSound", &PluginOptions::haveSound},
        {"OpenMusic", &PluginOptions::openMusic},
        {"HaveCardTypeSound", &PluginOptions::haveCardTypeSound},
        {"CanLook", &PluginOptions::canLook},
        {"NoShowScores", &PluginOptions::noShowScores},
        {"NoShowInfo", &PluginOptions::noShowInfo},
        {"BackFetch", &PluginOptions::backFetch},
        {"ShowExplode", &PluginOptions::showExplode},
        {"BigCard", &PluginOptions::bigCard},
        {"NeedShout", &PluginOptions::needShout},
    };
    for (const auto& m : map) {
        if (key.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &(o.*m.member);
    }
    return nullptr;
}
}  // namespace

bool PluginOptions::value(const QString& key) const {
    // slot needs a non-const object, but only the pointed-to value is read here, so the const
    // object is not modified.
    bool* p = slot(const_cast<PluginOptions&>(*this), key);
    return p ? *p : false;
}

void PluginOptions::setValue(const QString& key, bool on) {
    if (bool* p = slot(*this, key)) *p = on;
}

bool readIniBool(const platform::IniFile& ini, const QString& section, const QString& key,
                 bool fallback) {
    // Trimmed before parsing, so " 2 " parses as 2 and reads as true. "TRUE" reads as true, while
    // text such as "yes" or "1.0" falls back.
    const QString text = ini.readString(section, key).trimmed();
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (ok) return v != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return fallback;
}

PluginOptions readPluginOptions(const platform::IniFile& ini, const PluginOptions& defaults) {
    PluginOptions o = defaults;
    for (const OptionItem& item : optionItems()) {
        // Each box's fallback is the default object's field, so a missing or bad key keeps what
        // defaults holds.
        o.setValue(item.key, readIniBool(ini, kOptionSection, item.key, defaults.value(item.key)));
    }
    // NeedShout is not in optionItems, so the loop above never reads it.
    o.needShout = readIniBool(ini, kOptionSection, QStringLiteral("NeedShout"), defaults.needShout);
    o.backGroundType =
        ini.readInteger(kOptionSection, QStringLiteral("BackGroundType"), defaults.backGroundType);
    // Values outside 0..2 are replaced by the default rather than clamped; a stored 5 becomes
    // defaults.backGroundType.
    if (o.backGroundType < 0 || o.backGroundType > 2) o.backGroundType = defaults.backGroundType;
    return o;
}

bool writePluginOptions(platform::IniFile& ini, const PluginOptions& options) {
    bool ok = true;
    for (const OptionItem& item : optionItems()) {
        // The write comes before `&& ok`, so one failed write does not stop the remaining keys
        // from being written. The overall result is still false.
        ok = ini.writeString(kOptionSection, item.key,
                             options.value(item.key) ? QStringLiteral("1") : QStringLiteral("0")) &&
             ok;
    }
    return ok;
}

int nextBackgroundType(int current) {
    // Adding 3 after the C++ remainder keeps negative inputs in range. Current 2 gives (2+4)%3 =
    // 0; current -1 gives (-1+4)%3 = 0; current 4 gives (1+4)%3 = 2.
    return ((current % 3) + 3 + 1) % 3;
}

bool writeBackgroundType(platform::IniFile& ini, int type) {
    return ini.writeInteger(kOptionSection, QStringLiteral("BackGroundType"), type);
}

}  // namespace velmora::plugin
