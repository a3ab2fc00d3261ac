/*
 * Checks the path helpers: ForceFileDirs must create every folder on a file's path but not the
 * file, succeed again once they exist and for a bare name, and fail when an ordinary file stands
 * where a folder should be; documentsFolder and programFolder must end in '/', the latter
 * following VELMORA_APP_DIR.
 */
#include "platform/shell/shellpaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace velmora::platform;

TEST(ShellPaths, ForceFileDirsCreatesEveryFolderButNotTheFile) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Morvane/10001/setting.ini");
    ASSERT_TRUE(ForceFileDirs(file));
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/Morvane/10001")).isDir());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(ForceFileDirs(file));  // already there
    EXPECT_TRUE(ForceFileDirs(QStringLiteral("plain.txt")));
}

TEST(ShellPaths, ForceFileDirsFailsWhenAFileBlocksThePath) {
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ForceFileDirs(dir.path() + QStringLiteral("/blocker/sub/file.ini")));
}

TEST(ShellPaths, FoldersEndWithSeparator) {
    EXPECT_TRUE(documentsFolder().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(programFolder().endsWith(QLatin1Char('/')));
    qputenv("VELMORA_APP_DIR", "/opt/velmora");
    EXPECT_EQ(programFolder(), QStringLiteral("/opt/velmora/"));
    // Unset again so later tests see the default program folder.
    qunsetenv("VELMORA_APP_DIR");
}
