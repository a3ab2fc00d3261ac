/*
 * Tests RegistryStore in a fresh temporary folder for each test. The store sits in a "cfg"
 * subfolder that does not exist yet, so the first change must create it.
 */
#include "platform/registry/registrystore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmora::platform;

class RegistryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/cfg/registry.json"); }
};

TEST_F(RegistryStoreTest, MissingStoreReadsEmpty) {
    RegistryStore store(path());
    // Reads of a missing file see an empty store.
    EXPECT_FALSE(store.keyExists(QStringLiteral("Software\\Torwick")));
    EXPECT_EQ(store.readString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(store.subKeys(QStringLiteral("A")).isEmpty());
}

TEST_F(RegistryStoreTest, ValuesKeepInsertionOrderAndCaseInsensitiveNames) {
    RegistryStore store(path());
    const QString key = QStringLiteral("Software\\Torwick\\Kelvane\\User");
    ASSERT_TRUE(store.writeString(key, QStringLiteral("user0"), QStringLiteral("alice")));
    ASSERT_TRUE(store.writeString(key, QStringLiteral("pass0"), QStringLiteral("md5")));
    ASSERT_TRUE(store.writeString(key, QStringLiteral("type0"), QStringLiteral("0")));
    // The same name in another case replaces user0's text in place, so three names remain, each
    // with its first spelling.
    ASSERT_TRUE(store.writeString(key, QStringLiteral("USER0"), QStringLiteral("张三")));

    EXPECT_EQ(store.valueNames(key), (QStringList{QStringLiteral("user0"), QStringLiteral("pass0"),
                                                  QStringLiteral("type0")}));
    // Slashes, another case and a trailing separator all normalise to the same key.
    EXPECT_EQ(
        store.readString(QStringLiteral("software/TORWICK/kelvane/user/"), QStringLiteral("User0")),
        QStringLiteral("张三"));
    ASSERT_TRUE(store.deleteValue(key, QStringLiteral("pass0")));
    EXPECT_FALSE(store.valueExists(key, QStringLiteral("pass0")));
    // Deleting a value that is already gone reports false.
    EXPECT_FALSE(store.deleteValue(key, QStringLiteral("pass0")));
}

TEST_F(RegistryStoreTest, KeysEnumerateAndDeleteRecursively) {
    RegistryStore store(path());
    ASSERT_TRUE(store.createKey(QStringLiteral("CLSID\\{A}\\InprocServer32")));
    // An empty value name is allowed, and writing it also creates CLSID\{B}.
    ASSERT_TRUE(store.writeString(QStringLiteral("CLSID\\{B}"), QString(), QStringLiteral("desc")));
    ASSERT_TRUE(store.createKey(QStringLiteral("CLSID\\{A}\\ProgID")));

    // {A} was created first, so it is listed first, and its two children count as one entry.
    EXPECT_EQ(store.subKeys(QStringLiteral("CLSID")),
              (QStringList{QStringLiteral("{A}"), QStringLiteral("{B}")}));
    EXPECT_EQ(store.subKeys(QStringLiteral("clsid\\{a}")),
              (QStringList{QStringLiteral("InprocServer32"), QStringLiteral("ProgID")}));
    // The empty path lists the top-level keys.
    EXPECT_EQ(store.subKeys(QString()), QStringList{QStringLiteral("CLSID")});

    ASSERT_TRUE(store.deleteKey(QStringLiteral("CLSID\\{A}")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("CLSID\\{A}\\ProgID")));
    EXPECT_TRUE(store.keyExists(QStringLiteral("CLSID\\{B}")));
    // Nothing is left to remove, so the call returns false.
    EXPECT_FALSE(store.deleteKey(QStringLiteral("CLSID\\{A}")));
    // "CLSID\{B}" must not be taken for a child of "CLSID\{" or similar prefixes.
    EXPECT_FALSE(store.keyExists(QStringLiteral("CLSID\\{")));
}

TEST_F(RegistryStoreTest, FileIsPrivateAndSurvivesReopen) {
    {
        RegistryStore store(path());
        ASSERT_TRUE(
            store.writeString(QStringLiteral("Net"), QStringLiteral("proxy"), QStringLiteral("1")));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The file must have mode 0600, with only the owner's read and write bits set.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A fresh object has to read the value back from the file.
    RegistryStore again(path());
    EXPECT_EQ(again.readString(QStringLiteral("Net"), QStringLiteral("proxy")),
              QStringLiteral("1"));
}

TEST_F(RegistryStoreTest, CorruptFileReadsAsEmptyAndIsRepairedOnWrite) {
    RegistryStore store(path());
    ASSERT_TRUE(store.createKey(QStringLiteral("A")));
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwrites the store with invalid JSON behind the object's back.
        f.write("{ not json");
    }
    // The unreadable file reads as empty, so A is gone.
    EXPECT_FALSE(store.keyExists(QStringLiteral("A")));
    // The write starts from an empty tree and replaces the broken file with valid JSON that holds
    // only B.
    ASSERT_TRUE(store.writeString(QStringLiteral("B"), QStringLiteral("v"), QStringLiteral("1")));
    EXPECT_EQ(store.readString(QStringLiteral("B"), QStringLiteral("v")), QStringLiteral("1"));
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    // Created before fork, so both processes start from the same existing file.
    RegistryStore(path()).createKey(QStringLiteral("Shared"));
    constexpr int kWrites = 40;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const QString who = child == 0 ? QStringLiteral("child") : QStringLiteral("parent");
    RegistryStore store(path());
    // Each process writes 40 names prefixed with its own role, so all 80 names are distinct and
    // any lost update would show in the final count.
    for (int i = 0; i < kWrites; ++i)
        store.writeString(QStringLiteral("Shared"), who + QString::number(i), QString::number(i));
    // _exit skips destructors in the child, so the child's copy of the QTemporaryDir fixture does
    // not delete the folder the parent still uses, and gtest does not report from the child.
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(store.valueNames(QStringLiteral("Shared")).size(), 2 * kWrites);
}
