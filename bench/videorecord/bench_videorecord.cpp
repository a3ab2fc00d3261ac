// The recorder's cost per frame: H.264 access units of the sizes a 320×240 stream at 256 kbit/s
// and 15 frames/s produces (a 6000-byte key frame every 20 frames, 1800 bytes between), written
// into an AVI file through VideoRecorder (lock, chunk write, index entry; sizes rewritten at key
// frames), and reading the index back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "video/record/avireader.h"
#include "video/record/videorecorder.h"

namespace {

using namespace velmora::video;

std::string tempPath() {
    char name[] = "/tmp/bench_videorecord_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    unlink(name);
    return std::string(name) + ".avi";
}

void RecordFrames(benchmark::State& state) {
    const Bytes key(6000, 0x65), delta(1800, 0x41);
    const std::string path = tempPath();
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        unlink(path.c_str());
        VideoRecorder rec;
        rec.start(path, {320, 240, 15}, std::nullopt);
        state.ResumeTiming();
        for (int i = 0; i < 300; ++i) rec.addVideo(i % 20 == 0 ? key : delta, i % 20 == 0);
        benchmark::DoNotOptimize(rec.stop());
        frames += 300;
    }
    unlink(path.c_str());
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(RecordFrames)->Unit(benchmark::kMillisecond);

void ReadIndex(benchmark::State& state) {
    const std::string path = tempPath();
    {
        VideoRecorder rec;
        rec.start(path, {320, 240, 15}, std::nullopt);
        const Bytes au(1800, 0x41);
        for (int i = 0; i < 9000; ++i) rec.addVideo(au, i % 20 == 0);  // ten minutes
        rec.stop();
    }
    for (auto _ : state) {
        AviReader r;
        benchmark::DoNotOptimize(r.openFile(path));
    }
    unlink(path.c_str());
}
BENCHMARK(ReadIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
