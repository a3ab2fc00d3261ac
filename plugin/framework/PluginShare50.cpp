/*
 * Models one table session: it works out the library's identity and folders, sets up the ini
 * files, options and level table at Initialize, and ends the session once at Finalize. Each
 * inbound frame is parsed by kind and then, for table frames, by sub-code; a frame that fails its
 * reader is logged and changes nothing, and one that passes updates the members and roles and is
 * forwarded to the game view and the panels. Outbound frames all pass through sendTable or
 * sendFrame, and m_expelled shuts off most senders. The dialog panel brackets each frame, and its
 * answers come back through callbacks that check finalized().
 */
#include "PluginShare50.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QtEndian>
#include <stdexcept>

#include "platform/codepage/codepage.h"
#include "platform/com/versioninfo.h"
#include "plugin/framework/services/chatcompose.h"
#include "plugin/framework/services/expelflow.h"
#include "plugin/framework/services/tablerequests.h"
#include "plugin/framework/sharetext.h"

namespace velmora::plugin {

using namespace contract;

namespace {

// The largest level table read from the game's ini file; larger counts are cut to it.
constexpr int kMaxLevels = 256;

// Turns backslashes into forward slashes and adds a trailing slash, so "C:\a\b" becomes "C:/a/b/".
// An empty folder stays empty, so paths joined onto it stay relative.
QString withSlash(QString dir) {
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

// Returns void so that a dispatch case can end with `return dropped(...)`.
void dropped(int kind, const char* why) {
    qWarning("share: frame of kind %d dropped: %s", kind, why);
}

}  // namespace

// dladdr on the address of this very function finds the module that contains this code. If that
// fails, every field of the returned identity is empty.
ShareIdentity ShareIdentity::ofThisModule() {
    ShareIdentity id;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ShareIdentity::ofThisModule), &info) == 0 ||
        !info.dli_fname)
        return id;
    const QString file = QString::fromLocal8Bit(info.dli_fname);
    // The plug-in folder is the folder of the module file itself.
    id.pluginDir = withSlash(QFileInfo(file).absolutePath());
    com::TFileVersionInfomation v;
    // When no version block can be read, the names stay empty and only pluginDir is set.
    // LegalTrademarks fills category and Comments fills classId.
    if (com::ReadVersionInfo(file, v)) {
        id.productName = v.ProductName;
        id.internalName = v.InternalName;
        id.category = v.LegalTrademarks;
        id.classId = v.Comments;
    }
    return id;
}

// The folder is normalised again because a caller-supplied identity may lack the trailing slash or
// use backslashes.
TPluginShare50::TPluginShare50(ShareIdentity identity) : m_identity(std::move(identity)) {
    m_identity.pluginDir = withSlash(m_identity.pluginDir);
}

// Clears the client's back-pointer so that a client outliving the share does not keep a dangling
// m_share.
TPluginShare50::~TPluginShare50() {
    if (m_client) m_client->m_share = nullptr;
}

// Keeps the two-way link consistent: the old client loses its back-pointer before the new one gets
// it. Passing the same client does nothing, and passing nullptr detaches.
void TPluginShare50::setPluginClient(TCustomPluginClient* client) {
    if (m_client == client) return;
    if (m_client) m_client->m_share = nullptr;
    m_client = client;
    if (m_client) m_client->m_share = this;
}

// --- Session ---

void TPluginShare50::initialize(const SessionParams& params) {
    // A share is initialized at most once; a second call logs a warning and changes no state.
    if (m_initialized) {
        qWarning("share: the session is initialized already; a second Initialize is ignored");
        return;
    }
    m_initialized = true;
    // 1. Session values.
    storeSession(params);
    m_ownIsPlayer = false;
    m_ownSeat = 0;
    m_hostId = 0;
    m_masterId = 0;
    m_match.reset();
    // The data folder arrives in GBK and is normalised like the other folders.
    m_dataDir = withSlash(platform::fromGbk(params.dataDir));
    // 2. Folders.
    askHallDir();
    // This depends on askHallDir having run first, because hallDir() is read here.
    m_faceDir = hallDir() + QStringLiteral("Face/");
    // For example, pluginDir "/p/" and product "qmk" give "/p/Sound/qmk/", and the icon folder
    // becomes "/p/GameIcon/qmk/".
    m_soundDir = m_identity.pluginDir + QStringLiteral("Sound/") + m_identity.productName + '/';
    m_gameIconDir =
        m_identity.pluginDir + QStringLiteral("GameIcon/") + m_identity.productName + '/';
    // 3. Ini files.
    openIniFiles();
    // 4. Options; 6. the level table (5, the window icon, is the window's).
    ReadOptions();
    // This must follow openIniFiles: ReadOptions reads m_userIni and loadLevels reads m_gameIni.
    loadLevels();
    // 7.
    for (auto& photo : m_seatPhoto) photo.clear();
    // The game view is told only after the folders, options and levels are in place, so it can
    // read them in OnInitialize.
    if (m_client) m_client->OnInitialize();
    // 8.-10.
    sendFrame(buildRefreshUsers(ownUserId()));
    if (onInitialize) onInitialize();
    // The last step announces the player's arrival as 3/2 with his own id; RequestResync sends
    // nothing once expelled.
    RequestResync(ownUserId());
}

