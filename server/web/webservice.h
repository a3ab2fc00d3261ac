#pragma once
// The stand-in for the operator's web service: every request of the hall, answered in the forms
// the hall reads. Routes are a table of path -> (methods, handler); the handlers take a parsed
// WebRequest and return a WebReply, so tests may call handle() without sockets. The object,
// its HTTP server and its database connection belong to the thread that created it.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "server/web/addressrate.h"
#include "server/web/failurethrottle.h"
#include "server/web/gamestore.h"
#include "server/web/hashpool.h"
#include "server/web/loginthrottle.h"
#include "server/web/playerstatsstore.h"
#include "server/web/recoverystore.h"
#include "server/web/sessionstore.h"
#include "server/web/userstore.h"
#include "server/web/webdatabase.h"
#include "server/web/webrequest.h"

class QHttpServer;
class QHttpServerResponder;
class QTcpSocket;

namespace velmora::server {
class WebListener;
}

namespace velmora::server {

struct WebServiceConfig {
    QString dataFolder;  // holds web.sqlite
    // A PostgreSQL database ("postgresql://USER:PASSWORD@HOST:PORT/DBNAME") in place of
    // web.sqlite; empty: SQLite in the data folder.
    QString database;
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 18080;  // 0: any free port
    // Base of every address handed out ("http://host:port"); empty: the listen address, or the
    // request's Host header when listening on every interface.
    QString publicBase;
    QString version = QStringLiteral("1.3.64.51");        // compared with the hall's UpdateTime
    QString clientVersion = QStringLiteral("1.3.64.51");  // compared with its ProgramVersion
    QString newDesc = QStringLiteral("新版本");
    std::chrono::seconds sessionIdle = kDefaultSessionIdle;
    int pbkdf2Iterations = kDefaultPbkdf2Iterations;
    bool demo = false;  // seed the demo players and the demo game tree into a new database
    qint64 newPlayerGold = 1000;  // coins of a newly registered player
    qsizetype maxBodyBytes = 64 * 1024;
    int idleTimeoutMs = 30000;       // a connection without traffic this long is closed
    int connectionsPerAddress = 32;  // open connections from one address (0: no cap)
    // Per sender address: session bootstraps, registrations and drop reports (429 beyond).
    RateLimit bootstrapRate{60, 1};
    RateLimit registerRate{10, 1.0 / 60};
    RateLimit dropRate{10, 1};
    // The password hashing workers (sizes, lanes and bounds: hashpool.h). A hash that finds
    // its lane full is answered 503 at once.
    HashPoolConfig hashing;
    // Requests one connection may send ahead while an earlier one of it waits for a hash
    // (replies go out in request order); beyond, the connection is closed.
    int maxPipelined = 16;
};

class WebService : public QObject {
    Q_OBJECT
public:
    explicit WebService(WebServiceConfig config, QObject* parent = nullptr);
    ~WebService() override;

    // Opens the database (seeding the demo players when asked) and listens. False with a reason.
    bool start(QString* error = nullptr);
    quint16 port() const { return m_port; }
    // Connections open now (after start).
    int openConnections() const;
    // "http://127.0.0.1:18080" for the running service.
    QString baseUrl() const;

    // Answers a request on the calling thread, password hashes included (tests, tools).
    WebReply handle(const WebRequest& request);

    using ReplyFn = std::function<void(WebReply)>;
    // Runs `work` (computation only: no database, no member of the service) and then
    // `then(ok)` on the service's thread; ok is false when `work` threw. Returns false, having
    // run nothing, when the lane is full.
    using Offload = std::function<bool(HashPool::Lane lane, std::function<void()> work,
                                       std::function<void(bool ok)> then)>;
    // Answers a request through `done`, which is called exactly once: at once, or for the
    // requests that hash a password once `offload` has run the hash. handle() is this with an
    // offload that hashes on the spot; the HTTP server's requests use the hashing workers.
    void dispatch(const WebRequest& request, const Offload& offload, ReplyFn done);
    // The hashing workers (after start; their count and lanes).
    const HashPool* hashPool() const { return m_hashPool.get(); }

