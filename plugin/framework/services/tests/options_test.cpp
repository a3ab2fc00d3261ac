/*
 * Tests sizeClassFor and the plug-in option helpers: the nine option boxes with their ini keys and
 * initial states, reading and writing the [Option] section through IniFile, and the background
 * cycle. Reading starts from the defaults and changes only the values it can parse. So a missing
 * file or a bad value leaves the default in place.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ini/inifile.h"
#include "plugin/framework/services/pluginoptions.h"
#include "plugin/framework/services/sizeclass.h"

using namespace velmora::plugin;
using velmora::platform::IniFile;

TEST(SizeClass, BoundariesOfTheThreeClasses) {
    struct Case {
        int w, h, expected;
    } cases[] = {
        {1251, 901, 3}, {1250, 901, 1}, {1251, 900, 1},  {954, 800, 2}, {955, 800, 1},
        {1000, 700, 2}, {1000, 701, 1}, {1920, 1080, 3}, {800, 600, 2}, {2000, 700, 2},
    };
    // Each case sits one pixel either side of a limit: 1250 by 900 for class 3, and 954 by 800 or
    // a height of 700 for class 2.
    for (const Case& c : cases) {
        EXPECT_EQ(sizeClassFor(c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
}

TEST(PluginOptions, BoxesMapToTheirKeysAndInitialStates) {
    struct Case {
        const char* key;
        const char* box;
        bool initial;
    } cases[] = {
        {"HaveSound", "CheckBoxHaveSound", true},
        {"OpenMusic", "chkOpenMusic", true},
        {"HaveCardTypeSound", "chkTKSound", true},
        {"CanLook", "CheckBoxCanLook", true},
        {"NoShowScores", "CheckBoxNoShowScores", false},
        {"NoShowInfo", "CheckBoxNoShowInfo", false},
        {"BackFetch", "CheckBoxBackFetch", true},
        {"ShowExplode", "CheckBoxShowExplode", true},
        {"BigCard", "CheckBoxBigCard", false},
    };
    // The table lists all nine boxes; NeedShout is read from the file but has no box.
    ASSERT_EQ(optionItems().size(), std::size(cases));
    const PluginOptions defaults;
    for (const Case& c : cases) {
        const OptionItem* item = findOptionItem(QString::fromLatin1(c.key));
        ASSERT_NE(item, nullptr) << c.key;
        EXPECT_EQ(item->box, QString::fromLatin1(c.box));
        EXPECT_EQ(item->initialChecked, c.initial) << c.key;
        EXPECT_EQ(defaults.value(item->key), c.initial) << c.key;
    }
    EXPECT_EQ(findOptionItem(QStringLiteral("NeedShout")), nullptr);
}

TEST(PluginOptions, MissingFileGivesDefaultsAndBadValuesKeepThem) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Quellmark.ini");
    EXPECT_EQ(readPluginOptions(IniFile(path)), PluginOptions());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[Option]\r\nHaveSound=0\r\nBigCard=1\r\nCanLook=maybe\r\nBackFetch=false\r\n"
        "BackGroundType=7\r\nNeedShout=0\r\nShowExplode=-1\r\n");
    f.close();
    // "0" and "false" both read as false and "1" as true, while ShowExplode=-1 still ends up true.
    const PluginOptions o = readPluginOptions(IniFile(path));
    EXPECT_FALSE(o.haveSound);
    EXPECT_TRUE(o.bigCard);
    EXPECT_TRUE(o.canLook);  // bad text: default
    EXPECT_FALSE(o.backFetch);
    EXPECT_EQ(o.backGroundType, 0);  // out of range: default
    EXPECT_FALSE(o.needShout);
    EXPECT_TRUE(o.showExplode);
}

TEST(PluginOptions, WriteThenReadRoundTripsEveryBox) {
    QTemporaryDir dir;
    IniFile ini(dir.path() + QStringLiteral("/u.ini"));
    PluginOptions o;
    // Every box is flipped from its initial state, so each value differs from the default and a
    // key skipped on write would show up on read.
    for (const OptionItem& item : optionItems()) o.setValue(item.key, !item.initialChecked);
    ASSERT_TRUE(writePluginOptions(ini, o));
    // Booleans are written as "1" and "0".
    EXPECT_EQ(ini.readString(kOptionSection, QStringLiteral("BigCard")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(kOptionSection, QStringLiteral("HaveSound")), QStringLiteral("0"));
    EXPECT_EQ(readPluginOptions(ini), o);
}

TEST(PluginOptions, TopicCyclesThroughThreeBackgrounds) {
    EXPECT_EQ(nextBackgroundType(0), 1);
    EXPECT_EQ(nextBackgroundType(1), 2);
    EXPECT_EQ(nextBackgroundType(2), 0);
    QTemporaryDir dir;
    IniFile ini(dir.path() + QStringLiteral("/u.ini"));
    // Only the background key is written, and reading it back goes through the same range check as
    // a loaded file, where 7 was refused.
    ASSERT_TRUE(writeBackgroundType(ini, 2));
    EXPECT_EQ(readPluginOptions(ini).backGroundType, 2);
}
