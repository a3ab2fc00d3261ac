// LocalAudio and RemoteAudio.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <atomic>

#include "video/media/devicechoice.h"
#include "video/media/gstdevices.h"
#include "video/media/gstsupport.h"
#include "video/media/mediadevices.h"
#include "video/media/mediaobjects.h"
#include "video/protocol/videopacket.h"

namespace velmora::video {
namespace {

// Example: 16000 Hz mono gives "...rate=16000,channels=1". Because the format is fixed at the tap,
// the meter and callbacks always get interleaved 16-bit little-endian samples.
std::string pcmCaps(const SoundFormat& f) {
    return "audio/x-raw,format=S16LE,layout=interleaved,rate=" + std::to_string(f.sampleRate) +
           ",channels=" + std::to_string(f.channels);
}

// Opus codes at 8, 12, 16, 24 or 48 kHz; other rates are resampled to 48 kHz around it.
int opusRate(int rate) {
    // Example: 44100 becomes 48000, while 16000 stays 16000.
    return rate == 8000 || rate == 12000 || rate == 16000 || rate == 24000 ? rate : 48000;
}

// Feeds every PCM buffer passing `pad` to a meter and an optional callback (streaming thread).
struct PcmTap {
    LevelMeter* meter = nullptr;
    std::function<void(const std::int16_t*, std::size_t)>* callback = nullptr;

    // Runs on the streaming thread for each buffer. The count covers all channels: 20 ms of 16 kHz
    // mono is 640 bytes, or 320 samples. The callback pointer refers to the Impl's own member, so
    // a callback set after open() still takes effect.
    static GstPadProbeReturn probe(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* tap = static_cast<PcmTap*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(map.data);
            const std::size_t count = map.size / sizeof(std::int16_t);
            tap->meter->feed(samples, count);
            if (tap->callback && *tap->callback) (*tap->callback)(samples, count);
            gst_buffer_unmap(buffer, &map);
        }
        return GST_PAD_PROBE_OK;
    }
};

// The pipeline must contain an element named "pcm". Both the pad and the element reference are
// released here, while the probe stays on the pad.
void attachTap(gst::Pipeline& pipeline, PcmTap* tap) {
    GstElement* pcm = pipeline.element("pcm");
    GstPad* pad = gst_element_get_static_pad(pcm, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &PcmTap::probe, tap, nullptr);
    gst_object_unref(pad);
    gst_object_unref(pcm);
}

}  // namespace

// --- LocalAudio ---

struct LocalAudio::Impl {
    SoundFormat format;
    AudioCoding coding;
    bool vad = true;
    PacketCallback callback;
    PcmCallback pcmCallback;
    gst::Pipeline pipeline;
    LevelMeter meter;
    PcmTap tap;
    std::string used;

