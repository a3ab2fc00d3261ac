// The plug-in host: creating the plug-in, the session order, handing frames down, ending the
// session and releasing the objects. The relay of frames lives in pluginrelay.cpp.
#include "hall/room/pluginhost.h"

#include <QFile>

#include "contract/PluginFrames.h"
#include "hall/foundation/debuglog.h"
#include "hall/foundation/localsettings.h"
#include "hall/host/RegisterGameDll.h"
#include "platform/codepage/codepage.h"
#include "platform/com/cocreate.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
using com::ComError;
using com::ComPtr;

// The callback object's way into the host. It answers for its own session only: a plug-in of an
// ended session that still calls (from inside the hall's frame 12, or later) reaches nothing.
// The host may be gone before the plug-in lets go of its callback object: `host` says so.
struct GamePluginHost::Link : IPluginRoomClient {
    // The shared object holds only the host's address; the destructor resets it first, so after
    // that the weak pointer fails to lock and the link reaches no host.
    std::weak_ptr<GamePluginHost*> host;
    // The session number this link was made for, compared with the host's m_session through
    // sessionIs.
    quint64 session = 0;

    // Returns the host only while it lives and its current session is this link's session, in
    // Opening or Open. Example: once createPass raises m_session from 3 to 4, a link made for 3
    // gets null.
    GamePluginHost* current() const {
        const auto h = host.lock();
        return h && (*h)->sessionIs(session) ? *h : nullptr;
    }
    // A frame from the live session goes to the host's onPrepOrder; one from an ended session is
    // dropped, with its first byte logged as the kind.
    void onPrepOrder(std::int64_t, std::int64_t, const QByteArray& frame) override {
        if (GamePluginHost* h = current())
            h->onPrepOrder(frame);
        else
            qInfo("plug-in frame of kind %d from an ended session ignored", int(quint8(frame[0])));
    }
    // An ending reported by a stale session is dropped without a log line, so it cannot close a
    // newer session.
    void onClosedCOM(std::int64_t) override {
        if (GamePluginHost* h = current()) h->onClosedCOM();
    }
    // Unlike the other handlers, this one checks only that the host and its core exist, not the
    // session, so the plug-in of an ended session can still look up members. An id not found in
    // the room gives nullopt; the name is converted to GBK.
    std::optional<Member> findRoomMember(std::int64_t userId) const override {
        const auto h = host.lock();
        if (!h || !(*h)->m_core) return std::nullopt;
        const RoomMembers& members = (*h)->m_core->members();
        const int i = members.find(userId);
        if (i < 0) return std::nullopt;
        const STRU_ROOMUSER& m = members.at(i);
        return Member{platform::toGbk(m.User.UserName), m.User.FaceNum};
    }
    // Null for an ended session, even while the host still holds a plug-in object.
    contract::IHallInterface* plugin() const override {
        GamePluginHost* h = current();
        return h ? h->m_plugin.get() : nullptr;
    }
};

// TITryPluginInterface with its link inside (the link is a base constructed first, so the
// callback object can hold a reference to it for its whole life).
class GamePluginHost::Callbacks final : private GamePluginHost::Link, public TITryPluginInterface {
public:
    // Link is default-constructed before TITryPluginInterface is handed a reference to it; host
    // and session are filled in only in the body, after both bases are built.
    Callbacks(std::weak_ptr<GamePluginHost*> h, quint64 s, QString appPath, QString adUrl)
        : Link(),
          TITryPluginInterface(static_cast<Link&>(*this), std::move(appPath), std::move(adUrl)) {
        host = std::move(h);
        session = s;
    }
};

// m_alive holds the host's own address, and post() and every Link take weak pointers from it. The
// clock starts here and gives the table list the age of each picture.
GamePluginHost::GamePluginHost(PluginHostOptions options)
    : m_options(std::move(options)), m_alive(std::make_shared<GamePluginHost*>(this)) {
    m_clock.start();
}