// The game ini lives in the game-icon folder and is always opened. Without a data folder there is
// no user ini, and every option keeps its default.
void TPluginShare50::openIniFiles() {
    const QString product = m_identity.productName;
    m_gameIni =
        std::make_unique<platform::IniFile>(m_gameIconDir + product + QStringLiteral(".ini"));
    if (m_dataDir.isEmpty()) {
        m_userIni.reset();
        return;
    }
    m_userIni = std::make_unique<platform::IniFile>(m_dataDir + product + QStringLiteral(".ini"));
    // A missing user ini is created empty so that later writes have a file to go into.
    if (!QFileInfo::exists(m_userIni->path())) {
        // Errors are ignored: without the file every option reads as its default.
        QDir().mkpath(m_dataDir);
        QFile f(m_userIni->path());
        if (!f.open(QIODevice::WriteOnly))
            qWarning("share: cannot create %s", qPrintable(m_userIni->path()));
    }
}

// Each option defaults to 1, so a missing key or a missing user ini reads as true, and any
// non-zero integer is true. The game view is told after both values are stored.
void TPluginShare50::ReadOptions() {
    const auto readBool = [this](const QString& key) {
        if (!m_userIni) return true;
        return m_userIni->readInteger(QStringLiteral("Option"), key, 1) != 0;
    };
    m_haveSound = readBool(QStringLiteral("HaveSound"));
    m_needShout = readBool(QStringLiteral("NeedShout"));
    if (m_client) m_client->OnOptionsChanged();
}

// Rebuilds the level table from the game ini's "Level" section. LevelCount is clamped to 0..256,
// so a negative count gives an empty table.
void TPluginShare50::loadLevels() {
    m_levels.clear();
    if (!m_gameIni) return;
    const QString section = QStringLiteral("Level");
    int count = m_gameIni->readInteger(section, QStringLiteral("LevelCount"), 0);
    if (count < 0) count = 0;
    if (count > kMaxLevels) {
        qWarning("share: LevelCount %d cut to %d", count, kMaxLevels);
        count = kMaxLevels;
    }
    // The keys are 1-based: a LevelCount of 3 reads Level1Score to Level3Score and the matching
    // names. A score that does not parse as an integer is stored as 0.
    for (int i = 1; i <= count; ++i) {
        bool ok = false;
        const qint64 score =
            m_gameIni
                ->readString(section, QStringLiteral("Level%1Score").arg(i), QStringLiteral("0"))
                .toLongLong(&ok);
        const QString name = m_gameIni->readString(section, QStringLiteral("Level%1Name").arg(i));
        m_levels.push_back({ok ? score : 0, platform::toGbk(name)});
    }
    // The first entry's score is overwritten whatever the ini gives for Level1Score.
    if (!m_levels.empty()) m_levels.front().Score = -2147483647;
}

// Finalize runs once; later calls return at once. Its order is: the exit sound, the finalized
// mark, the dialog closed, leave seat and leave table sent to the hall, the game view's two hooks,
// onFinalize, and then the session closed.
void TPluginShare50::finalize() {
    if (finalized()) return;
    PlaySound(QStringLiteral("Public_Exit.wav"));
    // The mark comes before the dialog is closed, so answer callbacks fired by closing it see
    // finalized() and send nothing. Finalize called from such a callback returns at once.
    setFinalized();
    // A question still open is closed (answer 3); its callback finds the session finalized.
    if (m_dialog) m_dialog->finalize();
    if (hall()) {
        const bool seated = m_ownIsPlayer && (m_client || m_playing);
        // The player's seat goes to the hall only when he is seated and either a game view is
        // attached or a game is running. The one-byte payload is his seat index.
        if (seated) sendTable(SubCode::kLeaveSeat, ownUserId(), QByteArray(1, char(m_ownSeat)));
        sendFrame(buildLeaveTable(ownUserId()));
    }
    if (m_client) {
        m_client->OnBeforeFinalize();
        m_client->OnFinalize();
    }
    if (onFinalize) onFinalize();
    closeSession();
}

