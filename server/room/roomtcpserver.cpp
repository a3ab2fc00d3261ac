/*
 * Runs the socket side of one room server. A nonblocking IPv4 listener and every client socket
 * share one epoll set, which a single QSocketNotifier watches, and onEpoll hands ready sockets to
 * accept, read or flush. Bytes read are cut into lines by each client's LineFramer and passed to
 * RoomServerCore, which answers through sendPacket and closeConnection into a per-client output
 * queue that is flushed in batches. A one-second timer ticks the core, flushes, resumes a paused
 * listener and passes what the core gathered to the reporters. Queued output is bounded per client
 * and across the process, and connections are capped per peer address.
 */
#include "server/room/roomtcpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcRoomServer)

namespace velmora::server {
namespace {

// Epoll data of 0 marks the listener. Clients are registered with their ConnectionId as the data,
// and onEpoll tells the two apart by this value.
constexpr quint64 kListenToken = 0;
constexpr int kReadChunk = 65536;
// Each onEpoll call handles at most 256 events. Sockets left over stay ready under epoll's default
// level triggering, so the notifier fires again.
constexpr int kEventsPerTurn = 256;

}  // namespace

RoomTcpServer::RoomTcpServer(const RoomDirectory& rooms, SessionDirectory& sessions, QString host,
                             quint16 port, Limits limits, QObject* parent)
    : QObject(parent), m_core(rooms, sessions, m_clock, *this, host, port, limits) {
    m_tick.setInterval(1000);
    // The order matters: the core's tick may queue packets, flushPending sends them, and only then
    // is the listener re-armed and the reports made.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_core.tick();
        flushPending();
        if (m_acceptPaused) {
            m_acceptPaused = false;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = kListenToken;
            ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &ev);
        }
        report();
    });
}

void RoomTcpServer::report() {
    {
        // The core's gathered data is taken even when no reporter is set, so nothing piles up in
        // the core.
        const auto changes = m_core.takeRoomCountChanges();
        if (m_reportCount)
            for (const auto& [roomId, count] : changes) m_reportCount(roomId, count);
        const auto played = m_core.takeGamesPlayed();
        if (m_reportPlayed)
            for (const auto& [userId, gameId] : played) m_reportPlayed(userId, gameId);
        const RoomRecords records = m_core.takeRecords();
        if (m_reportRecords && !records.empty()) m_reportRecords(records);
        if (m_reportPlaces) {
            std::vector<SeatPlace> places = m_core.seatPlaces();
            const qint64 now = m_clock.nowMs();
            // Places are reported on the first tick, when they differ from the last stored set, or
            // once 30000 ms have passed. The snapshot and time are kept only when the reporter
            // returns true: unchanged places stored at 0 ms go out again on the first tick at or
            // after 30000 ms.
            if ((m_placesReportedMs < 0 || places != m_placesReported ||
                 now - m_placesReportedMs >= kPlacesRefreshMs) &&
                m_reportPlaces(places)) {
                m_placesReported = std::move(places);
                m_placesReportedMs = now;
            }
        }
    }
}

RoomTcpServer::~RoomTcpServer() {
    for (auto& [id, c] : m_clients) {
        // Each client's unsent bytes are subtracted from the counter that all room servers of the
        // process share; otherwise it would stay raised after this server is gone. The core is not
        // told.
        dropQueue(c);
        closeSocket(c.fd);
    }
    m_clients.clear();
    if (m_listenFd >= 0) ::close(m_listenFd);
    if (m_epollFd >= 0) ::close(m_epollFd);
}

bool RoomTcpServer::listen() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_core.port());
    // Only numeric IPv4 host text is accepted; any other host fails before a socket is created.
    if (::inet_pton(AF_INET, m_core.host().toLatin1().constData(), &addr.sin_addr) != 1) {
        m_error = QStringLiteral("not an IPv4 address: %1").arg(m_core.host());
        return false;
    }
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    // On any failure m_error takes the errno text. Descriptors already opened stay in the members,
    // and the destructor closes them.
    if (m_epollFd < 0 || m_listenFd < 0 ||
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 1024) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenToken;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &ev);
    // The epoll descriptor becomes readable whenever any socket in the set is ready, so this one
    // notifier serves all connections.
    m_notifier = new QSocketNotifier(m_epollFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RoomTcpServer::onEpoll);
    m_tick.start();
    // Port 0 binds any free port: the core then serves the rooms placed on the port it got.
    if (m_core.port() == 0) m_core.setPort(serverPort());
    return true;
}