GamePluginHost::~GamePluginHost() {
    // Nothing of the plug-in is on the stack when the host goes: release at once.
    m_alive.reset();
    // m_alive is already reset, so a plug-in that calls back while it is being released finds no
    // host. The plug-in goes before the callback object, and the graveyard is emptied last.
    m_plugin.reset();
    m_callbacks.reset();
    m_graveyard.clear();
}

// The host keeps raw pointers to core, view and window, and uses them in later calls. Game data
// replies go to onGameData with reply=true and broadcasts with false; the reply to kAskGameData
// goes to onKeptGameData.
void GamePluginHost::attach(GameClientCore& core, RoomView& view, PluginWindow& window) {
    m_core = &core;
    m_view = &view;
    m_window = &window;
    core.setReplyHandler(cmd::kGameData, [this](const STRU_DATA& p) { onGameData(p, true); });
    core.setReplyHandler(cmd::kAskGameData, [this](const STRU_DATA& p) { onKeptGameData(p); });
    core.setBroadcastHandler(cmd::kGameData, [this](const STRU_DATA& p) { onGameData(p, false); });
    core.setBroadcastHandler(cmd::kTableChat, [this](const STRU_DATA& p) { onTableChat(p); });
    core.setBroadcastHandler(cmd::kSystemMessage,
                             [this](const STRU_DATA& p) { onSystemMessage(p); });
}

// Reads through m_core, so it needs attach() first.
qint64 GamePluginHost::ownId() const {
    // The player's entry loses its id while a dropped connection is restored.
    const qint64 id = m_core->members().self().User.UserID;
    return id != 0 ? id : context().CurrentUser.UserID;
}

// When a debugLog is injected, entries go only there and WriteDebugLog is not used. Either way,
// nothing is written while DebugLogOn is off.
void GamePluginHost::log(const QString& text, int log) const {
    if (m_options.debugLog) {
        if (context().DebugLogOn) m_options.debugLog(text, log);
        return;
    }
    if (context().DebugLogOn) WriteDebugLog(text, log);
}

// The task is given the host only if m_alive still lives when the event loop runs it; tasks
// pending at destruction do nothing.
void GamePluginHost::post(std::function<void(GamePluginHost&)> task) {
    std::weak_ptr<GamePluginHost*> alive = m_alive;
    m_options.post([alive, task = std::move(task)] {
        if (const auto h = alive.lock()) task(**h);
    });
}

// --- opening

bool GamePluginHost::openPlugin() {
    return NewPluginClient();
}

// Without a core it returns false, and an open plug-in returns true. A pending retry is cancelled
// and a fresh pass made. If the pass fails but the game's library exists under AppPath/games/,
// registration is posted and true is returned, although nothing is open yet. An empty or missing
// library name gives false.
bool GamePluginHost::NewPluginClient() {
    if (!m_core) return false;
    if (m_state == State::Open) return true;
    if (m_state == State::Retrying) {
        m_core->stopPluginRetry();
        m_state = State::Closed;
    }
    if (createPass()) return true;
    const STRU_GAMES& game = m_core->thisroom().parent;
    // Example: AppPath "C:/hall/" and dllfile "g.dll" give "C:/hall/games/g.dll".
    const QString library = context().AppPath + QStringLiteral("games/") + game.dllfile;
    if (game.dllfile.isEmpty() || !QFile::exists(library)) return false;
    m_state = State::Retrying;
    // Room and desk are remembered so that retryStillWanted can drop the retry once the player has
    // moved.
    m_retryRoom = m_core->thisroom().id;
    m_retryDesk = m_core->iDesk;
    m_retryLibrary = library;
    // Registration may run a program and wait for it with the event loop turning: it runs once
    // the handler that asked for the plug-in has returned.
    post([](GamePluginHost& h) { h.registerAndRetry(); });
    return true;
}

bool GamePluginHost::retryStillWanted() const {
    // Wanted only in the same room, at the same desk, with the player's status at least
    // kStatusWatching.
    return m_core->thisroom().id == m_retryRoom && m_core->iDesk == m_retryDesk &&
           m_core->members().self().status >= kStatusWatching;
}

