// velmora-server under the attacks of hostile clients, each for a few seconds on loopback:
// meanwhile a player logs in over HTTP again and again and asks for the online counts (login
// p50/p99, online page p99), two players in an unrelated room relay chat to each other (relay
// p50/p99), and the server's resident memory is sampled (peak). The server runs as its own
// process on free ports with a fresh data folder, which holds 300 players with live sessions
// (a full room) and millions of stale sessions (VELMORA_ABUSE_STALE_SESSIONS, default
// 2,000,000), written while the server is stopped. Attackers speak from many loopback
// addresses (127.0.0.0/8 is all loopback), the measuring players from 127.0.0.2 and 127.0.2.x.
// Bounded in time: each attack stops by itself.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/publicfunc.h"
#include "protocol/roompacket.h"
#include "server/web/passwordhash.h"
#include "server/web/sessionstore.h"
#include "server/web/userstore.h"
#include "server/web/webdatabase.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::protocol::STRU_DATA;
namespace proto = velmora::protocol;

// Benchmarks a separately started server with Google Benchmark. main builds one Stage, which
// launches the server twice: once to create its database, then again over the seeded data. Stage
// then logs in two demo players, enters both into room 105, and main publishes the Stage as
// g_stage for every benchmark. Each BM_ function checks ready and then runs underAttack once with
// its own load function on a separate thread. Meanwhile underAttack keeps timing logins,
// online-page requests and relayed chat, samples resident memory, and sets the shared stop flag
// after kAttackTime. report turns the collected Figures into benchmark counters.
constexpr auto kAttackTime = std::chrono::seconds(4);
// This is the source address of the two relay players, and the default for RoomConn::open. The
// repeated logins in underAttack use 127.0.2.x instead.
constexpr const char* kPlayerAddress = "127.0.0.2";
constexpr int kRoomMembers = 300;  // a full room: its maxplayernum
// In the slow-reader run, these members, right after the chatters, never read. With 300 members
// that is 92 of the 297 listeners.
constexpr int kSlowReaders = 92;
// The first this many connected members send the chat lines. chatFlood adds no load if fewer than
// this many connect.
constexpr int kChatters = 3;

// "127.0.<third>.<n>" for n = 1 + index % 250: an attacker's or member's own address.
std::string address(int third, int index) {
    // For example, address(4, 3) is 127.0.4.4. Index 250 wraps back to .1, so the last byte stays
    // in 1 to 250.
    return "127.0." + std::to_string(third) + "." + std::to_string(1 + index % 250);
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Returns a connected, blocking descriptor that the caller must close, or -1 if socket or connect
// fails. The results of bind and setsockopt are not checked.
int connectFrom(const char* source, quint16 port, int timeoutMs = 5000) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int noPort = 1;  // the port is chosen at connect, per destination: many more of them
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &noPort, sizeof noPort);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    // The timeout is split into seconds and microseconds: 1500 ms gives {1, 500000}. It applies to
    // both send and recv, so a stalled call fails after that time instead of hanging a thread.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Nagle is turned off so that small request lines go out at once and do not inflate the
    // measured latencies.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops over partial sends. MSG_NOSIGNAL makes a closed peer return an error instead of raising
// SIGPIPE. Any send that returns 0 or less, including a timeout, gives false.
bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// One HTTP request with "Connection: close"; the whole reply, empty on failure.
std::string http(const char* source, quint16 port, const std::string& method,
                 const std::string& path, const std::string& body = {}) {
    const int fd = connectFrom(source, port);
    if (fd < 0) return {};
    std::string request =
        method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // The form headers are sent only with a body, so GET requests carry neither.
    if (!body.empty())
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    std::string reply;
    if (sendAll(fd, request)) {
        char buffer[8192];
        // Reads until the server closes, as Connection: close asks, or until an error or the
        // receive timeout. On a timeout, whatever arrived before it is kept.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, size_t(n));
    }
    ::close(fd);
    return reply;
}

// Takes the text between the first opening tag and the first closing tag; nesting is not handled.
// For "<a>xy</a>" with name "a": start 0, end 5, so substr(3, 2) gives "xy". It returns empty if
// either tag is missing.
std::string element(const std::string& xml, const std::string& name) {
    const auto start = xml.find("<" + name + ">");
    const auto end = xml.find("</" + name + ">");
    if (start == std::string::npos || end == std::string::npos) return {};
    return xml.substr(start + name.size() + 2, end - start - name.size() - 2);
}

