#pragma once
// Choosing capture devices and formats: plain rules over lists, so that they are tested
// without devices or pipelines.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::video {

inline constexpr std::size_t kMaxListedDevices = 10;

// The order in which cameras are tried: the one named in the settings first when it is listed,
// then the others in list order. Only the first ten listed devices count.
std::vector<std::string> cameraTrialOrder(const std::vector<std::string>& listed,
                                          const std::string& wanted);

// The first device of `order` that `opens` accepts; nullopt when none does.
std::optional<std::string> firstThatOpens(const std::vector<std::string>& order,
                                          const std::function<bool(const std::string&)>& opens);

// The microphone to use: the one named in the settings when listed, else the first listed one
// (the system's default source comes first in the list); nullopt when there is none.
std::optional<std::string> chooseMicrophone(const std::vector<std::string>& listed,
                                            const std::string& wanted);

// An input line of a capture device that records the microphone: its upper-cased name contains
// "MIC" or "麦" (UTF-8).
bool isMicrophoneInput(const std::string& name);

// Raw capture formats a camera offers.
enum class PixelFormat { Yuy2, Rgb24, Other };
struct CaptureFormat {
    PixelFormat format = PixelFormat::Other;
    int width = 0;
    int height = 0;
    bool operator==(const CaptureFormat&) const = default;
};

// The format asked of a camera: YUY2 at the configured size, RGB24 at that size, YUY2 at
// 320 x 240, RGB24 at 320 x 240, the first the camera offers. A camera that offers none of them
// is taken at its first offered format (scaled to the configured size afterwards); nullopt only
// when it offers nothing.
std::optional<CaptureFormat> chooseCaptureFormat(const std::vector<CaptureFormat>& offered,
                                                 int width, int height);

}  // namespace velmora::video
