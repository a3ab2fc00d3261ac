// Encoded-frame relay through the stand-in video server on loopback: a sender's frames are
// chunked, sent, and reassembled by a receiver, either directly between the peers (after the
// UDP probing connected them) or relayed by the server. Each iteration sends one frame and waits
// until the receiver has it; the counters give frames per second and the latency percentiles.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

#include "bench/support/videopeers.h"
#include "server/video/videoserverhost.h"
#include "video/control/qtsessionports.h"

namespace {

using namespace velmora;
using namespace velmora::video;

// Each Peer hosts one MediaSession over Qt ports and ignores every callback except assembled video
// frames, where it keeps the last frame number and a count. relay() starts a server on a free
// loopback port and joins two peers, with b opening a's stream. Each iteration reads a's frame
// counter, sends one frame, and spins the event loop until b's last frame number reaches that
// value. Latencies in microseconds and a lost count are then turned into counters.
class Peer : public ISessionHost {
public:
    // The session is built with the ports and this host, then attached to the ports; the
    // destructor attaches null before the members are destroyed.
    Peer() : session(ports, ports, *this) { ports.attach(&session); }
    ~Peer() override { ports.attach(nullptr); }
    void notify(int, std::int32_t, std::int32_t) override {}
    void textMessage(std::int32_t, std::int32_t, bool, ByteSpan) override {}
    void whiteboardOperate(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void whiteboardDraw(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void transBuffer(std::int32_t, ByteSpan) override {}
    // Only the frame number matters to relay(): any frame numbered at or past the awaited one ends
    // its wait.
    void videoFrame(std::int32_t, const AssembledFrame& frame) override {
        lastFrame = frame.number;
        ++frames;
    }
    void audioPacket(std::int32_t, ByteSpan) override {}
    void log(const std::string&) override {}

    zephcast::QtSessionPorts ports;
    MediaSession session;
    std::int64_t lastFrame = -1;
    std::int64_t frames = 0;
};

void relay(benchmark::State& state, bool direct) {
    static int argc = 1;
    static char name[] = "bench_videorelay";
    static char* argv[] = {name, nullptr};
    // The application object is made on the first call only and is never deleted, so later
    // benchmarks reuse it.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

    benchsupport::AnyMemberLogins logins;
    server::VideoHostConfig config;
    // Port 0 lets the system pick a free port; host.port() hands the chosen one to joinPeers.
    config.port = 0;
    config.core.probingOff = !direct;
    server::VideoServerHost host(config, logins);
    QString error;
    if (!host.listen(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    Peer a, b;
    if (const std::string failed =
            benchsupport::joinPeers(a.session, b.session, host.port(), direct,
                                    [&] { b.session.openUserStream(10001, true, 0); });
        !failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }

    Bytes frame(static_cast<std::size_t>(state.range(0)));
    // Fills the frame with i mod 256, so a 4000-byte frame repeats 0 to 255 about fifteen times.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i);
    std::vector<double> latencies;
    std::int64_t lost = 0;
    int sent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Read before the send, so the wait below ends once b has assembled a frame numbered at
        // least this value.
        const std::int64_t number = a.session.frameCounter();
        // The flag is true for sends 0, 20, 40 and so on.
        a.session.sendVideoFrame(frame, sent++ % 20 == 0);
        // After 1000 ms without the frame it counts as lost and adds no latency, though the wait
        // still counts toward the real time measured.
        if (!benchsupport::spin([&] { return b.lastFrame >= number; }, 1000)) {
            ++lost;
            continue;
        }
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(latencies.begin(), latencies.end());
    // Index is min(size-1, p*size): with 200 samples p99 picks index 198; no samples gives 0.
    auto percentile = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : latencies[std::min(latencies.size() - 1, std::size_t(p * latencies.size()))];
    };
    // kIsRate divides by the elapsed time, so only frames that arrived count toward fps.
    state.counters["fps"] =
        benchmark::Counter(double(latencies.size()), benchmark::Counter::kIsRate);
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["lost"] = double(lost);
    state.SetBytesProcessed(std::int64_t(latencies.size()) * state.range(0));
}

void BM_VideoRelayDirect(benchmark::State& state) {
    relay(state, true);
}
void BM_VideoRelayThroughServer(benchmark::State& state) {
    relay(state, false);
}

BENCHMARK(BM_VideoRelayDirect)->Arg(4000)->Arg(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoRelayThroughServer)
    ->Arg(4000)
    ->Arg(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
