// Capture to decoded picture through the stand-in video server on loopback: one peer captures
// the test picture at 320x240, 15 frames/s, encodes it and sends it; the other reassembles and
// decodes it. Directly between the peers (after UDP probing) or relayed by the server. Each
// run streams for a fixed number of frames; the counters give the latency percentiles from the
// capture time stamp to the decoder's output, the frames per second that arrive decoded, and
// the process's CPU time per second of streaming (sender and receiver of one stream). The first
// second of each run (decoder start-up, the first key frame) is left out of the percentiles.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "bench/support/videopeers.h"
#include "server/video/videoserverhost.h"
#include "video/control/controlmedia.h"
#include "video/control/qtsessionports.h"

namespace {

using namespace velmora;
using namespace velmora::video;

class Peer : public ISessionHost {
public:
    explicit Peer(const QString& settings)
        : session(ports, ports, *this), media(session, settings, {}) {
        ports.attach(&session);
        session.setDeviceFlags(std::uint8_t(media.deviceFlags()));
    }
    ~Peer() override {
        media.closeAll();
        ports.attach(nullptr);
    }
    void notify(int, std::int32_t, std::int32_t) override {}
    void textMessage(std::int32_t, std::int32_t, bool, ByteSpan) override {}
    void whiteboardOperate(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void whiteboardDraw(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void transBuffer(std::int32_t, ByteSpan) override {}
    void videoFrame(std::int32_t user, const AssembledFrame& frame) override {
        media.remoteVideo(user, frame);
    }
    void audioPacket(std::int32_t user, ByteSpan data) override { media.remoteAudio(user, data); }
    void log(const std::string&) override {}

    zephcast::QtSessionPorts ports;
    MediaSession session;
    zephcast::ControlMedia media;
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void stream(benchmark::State& state, bool direct) {
    static int argc = 1;
    static char name[] = "bench_videomedia";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    qputenv("VELMORA_TEST_MEDIA", "1");
    QTemporaryDir dir;

    benchsupport::AnyMemberLogins logins;
    server::VideoHostConfig config;
    config.port = 0;
    config.core.probingOff = !direct;
    server::VideoServerHost host(config, logins);
    QString error;
    if (!host.listen(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    Peer a(dir.filePath("a.ini")), b(dir.filePath("b.ini"));
    if (const std::string failed = benchsupport::joinPeers(
            a.session, b.session, host.port(), direct, [&] { b.session.showPanel(10001, false); });
        !failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }

    constexpr std::size_t kWarmUp = 15;
    std::map<std::uint64_t, std::int64_t> captured;
    std::vector<double> latencies;
    std::size_t decoded = 0;
    a.media.setLatencyProbes([&](std::uint32_t n, std::int64_t ns) { captured[n] = ns; }, {});
    b.media.setLatencyProbes({}, [&](std::int32_t, std::uint64_t n, std::int64_t ns) {
        const auto it = captured.find(n);
        if (it == captured.end()) return;
        if (++decoded > kWarmUp) latencies.push_back(double(ns - it->second) / 1e6);
    });
    a.session.showPanel(-1, true);
    const int frames = int(state.range(0));
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        latencies.clear();
        captured.clear();
        decoded = 0;
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        if (!a.media.openLocalVideo()) {
            state.SkipWithError("the test picture did not open");
            return;
        }
        benchsupport::spin([&] { return int(decoded) >= frames; }, frames * 200);
        a.media.closeLocalVideo();
        wall = double(t.elapsed()) / 1000;
        cpu = cpuSeconds() - cpu0;
    }
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(latencies.size() - 1, std::size_t(p * latencies.size()))];
    };
    state.counters["decoded"] = double(decoded);
    state.counters["fps"] = wall > 0 ? double(decoded) / wall : 0;
    state.counters["p50_ms"] = percentile(0.50);
    state.counters["p95_ms"] = percentile(0.95);
    state.counters["cpu_pct"] = wall > 0 ? 100 * cpu / wall : 0;
}

void BM_VideoMediaDirect(benchmark::State& state) {
    stream(state, true);
}
void BM_VideoMediaRelayed(benchmark::State& state) {
    stream(state, false);
}

BENCHMARK(BM_VideoMediaDirect)->Arg(150)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_VideoMediaRelayed)->Arg(150)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
