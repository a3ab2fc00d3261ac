// Choosing cameras, microphones and capture formats.
#include "video/media/devicechoice.h"

#include <gtest/gtest.h>

namespace velmora::video {
namespace {

using Names = std::vector<std::string>;

// The named camera moves to the front and the others keep their list order; an unknown or empty
// name leaves the order as listed, and an empty list gives an empty order.
TEST(CameraChoice, NamedCameraFirstThenListOrder) {
    EXPECT_EQ(cameraTrialOrder({"a", "b", "c"}, "b"), (Names{"b", "a", "c"}));
    EXPECT_EQ(cameraTrialOrder({"a", "b", "c"}, "gone"), (Names{"a", "b", "c"}));
    EXPECT_EQ(cameraTrialOrder({"a", "b", "c"}, ""), (Names{"a", "b", "c"}));
    EXPECT_TRUE(cameraTrialOrder({}, "x").empty());
}

// Of 12 listed cameras only cam0..cam9 count, so the named cam11 is neither moved to the front nor
// included.
TEST(CameraChoice, OnlyTheFirstTenCount) {
    Names listed;
    for (int i = 0; i < 12; ++i) listed.push_back("cam" + std::to_string(i));
    const Names order = cameraTrialOrder(listed, "cam11");  // the eleventh and later are not listed
    ASSERT_EQ(order.size(), 10u);
    EXPECT_EQ(order.front(), "cam0");
}

// Devices are tried in the given order until one opens: "b" fails, "a" opens, and "c" is never
// tried.
TEST(CameraChoice, FirstThatOpensSkipsFailures) {
    Names tried;
    const auto used = firstThatOpens({"b", "a", "c"}, [&](const std::string& d) {
        tried.push_back(d);
        return d != "b";
    });
    EXPECT_EQ(used, "a");
    EXPECT_EQ(tried, (Names{"b", "a"}));
    // When no device opens, the result is empty.
    EXPECT_FALSE(firstThatOpens({"x"}, [](const std::string&) { return false; }));
}

// The named microphone when it is listed, otherwise the first listed; with no microphones there is
// no choice even when a name is given.
TEST(MicrophoneChoice, NamedOrFirst) {
    EXPECT_EQ(chooseMicrophone({"default", "usb"}, "usb"), "usb");
    EXPECT_EQ(chooseMicrophone({"default", "usb"}, "gone"), "default");
    EXPECT_EQ(chooseMicrophone({"default"}, ""), "default");
    EXPECT_FALSE(chooseMicrophone({}, "usb"));
}

// Names count as microphones by their text, in any letter case; line inputs, CD and an empty name
// do not.
TEST(MicrophoneChoice, InputLinesNamedMicrophone) {
    const std::pair<std::string, bool> cases[] = {
        {"Microphone", true}, {"Front Mic", true}, {"mic boost", true}, {"麦克风", true},
        {"Line In", false},   {"CD", false},       {"", false}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(isMicrophoneInput(name), expected) << name;
}

// The preference is YUY2 at the configured size, then RGB24 at that size, then YUY2 and RGB24 at
// another size, then the camera's own format; the position in the offered list does not matter, as
// the first case shows.
TEST(CaptureFormat, FallBackOrder) {
    const CaptureFormat yuyWanted{PixelFormat::Yuy2, 352, 288};
    const CaptureFormat rgbWanted{PixelFormat::Rgb24, 352, 288};
    const CaptureFormat yuy320{PixelFormat::Yuy2, 320, 240};
    const CaptureFormat rgb320{PixelFormat::Rgb24, 320, 240};
    const CaptureFormat mjpg{PixelFormat::Other, 640, 480};
    struct Case {
        std::vector<CaptureFormat> offered;
        CaptureFormat expected;
    };
    const Case cases[] = {
        {{rgb320, yuy320, rgbWanted, yuyWanted}, yuyWanted},
        {{rgb320, yuy320, rgbWanted}, rgbWanted},
        {{rgb320, yuy320, mjpg}, yuy320},  // neither format at the configured size
        {{mjpg, rgb320}, rgb320},
        {{mjpg}, mjpg},  // none of the four: the camera's own, scaled afterwards
    };
    for (const Case& c : cases) {
        const auto chosen = chooseCaptureFormat(c.offered, 352, 288);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, c.expected);
    }
    // Nothing offered gives no format.
    EXPECT_FALSE(chooseCaptureFormat({}, 352, 288));
}

}  // namespace
}  // namespace velmora::video
