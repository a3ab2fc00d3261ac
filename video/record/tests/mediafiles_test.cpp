// Snapshot and recording names and folders.
#include "video/record/mediafiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <random>

namespace velmora::video {
namespace {

TEST(MediaFiles, TitlesBecomeNamesThatStayInTheirFolder) {
    // Each case pairs a title with its expected safe form.
    const struct {
        QString title, safe;
    } cases[] = {
        {"alice", "alice"},
        {"玩家 一号", "玩家 一号"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", ""},
        {"a/b\\c", "a_b_c"},
        {"tab\there\nnl", "tab_here_nl"},
        {".hidden", "hidden"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(safeTitle(c.title), c.safe) << c.title.toStdString();
        // The absoluteDir check shows the base name never moves the file out of its folder. For
        // example, "../../etc/passwd" first becomes ".._.._etc_passwd", and stripping the leading
        // dots gives "_.._etc_passwd".
        const QString base = recordingBaseName(c.title, QDateTime({2026, 12, 11}, {20, 15, 7}), 5);
        const QString path = dir.path() + "/" + base + ".avi";
        EXPECT_EQ(QFileInfo(path).absoluteDir(), QDir(dir.path())) << base.toStdString();
    }
    EXPECT_EQ(recordingBaseName("bob", QDateTime({2026, 1, 2}, {3, 4, 5}), 7),
              "bob_2026-01-02_030405_07");
    EXPECT_EQ(snapshotBaseName("bob", QDate(2026, 1, 2), 42), "bob_2026-01-02_42");
    // 420 is clamped to 99.
    EXPECT_EQ(snapshotBaseName("bob", QDate(2026, 1, 2), 420), "bob_2026-01-02_99");
    // A long Chinese title is cut to a file name the file system takes.
    const QString longTitle(300, QChar(0x73A9));
    EXPECT_LE(safeTitle(longTitle).toUtf8().size(), 150);
    QFile f(dir.path() + "/" + snapshotBaseName(longTitle, QDate(2026, 1, 2), 1) + ".jpg");
    // Opening the file shows the shortened name is accepted by the file system.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
}

// Seeded random titles from an alphabet of the troublesome characters: the base name never holds
// a separator or a control character, never starts with a dot and stays within a file name.
TEST(MediaFiles, RandomTitlesNeverEscapeOrOverflow) {
    // The two surrogate halves are separate alphabet entries, so titles get both lone surrogates
    // and whole pairs. NUL and 0x7F are control characters.
    const QString alphabet = QStringLiteral("/\\.\t\n\r a玩家_-:*?\"<>|%") + QChar(0) +
                             QChar(0x7F) + QChar(0xD83D) + QChar(0xDE00);
    // The fixed seed makes every run see the same titles.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QString title;
        const int length = int(random() % 400);
        for (int i = 0; i < length; ++i) title += alphabet[int(random() % alphabet.size())];
        const QString base = recordingBaseName(title, QDateTime({2026, 1, 2}, {3, 4, 5}), 7);
        ASSERT_FALSE(base.contains('/')) << round;
        ASSERT_FALSE(base.contains('\\')) << round;
        ASSERT_FALSE(base.startsWith('.')) << round;
        // The title is at most 150 bytes, and the date, time and number add 21 more, so 200 leaves
        // a margin.
        ASSERT_LE(base.toUtf8().size(), 200) << round;
        for (const QChar c : base) ASSERT_NE(c.category(), QChar::Other_Control) << round;
    }
}

TEST(MediaFiles, ANameThatExistsGetsAnother) {
    QTemporaryDir dir;
    auto create = [](const QString& path) {
        QFile f(path);
        // NewOnly refuses an existing file. exists() then tells Exists apart from other failures
        // such as a missing folder.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return CreateResult::Created;
        return f.exists() ? CreateResult::Exists : CreateResult::Failed;
    };
    // The trailing "/" here still gives the same folder as the next two calls.
    const auto first = createUniqueFile(dir.path() + "/", "bob_2026-01-02_07", "jpg", create);
    const auto second = createUniqueFile(dir.path(), "bob_2026-01-02_07", "jpg", create);
    const auto third = createUniqueFile(dir.path(), "bob_2026-01-02_07", "jpg", create);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(*first, dir.path() + "/bob_2026-01-02_07.jpg");
    EXPECT_EQ(*second, dir.path() + "/bob_2026-01-02_07_1.jpg");
    EXPECT_EQ(*third, dir.path() + "/bob_2026-01-02_07_2.jpg");
    // The missing folder makes create answer Failed, so the search ends at once with nullopt.
    EXPECT_FALSE(createUniqueFile(dir.path() + "/missing", "x", "jpg", create));
}

TEST(MediaFiles, DefaultFolderMovesToDocumentsWhenTheProgramFolderIsNotWritable) {
    QTemporaryDir dir;
    // Both folders end in "/", as chooseDefaultFolder expects.
    const QString program = dir.path() + "/prog/", docs = dir.path() + "/docs/";
    QDir().mkpath(program);
    // The default probe creates prog/RecordFile, so the program folder wins.
    EXPECT_EQ(chooseDefaultFolder(MediaKind::Recording, program, docs), program + "RecordFile");
    EXPECT_EQ(chooseDefaultFolder(MediaKind::Snapshot, program, docs,
                                  [](const QString&) { return false; }),
              docs + "SnapShot");
    // A program "folder" that is a file cannot hold a folder.
    QFile blocker(dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // mkpath cannot go through a file, so the real probe fails and the documents folder is used.
    EXPECT_EQ(chooseDefaultFolder(MediaKind::Snapshot, dir.path() + "/blocked/", docs),
              docs + "SnapShot");
}

TEST(MediaFiles, AGivenFolderIsKeptOnlyWhenItCanBeMade) {
    QTemporaryDir dir;
    // The expected paths rely on the program folder following VELMORA_APP_DIR, which points it at
    // the temporary folder.
    qputenv("VELMORA_APP_DIR", dir.path().toUtf8());
    MediaFolders folders;
    EXPECT_EQ(folders.folder(MediaKind::Snapshot), dir.path() + "/SnapShot");
    // folder() created the default folder on demand.
    EXPECT_TRUE(QFileInfo(dir.path() + "/SnapShot").isDir());
    EXPECT_FALSE(folders.setFolder(MediaKind::Snapshot, ""));
    // A whitespace-only path is refused like an empty one, so no custom folder is set.
    EXPECT_FALSE(folders.setFolder(MediaKind::Snapshot, "   "));
    EXPECT_FALSE(folders.hasCustomFolder(MediaKind::Snapshot));
    EXPECT_TRUE(folders.setFolder(MediaKind::Snapshot, dir.path() + "/shots/"));
    // The stored folder loses its trailing "/".
    EXPECT_EQ(folders.folder(MediaKind::Snapshot), dir.path() + "/shots");
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(folders.setFolder(MediaKind::Snapshot, dir.path() + "/file/sub"));
    // The refused path leaves the earlier custom folder in place.
    EXPECT_EQ(folders.folder(MediaKind::Snapshot), dir.path() + "/shots");
    // Recording has no custom folder, so it still uses the default.
    EXPECT_EQ(folders.folder(MediaKind::Recording), dir.path() + "/RecordFile");
    // The variable is unset so it does not leak into other tests.
    qunsetenv("VELMORA_APP_DIR");
}

}  // namespace
}  // namespace velmora::video