quint16 RoomTcpServer::serverPort() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (m_listenFd < 0 || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

void RoomTcpServer::onEpoll() {
    epoll_event events[kEventsPerTurn];
    // A timeout of 0 never blocks: the notifier has already reported readiness.
    const int n = ::epoll_wait(m_epollFd, events, kEventsPerTurn, 0);
    // While m_inBatch is set, sendPacket does not schedule its own flush. Everything queued during
    // the batch is sent by the single flushPending at the end.
    m_inBatch = true;
    for (int i = 0; i < n; ++i) {
        const quint64 token = events[i].data.u64;
        if (token == kListenToken) {
            acceptConnections();
            continue;
        }
        const auto id = static_cast<ConnectionId>(token);
        const auto it = m_clients.find(id);
        // A client dropped earlier in this batch may still have events in the array, so every id
        // is looked up again.
        if (it == m_clients.end()) continue;
        const quint32 ev = events[i].events;
        // Hang-ups and errors also go through readClient, whose read then sees end of stream or an
        // error and drops the client.
        if (ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) readClient(id);
        // readClient may have dropped the client, so its presence is checked again before
        // flushing.
        if ((ev & EPOLLOUT) && m_clients.count(id)) flush(id);
    }
    m_inBatch = false;
    flushPending();
}

void RoomTcpServer::acceptConnections() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // EINTR and ECONNABORTED only retry. EAGAIN means the backlog is drained.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of descriptors or memory: the listener would stay readable and spin, so it
            // rests until the next tick.
            qCWarning(lcRoomServer) << "accept failed:" << std::strerror(errno) << "- pausing";
            ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_listenFd, nullptr);
            m_acceptPaused = true;
            return;
        }
        // One address may not hold every descriptor: beyond its share it is closed at once.
        const quint32 address = peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0;
        const int cap = m_core.limits().connectionsPerAddress;
        // A cap of 0 or less means no limit. With cap 3, the fourth connection from one address is
        // closed before the core hears of it.
        if (cap > 0 && m_perAddress[address] >= cap) {
            ::close(fd);
            qint64 held = 0;
            // m_logLimiter thins out repeated warnings; held reports how many were held back.
            if (m_logLimiter.allow(QStringLiteral("address cap"), m_clock.nowMs(), &held))
                qCWarning(lcRoomServer).nospace().noquote()
                    << "too many connections from one address; refused"
                    << (held > 0 ? QStringLiteral(" (and %1 more)").arg(held) : QString());
            continue;
        }
        ++m_perAddress[address];
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char text[INET_ADDRSTRLEN] = {};
        const bool known = peer.sin_family == AF_INET &&
                           ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) != nullptr;
        // The core learns of the connection before epoll registration. When registration fails,
        // the address count and the core's connection are undone.
        const ConnectionId id =
            m_core.openConnection(known ? QString::fromLatin1(text) : QString());
        Client c;
        c.id = id;
        c.fd = fd;
        c.address = address;
        c.framer = std::make_unique<LineFramer>(m_core.limits().maxLine);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        // The id is cut to 32 bits and then widened; onEpoll casts the token back the same way.
        ev.data.u64 = static_cast<quint64>(static_cast<quint32>(id));
        if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            forgetAddress(address);
            m_core.connectionLost(id);
            continue;
        }
        m_clients[id] = std::move(c);
    }
}

