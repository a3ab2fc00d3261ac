// Many bots in one process against one room server process: velmora-bot's BotPlayer (the
// hall's room client and plug-in host, the real libquellmark created by class id and playing
// its seat headless) at full tables of rooms of 300 members, 100 tables each. The room server
// (RoomTcpServer and its core, the same code velmora-server runs for each room server address)
// runs on its own thread with its own event loop; all bots share the main thread.
//
// BM_BotLoad/N: N bots (N/3 tables) enter, sit and play; after a warm-up, a measuring window
// (VELMORA_BOTLOAD_SECONDS, default 30) counts the members held, the games finished per minute,
// and times every game frame from the moment a bot's plug-in sends it up to its arrival at each
// of the two other plug-ins of the table (relay p50/p99/max). Memory per bot is the growth of
// the process's resident set from before the bots to all of them playing, divided by N: one
// bot with its plug-in and the room server's member both count.
//
// Bench-only setup, documented in docs/bots.md: the sessions are made in the room server's
// session directory (no web login, so no password hashing of thousands of accounts), and the
// room server's cap of connections per address is lifted (every bot comes from 127.0.0.1).
// Every other server limit is the default.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "botplayer.h"
#include "hall/room/gameclientcore.h"
#include "platform/com/registerlibrary.h"
#include "server/room/sessiondirectory.h"
#include "testsupport/roomserverthread.h"

namespace {

using namespace velmora;

constexpr int kPerRoom = 300;
constexpr int kTablesPerRoom = kPerRoom / 3;
constexpr qint64 kFirstUser = 300001;
constexpr qint64 kGold = 1'000'000'000;  // coins enough for every game of a run
constexpr int kEntriesInFlight = 100;    // room logins at once (the listen backlog)
const QString kGuid = QStringLiteral("{6A1C3E52-9B47-4D2E-8F10-3C5B7A2D9E41}");

qint64 nowNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

qint64 residentKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double loadAverage() {
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

// Turns the event loop (sleeping while idle) until `done` or `ms` have passed.
template <class Done>
bool spin(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > ms) loop.quit();
    });
    check.start(20);
    if (!done()) loop.exec();
    return done();
}

// One game frame on its way: sent up by one bot, expected at the two others of its table.
struct Pending {
    qint64 sentNs = 0;
    int sender = 0;
    int left = 2;
};

struct World {
    QTemporaryDir dir;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<testsupport::RoomServerThread> server;
    std::vector<std::unique_ptr<bot::BotPlayer>> bots;
    QHash<QByteArray, Pending> inFlight;  // key: table index (4 bytes) + the frame
    std::vector<qint64> latenciesNs;
    bool measuring = false;
    int entered = 0;
    int seated = 0;
    int failures = 0;
    int games = 0;  // tables' finished games (scored), counted at the table's first seat
    QString firstFailure;

    static int tableIndex(int bot) { return bot / 3; }

    void tap(int botIndex, bool up, const QByteArray& frame) {
        QByteArray key(4, '\0');
        const qint32 table = tableIndex(botIndex);
        std::memcpy(key.data(), &table, 4);
        key += frame;
        if (up) {
            inFlight.insert(key, {nowNs(), botIndex, 2});
            return;
        }
        auto it = inFlight.find(key);
        if (it == inFlight.end() || it->sender == botIndex) return;
        if (measuring) latenciesNs.push_back(nowNs() - it->sentNs);
        if (--it->left == 0) inFlight.erase(it);
    }

