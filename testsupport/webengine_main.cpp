// The main of test programs that show web pages. Chromium's threads (compositor, network)
// keep running after the last test and are never joined by the process-wide application,
// which the tests leave alive on purpose; letting static destruction run beside them crashed
// one exit in a few dozen. The result is flushed and the process ends without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(rc);
}
