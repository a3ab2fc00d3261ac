/*
 * Runs the hall's HTTP service. start opens the shared database and its stores, starts the hashing
 * workers and binds a QHttpServer to a WebListener. Each request reaching the HTTP server's
 * missing handler becomes a WebRequest, and requests are served one at a time per connection.
 * serveHttp marks the connection busy, dispatch picks the route by exact path and method, and the
 * reply callback writes the answer and starts the next queued request. Async routes get an Offload
 * that runs work on the workers and replies later; handle runs the same routes synchronously for
 * direct calls.
 */
#include "server/web/webservice.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>

#include "server/web/weblistener.h"

namespace velmora::server {
namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        default:
            // Any other method maps to "OTHER", which no route lists, so it is answered 405.
            return "OTHER";
    }
}

QByteArray xmlEscape(const QByteArray& text) {
    QByteArray out = text;
    // & is replaced first so the entities added after it are not escaped again; quotes stay, since
    // the result is used only as element text.
    out.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    return out;
}

}  // namespace

WebService::WebService(WebServiceConfig config, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_bootstrapRate(m_config.bootstrapRate),
      m_registerRate(m_config.registerRate),
      m_dropRate(m_config.dropRate) {
    buildRoutes();
}

// The workers go first (a hash finishing now posts to a service that still exists), then the
// HTTP server and its sockets (whose ends update m_connections).
WebService::~WebService() {
    m_hashPool.reset();
    m_http.reset();
}

// Each key names an element of the session XML; getSession appends its path to the request's base
// URL.
const QList<QPair<QString, QString>>& WebService::urlKeys() {
    static const QList<QPair<QString, QString>> kKeys = {
        {"loginurl", "/user/login.php"},
        {"registerurl", "/user/register.php"},
        {"forgeturl", "/user/forget.php"},
        {"editurl", "/user/edit.php"},
        {"passwordurl", "/user/password.php"},
        {"checkuserurl", "/user/checkuser.php"},
        {"homeurl", "/index.php"},
        {"roomxmlurl", "/game/roomlist.php"},
        {"gamexmlurl", "/game/gamelist.php"},
        {"userfaceurl", "/user/face.php"},
        {"desktopurl", "/desktop/"},
        {"userinfourl", "/user/userinfo.php"},
        {"exiturl", "/user/exit.php"},
        {"speakurl", "/chat/speak.php"},
        {"getspeakurl", "/chat/getspeak.php"},
        {"updatexml", "/update/update.xml"},
        {"userlevelimage", "/images/level.png"},
        {"loginadurl", "/ad/login.php"},
        {"onlinecount", "/info/online.php"},
        {"savesettingurl", "/user/savesetting.php"},
        {"friendurl", "/user/friend.php"},
    };
    return kKeys;
}

void WebService::addRoute(const QString& path, QList<QByteArray> methods, Handler handler) {
    // Exactly one of handler and async is set, and dispatch uses that to tell the kinds apart; a
    // second route on the same path replaces the first.
    m_routes.insert(path, Route{std::move(methods), std::move(handler), {}});
}

void WebService::addAsyncRoute(const QString& path, QList<QByteArray> methods,
                               AsyncHandler handler) {
    m_routes.insert(path, Route{std::move(methods), {}, std::move(handler)});
}

void WebService::buildRoutes() {
    // HEAD is allowed wherever GET is.
    const QList<QByteArray> get{"GET", "HEAD"};
    const QList<QByteArray> post{"POST"};
    const QList<QByteArray> any{"GET", "HEAD", "POST"};
    // Wraps a member function into a Handler that calls it on this service.
    auto bind = [this](WebReply (WebService::*member)(const WebRequest&)) {
        return [this, member](const WebRequest& r) { return (this->*member)(r); };
    };
    addRoute("/info/getsession.php", any, bind(&WebService::getSession));
    addRoute("/info/online.php", any, bind(&WebService::onlineCount));
    addRoute("/user/exit.php", any, bind(&WebService::exitNotice));
    auto bindAsync =
        [this](void (WebService::*member)(const WebRequest&, const Offload&, ReplyFn)) {
            return [this, member](const WebRequest& r, const Offload& offload, ReplyFn done) {
                (this->*member)(r, offload, std::move(done));
            };
        };
    addAsyncRoute("/user/login.php", post, bindAsync(&WebService::login));
    addRoute("/user/userinfo.php", post, bind(&WebService::userInfo));
    addRoute("/user/savesetting.php", post, bind(&WebService::saveSetting));
    addRoute("/logdrop.php", any, bind(&WebService::logDrop));
    addRoute("/index.php", get, bind(&WebService::homePage));
    addRoute("/user/face.php", get, bind(&WebService::facePage));
    addRoute("/user/edit.php", any, bind(&WebService::editPage));
    addRoute("/ad/login.php", get, bind(&WebService::loginAdPage));
    addRoute("/game/gamelist.php", any, bind(&WebService::gameList));
    addRoute("/game/roomlist.php", any, bind(&WebService::roomList));
    addRoute("/game/help.php", get, bind(&WebService::helpPage));
    addRoute("/user/checkuser.php", post, bind(&WebService::checkUser));
    addAsyncRoute("/user/register.php", post, bindAsync(&WebService::registerUser));
    addAsyncRoute("/user/forget.php", post, bindAsync(&WebService::forgetPassword));
    addRoute("/chat/speak.php", any, bind(&WebService::speakPage));
    addRoute("/chat/getspeak.php", get, bind(&WebService::getSpeak));
    addRoute("/user/friend.php", any, bind(&WebService::friendPage));
    addRoute("/user/picture.php", get, bind(&WebService::memberPicturePage));
    // The password page and the update list are answered by later parts of the service; until
    // then their addresses exist and say so.
    for (const char* path : {"/user/password.php", "/update/update.xml"})
        addRoute(QString::fromLatin1(path), any, bind(&WebService::notOffered));
}

bool WebService::start(QString* error) {
    // fail stores the reason when the caller asked for it and makes start return false.
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // With neither a data folder nor a database setting, there is no place for the database.
    if (m_config.dataFolder.isEmpty() && m_config.database.isEmpty())
        return fail(QStringLiteral("no data folder"));
    QString locationError;
    const auto location =
        DatabaseLocation::resolve(m_config.dataFolder, m_config.database, &locationError);
    if (!location) return fail(locationError);
    m_database = std::make_unique<WebDatabase>(*location);
    if (!m_database->isOpen())
        return fail(QStringLiteral("cannot open %1: %2")
                        .arg(location->describe(), m_database->errorText()));
    // Each store is given the same database object.
    m_sessions = std::make_unique<SessionStore>(*m_database, m_config.sessionIdle);
    m_users = std::make_unique<UserStore>(*m_database);
    m_games = std::make_unique<GameStore>(*m_database);
    m_recovery = std::make_unique<RecoveryStore>(*m_database);
    m_stats = std::make_unique<PlayerStatsStore>(*m_database);
    m_loginThrottle = std::make_unique<LoginThrottle>(*m_database);
    // Demo seeding adds the demo users first, then games for those of the four names it finds; a
    // name that is not found is left out.
    if (m_config.demo) {
        m_users->seedDemo(m_config.pbkdf2Iterations);
        QList<qint64> players;
        for (const char* name : {"alice", "bob", "carol", "dave"})
            if (const auto user = m_users->findByName(QString::fromLatin1(name)))
                players.append(user->id);
        m_games->seedDemo(players);
    }

    m_hashPool = std::make_unique<HashPool>(m_config.hashing);
    m_http = std::make_unique<QHttpServer>();
    // The responder is kept until the reply is known: Qt HttpServer 6.4's responder holds the
    // socket (a plain pointer, which the server deletes when the peer goes) and writes nothing
    // when destroyed, so a reply is written only while the QPointer says the socket is there.
    m_http->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            PendingRequest pending;
            pending.responder = std::make_shared<QHttpServerResponder>(std::move(responder));
            QTcpSocket* socket = pending.responder->socket();
            // Bodies over the limit are not parsed. The request still takes its turn on the
            // connection and is answered 413.
            if (request.body().size() > m_config.maxBodyBytes) {
                pending.tooLarge = true;
            } else {
                pending.request.method = methodName(request.method());
                pending.request.path = request.url().path();
                // The query is taken fully encoded so that ParseForm decodes each "%XX" exactly
                // once. A form is parsed from any POST body, whatever its content type.
                pending.request.query = ParseForm(request.url().query(QUrl::FullyEncoded).toUtf8());
                if (pending.request.method == "POST")
                    pending.request.form = ParseForm(request.body());
                pending.request.host = request.value("host");
                pending.request.remote = request.remoteAddress();
            }
            // The connection's entry, with its queued requests, is removed when the socket is
            // destroyed.
            auto it = m_connections.find(socket);
            if (it == m_connections.end()) {
                it = m_connections.insert(socket, {});
                connect(socket, &QObject::destroyed, this,
                        [this, socket] { m_connections.remove(socket); });
            }
            if (it->busy) {
                // Pipelined behind a request that waits for a hash: answered after it.
                if (int(it->waiting.size()) >= m_config.maxPipelined) {
                    m_listener->logRefusal(
                        QStringLiteral("too many pipelined requests on one connection: closed"));
                    it->waiting.clear();
                    socket->abort();
                    return;
                }
                it->waiting.push_back(std::move(pending));
                return;
            }
            serveHttp(socket, std::move(pending));
        });
    // The listener is a child of the HTTP server, so it goes away with m_http.
    m_listener = new WebListener(
        {m_config.maxBodyBytes, m_config.idleTimeoutMs, m_config.connectionsPerAddress},
        m_http.get());
    if (m_listener->listen(m_config.host, m_config.port)) {
        m_http->bind(m_listener);
        m_port = m_listener->serverPort();
    }
    // m_port is set here only after listen succeeds, so a port of 0 is taken as failure.
    if (m_port == 0)
        return fail(QStringLiteral("cannot listen on %1:%2")
                        .arg(m_config.host.toString())
                        .arg(m_config.port));
    return true;
}

