/*
 * Drives one headless hall client as a bot. start() runs the web side (session bootstrap, login,
 * game tree) on a pool thread through logIn(), then, back on the bot's thread, takes the resulting
 * context and loads the room's desktop; startWithSession() skips the web side for a context
 * obtained elsewhere. BotPlayer itself serves as the room view, room services, plug-in window and
 * seat prompts for a RoomSession, a RoomTablesClient and a GamePluginHost. It turns their
 * callbacks into its signals: enteredRoom when the splash first hides, failed at most once for a
 * refused seat or an unrequested room exit, and scoresApplied with points by seat.
 */
#include "botplayer.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "contract/GameStateProbe.h"
#include "hall/foundation/web/httprequest.h"
#include "hall/foundation/web/session.h"
#include "hall/gametree/gamecatalog.h"
#include "hall/room/roomsession.h"
#include "hall/room/roomtablesclient.h"
#include "hall/shell/core/gametreeload.h"
#include "hall/shell/core/loginmodel.h"
#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"

namespace velmora::bot {

using namespace velmora::hall;

namespace {

// What the web side of a bot's start gives back to the bot's thread.
struct Login {
    QString error;  // empty on success
    HallContext context;
    STRU_GAMEROOM room;
};

// Runs on the thread pool: the session bootstrap, the login and the game tree.
Login logIn(const BotSettings& s, const QString& user) {
    Login out;
    HallContext& c = out.context;
    c.AppPath = s.appPath;
    c.DocumentsPath = s.documentsPath;
    // Each failure returns at once with only error set, and the caller looks at error first.
    const QString sessionXml = HttpRequest(s.bootstrapUrl, QStringLiteral("GET"), {}, 1, 15000);
    const auto session = ParseSessionReply(sessionXml);
    if (!session) {
        out.error = QStringLiteral("no session from %1").arg(s.bootstrapUrl);
        return out;
    }
    c.Token = session->token;
    c.EncodeKey = session->encodeKey;
    c.ServiceValues = session->values;
    // The password goes as its MD5 hex, and ParseLoginReply receives the same hash.
    const QString hash = protocol::Md5Hex(s.password);
    const QString reply = HttpRequest(c.url(QStringLiteral("loginurl")), QStringLiteral("POST"),
                                      LoginForm(user, hash, c.Token, false), 1, 15000);
    const LoginResult login = ParseLoginReply(reply, hash);
    if (!login.ok) {
        out.error = QStringLiteral("login of %1 failed: %2").arg(user, login.message);
        return out;
    }
    c.CurrentUser = login.user;
    c.LoginOK = true;
    GameCatalog catalog;
    GameTreeSource source;
    source.gamexmlurl = c.url(QStringLiteral("gamexmlurl"));
    source.roomxmlurl = c.url(QStringLiteral("roomxmlurl"));
    source.token = c.Token;
    source.now = QDateTime::currentDateTime();
    // The game tree's requests are POSTs through the same HttpRequest.
    const TreeLoad tree =
        LoadGameTree(catalog, source, [](const QString& url, const QString& form) {
            return HttpRequest(url, QStringLiteral("POST"), form, 1, 15000);
        });
    // The room is looked up only when the tree loaded fully.
    const STRU_GAMEROOM* room = tree == TreeLoad::Loaded ? catalog.findRoom(s.roomId) : nullptr;
    if (!room) {
        out.error = QStringLiteral("room %1 is not in the game list").arg(s.roomId);
        return out;
    }
    out.room = *room;
    return out;
}

}  // namespace

BotPlayer::BotPlayer(const BotSettings& settings, const QString& userName, QObject* parent)
    : QObject(parent), m_settings(settings), m_userName(userName) {
    PluginHostOptions o;
    // To this bot's own event loop: bots may run on several threads, one loop each.
    o.post = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    o.download = [](const QString&, const QString&) { return false; };
    // Received and sent frames both go to the tap, flagged false and true respectively, then wake
    // the observer.
    o.delivered = [this](const QByteArray& frame, com::HRESULT) {
        if (m_frameTap) m_frameTap(false, frame);
        if (m_frameObserver) m_frameObserver();
    };
    o.sent = [this](const QByteArray& frame) {
        if (m_frameTap) m_frameTap(true, frame);
        if (m_frameObserver) m_frameObserver();
    };
    m_host = std::make_unique<GamePluginHost>(std::move(o));
    // BotPlayer fills each of these roles itself; the references pick which base gets passed on.
    RoomView& view = *this;
    RoomServices& services = *this;
    PluginWindow& window = *this;
    SeatPrompts& prompts = *this;
    // The session is built first, because the tables client and the host's attach() both take its
    // core.
    m_session = std::make_unique<RoomSession>(view, services, *m_host, nullptr, &m_context);
    // Headless mode, since the bot shows no windows.
    m_session->core().setMode(RoomClientMode::Headless);
    m_tables =
        std::make_unique<RoomTablesClient>(m_session->core(), view, services, *m_host, prompts);
    m_host->attach(m_session->core(), view, window);
    m_tables->game.onScoresApplied = [this](qint32 table, const QList<ScoreEntry>& entries) {
        onScores(table, entries);
    };
}

// The plug-in is closed first, then the tables client, the session and the host go in the reverse
// of their construction, as the later ones were built with references to the earlier ones.
BotPlayer::~BotPlayer() {
    if (m_host && m_host->pluginOpen()) m_host->closePlugin();
    m_tables.reset();
    m_session.reset();
    m_host.reset();
}

GameClientCore& BotPlayer::core() {
    return m_session->core();
}

RoomTablesClient& BotPlayer::tables() {
    return *m_tables;
}

// Seated needs both a table number and an open plug-in.
bool BotPlayer::seated() const {
    return m_session->core().iDesk != 0 && m_host->pluginOpen();
}

bool BotPlayer::pluginOpen() const {
    return m_host->pluginOpen();
}

QByteArray BotPlayer::gameState() const {
    contract::IHallInterface* plugin = m_host->plugin();
    if (!plugin) return {};
    com::ComPtr<contract::IGameStateProbe> probe;
    if (com::failed(plugin->QueryInterface(contract::IGameStateProbe::kIid, probe.put())))
        return {};
    // First tries with a 1 KiB buffer. On E_INVALIDARG with a length above 0 and below 1 MiB it
    // retries once with length + 1 bytes, e.g. a 3000-byte state fails at first, then fits in 3001
    // bytes.
    QByteArray text(1024, '\0');
    std::int32_t length = 0;
    com::HRESULT result = probe->GetGameState(text.data(), std::int32_t(text.size()), &length);
    if (result == com::E_INVALIDARG && length > 0 && length < (1 << 20)) {
        text.resize(length + 1);
        result = probe->GetGameState(text.data(), std::int32_t(text.size()), &length);
    }
    // Any other failure, or a length outside the buffer, gives an empty result.
    if (result != com::S_OK || length < 0 || length >= text.size()) return {};
    text.truncate(length);
    return text;
}

bool BotPlayer::playing() const {
    return m_session->core().members().self().status == kStatusPlaying;
}

void BotPlayer::start() {
    // Copies for the pool thread, so logIn never touches this object.
    const BotSettings settings = m_settings;
    const QString user = m_userName;
    // The web requests wait on a pool thread; the answer comes back to this bot's thread.
    auto future = QtConcurrent::run([settings, user] { return logIn(settings, user); });
    auto* watcher = new QFutureWatcher<Login>(this);
    connect(watcher, &QFutureWatcher<Login>::finished, this, [this, watcher] {
        const Login login = watcher->result();
        // The watcher deletes itself after its single result is taken.
        watcher->deleteLater();
        if (!login.error.isEmpty()) return fail(login.error);
        // The debug flag stays this bot's own across the copied context, and the room proxy always
        // comes from the settings.
        const bool debug = m_context.DebugLogOn;
        m_context = login.context;
        m_context.DebugLogOn = debug;
        m_context.Net = m_settings.roomProxy;
        loggedIn(login.room);
    });
    watcher->setFuture(future);
}

void BotPlayer::startWithSession(const HallContext& context, const STRU_GAMEROOM& room) {
    const bool debug = m_context.DebugLogOn;
    m_context = context;
    m_context.DebugLogOn = debug;
    m_context.LoginOK = true;
    m_context.Net = m_settings.roomProxy;
    loggedIn(room);
}

void BotPlayer::loggedIn(const STRU_GAMEROOM& room) {
    // The documents folder is made before the desktop loads.
    QDir().mkpath(m_context.DocumentsPath);
    m_session->core().LoadDesktop(room);
}

void BotPlayer::sit(int table, int seat) {
    // Remembered so that showMessage() can tell whether a seat was asked for.
    m_wantTable = table;
    m_wantSeat = seat;
    m_tables->seating.seatClick(table, seat);
}

void BotPlayer::say(const QString& text) {
    // Table chat is sent only while at a table (iDesk above 0).
    if (m_session->core().iDesk > 0) m_session->core().SendData(protocol::buildTableChat(text));
}

void BotPlayer::leave() {
    // Set first, so that the room window closing next is not reported as a failure.
    m_leaving = true;
    if (m_host->pluginOpen()) m_host->closePlugin();
    m_session->core().requestExit();
}

void BotPlayer::fail(const QString& reason) {
    // Reports at most once, and never while leaving.
    if (m_failed || m_leaving) return;
    m_failed = true;
    emit failed(reason);
}

void BotPlayer::setSplashText(const QString& text) {
    m_lastMessage = text;
}

void BotPlayer::setSplashVisible(bool visible) {
    // The first hide of the splash, with no failure before it, means the room was entered, so
    // enteredRoom fires only once.
    if (visible || m_entered || m_failed) return;
    m_entered = true;
    emit enteredRoom();
}

void BotPlayer::showMessage(const QString& text) {
    m_lastMessage = text;
    qInfo("bot %s: %s", qPrintable(m_userName), qPrintable(text));
    // A seat that was asked for and refused (or a plug-in that could not be created) ends the
    // bot: its table is not what the run was started for.
    if (m_wantTable != 0 && !seated()) fail(QStringLiteral("%1: %2").arg(m_userName, text));
}

void BotPlayer::hideRoomWindow() {
    if (!m_leaving) fail(QStringLiteral("%1 left the room: %2").arg(m_userName, m_lastMessage));
}

void BotPlayer::onScores(qint32 table, const QList<ScoreEntry>& entries) {
    // Only scores for the bot's own table count.
    if (table <= 0 || table != m_session->core().iDesk) return;
    const RoomMembers& members = m_session->core().members();
    QList<qint64> seatPoints{0, 0, 0};
    for (const ScoreEntry& e : entries) {
        const int index = members.find(e.userId);
        if (index < 0) continue;
        const STRU_ROOMUSER& m = members.at(index);
        // Seats 1 to 3 map to indices 0 to 2, and entries for unknown users or other tables are
        // skipped; e.g. a player in seat 2 of this table fills seatPoints[1].
        if (m.table == table && m.seat >= 1 && m.seat <= 3) seatPoints[m.seat - 1] = e.pointChange;
    }
    emit scoresApplied(table, seatPoints);
}

}  // namespace velmora::bot