void RoomTcpServer::readClient(ConnectionId id) {
    char buffer[kReadChunk];
    bool peerGone = false;
    QByteArray received;
    for (;;) {
        auto it = m_clients.find(id);
        if (it == m_clients.end()) return;
        const ssize_t n = ::read(it->second.fd, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
            // Reading stops after a short read or once 262144 bytes (4 × 65536) have gathered, so
            // one busy client cannot hold the loop. Data still unread keeps the socket ready for a
            // later turn.
            if (n < static_cast<ssize_t>(sizeof buffer) || received.size() >= 4 * kReadChunk) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A read of 0 is end of stream; every error other than EINTR and EAGAIN also counts as the
        // peer being gone.
        peerGone = true;  // end of stream or a socket error
        break;
    }
    auto it = m_clients.find(id);
    if (it == m_clients.end()) return;
    // Input from a closing client is discarded. Lines that arrived with a hang-up are still
    // handled before the drop.
    if (!it->second.closing && !received.isEmpty()) {
        LineFramer& framer = *it->second.framer;
        const std::vector<QString> lines = framer.feed(received);
        const bool overflowed = framer.overflowed();
        for (const QString& line : lines) {
            // receiveLine may close or drop this very connection, so the client is looked up again
            // before every line.
            const auto c = m_clients.find(id);
            if (c == m_clients.end() || c->second.closing) break;  // closed by an earlier line
            m_core.receiveLine(id, line);
        }
        const auto c = m_clients.find(id);
        // An overflow means a line grew past maxLine without a line end. The complete lines before
        // it have already been handled.
        if (overflowed && c != m_clients.end() && !c->second.closing)
            m_core.closeForViolation(id, "line without line end");
    }
    // dropClient tells the core only when the client was not already closing.
    if (peerGone) dropClient(id, true);
}

void RoomTcpServer::sendPacket(ConnectionId to, const protocol::STRU_DATA& packet,
                               const QString& key) {
    const auto it = m_clients.find(to);
    if (it == m_clients.end() || it->second.closing) return;
    Client& c = it->second;
    // wasEmpty is true when every byte queued before this packet has been sent.
    const bool wasEmpty = c.out.size() == c.outOffset;
    const qsizetype before = c.out.size();
    c.out.append(protocol::BuildPacketLine(packet, key).toLatin1());
    c.out.append('\n');
    // The shared counter grows by the appended bytes. flush subtracts what it sends, and dropQueue
    // subtracts the rest.
    s_processQueued += c.out.size() - before;
    const qsizetype queued = c.out.size() - c.outOffset;
    const Limits& limits = m_core.limits();
    // The client is dropped when its own unsent bytes pass maxQueuedBytes, or when the whole
    // process is past processQueuedBytes and this client holds more than processShareBytes. Under
    // pressure, the largest queues go first.
    if (queued > limits.maxQueuedBytes ||
        (s_processQueued.load() > limits.processQueuedBytes && queued > limits.processShareBytes)) {
        qint64 held = 0;
        if (m_logLimiter.allow(QStringLiteral("not reading"), m_clock.nowMs(), &held))
            qCWarning(lcRoomServer).nospace().noquote()
                << "connection " << to << " does not read; dropped"
                << (held > 0 ? QStringLiteral(" (and %1 more)").arg(held) : QString());
        dropQueue(c);
        // Deferred: the core is in the middle of a call and must not be re-entered.
        QMetaObject::invokeMethod(
            this,
            [this, to] {
                if (m_clients.count(to)) m_core.closeForViolation(to, "not reading");
            },
            Qt::QueuedConnection);
        return;
    }
    // A connection enters m_dirty once, when its queue stops being empty; flushQueued keeps it
    // from being added twice.
    if (wasEmpty && !c.flushQueued) {
        c.flushQueued = true;
        m_dirty.push_back(to);
    }
    // Outside a batch, one queued flush per event-loop turn sends everything queued in the
    // meantime.
    if (!m_inBatch && !m_flushScheduled) {
        m_flushScheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { flushPending(); }, Qt::QueuedConnection);
    }
}