    WebDatabase& database() { return *m_database; }
    SessionStore& sessions() { return *m_sessions; }
    UserStore& users() { return *m_users; }
    GameStore& games() { return *m_games; }
    RecoveryStore& recovery() { return *m_recovery; }
    PlayerStatsStore& stats() { return *m_stats; }
    // Failed logins slow the same account from the same address down (LoginThrottle); a
    // refused attempt is answered as a wrong password, without checking it.
    LoginThrottle& loginThrottle() { return *m_loginThrottle; }
    const WebServiceConfig& config() const { return m_config; }
    AddressRate& bootstrapRate() { return m_bootstrapRate; }
    AddressRate& registerRate() { return m_registerRate; }
    AddressRate& dropRate() { return m_dropRate; }

    // Path of each address key of the session reply.
    static const QList<QPair<QString, QString>>& urlKeys();

private:
    using Handler = std::function<WebReply(const WebRequest&)>;
    using AsyncHandler = std::function<void(const WebRequest&, const Offload&, ReplyFn)>;
    struct Route {
        QList<QByteArray> methods;
        Handler handler;     // answers at once
        AsyncHandler async;  // or answers through its ReplyFn (the handlers that hash)
    };
    void addRoute(const QString& path, QList<QByteArray> methods, Handler handler);
    void addAsyncRoute(const QString& path, QList<QByteArray> methods, AsyncHandler handler);
    bool offloadToWorkers(HashPool::Lane lane, std::function<void()> work,
                          std::function<void(bool)> then);
    // The HTTP server's requests, one connection's replies in request order.
    struct PendingRequest {
        WebRequest request;
        bool tooLarge = false;  // answered 413 unread
        std::shared_ptr<QHttpServerResponder> responder;
    };
    struct ConnectionQueue {
        bool busy = false;  // a request of it waits for its reply
        std::deque<PendingRequest> waiting;
    };
    void serveHttp(QTcpSocket* socket, PendingRequest pending);
    void buildRoutes();
    QString baseFor(const WebRequest& request) const;

    // Handlers (sessionhandlers.cpp, userhandlers.cpp, webpages.cpp).
    WebReply getSession(const WebRequest& request);
    WebReply onlineCount(const WebRequest& request);
    WebReply exitNotice(const WebRequest& request);
    void login(const WebRequest& request, const Offload& offload, ReplyFn done);
    WebReply userInfo(const WebRequest& request);
    WebReply saveSetting(const WebRequest& request);
    WebReply logDrop(const WebRequest& request);
    WebReply homePage(const WebRequest& request);
    WebReply facePage(const WebRequest& request);
    WebReply editPage(const WebRequest& request);
    WebReply loginAdPage(const WebRequest& request);
    WebReply notOffered(const WebRequest& request);
    // chathandlers.cpp
    WebReply speakPage(const WebRequest& request);
    WebReply getSpeak(const WebRequest& request);
    WebReply friendPage(const WebRequest& request);
    WebReply memberPicturePage(const WebRequest& request);
    bool areFriends(qint64 userId, qint64 friendId) const;
    // gamehandlers.cpp
    WebReply gameList(const WebRequest& request);
    WebReply roomList(const WebRequest& request);
    WebReply helpPage(const WebRequest& request);
    // accounthandlers.cpp
    WebReply checkUser(const WebRequest& request);
    WebReply storeAccount(const UserRecord& record, const PasswordHash& password,
                          const QString& phone, const QString& question,
                          const PasswordHash& secret);
    void registerUser(const WebRequest& request, const Offload& offload, ReplyFn done);
    void forgetPassword(const WebRequest& request, const Offload& offload, ReplyFn done);

    WebServiceConfig m_config;
    std::unique_ptr<WebDatabase> m_database;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<GameStore> m_games;
    std::unique_ptr<RecoveryStore> m_recovery;
    std::unique_ptr<PlayerStatsStore> m_stats;
    std::unique_ptr<LoginThrottle> m_loginThrottle;
    std::unique_ptr<QHttpServer> m_http;
    WebListener* m_listener = nullptr;  // owned by m_http
    QHash<QString, Route> m_routes;
    AddressRate m_bootstrapRate;
    AddressRate m_registerRate;
    AddressRate m_dropRate;
    qint64 m_lastDropPurge = 0;
    static constexpr qint64 kDropKeepSeconds = 7 * 24 * 3600;
    quint16 m_port = 0;
    QHash<QTcpSocket*, ConnectionQueue> m_connections;
    // Last member: its workers are stopped first when the service goes.
    std::unique_ptr<HashPool> m_hashPool;
};

}  // namespace velmora::server