// The Base64 text is then URL-encoded so that characters such as "+" and "=" survive the
// form-encoded body.
std::string b64(const std::string& text) {
    return proto::UrlEncodeText(proto::Base64EncodeText(QString::fromStdString(text)))
        .toStdString();
}

// token and key come from the bootstrap reply; userId comes from the login reply.
struct Session {
    std::string token, key;
    qint64 userId = 0;
};

// Bootstrap and login; nothing when either fails.
std::optional<Session> logIn(const char* source, quint16 port, const std::string& name,
                             double* loginMs = nullptr) {
    // The bootstrap request is not timed: loginMs covers only the login POST.
    const std::string boot = http(source, port, "GET", "/info/getsession.php");
    Session s{element(boot, "token"), element(boot, "encodekey"), 0};
    if (s.token.empty()) return std::nullopt;
    const auto t = Clock::now();
    const std::string reply = http(source, port, "POST", "/user/login.php",
                                   "username=" + b64(name) + "&password=" +
                                       proto::Md5Hex(QStringLiteral("velmora")).toStdString() +
                                       "&token=" + s.token + "&logintype=username");
    if (loginMs) *loginMs = msSince(t);
    // Success needs errid 200. The id element is itself Base64, and is decoded to the number.
    if (element(reply, "errid") != "200") return std::nullopt;
    s.userId = proto::Base64DecodeText(QString::fromStdString(element(reply, "id"))).toLongLong();
    return s;
}

bool registerAccount(const char* source, quint16 port, const std::string& name) {
    const std::string reply = http(source, port, "POST", "/user/register.php",
                                   "username=" + b64(name) + "&password=" +
                                       proto::Md5Hex(QStringLiteral("velmora")).toStdString() +
                                       "&nickname=" + b64(name) + "&face=1");
    // Registration counts as successful only when the body right after the headers starts with
    // "300|".
    return reply.find("\r\n\r\n300|") != std::string::npos;
}

// A room connection driven line by line.
class RoomConn {
public:
    // The connection owns its socket and closes it if it was opened.
    ~RoomConn() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Sends the login line and waits for a datatype-1 reply, then asks with command 11 to enter
    // the room and waits for a reply whose cmdname is 11. It returns true only if both replies
    // carry command 1. m_key is set first because waitFor unscrambles every line with it. Each
    // wait may take up to 5 s.
    bool open(quint16 port, const Session& s, qint32 room, const char* source = kPlayerAddress) {
        m_key = QString::fromStdString(s.key);
        m_fd = connectFrom(source, port);
        if (m_fd < 0) return false;
        sendAll(m_fd,
                proto::BuildLoginLine(4, QString::fromStdString(s.token), s.userId).toStdString() +
                    "\n");
        const auto login = waitFor([](const STRU_DATA& p) { return p.datatype == 1; });
        if (!login || login->command != 1) return false;
        // Every later request line needs the fsocket value from the login reply.
        m_fsocket = login->fsocket;
        request(11, QStringLiteral("roomid=%1").arg(room));
        const auto entered = waitFor([](const STRU_DATA& p) {
            return p.datatype == 1 && proto::BodyInt(p.data, QStringLiteral("cmdname"), 0) == 11;
        });
        return entered && entered->command == 1;
    }
    // m_seq is incremented before use, so the first request carries 2. The result of sendAll is
    // ignored here.
    void request(qint32 command, const QString& body) {
        sendAll(
            m_fd,
            proto::BuildRequestLine(m_fsocket, ++m_seq, command, body, m_key).toStdString() + "\n");
    }
    template <typename Match>
    std::optional<STRU_DATA> waitFor(Match match, int timeoutMs = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (size_t lf; (lf = m_buffer.find('\n')) != std::string::npos;) {
                const QString line = QString::fromStdString(m_buffer.substr(0, lf)).trimmed();
                m_buffer.erase(0, lf + 1);
                if (auto p = proto::TryParseRoomPacket(proto::UnscrambleText(line, m_key));
                    p && match(*p))
                    return p;
            }
            // The time left is recomputed on each pass, so several partial reads share the one
            // deadline.
            const int left =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                        .count());
            if (left <= 0) return std::nullopt;
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, left) <= 0) return std::nullopt;
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            m_buffer.append(buffer, size_t(n));
        }
    }
    // Reads and forgets what arrived (a listener that keeps up).
    void drain() {
        // Non-blocking reads run until nothing is queued. Clearing m_buffer also drops any
        // half-read line, so a later waitFor starts clean.
        char buffer[65536];
        while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        m_buffer.clear();
    }