void RoomTcpServer::flushPending() {
    // The flag is reset and m_dirty is swapped out first. Packets queued during these flushes can
    // then schedule a new pass, and they are kept for it.
    m_flushScheduled = false;
    std::vector<ConnectionId> dirty;
    dirty.swap(m_dirty);
    for (const ConnectionId id : dirty) {
        const auto it = m_clients.find(id);
        if (it == m_clients.end()) continue;
        it->second.flushQueued = false;
        flush(id);
    }
}

bool RoomTcpServer::flush(ConnectionId id) {
    auto it = m_clients.find(id);
    if (it == m_clients.end()) return false;
    Client& c = it->second;
    while (c.outOffset < c.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(c.fd, c.out.constData() + c.outOffset,
                                 static_cast<size_t>(c.out.size() - c.outOffset), MSG_NOSIGNAL);
        if (n > 0) {
            c.outOffset += n;
            s_processQueued -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // When the kernel buffer is full, EPOLLOUT is watched, and onEpoll flushes again once the
        // socket drains.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!c.writeWatched) setInterest(c, true);
            return true;
        }
        // A failed send drops the client and tells the core, unless the client is already closing.
        dropClient(id, true);
        return false;
    }
    // The buffer is reset once fully sent, so outOffset does not keep growing.
    c.out.clear();
    c.outOffset = 0;
    if (c.writeWatched) setInterest(c, false);
    // A closing client is dropped as soon as its last bytes are out. The core closed it, so it is
    // not told.
    if (c.closing) {
        dropClient(id, false);
        return false;
    }
    return true;
}

// A closing connection is no longer read: only its output and its hang-up matter.
void RoomTcpServer::setInterest(Client& c, bool writes) {
    c.writeWatched = writes;
    epoll_event ev{};
    // Open and idle gives EPOLLIN|EPOLLRDHUP, while closing with output left gives only EPOLLOUT.
    // Epoll reports hang-ups and errors in every case.
    ev.events = (c.closing ? 0u : EPOLLIN | EPOLLRDHUP) | (writes ? EPOLLOUT : 0u);
    ev.data.u64 = static_cast<quint64>(static_cast<quint32>(c.id));
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, c.fd, &ev);
}

void RoomTcpServer::closeConnection(ConnectionId id) {
    const auto it = m_clients.find(id);
    // A second close of the same connection is ignored.
    if (it == m_clients.end() || it->second.closing) return;
    Client& c = it->second;
    c.closing = true;
    // With nothing left to send, the client is dropped at once.
    if (c.out.size() == c.outOffset) {
        dropClient(id, false);
        return;
    }
    setInterest(c, true);
    // flush returns false when the client is already gone, either failed or fully sent. Otherwise
    // the output is still pending, and a 5000 ms timer drops the client whether or not it was
    // sent.
    if (!flush(id)) return;
    if (m_clients.count(id))
        QTimer::singleShot(kCloseGraceMs, this, [this, id] { dropClient(id, false); });
}

// Forgets the connection and closes its socket; tellCore when the core does not know yet.
void RoomTcpServer::dropClient(ConnectionId id, bool tellCore) {
    const auto it = m_clients.find(id);
    if (it == m_clients.end()) return;
    const int fd = it->second.fd;
    // A closing client was closed by the core, which therefore needs no report.
    const bool coreKnows = !it->second.closing;
    dropQueue(it->second);
    forgetAddress(it->second.address);
    m_clients.erase(it);
    closeSocket(fd);
    if (tellCore && coreKnows) m_core.connectionLost(id);
}

void RoomTcpServer::dropQueue(Client& c) {
    // Only the unsent part, from outOffset to the end, is still counted in the shared total.
    s_processQueued -= c.out.size() - c.outOffset;
    c.out.clear();
    c.outOffset = 0;
}

void RoomTcpServer::forgetAddress(quint32 address) {
    const auto it = m_perAddress.find(address);
    // An entry is erased when its count reaches 0, so the map holds only addresses with open
    // connections.
    if (it != m_perAddress.end() && --it->second <= 0) m_perAddress.erase(it);
}

void RoomTcpServer::closeSocket(int fd) {
    if (m_epollFd >= 0) ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
}

}  // namespace velmora::server
