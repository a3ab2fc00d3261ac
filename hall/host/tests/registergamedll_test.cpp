// Registering a game library through the regsvr program keeps the hall's event loop turning
// and shows the busy cursor meanwhile.
#include "hall/host/RegisterGameDll.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

namespace velmora::hall {
namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "registergamedll_test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// A regsvr stand-in that waits until the file "go" appears, then exits with `status`.
QString writeRegsvr(const QTemporaryDir& dir, int status) {
    const QString path = dir.filePath(QStringLiteral("regsvr"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) return {};
    script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\nexit %2\n")
                     .arg(dir.filePath(QStringLiteral("go")))
                     .arg(status)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(RegisterGameDll, TheRegsvrRunLeavesTheEventLoopTurningUnderABusyCursor) {
    app();
    struct Case {
        int status;
        bool expected;
    };
    for (const Case c : {Case{0, true}, Case{3, false}}) {
        QTemporaryDir dir;
        RegisterGameDllOptions options;
        options.regsvrProgram = writeRegsvr(dir, c.status);
        options.appPath = dir.path();
        options.regsvrTimeoutMs = 20000;
        QStringList shown;
        options.showError = [&](const QString& m) { shown << m; };
        // Only a turning event loop lets the stand-in finish: a blocking wait runs into the
        // time-out and fails.
        bool timerRan = false;
        bool busyMeanwhile = false;
        QTimer::singleShot(0, [&] {
            timerRan = true;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyMeanwhile = cursor && cursor->shape() == Qt::BusyCursor;
            QFile go(dir.filePath(QStringLiteral("go")));
            go.open(QIODevice::WriteOnly);
        });
        EXPECT_EQ(RegisterGameDll(dir.filePath(QStringLiteral("missing.so")), options), c.expected)
            << c.status;
        EXPECT_TRUE(timerRan);
        EXPECT_TRUE(busyMeanwhile);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(shown.size(), c.expected ? 0 : 1);
    }
}

TEST(RegisterGameDll, ARegsvrThatHangsIsKilledAtItsTimeOut) {
    app();
    QTemporaryDir dir;
    RegisterGameDllOptions options;
    options.regsvrProgram = writeRegsvr(dir, 0);  // "go" never appears
    options.regsvrTimeoutMs = 300;
    QStringList shown;
    options.showError = [&](const QString& m) { shown << m; };
    EXPECT_FALSE(RegisterGameDll(dir.filePath(QStringLiteral("missing.so")), options));
    EXPECT_EQ(shown, QStringList{kRegisterGameDllFailed});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace velmora::hall
