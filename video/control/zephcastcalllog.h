#pragma once
// The call log: one per process, "Zephcast.log" in the host program's folder. Every line is
// appended by opening, writing and closing the file under a lock; a line is the local time, a
// tab, the message (at most 1024 bytes) and CR LF. Nothing is written while the log is off; the
// first switch-on in the process writes the three header lines.

#include <string>

namespace velmora::zephcast {

class ZephcastCallLog {
public:
    static void setActive(bool active);
    static bool active();
    static void write(const std::string& message);
};

}  // namespace velmora::zephcast