// The hall's text takes the base class's handling first and then appears as a system line (kind
// 8).
void TPluginShare50::showChatText(const QByteArray& text) {
    TCustomPluginShare::showChatText(text);
    chatLine(text, ChatKind::kSystem);
}

// --- Inbound ---

void TPluginShare50::ProcessCommand(const QByteArray& frame) {
    // A dialog opened while the frame is handled is shown after the handler returns, and an
    // answer given meanwhile is delivered after it too: no handler waits for the player.
    IPluginDialogPanel* const dialog = m_dialog;
    if (dialog) dialog->beginFrame();
    // endFrame runs on both paths, so an exception in a handler does not leave the dialog holding
    // back what it shows. The exception is rethrown afterwards. The panel is kept in a local so
    // that both calls reach the same panel, even if a handler replaces m_dialog.
    try {
        dispatchFrame(frame);
    } catch (...) {
        if (dialog) dialog->endFrame();
        throw;
    }
    if (dialog) dialog->endFrame();
}

// The first byte selects the frame kind. Each reader returns an empty optional for a malformed
// frame, which is then logged and left without effect.
void TPluginShare50::dispatchFrame(const QByteArray& frame) {
    const int kind = quint8(frame[0]);
    switch (kind) {
        case FrameKind::kTable: {
            const auto t = readTableFrame(frame);
            if (!t) return dropped(kind, "shorter than the table header");
            return dispatchTable(*t);
        }
        case FrameKind::kUserRights: {
            const auto r = readUserRights(frame);
            if (!r) return dropped(kind, "short");
            // Only the player's own rights are kept; KickUser checks them. Rights for any other
            // member only reach the game view and the member panel.
            if (ownId(r->memberId)) m_ownRights = r->rights;
            if (m_client) m_client->OnUserRights(r->rights, r->memberId);
            return notifyUsers(IShareMemberSink::Change::Rights, r->memberId);
        }
        case FrameKind::kUserList: {
            const auto list = readUserList(frame);
            if (!list) return dropped(kind, "count or length does not match");
            // Every seat is checked before DoUserList runs, so one member with a bad seat drops
            // the whole list.
            for (const auto& m : *list)
                if (m.SeatIndex >= kSeats) return dropped(kind, "a seat outside 0..9");
            return DoUserList(*list);
        }
        case FrameKind::kUserEnter: {
            const auto m = readUserEnter(frame);
            if (!m) return dropped(kind, "short or a seat outside 0..9");
            return DoUserEnter(*m);
        }
        case FrameKind::kUserLeave: {
            const auto id = readMemberLeft(frame);
            if (!id) return dropped(kind, "short");
            return DoUserLeave(*id);
        }
        case FrameKind::kUserSeat: {
            const auto s = readUserSeat(frame);
            if (!s) return dropped(kind, "short or a seat outside 0..9");
            return DoUserSeat(*s);
        }
        case FrameKind::kScores: {
            const auto s = readScores(frame);
            if (!s) return dropped(kind, "count or length does not match");
            return DoGameResult(*s);
        }
        case FrameKind::kMatchHost: {
            const auto m = readMatchHost(frame);
            if (!m) return dropped(kind, "text length does not match");
            return DoMatchHost(*m);
        }
        case FrameKind::kRoomSettings: {
            const auto s = readRoomSettings(frame);
            if (!s) return dropped(kind, "rules length does not match");
            // The whole settings block is stored for roomSettings(), and ReportScores reads its
            // multiples.
            m_roomSettings = *s;
            // The frame's two other flags say what the room shows and allows (user information,
            // chat), the opposite of the settings block's HideUserInfo and ChatOff: those keep
            // what the match settings said.
            m_match.applyRoomSettings(s->pointMultiple, s->goldMultiple, s->hideTables,
                                      m_match.hideUserInfo(), m_match.chatOff());
            if (m_client) m_client->OnRoomSettings(*s);
            return;
        }
        case FrameKind::kUserOffline: {
            const auto o = readOffline(frame);
            if (!o) return dropped(kind, "short");
            return DoUserOffline(o->memberId, o->offline);
        }
        case FrameKind::kAdministrator: {
            const auto a = readAdministrator(frame);
            if (!a) return dropped(kind, "short");
            return DoHostAssigned(*a);
        }
        case FrameKind::kUserDelay: {
            const auto d = readUserDelay(frame);
            if (!d) return dropped(kind, "short");
            // A delay for a member who is not in the list is ignored without a log line or a panel
            // update.
            STRU_PLUGIN_USERINFO* m = member(d->memberId);
            if (!m) return;
            m->NetDelay = d->delay;
            if (m_client) m_client->OnUserDelay(d->delay, d->memberId);
            return notifyUsers(IShareMemberSink::Change::Delay, d->memberId);
        }
        case FrameKind::kChatLine: {
            const auto c = readChatLine(frame);
            if (!c) return dropped(kind, "short");
            return AddChatLine(c->text, c->senderId);
        }
        default:
            // Unknown kinds, and 51/52 (the room side's client check, which this room side
            // does not send), are ignored.
            return;
    }
}