    bool build(int count, QString* why) {
        const QString bin =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")) +
            QLatin1Char('/');
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        const QString library = bin + QStringLiteral("games/libquellmark.so");
        if (!com::registerLibrary(library).ok()) {
            *why = QStringLiteral("cannot register ") + library;
            return false;
        }
        const int rooms = (count + kPerRoom - 1) / kPerRoom;
        std::vector<server::RoomInfo> roomList;
        for (int r = 1; r <= rooms; ++r) {
            server::RoomInfo info;
            info.id = r;
            info.tableCount = kTablesPerRoom;
            info.maxMembers = kPerRoom;
            roomList.push_back(info);
        }
        for (int i = 0; i < count; ++i) {
            const qint64 user = kFirstUser + i;
            server::SessionRecord s;
            s.userId = user;
            s.encodeKey = QStringLiteral("Bk%1q7Zx").arg(user);
            s.profile.userId = user;
            s.profile.name = QStringLiteral("bot%1").arg(i);
            s.profile.gold = kGold;
            sessions.addSession(QStringLiteral("bt%1").arg(user), s);
        }
        server::Limits limits;
        limits.connectionsPerAddress = 0;  // every bot comes from 127.0.0.1
        server = std::make_unique<testsupport::RoomServerThread>(roomList, sessions, limits);
        if (!server->startAndWait()) {
            *why = QStringLiteral("the room server did not start");
            return false;
        }
        for (int i = 0; i < count; ++i) {
            bot::BotSettings s;
            s.appPath = bin;
            auto b = std::make_unique<bot::BotPlayer>(s, QStringLiteral("bot%1").arg(i));
            bot::BotPlayer* p = b.get();
            const int table = 1 + (i % kPerRoom) / 3;
            const int seat = 1 + i % 3;
            QObject::connect(p, &bot::BotPlayer::enteredRoom, p, [this, p, table, seat] {
                ++entered;
                p->sit(table, seat);
            });
            QObject::connect(p, &bot::BotPlayer::failed, p, [this](const QString& reason) {
                if (failures++ == 0) firstFailure = reason;
            });
            if (seat == 1)
                QObject::connect(p, &bot::BotPlayer::scoresApplied, p, [this](qint32, auto) {
                    if (measuring) ++games;
                });
            p->setFrameTap([this, i](bool up, const QByteArray& frame) { tap(i, up, frame); });
            bots.push_back(std::move(b));
        }
        return true;
    }

    hall::STRU_GAMEROOM roomRecord(int room) const {
        hall::STRU_GAMEROOM r;
        r.id = room;
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = server->port();
        r.tablenum = kTablesPerRoom;
        r.seatnum = 3;
        r.showdesk = true;
        r.parent.GUID = kGuid;
        r.parent.dllfile = QStringLiteral("libquellmark.so");
        return r;
    }

    void startBot(int i) {
        hall::HallContext c;
        const qint64 user = kFirstUser + i;
        c.AppPath =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")) +
            QLatin1Char('/');
        c.DocumentsPath = dir.path() + QStringLiteral("/docs/%1/").arg(user);
        c.Token = QStringLiteral("bt%1").arg(user);
        c.EncodeKey = QStringLiteral("Bk%1q7Zx").arg(user);
        c.CurrentUser.UserID = user;
        c.CurrentUser.UserName = QStringLiteral("bot%1").arg(i);
        c.CurrentUser.Gold = kGold;  // as the login would have reported it
        bots[size_t(i)]->startWithSession(c, roomRecord(1 + i / kPerRoom));
    }

    // Entries with at most kEntriesInFlight logins waiting; then every bot seated.
    bool enterAndSit(int timeoutMs) {
        size_t started = 0;
        QElapsedTimer t;
        t.start();
        const bool in = spin(
            [&] {
                while (started < bots.size() && int(started) - entered < kEntriesInFlight)
                    startBot(int(started++));
                return entered == int(bots.size()) || failures > 0;
            },
            timeoutMs);
        if (!in || failures > 0) return false;
        return spin(
            [&] {
                seated = 0;
                for (const auto& b : bots) seated += b->seated() ? 1 : 0;
                return seated == int(bots.size()) || failures > 0;
            },
            std::max(1000, timeoutMs - int(t.elapsed())));
    }