// Runs from the event loop. After a successful registration the core's retry timer is started,
// which later calls onRetryTimer; a failed registration ends the opening at once through
// finishLateOpening(false).
void GamePluginHost::registerAndRetry() {
    if (m_state != State::Retrying) return;
    if (!retryStillWanted()) {
        m_state = State::Closed;
        return;
    }
    // Taken before registration, so the check below can tell whether the host was destroyed inside
    // a nested loop.
    const std::weak_ptr<GamePluginHost*> alive = m_alive;
    bool registered = false;
    if (m_options.registerLibrary) {
        registered = m_options.registerLibrary(m_retryLibrary);
    } else {
        RegisterGameDllOptions options;
        options.appPath = context().AppPath;
        RoomView* view = m_view;
        // The error message is shown only while the host still lives.
        options.showError = [alive, view](const QString& message) {
            if (!alive.expired()) view->showMessage(message);
        };
        registered = RegisterGameDll(m_retryLibrary, options);
    }
    // The registration may have turned the event loop: the window may be gone, or the player
    // may have moved meanwhile.
    if (alive.expired() || m_state != State::Retrying) return;
    if (!registered) {
        finishLateOpening(false);
        return;
    }
    m_core->startPluginRetry(kRetryAfterRegisterMs);
}

void GamePluginHost::onRetryTimer() {
    if (m_state != State::Retrying) return;
    if (!retryStillWanted()) {
        qInfo("game plug-in: the player left the table before the second attempt");
        m_state = State::Closed;
        return;
    }
    // Closed is set before the pass, so a pass that fails before reaching Opening does not leave
    // the host in Retrying.
    m_state = State::Closed;
    finishLateOpening(createPass());
}

// On success the member list is refreshed and the table list sent. On failure the fixed message is
// shown and a leave-table request goes to the server.
void GamePluginHost::finishLateOpening(bool opened) {
    if (opened) {
        m_view->refreshMemberList();
        sendTableListToPlugin();
        return;
    }
    m_state = State::Closed;
    m_view->showMessage(QStringLiteral("创建游戏失败。"));
    m_core->SendData(buildLeaveTable(m_core->thisroom().id, m_core->iDesk));
}

