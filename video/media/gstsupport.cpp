/*
 * Wraps the GStreamer calls that the media objects share: one-time library initialisation, checks
 * for element factories, a log sink that can be replaced at run time, the system clock, and
 * Pipeline. Pipeline owns one built pipeline through build, play and stop. build stops any
 * previous pipeline first, and a failed play stops it, so a failed step leaves nothing running.
 * Bus messages go to a synchronous handler on the posting thread. It stores the last error under a
 * lock and calls the end-of-stream callback for both errors and EOS.
 */
#include "video/media/gstsupport.h"

#include <QDebug>

namespace velmora::video::gst {
namespace {

std::once_flag g_init;
std::mutex g_logLock;
std::function<void(const std::string&)> g_log;

}  // namespace

void ensureInit() {
    std::call_once(g_init, [] { gst_init(nullptr, nullptr); });
}

std::string missingElements(std::initializer_list<const char*> factories) {
    ensureInit();
    std::string missing;
    for (const char* name : factories) {
        GstElementFactory* f = gst_element_factory_find(name);
        if (f) {
            gst_object_unref(f);
            continue;
        }
        // Names are joined with ", ". For example, with "a" and "b" both absent the list becomes
        // "a, b".
        missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    // A complete set yields an empty string, so callers test the result with empty().
    return missing.empty() ? missing : "missing GStreamer element(s): " + missing;
}

std::string firstAvailable(std::initializer_list<const char*> factories) {
    ensureInit();
    for (const char* name : factories) {
        if (GstElementFactory* f = gst_element_factory_find(name)) {
            gst_object_unref(f);
            return name;
        }
    }
    return {};
}

void setLogHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log = std::move(handler);
}

void log(const std::string& line) {
    // The handler is copied under the lock and called outside it. A handler can therefore call log
    // or setLogHandler itself without deadlocking, and a concurrent replacement does not destroy
    // the function while it runs.
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(g_logLock);
        handler = g_log;
    }
    if (handler)
        handler(line);
    else
        qInfo("%s", line.c_str());
}

std::int64_t clockNowNs() {
    ensureInit();
    GstClock* clock = gst_system_clock_obtain();
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return std::int64_t(now);
}

Pipeline::~Pipeline() {
    stop();
}

bool Pipeline::build(const std::string& description, GstElement* source, std::string* error) {
    ensureInit();
    stop();
    // Sinking the floating reference makes this function the source's owner, so every return path
    // below releases it exactly once.
    if (source) gst_object_ref_sink(source);
    GError* parseError = nullptr;
    GstElement* rest = nullptr;
    if (source) {
        // With a source, the description becomes a bin whose unlinked pads are ghosted (TRUE),
        // giving the source a pad to link to. Without a source, the description is a complete
        // pipeline.
        rest = gst_parse_bin_from_description(description.c_str(), TRUE, &parseError);
    } else {
        rest = gst_parse_launch(description.c_str(), &parseError);
    }
    // The parser can return an element together with a recoverable error, so either condition
    // counts as failure.
    if (!rest || parseError) {
        if (error) *error = parseError ? parseError->message : "cannot build the pipeline";
        if (parseError) g_error_free(parseError);
        if (rest) gst_object_unref(rest);
        if (source) gst_object_unref(source);
        return false;
    }
    if (source) {
        GstElement* pipeline = gst_pipeline_new(nullptr);
        gst_bin_add_many(GST_BIN(pipeline), source, rest, nullptr);
        const bool linked = gst_element_link(source, rest);
        // Once the source has been added to the bin, the pipeline owns it. Unreffing the pipeline
        // on the failure path below therefore frees the source as well.
        gst_object_unref(source);  // the bin holds it now
        if (!linked) {
            if (error) *error = "the source does not link to the pipeline";
            gst_object_unref(pipeline);
            return false;
        }
        m_pipeline = pipeline;
    } else {
        m_pipeline = rest;
    }
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // The sync handler runs on whichever thread posts the message and drops every message, so no
    // main loop is needed and the bus never fills up. It receives `this`, which is why stop()
    // unhooks it before the pipeline is released.
    gst_bus_set_sync_handler(bus, &Pipeline::busMessage, this, nullptr);
    gst_object_unref(bus);
    return true;
}

GstElement* Pipeline::element(const char* name) const {
    return m_pipeline ? gst_bin_get_by_name(GST_BIN(m_pipeline), name) : nullptr;
}

bool Pipeline::play(std::string* error, int timeoutMs) {
    if (!m_pipeline) {
        if (error) *error = "no pipeline";
        return false;
    }
    GstStateChangeReturn r = gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    // With a zero timeout an asynchronous change counts as success without waiting. This is for
    // pipelines that cannot preroll until they are fed.
    if (r == GST_STATE_CHANGE_ASYNC && timeoutMs == 0) return true;
    if (r == GST_STATE_CHANGE_ASYNC)
        r = gst_element_get_state(m_pipeline, nullptr, nullptr,
                                  GstClockTime(timeoutMs) * GST_MSECOND);
    // ASYNC after the wait means the timeout expired. A bus error, if any, takes precedence over
    // the generic message.
    if (r == GST_STATE_CHANGE_FAILURE || r == GST_STATE_CHANGE_ASYNC) {
        if (error) {
            *error = lastError();
            if (error->empty())
                *error = r == GST_STATE_CHANGE_ASYNC ? "the pipeline did not start in time"
                                                     : "the pipeline refused to start";
        }
        // On failure the pipeline is released, so running() then reports false.
        stop();
        return false;
    }
    return true;
}

void Pipeline::stop() {
    if (!m_pipeline) return;
    // The state goes to NULL before the handler is removed, so errors raised during shutdown still
    // reach it.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

std::string Pipeline::lastError() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

GstClockTime Pipeline::baseTime() const {
    return m_pipeline ? gst_element_get_base_time(m_pipeline) : 0;
}

// This can run on streaming threads while the owner's thread reads lastError, hence the lock
// around m_error. m_eos is read without a lock, so it has to be set before play.
GstBusSyncReply Pipeline::busMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<Pipeline*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* e = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &e, &debug);
            const std::string text = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " +
                                     (e ? e->message : "error");
            {
                std::lock_guard<std::mutex> guard(self->m_lock);
                self->m_error = text;
            }
            log("Media\terror " + text);
            if (e) g_error_free(e);
            g_free(debug);
            // An error ends the stream for the owner too, so it triggers the same callback as EOS.
            if (self->m_eos) self->m_eos();
            break;
        }
        case GST_MESSAGE_EOS:
            if (self->m_eos) self->m_eos();
            break;
        default:
            break;
    }
    return GST_BUS_DROP;
}

std::string bufferBytes(GstBuffer* buffer) {
    GstMapInfo map;
    // A null or unmappable buffer gives an empty string. Otherwise the bytes are copied, so the
    // result outlives the buffer.
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return {};
    std::string bytes(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    return bytes;
}

}  // namespace velmora::video::gst