    int held() const {
        int n = 0;
        for (const auto& b : bots) n += b->entered() && !b->core().bDrop() ? 1 : 0;
        return n;
    }

    int playing() const {
        int n = 0;
        for (const auto& b : bots) n += b->playing() ? 1 : 0;
        return n;
    }

    ~World() {
        for (auto& b : bots) b->setFrameTap({});
        bots.clear();
        spin([] { return false; }, 300);  // the deferred releases of the plug-ins
        if (server) server->stop();
    }
};

void BM_BotLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    const int windowSeconds = qEnvironmentVariableIntValue("VELMORA_BOTLOAD_SECONDS") > 0
                                  ? qEnvironmentVariableIntValue("VELMORA_BOTLOAD_SECONDS")
                                  : 30;
    for (auto _ : state) {
        const double loadBefore = loadAverage();
        auto world = std::make_unique<World>();
        QString why;
        const qint64 rssBase = residentKiB();
        if (!world->build(count, &why)) return state.SkipWithError(qPrintable(why));
        QElapsedTimer setup;
        setup.start();
        if (!world->enterAndSit(count * 100 + 60000)) {
            state.counters["entered"] = world->entered;
            state.counters["seated"] = world->seated;
            return state.SkipWithError(
                qPrintable(QStringLiteral("not all bots sat down: %1 entered, %2 seated, %3")
                               .arg(world->entered)
                               .arg(world->seated)
                               .arg(world->firstFailure)));
        }
        const double setupSeconds = setup.elapsed() / 1000.0;
        // Warm-up: the first games start together; measure once they run.
        spin([&] { return world->playing() >= count * 9 / 10; }, 30000);
        spin([] { return false; }, 3000);
        const qint64 rssPlaying = residentKiB();
        world->latenciesNs.clear();
        world->games = 0;
        world->measuring = true;
        const double mainCpu0 = threadCpuSeconds();
        const double allCpu0 = processCpuSeconds();
        QElapsedTimer window;
        window.start();
        int heldMin = count;
        spin(
            [&] {
                heldMin = std::min(heldMin, world->held());
                return false;
            },
            windowSeconds * 1000);
        world->measuring = false;
        const double seconds = window.elapsed() / 1000.0;
        const double mainCpu = threadCpuSeconds() - mainCpu0;
        const double allCpu = processCpuSeconds() - allCpu0;
        state.SetIterationTime(seconds);

        auto& l = world->latenciesNs;
        std::sort(l.begin(), l.end());
        auto ms = [&](double q) {
            return l.empty() ? -1.0 : double(l[size_t(q * double(l.size() - 1))]) / 1e6;
        };
        state.counters["bots"] = count;
        state.counters["tables"] = count / 3;
        state.counters["setup_s"] = setupSeconds;
        state.counters["held_min"] = heldMin;
        state.counters["held_end"] = world->held();
        state.counters["playing_end"] = world->playing();
        state.counters["games_per_min"] = world->games * 60.0 / seconds;
        state.counters["relays"] = double(l.size());
        state.counters["relay_p50_ms"] = ms(0.50);
        state.counters["relay_p99_ms"] = ms(0.99);
        state.counters["relay_max_ms"] = ms(1.0);
        state.counters["rss_MB"] = double(rssPlaying) / 1024.0;
        state.counters["KiB_per_bot"] = double(rssPlaying - rssBase) / count;
        state.counters["cpu_bots"] = mainCpu / seconds;               // of one core
        state.counters["cpu_server"] = (allCpu - mainCpu) / seconds;  // and the rest
        state.counters["load_before"] = loadBefore;
        state.counters["failures"] = world->failures;
    }
}
BENCHMARK(BM_BotLoad)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;  // two descriptors a bot (its socket and the server's)
        setrlimit(RLIMIT_NOFILE, &lim);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_PLUGIN_AUTOPLAY", "1");
    qputenv("QT_LOGGING_RULES", "*.info=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
