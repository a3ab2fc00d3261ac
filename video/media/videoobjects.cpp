// LocalVideo and RemoteVideo.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "video/media/devicechoice.h"
#include "video/media/gstdevices.h"
#include "video/media/gstsupport.h"
#include "video/media/mediaobjects.h"
#include "video/protocol/framechunker.h"

namespace velmora::video {
namespace {

// A copy of a BGRx sample as an RGB32 image, with the stream's declared frame rate.
QImage imageOf(GstSample* sample, int* rateNum = nullptr, int* rateDen = nullptr) {
    // An empty image comes back when the sample has no caps or buffer, or the caps are not raw
    // video. The frame rate is written before mapping, so callers get it even when mapping fails.
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) return {};
    if (rateNum) *rateNum = GST_VIDEO_INFO_FPS_N(&info);
    if (rateDen) *rateDen = GST_VIDEO_INFO_FPS_D(&info);
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return {};
    // The view only wraps the mapped plane memory. The deep copy must happen before the unmap, or
    // the image would point into the buffer's memory. Format_RGB32 reads each pixel as a 32-bit
    // value, which on a little-endian machine matches BGRx byte order.
    const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                      GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                      GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    QImage copy = view.copy();
    gst_video_frame_unmap(&frame);
    return copy;
}

// Every format other than YUY2 is requested as packed BGR; the caller never passes
// PixelFormat::Other here.
const char* capsFormatOf(PixelFormat f) {
    return f == PixelFormat::Yuy2 ? "YUY2" : "BGR";
}

// The H.264 encoder: x264 when present (zero latency, no B frames), else openh264.
std::string encoderDescription(const VideoParams& p) {
    // The encoder name is the first element of the two that is installed; open treats an empty
    // description as no usable encoder.
    return h264EncoderDescription(gst::firstAvailable({"x264enc", "openh264enc"}), h264Settings(p));
}

}  // namespace

// --- LocalVideo ---

struct LocalVideo::Impl {
    VideoParams params;
    // `wanted` is the name given to setDevice; `used` is the device that actually opened.
    std::string wanted, used;
    EncodedCallback encoded;
    PreviewCallback preview;
    gst::Pipeline pipeline;
    std::atomic<int> width{0}, height{0};
    mutable std::mutex lock;  // guards `last` and `captured`
    QImage last;
    // Capture times of the frames inside the encoder, oldest first. The encoder gives one
    // frame out per frame in, in order (no B frames), but shifts its time stamps, so the
    // capture time is taken at its input.
    std::deque<std::int64_t> captured;

    // Runs on the streaming thread for each buffer entering the encoder. Adding the pipeline's
    // base time turns the buffer's running time into clock time, the same scale as
    // gst::clockNowNs. A buffer without a valid PTS is stamped with the current clock instead.
    static GstPadProbeReturn onEncoderInput(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const std::int64_t at =
            buffer && GST_BUFFER_PTS_IS_VALID(buffer)
                ? std::int64_t(GST_BUFFER_PTS(buffer) + self->pipeline.baseTime())
                : gst::clockNowNs();
        std::lock_guard<std::mutex> guard(self->lock);
        self->captured.push_back(at);
        // Bounds the queue at 64 entries, dropping the oldest when encoded output is not being
        // pulled.
        if (self->captured.size() > 64) self->captured.pop_front();
        return GST_PAD_PROBE_OK;
    }

