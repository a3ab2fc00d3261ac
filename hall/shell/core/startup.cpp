/*
 * Runs the hall from process start to exit through a StartupHost, which supplies the windows and
 * platform calls. RunStartup fills HallContext first, then drives the session, the login and the
 * main window in that order. The helpers build the re-login text and the exit notice address from
 * the same context.
 */
#include "hall/shell/core/startup.h"

#include "hall/foundation/debuglog.h"
#include "hall/foundation/hallcontext.h"
#include "hall/foundation/localsettings.h"
#include "hall/foundation/web/netsetting.h"

namespace velmora::hall {

QString ReloginText(const QString& exitMessage) {
    // The message and the prompt are separated by CR alone.
    return exitMessage + QLatin1Char('\r') + QStringLiteral("重试重新登录，取消退出游戏");
}

QString ExitRequestUrl() {
    const HallContext& context = HallContext::instance();
    const QString exitUrl = context.url(QStringLiteral("exiturl"));
    if (exitUrl.isEmpty()) return {};
    return exitUrl + QStringLiteral("?token=") + context.Token;
}

StartupEnd RunStartup(StartupHost& host) {
    // A second instance returns before touching HallContext and sends no exit notice.
    if (!host.acquireSingleInstance()) {
        host.activateRunningInstance();
        return StartupEnd::SecondInstance;
    }
    HallContext& context = HallContext::instance();
    context.ProgramVersion = QStringLiteral("1.3.64.51");
    context.AppPath = host.programFolder();
    context.DocumentsPath = host.documentsFolder();
    context.DebugLogOn = false;
    context.LoginOK = false;
    context.UpdateTime = ReadUpdateTime(context.AppPath + kGameIniName, context.ProgramVersion);
    LoadNetSetting(host.registry());
    // Cleared so that only a message set during this run offers re-login after the main window
    // closes.
    context.ExitMessage.clear();

    StartupEnd end = StartupEnd::NoSession;
    if (host.getSession()) {
        host.runLogin();
        if (!context.LoginOK) {
            end = StartupEnd::LoginCancelled;
        } else {
            // Debug logs are opened only around the main window, and only when DebugLogOn is set
            // once login has finished.
            if (context.DebugLogOn) OpenDebugLogs(context.AppPath);
            host.runMainWindow();
            if (context.DebugLogOn) CloseDebugLogs();
            end = StartupEnd::Closed;
            if (!context.ExitMessage.isEmpty() &&
                host.askRelogin(ReloginText(context.ExitMessage))) {
                // The lock is released before the restart so the new process can acquire it.
                host.releaseSingleInstance();
                host.restartProgram();
                end = StartupEnd::Restarted;
            }
        }
    }
    // Reached on every end except SecondInstance, including Restarted.
    const QString exitUrl = ExitRequestUrl();
    if (!exitUrl.isEmpty()) host.sendExitRequest(exitUrl);
    return end;
}

}  // namespace velmora::hall
