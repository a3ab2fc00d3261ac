// Game frames through the whole relay: one hall's plug-in host takes a frame from its plug-in
// (onPrepOrder), sends it to the room server stand-in as "20|msg=<hex>", and the three halls at
// the table (the sender's own through its reply) decode it and hand it to their real plug-in
// (libquellmark, created by class id). The server runs on its own thread; the three halls share
// the main thread, as three hall processes would share a machine's cores less tightly.
//
// BM_RelayOneAtATime: one frame in flight; per frame the time until the last of the three
// plug-ins has it (p50, p99). BM_RelayPipelined: a window of frames in flight; frames per
// second delivered to all three plug-ins.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "contract/PluginFrames.h"
#include "hall/room/pluginhost.h"
#include "hall/room/roomsession.h"
#include "hall/room/roomtablesclient.h"
#include "platform/com/registerlibrary.h"
#include "server/room/sessiondirectory.h"
#include "testsupport/roomserverthread.h"

namespace {

using namespace velmora;
using namespace velmora::hall;

// The same key is given to each server session and to the halls' shared context, so both ends
// scramble and unscramble lines with it.
const QString kKey = QStringLiteral("BnchK3y9");
// Size of the whole frame, table header included; send() fills the rest after the header, so the
// payload is kFrameBytes minus kTableHeader bytes.
constexpr int kFrameBytes = 120;  // a typical game message
constexpr qint64 kFirstUser = 20001;

// Steady clock, so the time taken in send() and the time of the third delivery are read on one
// clock that wall-clock changes cannot move.
qint64 nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Runs the Qt event loop in slices of at most 5 ms until done() holds, and gives up with false
// once more than ms milliseconds have passed. The three halls live on this thread, so their
// sockets and posted tasks only progress inside such waits.
template <class Done>
bool spin(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Room view and services that ignore every call. Only two are kept: the splash flag, which build()
// polls to learn that a hall has loaded the room, and messages, which go to the warning log so
// failures stay visible.
struct QuietView : RoomView, RoomServices {
    void setCaptions(const QString&, const QString&) override {}
    void setSplashText(const QString&) override {}
    void setSplashVisible(bool v) override { splash = v; }
    void setRoomEnabled(bool) override {}
    void prepareRoomView() override {}
    void showMessage(const QString& text) override { qWarning("%s", qPrintable(text)); }
    void hideRoomWindow() override {}
    void reloadTablesPage() override {}
    void clearMemberList() override {}
    void refreshMemberList() override {}
    void refreshMemberStatus() override {}
    void appendChat(const QString&) override {}
    void fetchProfile(qint64, bool) override {}
    void fetchAllProfiles() override {}
    void fetchShouts() override {}
    void reportDrop(const QString&) override {}
    void roomOnlineChanged(qint32, qint32) override {}
    void writeLastRoom(qint32) override {}
    void writeLastRoomTime() override {}
    void deletePlayerPictures() override {}
    bool splash = true;
};

// Plug-in window and seat prompts that do nothing: no table password is offered and watching is
// declined.
struct QuietWindow : PluginWindow, SeatPrompts {
    void showWebDialog(const QString&, const QString&, int, int) override {}
    void openHomePage(const QString&) override {}
    void refreshOwnProfile() override {}
    void askLeaveSharedAddress(std::function<void()>) override {}
    QString askTablePassword() override { return {}; }
    bool confirmWatch() override { return false; }
};

// Frames of the benchmark carry "seq" (8 bytes) after the table header.
std::int64_t sequenceOf(const QByteArray& frame) {
    // Returns -1 for frames too short to hold the header and the 8-byte sequence, or whose bytes 0
    // and 9 are not 3 and 1. Those frames are not counted as arrivals. The sequence is read in
    // native byte order, as send() wrote it.
    if (frame.size() < contract::kTableHeader + 8 || quint8(frame[0]) != 3 || quint8(frame[9]) != 1)
        return -1;
    std::int64_t seq = 0;
    std::memcpy(&seq, frame.constData() + contract::kTableHeader, 8);
    return seq;
}

// One hall at the table. The three maps are World's and are shared by reference with every hall,
// so all three halls count arrivals of one frame together.
struct Hall {
    explicit Hall(qint64 id, std::unordered_map<std::int64_t, int>& arrivals,
                  std::unordered_map<std::int64_t, qint64>& sentAt, std::vector<qint64>& latencies)
        : userId(id) {
        PluginHostOptions o;
        // Posted tasks are queued on the application's event loop and run during a later spin().
        o.post = [](std::function<void()> task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                      Qt::QueuedConnection);
        };
        o.download = [](const QString&, const QString&) { return false; };
        // Called for each frame a hall's plug-in is given. When the third arrival of a sequence is
        // counted, its latency is recorded and both map entries are erased. For example, seq 5
        // reaching halls 1, 0 and 2 pushes one sample when hall 2 gets it. So a missing sentAt
        // entry means "delivered to all three", and sentAt.size() is the number of frames in
        // flight.
        o.delivered = [&arrivals, &sentAt, &latencies](const QByteArray& frame, com::HRESULT) {
            const std::int64_t seq = sequenceOf(frame);
            if (seq < 0) return;
            if (++arrivals[seq] == 3) {
                latencies.push_back(nowNs() - sentAt[seq]);
                arrivals.erase(seq);
                sentAt.erase(seq);
            }
        };
        host = std::make_unique<GamePluginHost>(std::move(o));
        session = std::make_unique<RoomSession>(view, view, *host);
        tables = std::make_unique<RoomTablesClient>(session->core(), view, view, *host, window);
        host->attach(session->core(), view, window);
    }
    // Resets in the reverse order of construction, tables first, since each of them was built with
    // references to the ones made before it.
    ~Hall() {
        tables.reset();
        session.reset();
        host.reset();
    }
    qint64 userId;
    QuietView view;
    QuietWindow window;
    std::unique_ptr<GamePluginHost> host;
    std::unique_ptr<RoomSession> session;
    std::unique_ptr<RoomTablesClient> tables;
};

// The one table both benchmarks share: server thread, three seated halls and the arrival
// bookkeeping. It is built once and kept for the rest of the process.
struct World {
    QTemporaryDir dir;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<testsupport::RoomServerThread> server;
    std::unordered_map<std::int64_t, int> arrivals;
    std::unordered_map<std::int64_t, qint64> sentAt;
    std::vector<qint64> latencies;
    std::vector<std::unique_ptr<Hall>> halls;
    std::int64_t nextSeq = 0;
    bool ok = false;