// After creation, the session number and callback object are made before the first call into the
// plug-in, so callbacks from inside GetPluginVersion, SetHallInterface or InitializePlugin reach
// this session. Any exception after creation closes the session and hands both objects to
// releaseLater.
bool GamePluginHost::createPass() {
    const STRU_GAMEROOM& room = m_core->thisroom();
    const auto clsid = com::guidFromString(room.parent.GUID.toStdString());
    if (!clsid) {
        qWarning("game plug-in: class id \"%s\" is not a GUID", qPrintable(room.parent.GUID));
        return false;
    }
    ComPtr<contract::IHallInterface> plugin;
    const com::HRESULT created =
        m_options.create
            ? m_options.create(*clsid, reinterpret_cast<contract::IHallInterface**>(plugin.put()))
            : com::CoCreateInstance(*clsid, nullptr, contract::IHallInterface::kIid, plugin.put());
    if (com::failed(created) || !plugin) {
        qWarning("game plug-in %s not created: 0x%08x", qPrintable(room.parent.GUID),
                 unsigned(created));
        return false;
    }
    // Raising the number makes links of earlier sessions stale from this point on.
    ++m_session;
    m_state = State::Opening;
    // Cleared so that a close recorded during an earlier opening does not fail this one.
    m_closedWhileOpening = false;
    m_plugin = plugin;
    // A non-empty "adurl" service value takes precedence over m_options.adUrl.
    const QString adUrl = context().url(QStringLiteral("adurl"));
    m_callbacks = ComPtr<TITryPluginInterface>(new Callbacks(
        m_alive, m_session, context().AppPath, adUrl.isEmpty() ? m_options.adUrl : adUrl));
    try {
        std::int32_t version = 0;  // not used
        com::check(plugin->GetPluginVersion(&version), "GetPluginVersion");
        com::check(plugin->SetHallInterface(m_callbacks.get()), "SetHallInterface");

        const HallContext& c = context();
        const STRU_ROOMUSER& self = m_core->members().self();
        // Kept in a member because InitializePlugin receives its address, which stays valid after
        // the call.
        m_ownIdRecord = ownId();
        // Example: game "G", room "R", desk 3 give "G - R 3桌".
        const QByteArray caption = platform::toGbk(
            room.parent.title + QStringLiteral(" - ") + room.title + QLatin1Char(' ') +
            QString::number(m_core->iDesk) + QStringLiteral("桌"));
        const QByteArray home = platform::toGbk(
            c.url(QStringLiteral("userfaceurl")) + QStringLiteral("?token=") + c.Token +
            QStringLiteral("&gid=") + QString::number(room.parent.id) + QStringLiteral("&roomid=") +
            QString::number(room.id) + QStringLiteral("&temp=right&"));
        const bool named = !self.User.UserName.isEmpty();
        const QByteArray name =
            platform::toGbk(named ? self.User.UserName : c.CurrentUser.UserName);
        const int face = named ? self.User.FaceNum : c.CurrentUser.FaceNum;
        const bool video = m_core->thisGameSetting().showvideo;
        const QByteArray videoServer = video ? platform::toGbk(room.videoserver) : QByteArray();
        // When video is off, port and channel are 0. The channel is room id × 10000 + desk, so
        // room 12, desk 3 gives 120003.
        const contract::TVideoInfo videoInfo{video ? room.videoport : 0,
                                             video ? room.id * 10000 + m_core->iDesk : 0,
                                             videoServer.constData()};
        const QByteArray dataDir = platform::toGbk(PlayerFolder(c.DocumentsPath, ownId()));
        com::check(
            plugin->InitializePlugin(0, caption.constData(), home.constData(), &m_ownIdRecord,
                                     name.constData(), face, 0, videoInfo, dataDir.constData(), 10),
            "InitializePlugin");
        // An onClosedCOM during Opening only sets this flag, and the opening fails here, after the
        // plug-in's call has returned.
        if (m_closedWhileOpening)
            throw ComError(com::E_FAIL, "the plug-in ended its session while starting");

        contract::RoomSettings settings;
        settings.pointMultiple = room.pointmultiple;
        settings.goldMultiple = room.goldmultiple;
        settings.hideTables = !room.showdesk;
        settings.showUserInfo = room.showuserinfo;
        settings.allowChat = room.enabledchat;
        settings.rules = platform::toGbk(room.rules);
        const QByteArray roomFrame = contract::buildRoomSettings(settings);
        // The room settings frame is the first frame delivered. The state is checked afterwards
        // because the plug-in may end the session from inside PrepCommand.
        com::check(deliver(roomFrame, int(roomFrame.size())), "PrepCommand(20)");
        if (m_closedWhileOpening || m_state != State::Opening)
            throw ComError(com::E_FAIL, "the session ended while starting");
    } catch (const std::exception& e) {
        qWarning("game plug-in %s could not be started: %s", qPrintable(room.parent.GUID),
                 e.what());
        // The release is posted, as it is for every ending.
        m_state = State::Closed;
        releaseLater();
        return false;
    }
    // pluginOpen() becomes true only here, and the table list tracker starts over for the new
    // session.
    m_state = State::Open;
    m_core->bInGaming = true;
    m_tableList.reset();
    return true;
}

// --- ending

