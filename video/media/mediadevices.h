#pragma once
// The capture devices of this machine, and the synthetic ones that stand in for them: a moving
// test picture and a 440 Hz tone. The synthetic devices are the only ones listed when test
// media is requested (VELMORA_TEST_MEDIA=1 or the setting), and the ones used when a category
// has no real device, so that a machine without camera or microphone still sends pictures and
// sound.

#include <functional>
#include <string>
#include <vector>

#include "video/media/devicechoice.h"

namespace velmora::video {

inline constexpr const char* kTestPictureDevice = "Velmora test picture";
inline constexpr const char* kTestToneDevice = "Velmora test tone";

struct DeviceLists {
    std::vector<std::string> cameras;      // display names, at most ten
    std::vector<std::string> microphones;  // the system's default source first
    bool realCamera = false;
    bool realMicrophone = false;
};

// Asks the system's device monitor (once per call); synthetic entries as described above.
DeviceLists listCaptureDevices(bool testMedia);

// The device flags sent at login: 4 when a camera is listed, 2 when a microphone is.
int deviceFlags(const DeviceLists& lists);

// Where the media library's log lines go (default: Qt's info output).
void setMediaLog(std::function<void(const std::string&)> handler);

// True when sound can be played on this machine (checked once per process; the first check
// logs the outcome when there is no output).
bool audioOutputAvailable();

}  // namespace velmora::video