    // Order matters: register the plug-in library, start the server with three known sessions, set
    // the shared hall context, then load and seat each hall in turn. Returns false on the first
    // step that fails or times out.
    bool build() {
        // Config files the halls write land in the temporary directory.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        const QString bin =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")) +
            QLatin1Char('/');
        const QString library = bin + QStringLiteral("games/libquellmark.so");
        if (!com::registerLibrary(library).ok()) {
            qWarning("cannot register %s", qPrintable(library));
            return false;
        }
        server::RoomInfo info;
        info.id = 31;
        info.tableCount = 2;
        info.seatCount = 3;
        server::Limits limits;
        // Flood control lets a member send 100 lines a second; the relay's own cost is measured
        // here, so the bench lifts it (and the output budgets) out of the way.
        limits.linesPerSecond = 1000000;
        limits.lineBurst = 1000000;
        limits.senderBytesPerSecond = qint64(1) << 40;
        limits.senderByteBurst = qint64(1) << 40;
        limits.roomBytesPerSecond = qint64(1) << 40;
        limits.roomByteBurst = qint64(1) << 40;
        for (int i = 0; i < 3; ++i)
            sessions.addSession(
                QStringLiteral("tok-%1").arg(kFirstUser + i),
                {kFirstUser + i, kKey, {kFirstUser + i, QStringLiteral("p%1").arg(i)}});
        server =
            std::make_unique<testsupport::RoomServerThread>(std::vector{info}, sessions, limits);
        if (!server->startAndWait()) return false;
        // The context is one instance shared by all halls. CurrentUser and Token are set just
        // before each hall loads the room, so each hall must finish loading and sit down before
        // the next iteration overwrites them; the spins inside the loop ensure that.
        HallContext::reset();
        auto& c = HallContext::instance();
        c.EncodeKey = kKey;
        c.DocumentsPath = dir.path() + QStringLiteral("/docs/");
        c.AppPath = bin;
        STRU_GAMEROOM room;
        room.id = 31;
        room.serverip = QStringLiteral("127.0.0.1");
        room.serverport = server->port();
        room.tablenum = 2;
        room.seatnum = 3;
        room.showdesk = true;
        room.parent.GUID = QStringLiteral("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}");
        room.parent.dllfile = QStringLiteral("libquellmark.so");
        for (int i = 0; i < 3; ++i) {
            halls.push_back(std::make_unique<Hall>(kFirstUser + i, arrivals, sentAt, latencies));
            Hall& h = *halls.back();
            c.CurrentUser.UserID = h.userId;
            c.Token = QStringLiteral("tok-%1").arg(h.userId);
            h.session->core().LoadDesktop(room);
            if (!spin([&] { return !h.view.splash; }, 10000)) return false;
            // Each hall clicks a different place (second argument 1, 2, 3) at the same table, then
            // waits until its plug-in is open.
            h.tables->seating.seatClick(1, i + 1);
            if (!spin([&] { return h.host->pluginOpen(); }, 10000)) return false;
        }
        return true;
    }

