// velmora: the hall program.
#include <unistd.h>

#include <QApplication>

#include "hall/app/hallapp.h"
#include "hall/shell/core/startup.h"
#include "hall/shell/ui/tfrmmain.h"
#include "hall/widgets/web/hallweb.h"

int main(int argc, char** argv) {
    // The web engine refuses to start its sandbox as root; the hall pages are the operator's
    // own, so running them unsandboxed there is the lesser evil.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    velmora::hall::RegisterHallSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(velmora::hall::kApplicationTitle);
    QApplication::setQuitOnLastWindowClosed(false);
    velmora::hall::HallApp hall;
    velmora::hall::RunStartup(hall);
    return 0;
}