private:
    int m_fd = -1;
    QString m_key;
    qint32 m_fsocket = 0;
    // The sequence number is shared by all requests on this connection.
    qint32 m_seq = 1;
    std::string m_buffer;
};

// Reads VmRSS in kB from the Linux /proc status file, and returns 0 if the process or the line is
// missing. For "VmRSS:   123456 kB", stoll skips the spaces and stops at the next one, giving
// 123456.
qint64 residentKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

// This is nearest rank at index floor(p × n), capped at n - 1. With 10 values, p 0.99 gives index
// 9 and p 0.5 gives index 5. An empty list gives -1, meaning there were no samples.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The server and the accounts every attack uses, started once.
struct Stage {
    // A fresh temporary data folder, removed when the Stage is destroyed.
    QTemporaryDir data;
    QProcess server;
    quint16 web = 0;
    std::vector<quint16> rooms;    // rooms 101, 103, 105
    // These are in seeding order, so the chatters in chatFlood are members 0, 1 and 2.
    std::vector<Session> members;  // kRoomMembers players with live sessions: chatters first
    std::unique_ptr<RoomConn> relayFrom, relayTo;
    // Empty means the stage is usable; otherwise it holds the reason the benchmarks skip.
    std::string error;
    qint64 staleSessions = 0;

    // Port 0 lets the server pick free ports, which it prints on stdout. The loop collects the
    // output for up to 60 s, but gives up after a second with no output. It rebuilds rooms from
    // all the output so far on each pass, so no room port is counted twice.
    bool launch() {
        web = 0;
        rooms.clear();
        // VELMORA_ABUSE_SERVER: another build of the program (to compare two versions).
        server.setProgram(
            qEnvironmentVariable("VELMORA_ABUSE_SERVER", QStringLiteral(VELMORA_SERVER_PROGRAM)));
        // Nobody reads its log during the run: a full pipe would stall the server.
        server.setStandardErrorFile(QProcess::nullDevice());
        server.setArguments({"--data", data.path(), "--web", "127.0.0.1:0", "--rooms",
                             "127.0.0.1:0", "--demo", "--no-video"});
        server.start();
        QByteArray out;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (rooms.size() < 3 && Clock::now() < deadline && server.waitForReadyRead(1000)) {
            out += server.readAllStandardOutput();
            static const QRegularExpression kWeb(
                QStringLiteral("web service on http://127.0.0.1:(\\d+)"));
            static const QRegularExpression kRoom(QStringLiteral("room server on [0-9.]+:(\\d+)"));
            if (const auto m = kWeb.match(QString::fromLatin1(out)); m.hasMatch())
                web = quint16(m.captured(1).toUInt());
            rooms.clear();
            for (auto it = kRoom.globalMatch(QString::fromLatin1(out)); it.hasNext();)
                rooms.push_back(quint16(it.next().captured(1).toUInt()));
        }
        // On failure, the collected output is kept in error to show why the server did not start.
        if (web == 0 || rooms.size() < 3)
            return fail("the server did not start: " + out.toStdString());
        return true;
    }