// For the length of the handler, m_dispatchingSubCode holds this sub-code. The rollback restores
// the previous value on every return path, -1 outside any table frame. The text form of the
// payload is derived once for the text sub-codes.
void TPluginShare50::dispatchTable(const TableFrame& t) {
    const QScopedValueRollback<int> dispatching(m_dispatchingSubCode, t.subCode);
    const QByteArray& p = t.payload;
    const std::int64_t id = t.memberId;
    const QByteArray text = tableText(p);
    switch (t.subCode) {
        case SubCode::kHostRequest:
            if (m_client) m_client->OnHostRequest(p, id);
            return;
        case SubCode::kUserJoined:
            if (m_client) m_client->OnUserJoined(id);
            return;
        // A ready from someone who is not a member plays no sound and does not reach the game
        // view.
        case SubCode::kReady: {
            const STRU_PLUGIN_USERINFO* m = findMember(id);
            if (!m) return;
            PlaySound(QStringLiteral("Ready.wav"));
            if (m_client) m_client->OnUserReady(m->SeatIndex);
            return;
        }
        // Once expelled, peer data is ignored entirely. Otherwise match settings or a tip are
        // handled first, and the game view still gets the raw payload, even when the match
        // settings were too short.
        case SubCode::kPeerData:
            if (m_expelled) return;
            if (!p.isEmpty() && quint8(p[0]) == kPeerMatchSettings) {
                if (m_match.apply(p))
                    applyMatchState();
                else
                    qInfo("share: match settings of %d bytes dropped: shorter than their block",
                          int(p.size()));
            } else if (const auto tip = readTipText(p)) {
                showTip(*tip);
            }
            if (m_client) m_client->OnPeerData(p, id);
            return;
        case SubCode::kTableData:
            // Table data reaches the game view only when addressed to everyone (id 0) or to the
            // player.
            if ((id == 0 || ownId(id)) && m_client) m_client->OnTableData(p);
            return;
        case SubCode::kExpelRecord:
            // Requester, target, kind and a reason of at most 40 bytes.
            if (p.size() < 58 || !readShortString(p, 17, 40))
                return dropped(3, "expel record short or its reason too long");
            // Only the fixed 58-byte record is passed on; any bytes after it are dropped.
            return DoExpel(p.left(58));
        case SubCode::kBankResult:
            if (p.size() < 11) return dropped(3, "bank result short");
            return DoBankResult(p);
        case SubCode::kWatchAnswer: {
            // Bytes 0..7 carry the onlooker's id in little-endian order and byte 8 the answer. The
            // answer counts only for the player's own request and only while every seat is
            // synchronised.
            if (anySeatUnsynced() || p.size() < 9) return;
            if (qFromLittleEndian<qint64>(p.constData()) != ownUserId()) return;
            return DoWatchAnswer(quint8(p[8]));
        }
        case SubCode::kGameStart:
            return DoGameStart();
        case SubCode::kGameOver:
            return DoGameOver();
        // A reconnect resets the stability count to 0, and a seated player answers the sender with
        // his own seat's sync state.
        case SubCode::kReconnect:
            m_stability = 0;
            if (m_ownIsPlayer) SendSyncState(id);
            return;
        // Only a state addressed to the player is applied. The game host also resets stability
        // once all seats are synchronised, which holds back SendHostSync until the count reaches 5
        // again.
        case SubCode::kSyncState:
            if (text.isEmpty()) return;
            if (ownId(id)) DoSyncState(text);
            if (ownId(m_hostId) && !anySeatUnsynced()) m_stability = 0;
            return;
        case SubCode::kSetMaster:
            return DoSetMaster(id);
        // The game view gets system text only when it is addressed to all (id 0) or to the player,
        // and the text is shown in the chat as an error line (kind 7).
        case SubCode::kSystemText:
            if (text.isEmpty() || !(id == 0 || ownId(id))) return;
            if (m_client) m_client->OnSystemText(text);
            return chatLine(text, ChatKind::kError);
        // Shouts show only while the NeedShout option is on; the player's own shouts always show.
        case SubCode::kShoutText:
            if (text.isEmpty() || !(m_needShout || ownId(id))) return;
            return DoShout(text);
        // The player's own 3/67 coming back is not shown again.
        case SubCode::kChatText:
            if (text.isEmpty() || ownId(id)) return;
            return DoChatText(text, id);
        case SubCode::kBroadcastText:
            if (!text.isEmpty() && m_chat) m_chat->addBroadcastLine(text);
            return;
        // The text has the form "<kind>@<line>", which SendKindText builds; for example,
        // "10@hello" shows "hello" as a kind-10 line. A text without '@' is dropped, and so is a
        // kind that parses to 0, which includes a kind that is not a number.
        case SubCode::kKindText: {
            if (text.isEmpty() || !(id == 0 || ownId(id))) return;
            const qsizetype at = text.indexOf('@');
            if (at < 0) return;
            const int kind = text.left(at).toInt();
            if (kind == 0) return;
            const QByteArray rest = text.mid(at + 1);
            if (m_client) m_client->OnSystemText(rest);
            return chatLine(rest, kind);
        }
        case SubCode::kTableNotice: {
            const auto n = readTableNoticePayload(p);
            if (!n) return dropped(3, "table notice short or its text length lies");
            if (m_client) m_client->OnTableNotice(n->value, n->text, n->first, n->second);
            return;
        }
        // The reader guarantees a seat of 0..9. Each seat keeps its last mood as
        // "<sender>,<text>", so sender 10023 with "hi" stores "10023,hi". A sender who is not a
        // member changes nothing.
        case SubCode::kMood: {
            const auto m = readMoodPayload(p);
            if (!m) return dropped(3, "mood short, seat outside 0..9 or text length lies");
            if (!findMember(m->sender)) return;
            const int seat = int(m->seat);
            m_seatMoods[std::size_t(seat)] = QByteArray::number(m->sender) + ',' + m->text;
            if (m_client) m_client->OnMood(seat, m->text, m->sender, m->addressee);
            return;
        }
        case SubCode::kAdminList:
            if (!text.isEmpty()) DoAdminList(text, id);
            return;
        case SubCode::kDutyList:
            if (!text.isEmpty()) DoDutyList(text, id);
            return;
        case SubCode::kSilenceList:
            if (!text.isEmpty()) DoSilenceList(text, id);
            return;
        // Passes only when the header names the player and he is the game host. The same payload
        // arrives twice, as table data and then as host data, and both calls see
        // dispatchingSubCode 149.
        case SubCode::kHostSync:
            if (!ownId(id) || !ownId(m_hostId) || !m_client) return;
            m_client->OnTableData(p);
            if (m_client) m_client->OnHostData(p);
            return;
        default:
            return;
    }
}

