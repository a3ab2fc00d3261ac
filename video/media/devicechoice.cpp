/*
 * Chooses capture devices and formats from listed names and offered formats. Only the first
 * kMaxListedDevices names are considered. Cameras get a trial order that firstThatOpens walks; a
 * microphone is picked directly; formats follow a fixed preference list.
 */
#include "video/media/devicechoice.h"

#include <algorithm>
#include <cctype>

namespace velmora::video {

std::vector<std::string> cameraTrialOrder(const std::vector<std::string>& listed,
                                          const std::string& wanted) {
    std::vector<std::string> devices(listed.begin(),
                                     listed.begin() + std::min(listed.size(), kMaxListedDevices));
    std::vector<std::string> order;
    const auto named = std::find(devices.begin(), devices.end(), wanted);
    // Example: listed {A,B,C} with wanted B gives {B,A,C}; with wanted empty or absent the result
    // is {A,B,C}. Later duplicates of the front name are skipped.
    if (!wanted.empty() && named != devices.end()) order.push_back(*named);
    for (const std::string& d : devices)
        if (order.empty() || d != order.front()) order.push_back(d);
    return order;
}

std::optional<std::string> firstThatOpens(const std::vector<std::string>& order,
                                          const std::function<bool(const std::string&)>& opens) {
    // Stops at the first device that opens, so later devices are never tried.
    for (const std::string& d : order)
        if (opens(d)) return d;
    return std::nullopt;
}

std::optional<std::string> chooseMicrophone(const std::vector<std::string>& listed,
                                            const std::string& wanted) {
    const std::size_t n = std::min(listed.size(), kMaxListedDevices);
    if (n == 0) return std::nullopt;
    // A wanted name beyond the limit is ignored, and the first listed device is used instead.
    for (std::size_t i = 0; i < n; ++i)
        if (!wanted.empty() && listed[i] == wanted) return listed[i];
    return listed.front();
}

bool isMicrophoneInput(const std::string& name) {
    std::string upper = name;
    // The match ignores case, so "Internal Microphone" counts.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.find("MIC") != std::string::npos ||
           name.find("\xE9\xBA\xA6") != std::string::npos;  // 麦
}

std::optional<CaptureFormat> chooseCaptureFormat(const std::vector<CaptureFormat>& offered,
                                                 int width, int height) {
    // Preference: YUY2, then RGB24, at the requested size, then the same two at 320×240. If none
    // is offered, the first offered format is used; the result is empty only when nothing is
    // offered.
    const CaptureFormat wanted[] = {{PixelFormat::Yuy2, width, height},
                                    {PixelFormat::Rgb24, width, height},
                                    {PixelFormat::Yuy2, 320, 240},
                                    {PixelFormat::Rgb24, 320, 240}};
    for (const CaptureFormat& w : wanted)
        if (std::find(offered.begin(), offered.end(), w) != offered.end()) return w;
    if (offered.empty()) return std::nullopt;
    return offered.front();
}

}  // namespace velmora::video