    // With the server stopped: the players of the full room (one password hash for all, each
    // with a live session of its own) and the stale sessions of players long gone, which the
    // service keeps for a day and which the online counts must not walk through.
    bool seed() {
        using namespace velmora::server;
        // This opens the web.sqlite that the first launch created in the data folder.
        WebDatabase db(data.filePath(QStringLiteral("web.sqlite")));
        if (!db.isOpen()) return fail("cannot open the database");
        UserStore users(db);
        SessionStore sessions(db);
        // One hash, made once, serves all 300 players. It is the same MD5 hex of "velmora" that
        // logIn sends.
        const PasswordHash hash = HashPassword(proto::Md5Hex(QStringLiteral("velmora")).toLatin1());
        QList<qint64> ids;
        for (int i = 0; i < kRoomMembers; ++i) {
            UserRecord r;
            // The names run from full0 to full299; the repeated logins in underAttack use full299.
            r.username = r.nickname = QStringLiteral("full%1").arg(i);
            r.money = 1000;
            const auto id = users.create(r, hash);
            if (!id) return fail("cannot seed a player");
            const auto session = sessions.create();
            if (!session || !sessions.bindUser(session->token, *id))
                return fail("cannot seed a session");
            members.push_back(
                {session->token.toStdString(), session->encodeKey.toStdString(), *id});
            ids.append(*id);
        }
        // When the variable is unset the default is 2,000,000. If it is set but not a number, it
        // reads as 0 and no stale sessions are written.
        staleSessions = qEnvironmentVariableIntValue("VELMORA_ABUSE_STALE_SESSIONS");
        if (!qEnvironmentVariableIsSet("VELMORA_ABUSE_STALE_SESSIONS")) staleSessions = 2000000;
        QSqlDatabase sql = db.db();
        // A single transaction lets the millions of inserts commit once instead of row by row.
        sql.transaction();
        QSqlQuery q(sql);
        q.prepare(
            QStringLiteral("INSERT INTO sessions (token, encodekey, user_id, created,"
                           " last_seen) VALUES (?, 'AbCd1234', ?, ?, ?)"));
        // The fixed seed makes the user and time chosen for each stale row the same on every run.
        std::mt19937_64 random(20);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (qint64 i = 0; i < staleSessions; ++i) {
            // Players whose sessions ended an hour to a day ago: kept until a day has passed.
            const qint64 seen = now - 3600 - qint64(random() % (22 * 3600));
            q.addBindValue(QStringLiteral("stale%1").arg(i));
            // Each stale row is given a random one of the 300 seeded player ids.
            q.addBindValue(QVariant::fromValue(ids[int(random() % quint64(ids.size()))]));
            q.addBindValue(QVariant::fromValue(seen - 600));
            q.addBindValue(QVariant::fromValue(seen));
            if (!q.exec()) return fail("cannot seed stale sessions");
        }
        if (!sql.commit()) return fail("cannot commit the stale sessions");
        return true;
    }

    // The order is: launch, note the room ports, stop, seed, relaunch, map the new ports back to
    // their rooms, and enter the two demo players into room 105.
    bool start() {
        // Once to create the database, then again over the seeded one.
        if (!launch()) return false;
        const std::vector<quint16> first = rooms;  // rooms 101, 103, 105
        server.terminate();
        server.waitForFinished(10000);
        if (!seed()) return false;
        if (!launch()) return false;
        // The room servers start in the order of the rooms' addresses, which the first start
        // moved to free ports: the n-th line is the room with the n-th lowest port of before.
        std::vector<size_t> order{0, 1, 2};
        // For example, with first = {5002, 4001, 6003} the order is {1, 0, 2}. New ports {7000,
        // 7001, 7002} then map to byRoom = {7001, 7000, 7002}, so rooms[2] is still room 105.
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return first[a] < first[b]; });
        std::vector<quint16> byRoom(3);
        for (size_t i = 0; i < 3; ++i) byRoom[order[i]] = rooms[i];
        rooms = byRoom;
        const auto alice = logIn(kPlayerAddress, web, "alice");
        const auto bob = logIn(kPlayerAddress, web, "bob");
        if (!alice || !bob) return fail("demo players cannot log in");
        relayFrom = std::make_unique<RoomConn>();
        relayTo = std::make_unique<RoomConn>();
        if (!relayFrom->open(rooms[2], *alice, 105) || !relayTo->open(rooms[2], *bob, 105))
            return fail("the relay players cannot enter room 105");
        return true;
    }
    bool fail(const std::string& why) {
        error = why;
        return false;
    }
};

// Set only while the benchmarks run; ready reports "no stage" when it is null.
Stage* g_stage = nullptr;

// The sample lists are times in milliseconds; the peak is in KiB.
struct Figures {
    std::vector<double> logins, onlines, relays;
    qint64 peakKiB = 0;
    int loginFailures = 0, relayLosses = 0;
};

