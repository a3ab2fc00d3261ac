/*
 * Delegates to QTest::qWaitFor, which spins events until done() holds or timeout.
 */
#include "testsupport/waitfor.h"

#include <QtCore/qtestsupport_core.h>

namespace velmora::testsupport {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

}  // namespace velmora::testsupport
