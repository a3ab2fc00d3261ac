#pragma once
// One QApplication for a widget test program (offscreen by the test environment).

#include <QApplication>

namespace velmora::plugin::testing {

inline QApplication& widgetApp() {
    static int argc = 1;
    static char name[] = "plugin_widget_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A fixture's first member, so that the application exists before its widgets.
struct WidgetAppFirst {
    WidgetAppFirst() { widgetApp(); }
};

}  // namespace velmora::plugin::testing
