#include "RegisterGameDll.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "platform/com/registerlibrary.h"

namespace velmora::hall {
namespace {

// The busy cursor over the whole hall for the length of a registration (a GUI application
// only; nothing otherwise).
class BusyCursor {
public:
    BusyCursor()
        : m_shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (m_shown) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyCursor() {
        if (m_shown) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_shown;
};

// Runs the regsvr program and waits for it with the caller's event loop turning, so the window
// is painted and its timers run meanwhile. True only for a normal exit with status 0 within
// `timeoutMs`; a program still running then is killed.
bool runRegsvr(const QString& program, const QString& dllPath, const QString& appPath,
               int timeoutMs) {
    QProcess regsvr;
    if (!appPath.isEmpty()) regsvr.setWorkingDirectory(appPath);
    QElapsedTimer clock;
    clock.start();
    const bool spin = QCoreApplication::instance() != nullptr &&
                      QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr;
    if (!spin) {
        // No event loop to keep turning (tools, plain threads): a plain wait.
        regsvr.start(program, {QStringLiteral("/s"), dllPath});
        if (regsvr.waitForStarted(timeoutMs))
            regsvr.waitForFinished(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    } else {
        QEventLoop loop;
        bool over = false;
        auto finish = [&] {
            over = true;
            loop.quit();
        };
        QObject::connect(&regsvr, &QProcess::finished, &loop, finish);
        QObject::connect(&regsvr, &QProcess::errorOccurred, &loop,
                         [&](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) finish();
                         });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, finish);
        regsvr.start(program, {QStringLiteral("/s"), dllPath});
        deadline.start(timeoutMs);
        if (!over) loop.exec(QEventLoop::AllEvents);
    }
    if (regsvr.state() != QProcess::NotRunning) {
        qWarning().noquote() << "RegisterGameDll:" << program << "did not finish in" << timeoutMs
                             << "ms";
        regsvr.kill();
        regsvr.waitForFinished(1000);
        return false;
    }
    return regsvr.exitStatus() == QProcess::NormalExit && regsvr.exitCode() == 0 &&
           regsvr.error() != QProcess::FailedToStart;
}

}  // namespace

bool RegisterGameDll(const QString& dllPath, const RegisterGameDllOptions& options) {
    const BusyCursor busy;
    const com::RegisterOutcome direct = com::registerLibrary(dllPath);
    if (direct.ok()) return true;
    qWarning().noquote() << "RegisterGameDll:" << direct.message;

    // The second attempt goes through the separate program, as the original did through the
    // shell. Its exit status decides: a program that could not start or that failed is a
    // failure, never a success.
    QString program = options.regsvrProgram;
    if (program.isEmpty())
        program = QDir(options.appPath).filePath(QStringLiteral("velmora-regsvr"));
    if (runRegsvr(program, dllPath, options.appPath, options.regsvrTimeoutMs)) return true;
    if (options.showError) options.showError(kRegisterGameDllFailed);
    return false;
}

}  // namespace velmora::hall
