/*
 * Tests LevelTable, which reads the [Level] section of an ini file into ordered levels with a
 * score and a name; nameFor returns the name of the last level in that order whose score is at or
 * below the given score. An empty file gives no levels and empty names, and the level count is
 * bounded at both ends.
 */
#include "plugin/framework/services/leveltable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ini/inifile.h"

using namespace velmora::plugin;

namespace {
// The file is written as UTF-8 and read with the matching encoding; the temporary folder goes away
// on return, after the table has loaded.
LevelTable load(const QByteArray& text) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/game.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    LevelTable t;
    t.load(velmora::platform::IniFile(path, velmora::platform::IniFile::Encoding::Utf8));
    return t;
}
}  // namespace

TEST(LevelTable, EmptyTableGivesEmptyNames) {
    const LevelTable t = load("");
    EXPECT_TRUE(t.levels().empty());
    EXPECT_EQ(t.nameFor(0), QString());
    EXPECT_EQ(t.nameFor(1000000), QString());
}

// The first level's score becomes kFloor whatever the file says, and "bad" reads as 0. The order
// is kept, not sorted, so at 100 the later level with 0 wins over the one with 100, giving "坏"
// until 500.
TEST(LevelTable, LookupTakesTheLastLevelAtOrBelowTheScore) {
    const LevelTable t = load(
        "[Level]\nLevelCount=4\nLevel1Score=1000\nLevel1Name=新手\nLevel2Score=100\n"
        "Level2Name=学徒\nLevel3Score=bad\nLevel3Name=坏\nLevel4Score=500\nLevel4Name=高手\n");
    ASSERT_EQ(t.levels().size(), 4u);
    EXPECT_EQ(t.levels()[0].Score, LevelTable::kFloor);
    EXPECT_EQ(t.levels()[2].Score, 0);  // bad text reads as 0
    struct Case {
        qint64 score;
        const char* name;
    } cases[] = {
        {-5000000000LL, "新手"},  // below the floor still gets the first level
        {-1, "新手"},
        {0, "坏"},
        {99, "坏"},
        {100, "坏"},
        {499, "坏"},
        {500, "高手"},
        {99999, "高手"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.nameFor(c.score), QString::fromUtf8(c.name)) << c.score;
}

// One level names every score. A negative count gives no levels, and a huge count is capped at
// kMaxLevels.
TEST(LevelTable, OneLevelAppliesToEveryScoreAndCountsAreBounded) {
    const LevelTable one = load("[Level]\nLevelCount=1\nLevel1Score=1000\nLevel1Name=A\n");
    EXPECT_EQ(one.nameFor(-100), QStringLiteral("A"));
    EXPECT_EQ(one.nameFor(5), QStringLiteral("A"));
    EXPECT_TRUE(load("[Level]\nLevelCount=-3\n").levels().empty());
    EXPECT_EQ(load("[Level]\nLevelCount=99999999\n").levels().size(),
              std::size_t(LevelTable::kMaxLevels));
}