    // Called on the appsink's streaming thread once for each encoded Opus packet.
    static GstFlowReturn onPacket(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Silence under voice activity detection comes as packets of a byte or two; a
            // packet too large for one media packet cannot be sent whole and is dropped.
            if (map.size > 2 && map.size <= kMaxData && self->callback)
                self->callback(std::vector<std::uint8_t>(map.data, map.data + map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

// The tap points into the heap-allocated Impl, which never moves, so the pointers set here stay
// valid for the object's lifetime.
LocalAudio::LocalAudio() : d(std::make_unique<Impl>()) {
    d->tap.meter = &d->meter;
    d->tap.callback = &d->pcmCallback;
}
LocalAudio::~LocalAudio() {
    stop();
}
void LocalAudio::setFormat(const SoundFormat& format, const AudioCoding& coding) {
    d->format = format;
    d->coding = coding;
}
void LocalAudio::setVoiceActivity(bool on) {
    d->vad = on;
}
void LocalAudio::setPacketCallback(PacketCallback callback) {
    d->callback = std::move(callback);
}
void LocalAudio::setPcmCallback(PcmCallback callback) {
    d->pcmCallback = std::move(callback);
}

bool LocalAudio::open(const std::vector<std::string>& microphones, const std::string& device,
                      std::string* error) {
    // Calling open again restarts the capture: any running pipeline is stopped first.
    stop();
    std::string dummy;
    // Because error is optional, a local string stands in, and later code can always write through
    // the pointer.
    if (!error) error = &dummy;
    *error =
        gst::missingElements({"audioconvert", "audioresample", "identity", "opusenc", "appsink"});
    // missingElements returns an empty string when every element is installed.
    if (!error->empty()) return false;
    const auto chosen = chooseMicrophone(microphones, device);
    if (!chosen) {
        *error = "no microphone";
        return false;
    }
    GstElement* source = gst::createSource(gst::DeviceKind::Microphone, *chosen);
    if (!source) {
        *error = "no such microphone: " + *chosen;
        return false;
    }
    // Example: 16000 Hz with 20 ms packets gives 16000 * 20 / 1000 = 320 samples. Only the
    // test-tone source is told this, so its buffers match one packet.
    const int samplesPerPacket = d->format.sampleRate * d->coding.packetMs / 1000;
    if (*chosen == kTestToneDevice)
        g_object_set(source, "samplesperbuffer", samplesPerPacket, nullptr);
    // Chain: convert to the session's PCM format, tap it, resample to the Opus rate, then encode.
    // The frame size is packetMs, DTX follows the vad flag, and the sink does not wait on the
    // clock.
    const std::string description =
        "audioconvert ! audioresample ! " + pcmCaps(d->format) +
        " ! identity name=pcm ! audioresample ! audio/x-raw,rate=" +
        std::to_string(opusRate(d->format.sampleRate)) +
        " ! opusenc audio-type=voice bitrate=" + std::to_string(d->coding.bitRate) +
        " frame-size=" + std::to_string(d->coding.packetMs) +
        " dtx=" + (d->vad ? "true" : "false") + " ! appsink name=sink sync=false";
    if (!d->pipeline.build(description, source, error)) return false;
    // The tap goes on only after build succeeds, because the "pcm" element must exist.
    attachTap(d->pipeline, &d->tap);
    GstElement* sink = d->pipeline.element("sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Impl::onPacket;
    // The callbacks receive the stable Impl pointer, not the LocalAudio object.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, d.get(), nullptr);
    gst_object_unref(sink);
    if (!d->pipeline.play(error)) return false;
    // Set only on success. It records the device actually opened, which is the first listed one
    // when the wanted name was not found.
    d->used = *chosen;
    return true;
}

void LocalAudio::stop() {
    d->pipeline.stop();
}
bool LocalAudio::running() const {
    return d->pipeline.running();
}
std::string LocalAudio::usedDevice() const {
    return d->used;
}
LevelMeter& LocalAudio::level() {
    return d->meter;
}

// --- RemoteAudio ---

struct RemoteAudio::Impl {
    SoundFormat format;
    PcmCallback callback;
    gst::Pipeline pipeline;
    GstElement* source = nullptr;
    LevelMeter meter;
    PcmTap tap;
    bool playing = false;
};

// The tap is wired as in LocalAudio; here it meters decoded sound.
RemoteAudio::RemoteAudio() : d(std::make_unique<Impl>()) {
    d->tap.meter = &d->meter;
    d->tap.callback = &d->callback;
}
RemoteAudio::~RemoteAudio() {
    stop();
}
void RemoteAudio::setFormat(const SoundFormat& format) {
    d->format = format;
}
void RemoteAudio::setPcmCallback(PcmCallback callback) {
    d->callback = std::move(callback);
}

bool RemoteAudio::open(std::string* error) {
    stop();
    std::string dummy;
    if (!error) error = &dummy;
    *error = gst::missingElements(
        {"appsrc", "opusdec", "audioconvert", "audioresample", "identity", "fakesink"});
    if (!error->empty()) return false;
    // Without an audio output a fakesink stands in, so decoding, the level meter and the PCM
    // callback keep working; playing() reports which sink was chosen.
    d->playing = audioOutputAvailable();
    const std::string sink = d->playing ? "pulsesink sync=false" : "fakesink sync=false";
    // The appsrc is live and stamps buffers with the time they are pushed, and its queue is capped
    // at 200000 bytes. Decoded sound is converted back to the session's format before the tap.
    const std::string description =
        "appsrc name=src is-live=true format=time do-timestamp=true max-bytes=200000 "
        "caps=\"audio/x-opus,channel-mapping-family=0,rate=" +
        std::to_string(opusRate(d->format.sampleRate)) +
        ",channels=" + std::to_string(d->format.channels) +
        "\" ! opusdec plc=true ! audioconvert ! audioresample ! " + pcmCaps(d->format) +
        " ! identity name=pcm ! " + sink;
    if (!d->pipeline.build(description, nullptr, error)) return false;
    attachTap(d->pipeline, &d->tap);
    // The reference from element() is kept in d->source until stop() or a failed play releases it.
    d->source = d->pipeline.element("src");
    if (!d->pipeline.play(error, 0)) {
        gst_object_unref(d->source);
        d->source = nullptr;
        return false;
    }
    return true;
}

void RemoteAudio::stop() {
    d->pipeline.stop();
    // The source reference is released only after the pipeline has stopped.
    if (d->source) gst_object_unref(d->source);
    d->source = nullptr;
}
bool RemoteAudio::running() const {
    return d->pipeline.running();
}

void RemoteAudio::push(const std::uint8_t* data, std::size_t size) {
    // An empty packet carries no sound (and would make the decoder conceal a lost one).
    if (!d->source || !data || size == 0 || size > kMaxData) return;
    // gst_buffer_new_memdup copies the bytes, so the caller may reuse its buffer right away.
    gst_app_src_push_buffer(GST_APP_SRC(d->source), gst_buffer_new_memdup(data, size));
}

bool RemoteAudio::playing() const {
    return d->playing;
}
LevelMeter& RemoteAudio::level() {
    return d->meter;
}

}  // namespace velmora::video