void GamePluginHost::DeletePluginClient() {
    // A pending retry has no plug-in yet, so ending it only stops the timer.
    if (m_state == State::Retrying) {
        m_core->stopPluginRetry();
        m_state = State::Closed;
        return;
    }
    // Once per session: a second ending (the plug-in's onClosedCOM answering frame 12, a kick
    // after a close) finds the session closed.
    if (m_state == State::Closed) return;
    // Closed is set first, so any ending that re-enters from the frame delivered below returns at
    // the check above.
    m_state = State::Closed;
    m_core->bInGaming = false;
    STRU_ROOMUSER& self = m_core->members().self();
    // Desk, seat and status are cleared both in the core and in the player's own member entry.
    m_core->iDesk = 0;
    m_core->iSeat = 0;
    self.table = 0;
    self.seat = 0;
    self.status = kStatusIdle;
    // The refresh takes the player off its seat on the tables page.
    m_view->refreshMemberList();
    m_tableList.reset();
    // This frame still reaches the plug-in, because deliver checks only m_plugin, which
    // releaseLater moves away afterwards.
    deliver(contract::buildMemberLeft(ownId()), contract::kMemberIdFrame);
    releaseLater();
}

void GamePluginHost::releaseLater() {
    // The plug-in is pushed before the callback object, which sets the release order in
    // releaseNow. The callback object is stored through its IHallInterfaceReq base.
    if (m_plugin) m_graveyard.push_back(ComPtr<com::IUnknown>::attach(m_plugin.detach()));
    if (m_callbacks)
        m_graveyard.push_back(ComPtr<com::IUnknown>::attach(
            static_cast<contract::IHallInterfaceReq*>(m_callbacks.detach())));
    // Only one release task is pending at a time, however many sessions end before it runs.
    if (m_releasePosted || m_graveyard.empty()) return;
    m_releasePosted = true;
    post([](GamePluginHost& h) { h.releaseNow(); });
}

void GamePluginHost::releaseNow() {
    m_releasePosted = false;
    std::vector<ComPtr<com::IUnknown>> objects;
    // The graveyard is emptied before the resets, so objects handed to releaseLater during a
    // release go to a new list and post another task.
    objects.swap(m_graveyard);
    // The plug-in first: it lets go of the callback object as it goes.
    for (auto& object : objects) object.reset();
    ++m_releases;
    // Only objects made through COM trigger the unloading of unused libraries; an injected create
    // skips it.
    if (!m_options.create) com::CoFreeUnusedLibraries();
}

// During Opening it only records the close, and createPass then fails. When Open, it sends a
// leave-table request, and if the player was playing, every member playing at the same desk is set
// back to seated; then the session ends. In other states it does nothing.
void GamePluginHost::onClosedCOM() {
    if (m_state == State::Opening) {
        m_closedWhileOpening = true;
        return;
    }
    if (m_state != State::Open) return;
    m_core->SendData(buildLeaveTable(m_core->thisroom().id, m_core->iDesk));
    RoomMembers& members = m_core->members();
    if (members.self().status == kStatusPlaying) {
        // Only the first RoomMembers::kSearched entries are scanned.
        for (int i = 0; i < RoomMembers::kSearched; ++i) {
            STRU_ROOMUSER& m = members.at(i);
            if (!m.isFree() && m.table == m_core->iDesk && m.status == kStatusPlaying)
                m.status = kStatusSeated;
        }
    }
    DeletePluginClient();
}

// --- frames down

com::HRESULT GamePluginHost::deliver(const QByteArray& buffer, int length) {
    // Without a plug-in nothing is sent, E_FAIL is returned and the counter is not raised.
    // Otherwise each delivery takes the next number, which appears in both log lines and in
    // iSendDataID().
    if (!m_plugin) return com::E_FAIL;
    const int id = ++m_sendDataId;
    const QString head = QStringLiteral(" 序号=") + QString::number(id) + QStringLiteral(" 长度=") +
                         QString::number(length) + QStringLiteral("  内容=");
    const bool logging = context().DebugLogOn;
    // The hex text is built only while logging is on.
    const QString hex = logging ? HexEncodeBytes(buffer.left(length)) : QString();
    if (logging) log(QStringLiteral("开始发送游戏数据") + head + hex, int(DebugLog::GameData));
    // Held for the call: the plug-in may end its session from inside.
    const ComPtr<contract::IHallInterface> plugin = m_plugin;
    // Counts nesting when the plug-in causes a further delivery from inside PrepCommand.
    ++m_dispatchDepth;
    const com::HRESULT result =
        plugin->PrepCommand(length, reinterpret_cast<const std::uint8_t*>(buffer.constData()));
    --m_dispatchDepth;
    // The failure line also goes through log(), which writes nothing while the debug switch is
    // off.
    if (com::failed(result))
        log(QStringLiteral("发送游戏数据失败 序号=") + QString::number(id),
            int(DebugLog::GameData));
    else if (logging)
        log(QStringLiteral("完成发送游戏数据") + head + hex, int(DebugLog::GameData));
    // The hook sees the first `length` bytes and the plug-in's answer, whether it succeeded or
    // failed.
    if (m_options.delivered) m_options.delivered(buffer.left(length), result);
    return result;
}

