// Many bots in one process against one room server process: velmora-bot's BotPlayer (the
// hall's room client and plug-in host, the real libquellmark created by class id and playing
// its seat headless) at full tables of rooms of 300 members, 100 tables each (or smaller rooms:
// VELMORA_BOTLOAD_ROOM_MEMBERS). The room server
// (RoomTcpServer and its core, the same code velmora-server runs for each room server address)
// runs on its own thread with its own event loop; the bots are spread over threads of their
// own (VELMORA_BOTLOAD_THREADS, by default one per core), whole tables to a thread, each bot
// created and run on its thread.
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
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "botplayer.h"
#include "hall/room/gameclientcore.h"
#include "platform/com/registerlibrary.h"
#include "server/room/sessiondirectory.h"
#include "testsupport/roomserverthread.h"

namespace {

using namespace velmora;

// Members per room: 300 (100 full tables) unless VELMORA_BOTLOAD_ROOM_MEMBERS names another
// multiple of 3 from 3 to 300. A room's seat changes go to all its members, so this sets how
// much room-wide traffic each game causes.
int membersPerRoom() {
    static const int n = [] {
        const int asked = qEnvironmentVariableIntValue("VELMORA_BOTLOAD_ROOM_MEMBERS");
        return asked >= 3 && asked <= 300 && asked % 3 == 0 ? asked : 300;
    }();
    return n;
}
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

// What the main thread reads of the groups while they run.
struct Counts {
    std::atomic<int> entered{0};
    std::atomic<int> failures{0};
    std::atomic<int> games{0};  // tables' finished games (scored), counted at the table's seat 1
    std::atomic<bool> measuring{false};
};

// The bots of some whole tables on one thread with its own event loop. The group object, its
// bots and its frame bookkeeping live on that thread and are touched only there (the main
// thread asks through queued or blocking calls); what it reports goes through `Counts` or is
// read once the group has been asked on its own thread.
class BotGroup : public QObject {
public:
    BotGroup(Counts& counts, QString appPath, QString docs)
        : m_counts(counts), m_appPath(std::move(appPath)), m_docs(std::move(docs)) {}

    // On the group's thread: makes the bot of global index `i` (seat 1 + i % 3 of table
    // 1 + (i % 300) / 3 of room 1 + i / 300).
    void create(int i, quint16 port) {
        bot::BotSettings s;
        s.appPath = m_appPath;
        auto b = std::make_unique<bot::BotPlayer>(s, QStringLiteral("bot%1").arg(i));
        bot::BotPlayer* p = b.get();
        const int table = 1 + (i % membersPerRoom()) / 3;
        const int seat = 1 + i % 3;
        QObject::connect(p, &bot::BotPlayer::enteredRoom, p, [this, p, table, seat] {
            ++m_counts.entered;
            p->sit(table, seat);
        });
        QObject::connect(p, &bot::BotPlayer::failed, p, [this](const QString& reason) {
            if (m_counts.failures++ == 0) qWarning("bot failed: %s", qPrintable(reason));
        });
        if (seat == 1)
            QObject::connect(p, &bot::BotPlayer::scoresApplied, p, [this](qint32, auto) {
                if (m_counts.measuring) ++m_counts.games;
            });
        p->setFrameTap([this, i](bool up, const QByteArray& frame) { tap(i, up, frame); });
        m_bots.emplace(i, std::move(b));
        m_ports.insert(i, port);
    }

    // On the group's thread: the bot enters its room with a session made for it.
    void start(int i) {
        hall::HallContext c;
        const qint64 user = kFirstUser + i;
        c.AppPath = m_appPath;
        c.DocumentsPath = m_docs + QStringLiteral("/%1/").arg(user);
        c.Token = QStringLiteral("bt%1").arg(user);
        c.EncodeKey = QStringLiteral("Bk%1q7Zx").arg(user);
        c.CurrentUser.UserID = user;
        c.CurrentUser.UserName = QStringLiteral("bot%1").arg(i);
        c.CurrentUser.Gold = kGold;  // as the login would have reported it
        m_bots.at(i)->startWithSession(c, roomRecord(1 + i / membersPerRoom(), m_ports.value(i)));
    }

    struct State {
        int seated = 0;
        int held = 0;
        int playing = 0;
    };
    // On the group's thread.
    State state() const {
        State s;
        for (const auto& [i, b] : m_bots) {
            s.seated += b->seated() ? 1 : 0;
            s.held += b->entered() && !b->core().bDrop() ? 1 : 0;
            s.playing += b->playing() ? 1 : 0;
        }
        return s;
    }
    void clearLatencies() { m_latenciesNs.clear(); }
    std::vector<qint64> takeLatencies() { return std::move(m_latenciesNs); }
    void clear() {
        for (auto& [i, b] : m_bots) b->setFrameTap({});
        m_bots.clear();
    }

private:
    static hall::STRU_GAMEROOM roomRecord(int room, quint16 port) {
        hall::STRU_GAMEROOM r;
        r.id = room;
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = port;
        r.tablenum = membersPerRoom() / 3;
        r.seatnum = 3;
        r.showdesk = true;
        r.parent.GUID = kGuid;
        r.parent.dllfile = QStringLiteral("libquellmark.so");
        return r;
    }