    // Pairs each encoded access unit with the oldest queued capture time (first in, first out),
    // then hands the frame to the callback on the streaming thread, outside the lock.
    static GstFlowReturn onEncoded(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        EncodedVideoFrame frame;
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            frame.data.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
            // A buffer without the delta-unit flag is a key frame.
            frame.key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
            {
                std::lock_guard<std::mutex> guard(self->lock);
                // With nothing queued, the frame gets the current clock time as its capture time.
                frame.captureNs =
                    self->captured.empty() ? gst::clockNowNs() : self->captured.front();
                if (!self->captured.empty()) self->captured.pop_front();
            }
            // An empty access unit is not delivered, though it still uses up one queued capture
            // time.
            if (self->encoded && !frame.data.empty()) self->encoded(std::move(frame));
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    // Converts the BGRx preview sample, keeps it for snapshot under the lock, and calls the
    // preview callback outside the lock.
    static GstFlowReturn onPreview(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        const QImage image = imageOf(sample);
        gst_sample_unref(sample);
        if (image.isNull()) return GST_FLOW_OK;
        {
            std::lock_guard<std::mutex> guard(self->lock);
            self->last = image;
        }
        if (self->preview) self->preview(image);
        return GST_FLOW_OK;
    }

    // Builds and starts the whole capture pipeline for one device. On failure it returns false
    // with a message in *error.
    bool tryDevice(const std::string& device, std::string* error) {
        std::vector<CaptureFormat> offered;
        GstElement* source = gst::createSource(gst::DeviceKind::Camera, device, &offered);
        if (!source) {
            *error = "no such camera: " + device;
            return false;
        }
        // The capture format: the order of chooseCaptureFormat; the test picture takes any.
        // The test picture is made at the frame rate; a camera that cannot give it is paced
        // by videorate, which holds a frame back to decide (one frame of latency).
        const bool synthetic = offered.empty();
        std::string captureCaps =
            synthetic ? "video/x-raw,framerate=" + std::to_string(params.frameRate) + "/1"
                      : "video/x-raw";
        // The chosen format pins the camera's size, and also its pixel format unless that is
        // Other. With no choice, the caps stay open and any raw video is accepted.
        if (!offered.empty()) {
            const auto format = chooseCaptureFormat(offered, params.width, params.height);
            if (format && format->format != PixelFormat::Other)
                captureCaps += std::string(",format=") + capsFormatOf(format->format) +
                               ",width=" + std::to_string(format->width) +
                               ",height=" + std::to_string(format->height);
            else if (format)
                captureCaps += ",width=" + std::to_string(format->width) +
                               ",height=" + std::to_string(format->height);
        }
        // The chain is: capture caps, then convert and scale (plus videorate for cameras), then
        // I420 at the requested size and rate, then a tee. One branch goes through a 4-buffer
        // queue that drops its oldest buffers into the encoder, then constrained-baseline
        // byte-stream H.264 in whole access units, then h264parse, which repeats SPS/PPS with
        // every key frame. The other branch goes through a 2-buffer queue to a BGRx preview sink
        // that drops frames.
        const std::string size =
            "width=" + std::to_string(params.width) + ",height=" + std::to_string(params.height);
        const std::string description =
            "capsfilter caps=\"" + captureCaps + "\" ! videoconvert ! videoscale ! " +
            (synthetic ? "" : "videorate ! ") + "video/x-raw,format=I420," + size +
            ",pixel-aspect-ratio=1/1,framerate=" + std::to_string(params.frameRate) +
            "/1 ! tee name=t "
            "t. ! queue max-size-buffers=4 leaky=downstream ! " +
            encoderDescription(params) + " name=encoder" +
            " ! video/x-h264,profile=constrained-baseline,stream-format=byte-stream,alignment=au"
            " ! h264parse config-interval=-1 ! appsink name=encoded sync=false "
            "t. ! queue max-size-buffers=2 leaky=downstream ! videoconvert ! "
            "video/x-raw,format=BGRx ! appsink name=preview sync=false max-buffers=2 drop=true";
        if (!pipeline.build(description, source, error)) return false;
        GstAppSinkCallbacks encodedCallbacks{};
        encodedCallbacks.new_sample = &Impl::onEncoded;
        GstAppSinkCallbacks previewCallbacks{};
        previewCallbacks.new_sample = &Impl::onPreview;
        GstElement* e = pipeline.element("encoded");
        GstElement* p = pipeline.element("preview");
        // Both sinks get the Impl pointer with no destroy notify. The Impl must therefore outlive
        // the pipeline, which is why the destructor stops the pipeline first.
        gst_app_sink_set_callbacks(GST_APP_SINK(e), &encodedCallbacks, this, nullptr);
        gst_app_sink_set_callbacks(GST_APP_SINK(p), &previewCallbacks, this, nullptr);
        // pipeline.element returns a reference that is released here once the callbacks are set.
        gst_object_unref(e);
        gst_object_unref(p);
        GstElement* encoder = pipeline.element("encoder");
        GstPad* input = gst_element_get_static_pad(encoder, "sink");
        // The probe on the encoder's input pad feeds onEncoderInput, so capture times are taken
        // before the encoder shifts time stamps.
        gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, &Impl::onEncoderInput, this, nullptr);
        gst_object_unref(input);
        gst_object_unref(encoder);
        {
            std::lock_guard<std::mutex> guard(lock);
            // Capture times left from a previous pipeline are cleared so they are not paired with
            // new output.
            captured.clear();
        }
        return pipeline.play(error);
    }
};

