// FilePlayer: the video of an AVI recording, paced by the pipeline's clock.
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <atomic>

#include "video/media/gstsupport.h"
#include "video/media/mediaobjects.h"

namespace velmora::video {

// Player state shared with the streaming threads. The appsink callback and the end-of-stream
// handler both hold a raw pointer to this Impl, so it must outlive the pipeline, and the
// destructor's stop() ensures that.
struct FilePlayer::Impl {
    FrameCallback frame;
    std::function<void()> finished;
    std::atomic<bool> ended{false};
    gst::Pipeline pipeline;

    // Runs on the appsink's streaming thread once per decoded frame. It always returns
    // GST_FLOW_OK, so a sample that cannot be mapped is skipped and playback continues.
    static GstFlowReturn onFrame(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfo info;
        GstVideoFrame frame;
        if (caps && buffer && gst_video_info_from_caps(&info, caps) &&
            gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            // The caps force BGRx, which is read here as Format_RGB32. The view borrows the mapped
            // plane and uses the frame's own stride, which may be wider than width times four.
            const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                              GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                              GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
            // The deep copy must happen before the unmap below, because the view points into
            // buffer memory that is released right after.
            const QImage copy = view.copy();
            gst_video_frame_unmap(&frame);
            if (self->frame) self->frame(copy);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

FilePlayer::FilePlayer() : d(std::make_unique<Impl>()) {}
FilePlayer::~FilePlayer() {
    stop();
}
void FilePlayer::setFrameCallback(FrameCallback callback) {
    d->frame = std::move(callback);
}
void FilePlayer::setFinishedCallback(std::function<void()> callback) {
    d->finished = std::move(callback);
}

bool FilePlayer::open(const std::string& path, std::string* error) {
    // Reopening first tears down any previous pipeline, so one player holds at most one pipeline.
    stop();
    std::string dummy;
    // Writing through a local dummy lets the code below set *error without checking for null.
    if (!error) error = &dummy;
    // avdec_h264 is preferred and openh264dec is the fallback. When neither exists, the decoder
    // name is empty and is reported as an error.
    const std::string decoder = gst::firstAvailable({"avdec_h264", "openh264dec"});
    *error = gst::missingElements({"filesrc", "avidemux", "h264parse", "videoconvert", "appsink"});
    if (error->empty() && decoder.empty())
        *error = "missing GStreamer element(s): avdec_h264 or openh264dec";
    if (!error->empty()) return false;
    gst::ensureInit();
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    g_object_set(source, "location", path.c_str(), nullptr);
    // demux.video_0 takes only the first video stream. sync=true makes the appsink release frames
    // by the pipeline clock, which paces playback. max-buffers=4 bounds the frames waiting in the
    // sink.
    const std::string description = "avidemux name=demux demux.video_0 ! queue ! h264parse ! " +
                                    decoder +
                                    " ! videoconvert ! video/x-raw,format=BGRx ! "
                                    "appsink name=sink sync=true max-buffers=4";
    if (!d->pipeline.build(description, source, error)) return false;
    // Reset before the handler is installed, so each open can report finishing once.
    d->ended = false;
    d->pipeline.onEndOfStream([self = d.get()] {
        // busMessage calls this handler for errors and for end of stream alike. The exchange makes
        // the finished callback run at most once even if both arrive.
        if (!self->ended.exchange(true) && self->finished) self->finished();
    });
    GstElement* sink = d->pipeline.element("sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Impl::onFrame;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d.get(), nullptr);
    // element() returned a new reference, and it is dropped once the callbacks are set.
    gst_object_unref(sink);
    return d->pipeline.play(error);
}

void FilePlayer::stop() {
    d->pipeline.stop();
}
bool FilePlayer::running() const {
    return d->pipeline.running();
}

}  // namespace velmora::video