int WebService::openConnections() const {
    return m_listener ? m_listener->openConnections() : 0;
}

QString WebService::baseUrl() const {
    QString host = m_config.host.toString();
    // A wildcard address cannot be dialled, so the loopback address is used in its place, and an
    // IPv6 address is bracketed for the URL. The port actually bound wins over the configured one.
    if (m_config.host == QHostAddress::Any || m_config.host == QHostAddress::AnyIPv4 ||
        m_config.host == QHostAddress::AnyIPv6)
        host = QStringLiteral("127.0.0.1");
    else if (m_config.host.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2").arg(host).arg(m_port ? m_port : m_config.port);
}

QString WebService::baseFor(const WebRequest& request) const {
    if (!m_config.publicBase.isEmpty()) return m_config.publicBase;
    const bool anyAddress = m_config.host == QHostAddress::Any ||
                            m_config.host == QHostAddress::AnyIPv4 ||
                            m_config.host == QHostAddress::AnyIPv6;
    // The Host header is used only on a wildcard bind, and only when it is a plain host name or
    // IPv4 text with an optional port. Anything else, IPv6 brackets included, falls back to
    // baseUrl.
    static const QRegularExpression kHost(QStringLiteral("^[A-Za-z0-9.\\-]{1,253}(:[0-9]{1,5})?$"));
    if (anyAddress && kHost.match(QString::fromLatin1(request.host)).hasMatch())
        return QStringLiteral("http://") + QString::fromLatin1(request.host);
    return baseUrl();
}

void WebService::serveHttp(QTcpSocket* socket, PendingRequest pending) {
    // While busy is set, further requests of this connection wait in the queue until this reply is
    // written.
    m_connections[socket].busy = true;
    QPointer<QTcpSocket> alive(socket);
    auto responder = pending.responder;
    auto write = [this, alive, socket, responder](WebReply reply) {
        if (!alive) return;  // the peer went meanwhile: nothing to answer, nothing queued
        // A socket that still exists but is no longer connected gets no bytes, yet its queue still
        // advances.
        if (alive->state() == QAbstractSocket::ConnectedState)
            responder->write(reply.body, reply.mime,
                             static_cast<QHttpServerResponder::StatusCode>(reply.status));
        const auto it = m_connections.find(socket);
        if (it == m_connections.end()) return;
        // After a reply, busy is cleared and the oldest queued request is served, so replies leave
        // in request order.
        it->busy = false;
        if (it->waiting.empty()) return;
        PendingRequest next = std::move(it->waiting.front());
        it->waiting.pop_front();
        serveHttp(socket, std::move(next));
    };
    // The 413 goes through write as well, so the queue behind it keeps moving.
    if (pending.tooLarge) {
        write(WebReply::error(413, "request body too large"));
        return;
    }
    dispatch(
        pending.request,
        [this](HashPool::Lane lane, std::function<void()> work, std::function<void(bool)> then) {
            return offloadToWorkers(lane, std::move(work), std::move(then));
        },
        std::move(write));
}

bool WebService::offloadToWorkers(HashPool::Lane lane, std::function<void()> work,
                                  std::function<void(bool)> then) {
    // The job holds only what the handler gave it; `this` outlives it (the workers are joined
    // before the service goes), and `then` is queued to this thread.
    return m_hashPool->submit(lane, [this, work = std::move(work), then = std::move(then)] {
        bool ok = true;
        try {
            work();
        } catch (const std::exception& e) {
            qWarning("velmora web: password hashing failed: %s", e.what());
            ok = false;
        }
        QMetaObject::invokeMethod(
            this, [then, ok] { then(ok); }, Qt::QueuedConnection);
    });
}

WebReply WebService::handle(const WebRequest& request) {
    std::optional<WebReply> reply;
    // Runs hashing work inline and reports success, so async routes finish before dispatch
    // returns.
    const Offload onTheSpot = [](HashPool::Lane, std::function<void()> work,
                                 std::function<void(bool)> then) {
        work();
        then(true);
        return true;
    };
    dispatch(request, onTheSpot, [&reply](WebReply r) { reply = std::move(r); });
    // A handler that did not call done before returning leaves reply empty, which gives 500.
    return reply ? *reply : WebReply::error(500, "no reply");
}

void WebService::dispatch(const WebRequest& request, const Offload& offload, ReplyFn done) {
    // Before start there is no database, and every request is answered 503.
    if (!m_database) return done(WebReply::error(503, "service not started"));
    const auto it = m_routes.constFind(request.path);
    if (it == m_routes.cend()) return done(WebReply::error(404, "no such address"));
    if (!it->methods.contains(request.method))
        return done(WebReply::error(405, "method not allowed"));
    // The video server's password-less login needs the address of the session's last request.
    auto finish = [this, token = request.field(QStringLiteral("token")), remote = request.remote,
                   done = std::move(done)](WebReply reply) {
        // Every request that passes the route and method checks and names a token records its peer
        // address on that session, whatever the reply, errors included.
        if (token) m_sessions->noteAddress(QString::fromLatin1(*token), AddressText(remote));
        done(std::move(reply));
    };
    if (it->async)
        it->async(request, offload, std::move(finish));
    else
        finish(it->handler(request));
}

WebReply WebService::notOffered(const WebRequest&) {
    return WebReply::error(501, "not offered by this service yet");
}

WebReply WebService::getSession(const WebRequest& request) {
    // The bootstrap limiter counts by peer address; an address over its rate gets 429 and no
    // session.
    if (!m_bootstrapRate.take(request.remote))
        return WebReply::error(429, "too many sessions from this address");
    const std::optional<SessionInfo> session = m_sessions->create();
    if (!session) return WebReply::error(500, "cannot create a session");
    const QString base = baseFor(request);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<session>\n";
    auto add = [&xml](const char* key, const QByteArray& value) {
        xml += "<" + QByteArray(key) + ">" + xmlEscape(value) + "</" + QByteArray(key) + ">\n";
    };
    // The token and encodekey are written as plain Latin-1 text, escaped, unlike the Base64 values
    // below.
    add("token", session->token.toLatin1());
    add("encodekey", session->encodeKey.toLatin1());
    // Each URL is the base plus the route path, encoded as GBK and then Base64, so these elements
    // hold only Base64 text.
    for (const auto& [key, path] : urlKeys())
        add(key.toLatin1().constData(), EncodeBase64Gbk(base + path));
    add("version", EncodeBase64Gbk(m_config.version));
    add("clientversion", EncodeBase64Gbk(m_config.clientVersion));
    add("newdesc", EncodeBase64Gbk(m_config.newDesc));
    // The server time is UTC in ISO 8601 form, given as Base64 of its GBK bytes like the other
    // values.
    add("servertime", EncodeBase64Gbk(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)));
    xml += "</session>\n";
    return WebReply::xml(xml);
}

}  // namespace velmora::server