LocalVideo::LocalVideo() : d(std::make_unique<Impl>()) {}
LocalVideo::~LocalVideo() {
    stop();
}
void LocalVideo::setParams(const VideoParams& params) {
    d->params = params;
}
void LocalVideo::setDevice(const std::string& name) {
    d->wanted = name;
}
void LocalVideo::setEncodedCallback(EncodedCallback callback) {
    d->encoded = std::move(callback);
}
void LocalVideo::setPreviewCallback(PreviewCallback callback) {
    d->preview = std::move(callback);
}

// Stops any running pipeline, checks that the needed elements are installed, then tries cameras in
// cameraTrialOrder order until one opens. `error` may be null.
bool LocalVideo::open(const std::vector<std::string>& cameras, std::string* error) {
    stop();
    std::string dummy;
    if (!error) error = &dummy;
    *error = gst::missingElements(
        {"videoconvert", "videoscale", "videorate", "tee", "queue", "h264parse", "appsink"});
    // missingElements returns an empty string when every element is present.
    if (!error->empty()) return false;
    if (encoderDescription(d->params).empty()) {
        *error = "missing GStreamer element(s): x264enc or openh264enc";
        return false;
    }
    std::string lastError;
    const auto used =
        firstThatOpens(cameraTrialOrder(cameras, d->wanted), [&](const std::string& device) {
            std::string e;
            if (d->tryDevice(device, &e)) return true;
            lastError = device + ": " + e;
            gst::log("Media\tcamera " + lastError);
            return false;
        });
    // Only the last camera's failure is reported; earlier ones go to the log.
    if (!used) {
        *error = lastError.empty() ? "no camera" : lastError;
        return false;
    }
    d->used = *used;
    // The reported size is the requested one, because the pipeline scales every frame to it.
    d->width = d->params.width;
    d->height = d->params.height;
    return true;
}

void LocalVideo::stop() {
    d->pipeline.stop();
}
bool LocalVideo::running() const {
    return d->pipeline.running();
}
std::string LocalVideo::usedDevice() const {
    return d->used;
}
int LocalVideo::width() const {
    return d->width;
}
int LocalVideo::height() const {
    return d->height;
}
// Returns a copy of the last preview frame, or a null image before the first one arrives.
QImage LocalVideo::snapshot() const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->last;
}

// --- RemoteVideo ---

struct RemoteVideo::Impl {
    FrameCallback callback;
    gst::Pipeline pipeline;
    // Holds a reference from pipeline.element("src"), released in stop or after a failed play.
    GstElement* source = nullptr;
    // Delta frames are dropped until the first key frame, since the decoder cannot start without
    // one.
    bool sawKey = false;
    std::atomic<int> width{0}, height{0};
    std::atomic<std::uint64_t> decoded{0};
    mutable std::mutex lock;  // guards `last` and `tags`
    QImage last;
    // Maps each pushed frame's presentation time to the tag the caller gave it, so a decoded frame
    // can carry its tag.
    std::map<GstClockTime, std::uint64_t> tags;  // presentation time -> tag

    // Runs on the streaming thread. After looking up the frame's tag by its PTS, it erases every
    // entry up to and including the match. When the PTS is not found, every entry is erased and
    // the frame keeps its default tag.
    static GstFlowReturn onFrame(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        DecodedVideoFrame frame;
        frame.decodedNs = gst::clockNowNs();
        frame.image = imageOf(sample, &frame.frameRateNum, &frame.frameRateDen);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // The PTS is read before the sample is released.
        const GstClockTime pts = buffer ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
        gst_sample_unref(sample);
        if (frame.image.isNull()) return GST_FLOW_OK;
        {
            std::lock_guard<std::mutex> guard(self->lock);
            self->last = frame.image;
            const auto it = self->tags.find(pts);
            if (it != self->tags.end()) frame.tag = it->second;
            self->tags.erase(self->tags.begin(), it == self->tags.end() ? it : std::next(it));
        }
        self->width = frame.image.width();
        self->height = frame.image.height();
        ++self->decoded;
        if (self->callback) self->callback(std::move(frame));
        return GST_FLOW_OK;
    }
};