// --- Senders ---

void TPluginShare50::sendTable(std::uint8_t subCode, std::int64_t userId, const QByteArray& payload,
                               std::int64_t target) {
    // Without a hall nothing is sent and no error is raised. An over-long payload throws instead
    // of being cut, so the caller learns that nothing was sent.
    if (!hall()) return;
    const auto frame = buildTableFrame(userId, subCode, payload, false);
    if (!frame)
        throw std::length_error("table payload longer than 503 bytes");  // the caller's error
    sendFrame(*frame, target);
}

// Requests to the host are held back while any seat is not synchronised.
void TPluginShare50::SendToHost(const QByteArray& data, std::int64_t target) {
    if (m_expelled || anySeatUnsynced()) return;
    sendTable(SubCode::kHostRequest, ownUserId(), data, target);
}

void TPluginShare50::RequestResync(std::int64_t id) {
    if (m_expelled) return;
    sendTable(SubCode::kUserJoined, id, {});
}

void TPluginShare50::SendReady() {
    if (m_expelled) return;
    sendTable(SubCode::kReady, ownUserId(), {});
}

// The payload is always exactly kToSelfPayload bytes: longer data is cut and shorter data is
// padded with zero bytes. It goes out even when the player is expelled.
void TPluginShare50::SendToSelf(const QByteArray& data) {
    QByteArray payload = data.left(kToSelfPayload);
    payload.append(kToSelfPayload - payload.size(), '\0');
    sendTable(SubCode::kToSelf, ownUserId(), payload, ownUserId());
}

void TPluginShare50::SendPeerData(const QByteArray& data, std::int64_t id) {
    if (m_expelled) return;
    sendTable(SubCode::kPeerData, id, data, id);
}

