#pragma once
// SIGTERM and SIGINT end a server's event loop (QCoreApplication::exec returns 0) instead of
// the process, so that it can write what it gathered before it exits. The handler only sets a
// flag; a timer of the loop reads it (within 200 ms).

class QCoreApplication;

namespace velmora::server {

void QuitOnStopSignals(QCoreApplication& app);

}  // namespace velmora::server
