#pragma once
// Source elements for a device name (internal to the media library).

#include <gst/gst.h>

#include <string>
#include <vector>

#include "video/media/devicechoice.h"

namespace velmora::video::gst {

enum class DeviceKind { Camera, Microphone };

// A new floating source element for the device of that name (the synthetic devices included);
// null when no such device exists. `offered` receives the raw formats a camera offers.
GstElement* createSource(DeviceKind kind, const std::string& name,
                         std::vector<CaptureFormat>* offered = nullptr);

}  // namespace velmora::video::gst