    void tap(int botIndex, bool up, const QByteArray& frame) {
        QByteArray key(4, '\0');
        const qint32 table = botIndex / 3;
        std::memcpy(key.data(), &table, 4);
        key += frame;
        if (up) {
            m_inFlight.insert(key, {nowNs(), botIndex, 2});
            return;
        }
        auto it = m_inFlight.find(key);
        if (it == m_inFlight.end() || it->sender == botIndex) return;
        if (m_counts.measuring) m_latenciesNs.push_back(nowNs() - it->sentNs);
        if (--it->left == 0) m_inFlight.erase(it);
    }

    Counts& m_counts;
    QString m_appPath;
    QString m_docs;
    std::map<int, std::unique_ptr<bot::BotPlayer>> m_bots;
    QHash<int, quint16> m_ports;
    QHash<QByteArray, Pending> m_inFlight;  // key: table index (4 bytes) + the frame
    std::vector<qint64> m_latenciesNs;
};

// Runs `f` on `group`'s thread and waits for it.
template <class F>
auto onGroup(BotGroup* group, F f) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(group, f, Qt::BlockingQueuedConnection);
    } else {
        R r{};
        QMetaObject::invokeMethod(
            group, [&] { r = f(); }, Qt::BlockingQueuedConnection);
        return r;
    }
}

struct World {
    QTemporaryDir dir;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<testsupport::RoomServerThread> server;
    Counts counts;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<BotGroup*> groups;  // each lives on threads[g]
    int count = 0;
    int seated = 0;

    // Whole tables to a group: the three bots of a table share their thread (and the frame
    // bookkeeping of the relay timing).
    BotGroup* groupOf(int bot) const { return groups[size_t((bot / 3) % int(groups.size()))]; }

