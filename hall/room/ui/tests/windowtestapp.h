#pragma once
// The one QApplication of the room window tests, whichever test file asks first. Never
// destroyed: tearing the application down during static destruction crashes Qt.

#include <QApplication>

#include "hall/widgets/web/hallweb.h"

namespace velmora::hall::test {

inline QApplication& windowTestApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "roomui_window_tests";
    static char* argv[] = {name, nullptr};
    // The tables page and the member card are hall pages: the link schemes and the shared
    // GL contexts must exist before the application does.
    RegisterHallSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static auto* instance = new QApplication(argc, argv);
    return *instance;
}

}  // namespace velmora::hall::test