RemoteVideo::RemoteVideo() : d(std::make_unique<Impl>()) {}
RemoteVideo::~RemoteVideo() {
    stop();
}
void RemoteVideo::setFrameCallback(FrameCallback callback) {
    d->callback = std::move(callback);
}

// Stops any previous pipeline, picks the first installed decoder, and builds a live appsrc, whose
// queue is capped at 2,000,000 bytes, feeding parse, decode, BGRx and an appsink. `error` may be
// null.
bool RemoteVideo::open(std::string* error) {
    stop();
    std::string dummy;
    if (!error) error = &dummy;
    const std::string decoder = gst::firstAvailable({"avdec_h264", "openh264dec"});
    *error = gst::missingElements({"appsrc", "h264parse", "videoconvert", "appsink"});
    if (error->empty() && decoder.empty())
        *error = "missing GStreamer element(s): avdec_h264 or openh264dec";
    if (!error->empty()) return false;
    // One decoding thread: frame threading would hold back a frame per thread.
    const std::string description =
        "appsrc name=src is-live=true format=time max-bytes=2000000 "
        "caps=\"video/x-h264,stream-format=byte-stream,alignment=au\" ! h264parse ! " +
        decoder + (decoder == "avdec_h264" ? " max-threads=1" : "") +
        " ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink sync=false";
    if (!d->pipeline.build(description, nullptr, error)) return false;
    d->source = d->pipeline.element("src");
    GstElement* sink = d->pipeline.element("sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Impl::onFrame;
    // The sink's callbacks get the Impl pointer, which lives as long as this object.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d.get(), nullptr);
    gst_object_unref(sink);
    d->sawKey = false;
    if (!d->pipeline.play(error, 0)) {
        // On failure the source reference is dropped, so push does nothing and stop has nothing to
        // release.
        gst_object_unref(d->source);
        d->source = nullptr;
        return false;
    }
    return true;
}

// Stops the pipeline, releases the source and clears the tags under the lock, so a later open
// starts with no stale pairings.
void RemoteVideo::stop() {
    d->pipeline.stop();
    if (d->source) gst_object_unref(d->source);
    d->source = nullptr;
    std::lock_guard<std::mutex> guard(d->lock);
    d->tags.clear();
}

bool RemoteVideo::running() const {
    return d->pipeline.running();
}

// Ignored when the source is not open, the data is empty or larger than kMaxFrameBytes, or a delta
// frame comes before any key frame. The bytes are copied into a new buffer, so the caller keeps
// ownership of `data`.
void RemoteVideo::push(const std::uint8_t* data, std::size_t size, bool key, std::uint64_t tag) {
    if (!d->source || !data || size == 0 || size > kMaxFrameBytes) return;
    if (!key && !d->sawKey) return;
    d->sawKey = true;
    GstBuffer* buffer = gst_buffer_new_memdup(data, size);
    // Presentation time: arrival on the pipeline's clock, strictly increasing.
    GstClockTime pts = GstClockTime(gst::clockNowNs()) - d->pipeline.baseTime();
    {
        std::lock_guard<std::mutex> guard(d->lock);
        if (!d->tags.empty() && pts <= d->tags.rbegin()->first) pts = d->tags.rbegin()->first + 1;
        d->tags[pts] = tag;
        while (d->tags.size() > 256) d->tags.erase(d->tags.begin());
    }
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = pts;
    if (!key) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    gst_app_src_push_buffer(GST_APP_SRC(d->source), buffer);  // takes the buffer
}

int RemoteVideo::width() const {
    return d->width;
}
int RemoteVideo::height() const {
    return d->height;
}
// Counts only frames that converted to an image; failed conversions return before the counter.
std::uint64_t RemoteVideo::framesDecoded() const {
    return d->decoded;
}
QImage RemoteVideo::snapshot() const {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->last;
}

}  // namespace velmora::video
