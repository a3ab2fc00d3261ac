/*
 * Runs the built velmora-regsvr as a separate process from VELMORA_BIN_DIR and checks exit codes,
 * output and the class registry it leaves behind. Each test first points XDG_CONFIG_HOME at its
 * own temporary folder. One test registers and then unregisters the game library. The other walks
 * each failure status with and without `/s`.
 */
#include "tools/velmora-regsvr/regsvr.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/com/classregistry.h"

namespace velmora::tools {
namespace {

class Regsvr : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The child process inherits this environment, so the tool and the ClassRegistry created
        // in the test read the same folder.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        m_bin = qEnvironmentVariable("VELMORA_BIN_DIR");
        ASSERT_FALSE(m_bin.isEmpty());
    }
    struct Run {
        int code = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList& args) {
        QProcess p;
        p.start(m_bin + "/velmora-regsvr", args);
        EXPECT_TRUE(p.waitForFinished(30000));
        // A crash or a timeout reports -1, which matches none of the expected codes 0 to 4.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardOutput(), p.readAllStandardError()};
    }
    QTemporaryDir m_dir;
    QString m_bin;
};

TEST_F(Regsvr, RegistersAndUnregistersTheGameLibrary) {
    const QString lib = m_bin + "/games/libquellmark.so";
    const auto id = com::guidFromString("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}");
    Run r = run({lib});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.out.isEmpty());
    EXPECT_EQ(com::ClassRegistry().clsidFromProgId("Quellmark.Landlord"), id);
    // Flags may come before the path; with `/s` even a successful unregister prints nothing to
    // stdout.
    r = run({"/u", "/s", lib});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.isEmpty());
    // After unregistering, the CLSID that registration mapped to the ProgId no longer has an
    // entry.
    EXPECT_FALSE(com::ClassRegistry().lookup(*id));
}

TEST_F(Regsvr, FailuresExitNonZeroWithAMessage) {
    QFile text(m_dir.filePath("text.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text\n");
    text.close();
    // A missing file and a plain text file named .so both give 2, and the test plugin's entry
    // point returning failure gives 4.
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 1},
        {{"a.so", "b.so"}, 1},
        {{m_dir.filePath("missing.so")}, 2},
        {{text.fileName()}, 2},
        {{qEnvironmentVariable("VELMORA_TEST_PLUGIN_DIR") + "/libcomtest_noid.so"}, 4},
    };
    for (const auto& c : cases) {
        const Run r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        // `/s` is put first, since the parser accepts flags in any position; the exit code must
        // not change and stderr must stay empty.
        const Run silent = run(QStringList{"/s"} + c.args);
        EXPECT_EQ(silent.code, c.code);
        EXPECT_TRUE(silent.err.isEmpty());
    }
    // A real library without the entry point: the Qt Core this test runs on.
    Dl_info info{};
    // dladdr names the shared object that holds qVersion. That file is a real library that loads
    // but lacks the entry point, so it gives exit 3.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &info), 0);
    const Run qt = run({QString::fromLocal8Bit(info.dli_fname)});
    EXPECT_EQ(qt.code, 3);
    EXPECT_FALSE(qt.err.isEmpty());
}

}  // namespace
}  // namespace velmora::tools