void TPluginShare50::SendToUser(const QByteArray& data, std::int64_t id) {
    if (m_expelled) return;
    sendTable(SubCode::kTableData, id, data, id);
}

// m_playing is set before the frame goes out, so a Finalize that follows still sends leave seat.
void TPluginShare50::SendGameStart() {
    m_playing = true;
    sendTable(SubCode::kGameStart, ownUserId(), {});
}

void TPluginShare50::SendGameOver() {
    sendTable(SubCode::kGameOver, ownUserId(), {});
}

void TPluginShare50::SendReconnect() {
    sendTable(SubCode::kReconnect, ownUserId(), {});
}

void TPluginShare50::SendSyncState(std::int64_t id) {
    // The payload carries the player's seat and that seat's current sync value.
    sendTable(SubCode::kSyncState, id, buildSyncStatePayload(m_ownSeat, seatSync(m_ownSeat)));
}

void TPluginShare50::SendSetMaster(std::int64_t id) {
    sendTable(SubCode::kSetMaster, id, {}, id);
}

void TPluginShare50::SendSystemText(const QByteArray& text, std::int64_t id) {
    if (m_expelled) return;
    sendTable(SubCode::kSystemText, id, text);
}

void TPluginShare50::SendKindText(const QByteArray& text, std::int64_t id, int kind) {
    if (m_expelled) return;
    // Builds the "<kind>@<text>" form that the 3/73 handler parses.
    sendTable(SubCode::kKindText, id, QByteArray::number(kind) + '@' + text);
}

void TPluginShare50::SendMood(int seat, const QByteArray& text, std::int64_t sender,
                              std::int64_t addressee) {
    if (m_expelled) return;
    sendTable(SubCode::kMood, ownUserId(), buildMoodPayload({addressee, sender, seat, text}));
}

void TPluginShare50::SendHostSync(const QByteArray& data, std::int64_t id) {
    // Host sync needs a stability count of at least 5 and every seat synchronised, and it never
    // goes out once the player is expelled.
    if (m_expelled || m_stability < 5 || anySeatUnsynced()) return;
    sendTable(SubCode::kHostSync, id, data);
}

void TPluginShare50::SendHostAnnounce() {
    if (m_expelled) return;
    sendTable(SubCode::kHostAnnounce, ownUserId(), {});
}

// Seats outside 0..9 are refused. A request matching the current state sends nothing: seat 3 with
// sitDown while already seated at 3, for example. Frame 13 goes straight to the hall.
void TPluginShare50::RequestSeat(int seat, bool sitDown) {
    if (m_expelled || seat < 0 || seat >= kSeats) return;
    if (seat == m_ownSeat && sitDown == m_ownIsPlayer) return;
    if (!hall()) return;
    sendFrame(buildSeatRequest(quint8(seat), sitDown));
}

void TPluginShare50::RequestShout() {
    sendFrame(buildShoutDialog(ownUserId()));
}

// --- Match settings and tips ---

void TPluginShare50::applyMatchState() {
    // A match room switches off the whole chat panel and the member menu. chatOff only stops
    // sending, and hideUserInfo masks the other members' values.
    if (m_chat) m_chat->setChatState(m_match.chatOff(), m_match.matchRoom());
    if (m_userPanel) m_userPanel->setMatchState(m_match.hideUserInfo(), m_match.matchRoom());
}

void TPluginShare50::showTip(const QByteArray& text) {
    DialogRequest r;
    r.title = QStringLiteral("提示");
    r.text = platform::fromGbk(text);
    // lifeCount is 3, which the header gives as three seconds. open() fails while the dialog is
    // busy, and then the tip becomes a system chat line.
    r.lifeCount = 3;
    // The dialog never waits; while it is busy (or absent) the tip goes into the chat instead
    // of being lost.
    if (!m_dialog || !m_dialog->open(std::move(r))) AddSystemLine(false, text);
}

// --- Expel vote, kicks, bank ---

void TPluginShare50::ExpelUser(std::int64_t id) {
    // Nothing happens when the target is the player himself or he is only watching, nor without an
    // idle dialog. The answer callback checks finalized() because Finalize may close the dialog
    // before the player answers; an empty choice takes the default reason.
    if (ownId(id) || !m_ownIsPlayer || !m_dialog || m_dialog->busy()) return;
    DialogRequest r;
    r.title = QStringLiteral("请选择驱逐的原因");
    r.mode = DialogMode::Choice;
    r.options = expelReasons();
    r.lifeCount = 30;
    r.onAnswer = [this, id](const DialogAnswer& a) {
        if (!dialogAccepted(a.result) || finalized()) return;
        const QString reason = a.selectedText.isEmpty() ? defaultExpelReason() : a.selectedText;
        SendExpel(0, platform::toGbk(reason), id);
    };
    m_dialog->open(std::move(r));
}

