#pragma once
// GStreamer behind one small layer: initialisation once per process, the check for the
// elements a pipeline needs (a missing one is named in the error instead of a pipeline that
// never starts), and a pipeline owner that reports errors from the bus synchronously (no main
// loop needed, nothing piles up on the bus) and tears down on every path.
//
// Internal to the media library: the public headers do not include GStreamer.

#include <gst/gst.h>

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

namespace velmora::video::gst {

// gst_init once per process; safe from any thread.
void ensureInit();

// Empty when every element factory exists, else "missing GStreamer element(s): a, b".
std::string missingElements(std::initializer_list<const char*> factories);

// The first of `factories` that exists; empty when none does.
std::string firstAvailable(std::initializer_list<const char*> factories);

// The media library's log lines (the control routes them into its call log).
void setLogHandler(std::function<void(const std::string&)> handler);
void log(const std::string& line);

// The monotonic clock the pipelines run on, in nanoseconds.
std::int64_t clockNowNs();

class Pipeline {
public:
    Pipeline() = default;
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Builds from a launch description; `source`, when given, is put first and linked to the
    // description's unlinked sink pad (the description then starts with an element, not a
    // source). Takes ownership of `source` in every case. False with `error` set on failure.
    bool build(const std::string& description, GstElement* source, std::string* error);
    GstElement* element(const char* name) const;  // a new reference; null when absent
    // Sets PLAYING and waits up to `timeoutMs` for the change; false with the bus error.
    // A pipeline fed by an application source cannot finish starting before it is fed:
    // `timeoutMs` 0 only checks that the change was not refused.
    bool play(std::string* error, int timeoutMs = 5000);
    // NULL state (joins the streaming threads) and release. Safe to repeat.
    void stop();
    bool running() const { return m_pipeline != nullptr; }
    // Called on a streaming thread for an error or end of stream.
    void onEndOfStream(std::function<void()> callback) { m_eos = std::move(callback); }
    std::string lastError() const;
    GstClockTime baseTime() const;

private:
    static GstBusSyncReply busMessage(GstBus* bus, GstMessage* message, gpointer self);

    GstElement* m_pipeline = nullptr;
    std::function<void()> m_eos;
    mutable std::mutex m_lock;
    std::string m_error;
};

// Copies of a sample's first buffer.
std::string bufferBytes(GstBuffer* buffer);

}  // namespace velmora::video::gst