void GamePluginHost::PrepCommand(const QByteArray& frame) {
    // Empty frames never reach the plug-in.
    if (frame.isEmpty()) return;
    // The frame is copied: the plug-in may make the hall change the caller's buffer meanwhile.
    const QByteArray copy(frame.constData(), frame.size());
    deliver(copy, int(copy.size()));
}

void GamePluginHost::sendFrame(const QByteArray& frame) {
    PrepCommand(frame);
}

// Ready and game over are table frames; offline carries code == 1 as its flag; leave becomes a
// member-left frame. Any other pair is only warned about, and nothing is sent when there is no
// plug-in.
void GamePluginHost::tellPlugin(int type, int code, qint64 userId) {
    if (!m_plugin) return;
    if (type == contract::FrameKind::kTable && code == contract::SubCode::kReady)
        PrepCommand(contract::buildReady(userId));
    else if (type == contract::FrameKind::kTable && code == contract::SubCode::kGameOver)
        PrepCommand(contract::buildGameOver(userId));
    else if (type == contract::FrameKind::kUserOffline)
        PrepCommand(contract::buildOffline(userId, code == 1));
    else if (type == contract::FrameKind::kUserLeave)
        PrepCommand(contract::buildMemberLeft(userId));
    else
        qWarning("game plug-in: no frame %d/%d to tell", type, code);
}

void GamePluginHost::sendTableListToPlugin() {
    // Without a plug-in there is nobody to tell; the count is sent when one opens.
    if (!pluginOpen()) {
        m_tableList.reset();
        return;
    }
    const HallContext& c = context();
    // The picture cache is made once, on the first open session, in the player folder of the id at
    // that moment.
    if (!m_pictures)
        m_pictures = std::make_unique<MemberPictures>(PlayerFolder(c.DocumentsPath, ownId()),
                                                      c.AppPath, m_options.download);
    m_pictures->setDefaultsInPlace(m_core->headless());
    const auto update =
        m_tableList.update(m_core->members(), m_core->iDesk, m_core->adminId,
                           m_core->thisGameSetting().sameip, *m_pictures, m_clock.elapsed());
    // No update means there is nothing new to send.
    if (!update) return;
    // When an address is shared, no frames are sent and the question is posted, because the dialog
    // runs its own loop.
    if (update->sharedAddress) {
        post([](GamePluginHost& h) {
            // The session may have ended before the task runs.
            if (!h.pluginOpen()) return;
            // The answer holds only a weak pointer; if the host is gone by the time of the answer,
            // nothing is sent. Otherwise the leave uses the room and desk at that moment.
            h.m_window->askLeaveSharedAddress([alive = std::weak_ptr<GamePluginHost*>(h.m_alive)] {
                const auto host = alive.lock();
                if (!host) return;
                GameClientCore& core = *(*host)->m_core;
                core.SendData(buildLeaveTable(core.thisroom().id, core.iDesk));
            });
        });
        return;
    }
    // Each frame goes through PrepCommand, which copies it before delivery.
    for (const QByteArray& frame : update->frames) PrepCommand(frame);
}

}  // namespace velmora::hall