void TPluginShare50::SendExpel(int kind, const QByteArray& reason, std::int64_t target) {
    if (m_expelled || !hall()) return;
    // The record names the player as the requester. Kind 0 is sent from ExpelUser and kind 1 from
    // the vote dialog in DoExpel.
    sendFrame(expelFrame(ownUserId(), {ownUserId(), target, quint8(kind), reason}));
}

void TPluginShare50::KickUser(int kind, std::int64_t id) {
    // Any non-zero rights allow kinds 0 and 1, and kind 2 needs rights of 2 or more. A kind
    // outside 0..2 is ignored.
    if (ownId(id) || m_ownRights == 0 || kind < 0 || kind > 2 || (kind == 2 && m_ownRights < 2))
        return;
    if (!m_dialog || m_dialog->busy()) return;
    DialogRequest r;
    r.title = kickTitle(kind);
    r.mode = DialogMode::Choice;
    r.options = kickReasons();
    r.lifeCount = 60;
    r.onAnswer = [this, kind, id](const DialogAnswer& a) {
        if (!dialogAccepted(a.result) || finalized()) return;
        // An empty choice takes the first kick reason.
        const QString reason = a.selectedText.isEmpty() ? kickReasons().front() : a.selectedText;
        SendKick(kind, platform::toGbk(reason), id);
    };
    m_dialog->open(std::move(r));
}

void TPluginShare50::SendKick(int kind, const QByteArray& reason, std::int64_t target) {
    if (m_expelled || !hall()) return;
    sendFrame(kickFrame(kind, target, reason));
}

void TPluginShare50::ReportScores(std::int32_t factor, int count,
                                  const std::vector<ReportEntry>& entries) {
    // Only the game host reports, and a HostId of 0 never matches.
    if (m_expelled || !hall() || m_hostId == 0 || !ownId(m_hostId)) return;
    ScoreReportContext c;
    // The binary form is chosen only when binaryReportUrl is set and equals the session's HomeUrl
    // exactly. The builder looks members up through findMember, and when it yields no frame
    // nothing is sent.
    c.binary = !binaryReportUrl.isEmpty() && session().homeUrl == binaryReportUrl;
    c.pointMultiple = m_roomSettings.pointMultiple;
    c.goldMultiple = m_roomSettings.goldMultiple;
    c.member = [this](std::int64_t id) { return findMember(id); };
    const auto frame = buildScoreReportFrame(factor, count, entries, c);
    if (frame) sendFrame(*frame);
}

void TPluginShare50::SendReport(const QByteArray& text1, const QByteArray& text2, std::int64_t id) {
    if (m_expelled || !hall()) return;
    sendFrame(sendReportFrame(ownUserId(), id, text1, text2));
}

bool TPluginShare50::SendBankRequest(const QByteArray& address) {
    // False is also returned, without a log line, when the player is expelled or there is no hall.
    if (m_expelled || !hall()) return false;
    const auto frame = bankRequestFrame(address);
    if (!frame) {
        qWarning("share: an address of %lld bytes is not sent (at most %d)",
                 static_cast<long long>(address.size()), kBankRequestMax);
        return false;
    }
    sendFrame(*frame);
    return true;
}

void TPluginShare50::SendWatchAnswer(bool allowed, std::int64_t onlooker) {
    if (m_expelled) return;
    // The payload carries the onlooker's id and the answer, in the layout that the 3/33 handler
    // reads back.
    sendTable(SubCode::kWatchAnswer, ownUserId(), watchAnswerPayload(onlooker, allowed));
}