// Measures while `attack` runs on its own threads until `stop` is set after kAttackTime.
template <typename Attack>
Figures underAttack(Attack attack) {
    // Each pass samples memory, every 200 ms or more does a login and an online query, and sends
    // one relay line, waiting up to 3 s for it. It then drains the sender and sleeps 20 ms.
    Stage& s = *g_stage;
    std::atomic<bool> stop{false};
    // The load function gets the stop flag by reference. It must return once the flag is set, or
    // the join below never ends.
    std::thread attacker([&] { attack(stop); });
    Figures f;
    const auto end = Clock::now() + kAttackTime;
    auto nextLogin = Clock::now();
    int serial = 0;
    while (Clock::now() < end) {
        f.peakKiB = std::max(f.peakKiB, residentKiB(s.server.processId()));
        if (Clock::now() >= nextLogin) {
            // Each login from an address of its own, as players do: the bootstrap limit per
            // address is not what is measured here.
            static int logins = 0;
            const std::string from = "127.0.2." + std::to_string(1 + logins++ % 250);
            double ms = 0;
            if (const auto player = logIn(from.c_str(), s.web, "full299", &ms)) {
                f.logins.push_back(ms);
                const auto t = Clock::now();
                const std::string online =
                    http(from.c_str(), s.web, "GET", "/info/online.php?token=" + player->token);
                // The online time counts only if the reply contains "all=".
                if (online.find("all=") != std::string::npos) f.onlines.push_back(msSince(t));
            } else {
                ++f.loginFailures;
            }
            // The next login is 200 ms after this one ends, so there are at most five per second,
            // and fewer when logins slow down.
            nextLogin = Clock::now() + std::chrono::milliseconds(200);
        }
        const QString text = QStringLiteral("ping%1").arg(++serial);
        const auto t = Clock::now();
        // The serial in each line lets the receiver match exactly this line and ignore a late
        // earlier one.
        s.relayFrom->request(17, QStringLiteral("msg=") + text);
        const auto got = s.relayTo->waitFor(
            [&](const STRU_DATA& p) {
                return p.datatype == 2 && p.command == 17 &&
                       proto::BodyValue(p.data, QStringLiteral("msg")) == text;
            },
            3000);
        if (got)
            f.relays.push_back(msSince(t));
        else
            ++f.relayLosses;
        // Discards whatever the sending player received, so its socket never fills up.
        s.relayFrom->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    attacker.join();
    // A last sample is taken after the load thread has stopped.
    f.peakKiB = std::max(f.peakKiB, residentKiB(s.server.processId()));
    return f;
}

// A value of -1 in a percentile counter means no samples were collected.
void report(benchmark::State& state, const Figures& f) {
    state.counters["login_p50_ms"] = percentile(f.logins, 0.5);
    state.counters["login_p99_ms"] = percentile(f.logins, 0.99);
    state.counters["login_failed"] = f.loginFailures;
    state.counters["online_p99_ms"] = percentile(f.onlines, 0.99);
    state.counters["relay_p50_ms"] = percentile(f.relays, 0.5);
    state.counters["relay_p99_ms"] = percentile(f.relays, 0.99);
    state.counters["relay_lost"] = f.relayLosses;
    state.counters["peak_rss_MB"] = double(f.peakKiB) / 1024.0;
}

// main does not check Stage::start, so each benchmark relies on this check instead.
bool ready(benchmark::State& state) {
    if (g_stage && g_stage->error.empty()) return true;
    state.SkipWithError(g_stage ? g_stage->error.c_str() : "no stage");
    return false;
}

// Three players chat 95 lines/s of 2,000 characters each in a full room (300 members, from
// addresses of their own, 50 to an address); the others read, or the first kSlowReaders of
// them stop reading (slow readers).
Figures chatFlood(bool slowReaders) {
    Stage& s = *g_stage;
    // The members connect to room 101 inside the measured time, and connecting stops early once
    // stop is set.
    return underAttack([&](std::atomic<bool>& stop) {
        std::vector<std::unique_ptr<RoomConn>> members;
        for (int i = 0; i < int(s.members.size()) && !stop; ++i) {
            auto m = std::make_unique<RoomConn>();
            const std::string from = address(4, i / 50);
            if (m->open(s.rooms[0], s.members[size_t(i)], 101, from.c_str()))
                members.push_back(std::move(m));
        }
        if (members.size() < size_t(kChatters)) return;
        const QString line = QStringLiteral("msg=") + QString(2000, QLatin1Char('z'));
        auto next = Clock::now();
        while (!stop) {
            for (int c = 0; c < kChatters; ++c) {
                // Each chatter also drains its own socket, so its copies of the lines do not pile
                // up.
                members[size_t(c)]->request(17, line);
                members[size_t(c)]->drain();
            }
            for (size_t m = kChatters; m < members.size(); ++m)
                if (!slowReaders || m >= size_t(kChatters + kSlowReaders)) members[m]->drain();
            // The tick is 10,526 µs on an absolute schedule, so drift does not add up. Ticks that
            // fall behind run back to back until they catch up.
            next += std::chrono::microseconds(1000000 / 95);
            std::this_thread::sleep_until(next);
        }
    });
}

// This is the baseline: the load function only waits for the stop flag.
void BM_Quiet(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state)
        report(state, underAttack([](std::atomic<bool>& stop) {
                   while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
               }));
}

