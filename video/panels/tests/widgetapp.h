#pragma once
// One QApplication for the panel tests (offscreen by the test environment).

#include <QApplication>

namespace velmora::video::testing {

inline QApplication& widgetApp() {
    static int argc = 1;
    static char name[] = "video_panel_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A fixture's first member, so that the application exists before its widgets.
struct WidgetAppFirst {
    WidgetAppFirst() { widgetApp(); }
};

}  // namespace velmora::video::testing