void TPluginShare50::DoExpel(const QByteArray& record) {
    // The game view sees every parsed record first. reactToExpel then picks a reaction from the
    // player's seat, the game state and the dialog state.
    const auto r = readExpelRecord(record);
    if (!r) return;
    if (m_client) m_client->OnExpel(r->kind, r->reason, r->target, r->requester);
    ExpelContext c;
    c.ownId = ownUserId();
    c.seated = m_ownIsPlayer;
    c.gameRunning = m_playing;
    c.dialogPresent = m_dialog != nullptr;
    c.dialogIdle = m_dialog && !m_dialog->busy();
    c.targetName = platform::fromGbk(displayName(r->target));
    c.reason = platform::fromGbk(r->reason);
    const ExpelReaction x = reactToExpel(*r, c);
    switch (x.kind) {
        case ExpelReaction::None:
            return;
        case ExpelReaction::RefusedDialog: {
            DialogRequest d;
            d.title = QStringLiteral("无效驱逐");
            d.text = x.text;
            d.lifeCount = 10;
            // When the dialog refuses the notice, the fallback text goes to the chat as an error
            // line and no error sound plays.
            if (!m_dialog->open(std::move(d)))
                return chatLine(platform::toGbk(x.fallbackLine), ChatKind::kError);
            return PlaySound(QStringLiteral("Public_Error.wav"));
        }
        case ExpelReaction::RefusedLine:
        case ExpelReaction::DoneLine:
            return chatLine(platform::toGbk(x.text), ChatKind::kError);
        case ExpelReaction::VoteDialog: {
            DialogRequest d;
            d.title = QStringLiteral("驱逐");
            d.text = x.text;
            d.mode = DialogMode::Question;
            d.lifeCount = 30;
            // Target and reason are captured by value so that the callback does not depend on the
            // record. Agreeing sends kind 1 for the same target and reason.
            d.onAnswer = [this, target = r->target, reason = r->reason](const DialogAnswer& a) {
                if (dialogAccepted(a.result) && !finalized()) SendExpel(1, reason, target);
            };
            m_dialog->open(std::move(d));
            return;
        }
        case ExpelReaction::SelfExpelled:
            return expelledFromTable(x.text);
    }
}

void TPluginShare50::expelledFromTable(const QString& text) {
    // Nothing more goes out from this session; it ends when the player has read the notice
    // (the dialog answers by a click or after its 10 s), at once without a dialog.
    m_expelled = true;
    if (m_dialog) {
        DialogRequest d;
        d.title = QStringLiteral("退出");
        d.text = text;
        d.lifeCount = 10;
        // When Finalize itself closes this dialog, the callback's Finalize returns early because
        // the session is already marked finalized.
        d.onAnswer = [this](const DialogAnswer&) { Finalize(); };
        if (m_dialog->open(std::move(d))) return PlaySound(QStringLiteral("Public_Error.wav"));
    }
    Finalize();
}

void TPluginShare50::DoBankResult(const QByteArray& payload) {
    // The text is empty when bankResultText yields nothing. The game view still gets the raw
    // payload, but no chat line appears.
    const QByteArray text = platform::toGbk(bankResultText(payload).value_or(QString()));
    if (m_client) m_client->OnBankResult(payload, text);
    // The game view may ignore the answer; the player still reads it in the chat.
    if (!text.isEmpty()) AddSystemLine(false, text);
}

void TPluginShare50::DoGameResult(const Scores& scores) {
    // The window's hook runs before the game view gets the result kind and entries.
    if (onGameResult) onGameResult(scores);
    if (m_client) m_client->OnGameResult(scores.resultKind, scores.entries);
}

// --- Chat and watch answers ---

void TPluginShare50::DoChatText(const QByteArray& text, std::int64_t sender) {
    // Negative ids cannot be members (and cannot be looked up for muting): dropped. The
    // player's own lines always show.
    if (sender < 0) return;
    // When isMuted is unset nobody is muted, and the player's own lines are never muted.
    if (isMuted && !ownId(sender) && isMuted(sender)) return;
    AddChatLine(text, sender);
}

void TPluginShare50::DoShout(const QByteArray& text) {
    // A shout reaches the game view as a kind-10 chat text and is then shown as a kind-10 line.
    if (m_client) m_client->OnChatText(text, ChatKind::kNotice);
    chatLine(text, ChatKind::kNotice);
}

void TPluginShare50::DoWatchAnswer(int answer) {
    // A repeat of the answer already recorded is ignored. A first answer other than 1 gives the
    // refused line, and later changes give the allowed or not-allowed line. For example, 0 gives
    // refused, then 1 gives allowed, 0 gives not allowed, and a further 0 gives nothing.
    if (m_watchAnswered && answer == m_watchAllowed) return;
    const bool before = m_watchAnswered;
    m_watchAllowed = answer;
    m_watchAnswered = true;
    QByteArray line;
    if (answer == 1 || before) {
        line = text::fill(text::kWatchAnswer,
                          {platform::toGbk(answer == 1 ? text::kAllowed : text::kNotAllowed)});
    } else {
        line = platform::toGbk(text::kWatchRefused);
    }
    AddChatLine(line, ChatKind::kNotice);
    if (m_client) m_client->OnWatchAnswer(answer);
}

}  // namespace velmora::plugin