    bool build(int n, int threadCount, QString* why) {
        count = n;
        const QString bin =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")) +
            QLatin1Char('/');
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
        const QString library = bin + QStringLiteral("games/libquellmark.so");
        if (!com::registerLibrary(library).ok()) {
            *why = QStringLiteral("cannot register ") + library;
            return false;
        }
        const int rooms = (n + membersPerRoom() - 1) / membersPerRoom();
        std::vector<server::RoomInfo> roomList;
        for (int r = 1; r <= rooms; ++r) {
            server::RoomInfo info;
            info.id = r;
            info.tableCount = membersPerRoom() / 3;
            info.maxMembers = membersPerRoom();
            roomList.push_back(info);
        }
        for (int i = 0; i < n; ++i) {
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
        for (int g = 0; g < threadCount; ++g) {
            auto t = std::make_unique<QThread>();
            t->setObjectName(QStringLiteral("bots%1").arg(g));
            auto* group = new BotGroup(counts, bin, dir.path() + QStringLiteral("/docs"));
            group->moveToThread(t.get());
            t->start();
            groups.push_back(group);
            threads.push_back(std::move(t));
        }
        const quint16 port = server->port();
        for (int i = 0; i < n; ++i)
            onGroup(groupOf(i), [=, g = groupOf(i)] { g->create(i, port); });
        return true;
    }

    void refreshSeated() {
        seated = 0;
        for (BotGroup* g : groups) seated += onGroup(g, [g] { return g->state(); }).seated;
    }

    BotGroup::State state() {
        BotGroup::State all;
        for (BotGroup* g : groups) {
            const BotGroup::State s = onGroup(g, [g] { return g->state(); });
            all.seated += s.seated;
            all.held += s.held;
            all.playing += s.playing;
        }
        return all;
    }

    // Entries with at most kEntriesInFlight logins waiting; then every bot seated.
    bool enterAndSit(int timeoutMs) {
        int started = 0;
        QElapsedTimer t;
        t.start();
        const bool in = spin(
            [&] {
                while (started < count && started - counts.entered < kEntriesInFlight) {
                    const int i = started++;
                    BotGroup* g = groupOf(i);
                    QMetaObject::invokeMethod(
                        g, [g, i] { g->start(i); }, Qt::QueuedConnection);
                }
                return counts.entered == count || counts.failures > 0;
            },
            timeoutMs);
        if (!in || counts.failures > 0) return false;
        return spin(
            [&] {
                refreshSeated();
                return seated == count || counts.failures > 0;
            },
            std::max(1000, timeoutMs - int(t.elapsed())));
    }

    // CPU seconds the group threads have used.
    double groupCpuSeconds() {
        double sum = 0;
        for (BotGroup* g : groups) sum += onGroup(g, [] { return threadCpuSeconds(); });
        return sum;
    }

    std::vector<qint64> takeLatencies() {
        std::vector<qint64> all;
        for (BotGroup* g : groups) {
            const std::vector<qint64> l = onGroup(g, [g] { return g->takeLatencies(); });
            all.insert(all.end(), l.begin(), l.end());
        }
        return all;
    }

    ~World() {
        for (size_t g = 0; g < groups.size(); ++g) {
            BotGroup* group = groups[g];
            onGroup(group, [group] { group->clear(); });  // bots end on their own thread
            threads[g]->quit();
            threads[g]->wait();
            delete group;  // nothing left in it that belongs to the finished thread
        }
        if (server) server->stop();
    }
};

void BM_BotLoad(benchmark::State& state) {
    const int count = int(state.range(0));
    // Threads of bots (one event loop each); VELMORA_BOTLOAD_THREADS, by default one per core.
    const int threadCount = qEnvironmentVariableIntValue("VELMORA_BOTLOAD_THREADS") > 0
                                ? qEnvironmentVariableIntValue("VELMORA_BOTLOAD_THREADS")
                                : std::max(1, QThread::idealThreadCount());
    const int windowSeconds = qEnvironmentVariableIntValue("VELMORA_BOTLOAD_SECONDS") > 0
                                  ? qEnvironmentVariableIntValue("VELMORA_BOTLOAD_SECONDS")
                                  : 30;
    for (auto _ : state) {
        const double loadBefore = loadAverage();
        auto world = std::make_unique<World>();
        QString why;
        const qint64 rssBase = residentKiB();
        if (!world->build(count, threadCount, &why)) return state.SkipWithError(qPrintable(why));
        QElapsedTimer setup;
        setup.start();
        if (!world->enterAndSit(count * 100 + 60000)) {
            state.counters["entered"] = world->counts.entered.load();
            state.counters["seated"] = world->seated;
            return state.SkipWithError(
                qPrintable(QStringLiteral("not all bots sat down: %1 entered, %2 seated, %3 "
                                          "failed (the first is logged)")
                               .arg(world->counts.entered)
                               .arg(world->seated)
                               .arg(world->counts.failures)));
        }
        const double setupSeconds = setup.elapsed() / 1000.0;
        // Warm-up: the first games start together; measure once they run.
        spin([&] { return world->state().playing >= count * 9 / 10; }, 30000);
        spin([] { return false; }, 3000);
        const qint64 rssPlaying = residentKiB();
        world->takeLatencies();
        world->counts.games = 0;
        world->counts.measuring = true;
        const double botsCpu0 = world->groupCpuSeconds();
        const double mainCpu0 = threadCpuSeconds();
        const double allCpu0 = processCpuSeconds();
        QElapsedTimer window;
        window.start();
        int heldMin = count;
        // Sampled every 200 ms: each sample walks every bot on its own thread.
        qint64 lastSample = -1000;
        spin(
            [&] {
                if (window.elapsed() - lastSample >= 200) {
                    lastSample = window.elapsed();
                    heldMin = std::min(heldMin, world->state().held);
                }
                return false;
            },
            windowSeconds * 1000);
        world->counts.measuring = false;
        const double seconds = window.elapsed() / 1000.0;
        const double botsCpu = world->groupCpuSeconds() - botsCpu0;
        const double mainCpu = threadCpuSeconds() - mainCpu0;
        const double allCpu = processCpuSeconds() - allCpu0;
        state.SetIterationTime(seconds);
        const BotGroup::State end = world->state();

        std::vector<qint64> l = world->takeLatencies();
        std::sort(l.begin(), l.end());
        auto ms = [&](double q) {
            return l.empty() ? -1.0 : double(l[size_t(q * double(l.size() - 1))]) / 1e6;
        };
        state.counters["bots"] = count;
        state.counters["tables"] = count / 3;
        state.counters["setup_s"] = setupSeconds;
        state.counters["held_min"] = heldMin;
        state.counters["held_end"] = end.held;
        state.counters["playing_end"] = end.playing;
        state.counters["games_per_min"] = world->counts.games * 60.0 / seconds;
        state.counters["relays"] = double(l.size());
        state.counters["relay_p50_ms"] = ms(0.50);
        state.counters["relay_p99_ms"] = ms(0.99);
        state.counters["relay_max_ms"] = ms(1.0);
        state.counters["rss_MB"] = double(rssPlaying) / 1024.0;
        state.counters["KiB_per_bot"] = double(rssPlaying - rssBase) / count;
        state.counters["threads"] = threadCount;
        state.counters["cpu_bots"] = botsCpu / seconds;  // in cores, all bot threads together
        // The rest but the main thread's bookkeeping: the room server.
        state.counters["cpu_server"] = (allCpu - botsCpu - mainCpu) / seconds;
        state.counters["load_before"] = loadBefore;
        state.counters["failures"] = world->counts.failures.load();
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
    // VELMORA_BOTLOAD_THINK_MS: how long each bot thinks before a move (default 0: at once, the
    // machine's pace; a person takes seconds).
    if (const QByteArray think = qgetenv("VELMORA_BOTLOAD_THINK_MS"); !think.isEmpty())
        qputenv("VELMORA_PLUGIN_THINK_MS", think);
    qputenv("QT_LOGGING_RULES", "*.info=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
