// The waiting helpers: they see what happens while they spin the event loop, and give up at
// their deadline instead of hanging.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "testsupport/waitfor.h"

namespace velmora::testsupport {
namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "qttestsupport_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

TEST(WaitFor, SeesAConditionThatAnEventMakesTrueAndGivesUpOtherwise) {
    app();
    for (const bool fire : {true, false}) {
        bool set = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&set] { set = true; });
        if (fire) timer.start(0);
        EXPECT_EQ(waitFor([&set] { return set; }, fire ? kWaitMs : 50), fire);
        QTimer signalTimer;
        signalTimer.setSingleShot(true);
        if (fire) signalTimer.start(0);
        EXPECT_EQ(waitForSignal(&signalTimer, &QTimer::timeout, fire ? kWaitMs : 50), fire);
    }
}

}  // namespace
}  // namespace velmora::testsupport