    // Hall 0 is always the sender. The sequence goes in the payload's first 8 bytes, and the send
    // time is stored before onPrepOrder, so a latency covers the whole path from the plug-in host
    // through the server to the third plug-in.
    void send() {
        const std::int64_t seq = nextSeq++;
        QByteArray payload(kFrameBytes - contract::kTableHeader, 'm');
        std::memcpy(payload.data(), &seq, 8);
        const QByteArray frame = *contract::buildTableFrame(halls[0]->userId, 1, payload, false);
        sentAt[seq] = nowNs();
        halls[0]->host->onPrepOrder(frame);
    }
};

World* world() {
    // Built on first use by whichever benchmark runs first. If build() fails, ok stays false and
    // each benchmark skips instead of running.
    static World* w = [] {
        auto* made = new World;
        made->ok = made->build();
        return made;
    }();
    return w;
}

// Sorts the samples in place and reads the index q·(n−1), rounded down, in microseconds. For 1,000
// samples, p99 is element 989 and max is element 999. With no samples, no counters are set.
void percentiles(benchmark::State& state, std::vector<qint64>& ns) {
    if (ns.empty()) return;
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) { return double(ns[size_t(q * double(ns.size() - 1))]) / 1000.0; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = at(1.0);
}

void BM_RelayOneAtATime(benchmark::State& state) {
    World* w = world();
    if (!w->ok) return state.SkipWithError("the table could not be set up");
    // Samples from an earlier run of the shared world are dropped.
    w->latencies.clear();
    for (auto _ : state) {
        w->send();
        const std::int64_t seq = w->nextSeq - 1;
        // Waits until the third delivery erases this frame's entry. Only one frame is ever in
        // flight here.
        if (!spin([&] { return w->sentAt.count(seq) == 0; }, 5000))
            return state.SkipWithError("a frame did not reach the three plug-ins");
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    percentiles(state, w->latencies);
}
// Real time, because the work happens on the server thread and inside event-loop waits, not in
// this thread's CPU time.
BENCHMARK(BM_RelayOneAtATime)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

void BM_RelayPipelined(benchmark::State& state) {
    World* w = world();
    if (!w->ok) return state.SkipWithError("the table could not be set up");
    const size_t window = size_t(state.range(0));
    w->latencies.clear();
    std::int64_t done = 0;
    for (auto _ : state) {
        // Keep `window` frames in flight; one iteration is one frame delivered to all three.
        while (w->sentAt.size() < window) w->send();
        const size_t before = w->latencies.size();
        // One wait may see several frames complete, so `done` counts all of them, and frames_per_s
        // counts frames rather than iterations.
        if (!spin([&] { return w->latencies.size() > before; }, 5000))
            return state.SkipWithError("frames stopped reaching the three plug-ins");
        done += std::int64_t(w->latencies.size() - before);
    }
    // Drains frames still in flight, so their late deliveries do not add samples to the next
    // window size's run.
    spin([&] { return w->sentAt.empty(); }, 5000);
    state.counters["frames_per_s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    percentiles(state, w->latencies);
}
BENCHMARK(BM_RelayPipelined)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Always offscreen, and only a core application: no hall here shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
