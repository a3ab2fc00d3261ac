/*
 * Lists capture devices through GStreamer's device monitor and turns a chosen display name back
 * into a source element. The synthetic test picture and test tone stand in when no real device is
 * found or test media is requested. Each list or lookup runs a fresh monitor query, and names are
 * matched by display name, so two devices sharing one name resolve to the first one listed. The
 * audio-output probe runs once per process, and its result is cached.
 */
#include "video/media/mediadevices.h"

#include <gst/gst.h>

#include <cstring>
#include <mutex>

#include "video/media/gstdevices.h"
#include "video/media/gstsupport.h"

namespace velmora::video {
namespace {

// The device reference is taken in monitorDevices and must be dropped with release().
struct Found {
    std::string name;
    GstDevice* device;  // owned reference
};

// `klass` is a monitor class filter such as "Video/Source". Sound-card monitor sources are
// skipped, and a device flagged as the default is moved to the front.
std::vector<Found> monitorDevices(const char* klass) {
    gst::ensureInit();
    std::vector<Found> found;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, klass, nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* d = devices; d; d = d->next) {
        GstDevice* device = GST_DEVICE(d->data);
        gchar* name = gst_device_get_display_name(device);
        bool isDefault = false;
        if (GstStructure* props = gst_device_get_properties(device)) {
            gboolean def = FALSE;
            if (gst_structure_get_boolean(props, "is-default", &def)) isDefault = def;
            gst_structure_free(props);
        }
        // A monitor source of a sound card records what is played, not a microphone.
        const bool monitorSource = name && std::strstr(name, "Monitor of ") == name;
        // The cap is checked before inserting. A default device reported after ten entries are
        // already kept is therefore left out, not moved to the front.
        if (name && !monitorSource && found.size() < kMaxListedDevices) {
            gst_object_ref(device);
            // When several devices report is-default, the last one reported ends up first.
            if (isDefault)
                found.insert(found.begin(), {name, device});
            else
                found.push_back({name, device});
        }
        g_free(name);
    }
    // This drops the references held by the monitor's list, while the ones taken above for `found`
    // stay valid.
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return found;
}

void release(std::vector<Found>& found) {
    for (Found& f : found) gst_object_unref(f.device);
    found.clear();
}

PixelFormat pixelFormatOf(const char* format) {
    if (!format) return PixelFormat::Other;
    if (!std::strcmp(format, "YUY2")) return PixelFormat::Yuy2;
    // Both byte orders of 24-bit RGB count as Rgb24.
    if (!std::strcmp(format, "RGB") || !std::strcmp(format, "BGR")) return PixelFormat::Rgb24;
    return PixelFormat::Other;
}

std::vector<CaptureFormat> formatsOf(GstCaps* caps) {
    std::vector<CaptureFormat> formats;
    if (!caps) return formats;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        // Structures that are not raw video, or whose width or height is a range rather than a
        // fixed integer, are skipped.
        if (!gst_structure_has_name(s, "video/x-raw")) continue;
        int w = 0, h = 0;
        if (!gst_structure_get_int(s, "width", &w) || !gst_structure_get_int(s, "height", &h))
            continue;
        formats.push_back({pixelFormatOf(gst_structure_get_string(s, "format")), w, h});
    }
    return formats;
}

}  // namespace

DeviceLists listCaptureDevices(bool testMedia) {
    DeviceLists lists;
    if (!testMedia) {
        auto cameras = monitorDevices("Video/Source");
        auto microphones = monitorDevices("Audio/Source");
        for (const Found& f : cameras) lists.cameras.push_back(f.name);
        for (const Found& f : microphones) lists.microphones.push_back(f.name);
        release(cameras);
        release(microphones);
    }
    // These flags are computed before the synthetic entries are added, so they are false in test
    // mode or when nothing was found.
    lists.realCamera = !lists.cameras.empty();
    lists.realMicrophone = !lists.microphones.empty();
    if (lists.cameras.empty()) lists.cameras.push_back(kTestPictureDevice);
    if (lists.microphones.empty()) lists.microphones.push_back(kTestToneDevice);
    return lists;
}

int deviceFlags(const DeviceLists& lists) {
    // After listCaptureDevices neither list is empty, so a list coming from it always yields 6.
    return (lists.cameras.empty() ? 0 : 4) | (lists.microphones.empty() ? 0 : 2);
}

void setMediaLog(std::function<void(const std::string&)> handler) {
    gst::setLogHandler(std::move(handler));
}

bool audioOutputAvailable() {
    // A function-local static is initialised once, even under concurrent calls. The probe plays a
    // single test buffer into pulsesink with a 3-second limit.
    static const bool available = [] {
        gst::ensureInit();
        if (!gst::missingElements({"pulsesink", "audiotestsrc"}).empty()) {
            gst::log(
                "Media\tno audio output (pulsesink missing): sound is decoded for the level only");
            return false;
        }
        gst::Pipeline probe;
        std::string error;
        const bool ok = probe.build("audiotestsrc num-buffers=1 ! pulsesink", nullptr, &error) &&
                        probe.play(&error, 3000);
        probe.stop();
        if (!ok)
            gst::log("Media\tno audio output (" + error + "): sound is decoded for the level only");
        return ok;
    }();
    return available;
}

namespace gst {

GstElement* createSource(DeviceKind kind, const std::string& name,
                         std::vector<CaptureFormat>* offered) {
    ensureInit();
    // Synthetic names are matched before the monitor is queried, so they work on machines with no
    // devices. is-live makes them produce data in real time like a capture device.
    if (kind == DeviceKind::Camera && name == kTestPictureDevice) {
        GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
        if (src)
            g_object_set(src, "is-live", TRUE, "pattern", 0 /* smpte */, "horizontal-speed", 2,
                         nullptr);
        return src;
    }
    if (kind == DeviceKind::Microphone && name == kTestToneDevice) {
        GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
        if (src) g_object_set(src, "is-live", TRUE, "freq", 440.0, "volume", 0.5, nullptr);
        return src;
    }
    auto found = monitorDevices(kind == DeviceKind::Camera ? "Video/Source" : "Audio/Source");
    GstElement* element = nullptr;
    for (const Found& f : found) {
        if (f.name != name) continue;
        // `offered` is filled only when the named device is found; otherwise it keeps its previous
        // contents.
        if (offered) {
            GstCaps* caps = gst_device_get_caps(f.device);
            *offered = formatsOf(caps);
            if (caps) gst_caps_unref(caps);
        }
        // The element is created while this function still holds the device reference; release()
        // drops that reference afterwards.
        element = gst_device_create_element(f.device, nullptr);
        break;
    }
    release(found);
    return element;
}

}  // namespace gst

}  // namespace velmora::video