void BM_ChatFlood(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) report(state, chatFlood(false));
}

void BM_ParallelRegistrations(benchmark::State& state) {
    if (!ready(state)) return;
    // The atomic serial gives every registration a unique name across all threads.
    std::atomic<int> serial{0};
    for (auto _ : state)
        report(state, underAttack([&](std::atomic<bool>& stop) {
                   std::vector<std::thread> threads;
                   for (int t = 0; t < 32; ++t)
                       threads.emplace_back([&, t] {
                           const std::string from = address(3, t);
                           while (!stop)
                               registerAccount(from.c_str(), g_stage->web,
                                               "reg" + std::to_string(serial++));
                       });
                   for (auto& t : threads) t.join();
               }));
}

void BM_AnonymousRoomConnections(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state)
        report(state, underAttack([&](std::atomic<bool>& stop) {
                   std::vector<int> fds;
                   for (int i = 0; i < 1100 && !stop; ++i)
                       if (const int fd =
                               connectFrom(address(5, i / 55).c_str(), g_stage->rooms[0], 1000);
                           fd >= 0)
                           fds.push_back(fd);
                   while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                   for (const int fd : fds) ::close(fd);
               }));
}

void BM_SlowReaders(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state) report(state, chatFlood(true));
}

void BM_HugeBodies(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state)
        report(state, underAttack([&](std::atomic<bool>& stop) {
                   std::vector<std::thread> threads;
                   for (int t = 0; t < 4; ++t)
                       threads.emplace_back([&, t] {
                           const std::string from = address(6, t);
                           while (!stop) {
                               const int fd = connectFrom(from.c_str(), g_stage->web, 1000);
                               if (fd < 0) continue;
                               std::string head =
                                   "POST /user/register.php HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                   "100000000\r\n\r\n";
                               const std::string chunk(1 << 20, 'a');
                               bool ok = sendAll(fd, head);
                               // A header announces a 100,000,000-byte body, and the loop sends 1
                               // MiB chunks until a send fails or times out, 100 chunks go out, or
                               // stop is set.
                               for (int i = 0; ok && i < 100 && !stop; ++i) ok = sendAll(fd, chunk);
                               ::close(fd);
                           }
                       });
                   for (auto& t : threads) t.join();
               }));
}

void BM_UnauthenticatedWrites(benchmark::State& state) {
    if (!ready(state)) return;
    for (auto _ : state)
        report(state, underAttack([&](std::atomic<bool>& stop) {
                   std::vector<std::thread> threads;
                   for (const char* path :
                        {"/info/getsession.php", "/logdrop.php?drop=1&userid=10001"})
                       threads.emplace_back([&, path] {
                           // Each request comes from the next address, 127.0.7.(1 + i % 250).
                           for (int i = 0; !stop; ++i)
                               http(address(7, i).c_str(), g_stage->web, "GET", path);
                       });
                   for (auto& t : threads) t.join();
               }));
}

// Each benchmark does one measured run. Real time is used because the work happens in other
// threads and in the server process.
BENCHMARK(BM_Quiet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChatFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParallelRegistrations)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnonymousRoomConnections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlowReaders)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HugeBodies)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnauthenticatedWrites)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The core application object is what QProcess and the SQL driver run under.
    // benchmark::Initialize removes its own flags from argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Stage stage;
    stage.start();
    g_stage = &stage;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The pointer is cleared before the stage is destroyed. The server is then terminated, and the
    // temporary folder goes with the stage.
    g_stage = nullptr;
    stage.server.terminate();
    stage.server.waitForFinished(5000);
    return 0;
}
