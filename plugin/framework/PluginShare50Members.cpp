// TPluginShare50: the member list, the table master and the game host, games starting and
// ending, the reconnection machine, chat and system lines, sounds.

#include <QFileInfo>

#include "PluginShare50.h"
#include "platform/codepage/codepage.h"
#include "plugin/framework/sharetext.h"

namespace velmora::plugin {

using namespace contract;

namespace {

QByteArray nickName(const STRU_PLUGIN_USERINFO& m) {
    const QByteArray raw(m.NickName, kNickNameSize);
    const qsizetype zero = raw.indexOf('\0');
    return zero < 0 ? raw : raw.left(zero);
}

QByteArray photoFile(const STRU_PLUGIN_USERINFO& m) {
    const QByteArray raw(m.PhotoFile, kPhotoFileSize);
    const qsizetype zero = raw.indexOf('\0');
    return zero < 0 ? raw : raw.left(zero);
}

}  // namespace

const STRU_PLUGIN_USERINFO* TPluginShare50::findMember(std::int64_t id) const {
    for (const auto& m : members())
        if (m.UserId == id) return &m;
    return nullptr;
}

STRU_PLUGIN_USERINFO* TPluginShare50::member(std::int64_t id) {
    for (auto& m : members())
        if (m.UserId == id) return &m;
    return nullptr;
}

bool TPluginShare50::anySeatUnsynced() const {
    for (auto s : m_seatSync)
        if (s != 0) return true;
    return false;
}

// Entries are comma-separated, and every entry, the last one included, must end with a comma to be
// found. For example, list "12,34," with id 34 becomes ",12,34,", which contains ",34,".
bool TPluginShare50::inList(const QByteArray& list, std::int64_t id) const {
    return (',' + list).contains(',' + QByteArray::number(id) + ',');
}

// Hidden names apply to everyone except the player himself. A member who has already been erased
// is still named from m_departed. An id found in neither list shows as "<1234>". Bytes below 0x20
// are stripped, so a nickname cannot break a chat line.
QByteArray TPluginShare50::displayName(std::int64_t id) const {
    if (m_namesHidden && !ownId(id)) return platform::toGbk(text::kHiddenName);
    const STRU_PLUGIN_USERINFO* m = findMember(id);
    if (!m) {
        for (const auto& d : m_departed)
            if (d.UserId == id) m = &d;
    }
    if (!m) return '<' + QByteArray::number(id) + '>';
    QByteArray name = nickName(*m);
    name.removeIf([](char c) { return quint8(c) < 0x20; });
    return name;
}

void TPluginShare50::notifyUsers(IShareMemberSink::Change change, std::int64_t id) {
    if (m_userPanel) m_userPanel->membersChanged(change, id);
}

// --- Member list ---

void TPluginShare50::DoUserList(const std::vector<STRU_PLUGIN_USERINFO>& list) {
    // 1. Present members that the list no longer holds at their seat leave.
    for (std::size_t i = members().size(); i-- > 0;) {
        // The loop walks backwards, so erasing at i leaves lower indexes valid.
        if (i >= members().size()) continue;  // a leave can end the session and clear more
        // Copied by value because DoUserLeave and departMember erase this entry from members().
        const STRU_PLUGIN_USERINFO m = members()[i];
        // A member is kept only when both the id and the seat match. A member who changed seats is
        // removed here and then re-added by the newcomer pass from the list's record.
        const bool kept = std::any_of(list.begin(), list.end(), [&](const auto& n) {
            return n.UserId == m.UserId && n.SeatIndex == m.SeatIndex;
        });
        if (kept) continue;
        // The player's own record is refreshed from the list, never handled as his leave: only
        // frame 12 and FinalizePlugin end the session.
        if (ownId(m.UserId)) {
            departMember(m.UserId);
            continue;
        }
        DoUserLeave(m.UserId);
    }
    // 2. Newcomers.
    for (const auto& n : list) {
        // Members removed in the first pass, the player's own record included, are no longer found
        // here and so come back with the list's values.
        if (findMember(n.UserId)) continue;
        members().push_back(n);
        if (ownId(n.UserId)) {
            m_ownSeat = n.SeatIndex;
            m_ownIsPlayer = n.IsPlayer != 0;
        }
        if (n.IsPlayer) DoPlayerSeated(nickName(n), n.FaceNum, n.SeatIndex, photoFile(n), n.UserId);
        // Every newcomer except the player himself gets a join line; onlookers get the watching
        // suffix.
        if (!ownId(n.UserId)) {
            AddSystemLine(
                false, text::fill(text::kT1,
                                  {displayName(n.UserId),
                                   n.IsPlayer ? QByteArray() : platform::toGbk(text::kWatching)}));
        }
    }
    // 3. The master rule at a table without a game.
    if (!m_playing) {
        // With no master and the player alone at the table, he becomes master locally. If he
        // already is master, the claim is sent out again. Any other case leaves m_masterId as it
        // is.
        if (m_masterId == 0 && members().size() == 1)
            m_masterId = ownUserId();
        else if (m_masterId != 0 && ownId(m_masterId))
            SendSetMaster(ownUserId());
    }
    // 4.
    if (m_client) m_client->OnUserList(list);
    // Id 0 tells the panel that the whole list changed, not one member.
    notifyUsers(IShareMemberSink::Change::List, 0);
    // 5. An onlooker asks for his seat.
    if (ownUserInfo() && !m_ownIsPlayer) RequestSeat(m_ownSeat, true);
}

// Unlike DoUserLeave, this removes a member quietly: no client leave callback, no line and no
// m_departed record. Only a player's seat is unseated and its sync flag cleared.
void TPluginShare50::departMember(std::int64_t id) {
    const STRU_PLUGIN_USERINFO* m = findMember(id);
    if (!m) return;
    const STRU_PLUGIN_USERINFO copy = *m;
    if (copy.IsPlayer) {
        DoPlayerUnseated(copy.SeatIndex, id);
        m_seatSync[copy.SeatIndex] = 0;
    }
    std::erase_if(members(), [id](const auto& x) { return x.UserId == id; });
}

// Reads GameMood from the Mood section of the game ini, converts it to GBK and cuts it to
// kMaxMoodText. An empty mood sends nothing.
void TPluginShare50::sendOwnMood(std::int64_t addressee) {
    if (!m_gameIni) return;
    const QByteArray mood = platform::gbkCut(
        platform::toGbk(m_gameIni->readString(QStringLiteral("Mood"), QStringLiteral("GameMood"))),
        kMaxMoodText);
    if (!mood.isEmpty()) SendMood(m_ownSeat, mood, ownUserId(), addressee);
}

void TPluginShare50::DoUserEnter(const STRU_PLUGIN_USERINFO& n) {
    // A repeated enter for a known id is ignored completely.
    if (findMember(n.UserId)) return;
    members().push_back(n);
    // Only a seated player whose own record is known greets a newcomer with his mood.
    if (m_ownIsPlayer && ownUserInfo() && !ownId(n.UserId)) sendOwnMood(n.UserId);
    if (n.IsPlayer) DoPlayerSeated(nickName(n), n.FaceNum, n.SeatIndex, photoFile(n), n.UserId);
    if (ownId(n.UserId)) {
        m_ownSeat = n.SeatIndex;
        m_ownIsPlayer = n.IsPlayer != 0;
    }
    // Administrators enter silently and also skip the shared-seat line below.
    const bool admin = inList(m_adminList, n.UserId);
    if (!admin) AddSystemLine(false, text::fill(text::kT2, {displayName(n.UserId)}));
    if (m_client) m_client->OnUserEnter(n);
    notifyUsers(IShareMemberSink::Change::Enter, n.UserId);
    if (ownId(n.UserId) || admin) return;
    // For an onlooker the seat index names the seat he watches, so this pairs him with that seat's
    // player. Only the first match is reported.
    for (const auto& m : members()) {
        if (m.IsPlayer && m.SeatIndex == n.SeatIndex && m.UserId != n.UserId) {
            AddSystemLine(false,
                          text::fill(text::kT3, {displayName(n.UserId), displayName(m.UserId)}));
            break;
        }
    }
}

// Callbacks run while the member is still in the list. Then the game ends if he was a player, his
// seat is freed, the line is shown, and his record moves to m_departed.
void TPluginShare50::DoUserLeave(std::int64_t id) {
    const STRU_PLUGIN_USERINFO* found = findMember(id);
    if (found) {
        // The record is copied because the callbacks and DoGameOver run before the erase and may
        // change members().
        const STRU_PLUGIN_USERINFO m = *found;
        if (m_client) m_client->OnUserLeave(id);
        notifyUsers(IShareMemberSink::Change::Leave, id);
        if (onDeleteUser) onDeleteUser(m);
        if (m.IsPlayer) {
            if (m_playing) DoGameOver();
            DoPlayerUnseated(m.SeatIndex, id);
            m_seatSync[m.SeatIndex] = 0;
        }
        const QByteArray name = displayName(id);
        if (inList(m_adminList, id)) {
            // An administrator's leave appears as an admin chat line instead of a system line.
            chatLine(text::fill(text::kT5, {name}), ChatKind::kAdmin);
        } else {
            AddSystemLine(false, text::fill(text::kT4, {name}));
        }
        // m_departed keeps one record per id, the most recent one.
        std::erase_if(m_departed, [id](const auto& x) { return x.UserId == id; });
        m_departed.push_back(m);
        std::erase_if(members(), [id](const auto& x) { return x.UserId == id; });
        // A player leaving mid-game has just run DoGameOver, so m_playing is false here. The
        // master is then recomputed again, this time without him.
        if (!m_playing) recomputeMaster();
    }
    // Runs for the player's own id even when no record was found.
    if (ownId(id)) Finalize();
}

void TPluginShare50::DoUserSeat(const UserSeat& s) {
    // Only an applied change edits records, but the client and panel are told in every case.
    if (s.applied) {
        if (ownId(s.memberId)) {
            m_ownSeat = s.seat;
            m_ownIsPlayer = s.isPlayer;
        }
        if (STRU_PLUGIN_USERINFO* m = member(s.memberId)) {
            const bool wasPlayer = m->IsPlayer != 0;
            const int oldSeat = m->SeatIndex;
            m->SeatIndex = s.seat;
            m->IsPlayer = s.isPlayer ? 1 : 0;
            const STRU_PLUGIN_USERINFO copy = *m;
            if (s.isPlayer) {
                DoPlayerSeated(nickName(copy), copy.FaceNum, s.seat, photoFile(copy), s.memberId);
            } else {
                // A player at seat 2 who moves to watch seat 5 frees seat 2. A member who was
                // already an onlooker gets an unseat for the new seat.
                DoPlayerUnseated(wasPlayer ? oldSeat : s.seat, s.memberId);
            }
        }
    }
    if (m_client) m_client->OnUserSeat(s.seat, s.isPlayer, s.applied, s.memberId);
    notifyUsers(IShareMemberSink::Change::Seat, s.memberId);
}

void TPluginShare50::DoPlayerSeated(const QByteArray& nickname, int face, int seat,
                                    const QByteArray& photo, std::int64_t id) {
    // Seats outside 0 to kSeats-1 are ignored entirely, sound included.
    if (seat < 0 || seat >= kSeats) return;
    PlaySound(QStringLiteral("Public_BeOn.wav"));
    // When the player himself sits down, his mood goes out with addressee 0.
    if (ownId(id)) sendOwnMood(0);
    m_seatPhoto[std::size_t(seat)] = photo;
    if (m_client) m_client->OnPlayerSeated(nickname, face, seat, photo, id);
}

void TPluginShare50::DoPlayerUnseated(int seat, std::int64_t id) {
    if (seat < 0 || seat >= kSeats) return;
    PlaySound(QStringLiteral("Public_BeOff.wav"));
    m_seatMoods[std::size_t(seat)].clear();
    if (m_client) m_client->OnPlayerUnseated(seat, id);
}

// --- Master and host ---

void TPluginShare50::recomputeMaster() {
    // The highest UserId present becomes master; with ids 5, 9 and 7 the result is 9. The flag
    // lets the first member win even when his id is not positive. An empty table gives 0.
    std::int64_t best = 0;
    bool any = false;
    for (const auto& m : members()) {
        if (!any || m.UserId > best) best = m.UserId;
        any = true;
    }
    m_masterId = any ? best : 0;
}

void TPluginShare50::DoSetMaster(std::int64_t id) {
    // Ignored during a game, for id 0, and for ids not at the table.
    if (id != 0 && !m_playing && findMember(id)) m_masterId = id;
}

void TPluginShare50::DoHostAssigned(const Administrator& a) {
    // Only an assignment addressed to the player himself counts. It resets m_stability to 0 and
    // always ends in a resync.
    if (!ownId(a.addressee)) return;
    m_stability = 0;
    m_hostId = a.hostId;
    if (ownId(m_hostId)) SendHostAnnounce();
    if (m_client) m_client->OnHostAssigned(a.value, a.hostId, a.addressee);
    notifyUsers(IShareMemberSink::Change::Host, a.hostId);
    beginResync();
}

void TPluginShare50::DoMatchHost(const MatchHost& m) {
    // The hall hands an administrator's kick (frame 18) back as frame 19 naming the kicked
    // member. That member must not become the game host, and the game view (which reads frame
    // 19 as "this member hosts the game") is not told either.
    if (isMatchRequestEcho(m)) {
        qInfo("share: kick of member %lld (kind %d) echoed by the hall",
              static_cast<long long>(m.memberId), int(m.value));
        return;
    }
    // Only a member at the table becomes host, and that clears the master. The client is told even
    // for an unknown id.
    if (findMember(m.memberId)) {
        m_hostId = m.memberId;
        m_masterId = 0;
    }
    if (m_client) m_client->OnMatchHost(m.value, m.text, m.first, m.second, m.memberId);
}

// --- Games ---

void TPluginShare50::DoGameStart() {
    // A start sets m_stability to 20 and clears every seat's sync flag.
    chatLine(platform::toGbk(text::kGameStartLine), ChatKind::kGameMark);
    PlaySound(QStringLiteral("Start.wav"));
    m_playing = true;
    m_seatSync.fill(0);
    m_stability = 20;
    if (m_client) m_client->OnGameStart();
}

void TPluginShare50::DoGameOver() {
    // The line and sound appear only when a game was running. The reset itself always happens, so
    // this is harmless to call at an idle table.
    if (m_playing) {
        chatLine(platform::toGbk(text::kGameOverLine), ChatKind::kGameMark);
        PlaySound(QStringLiteral("GameOver.wav"));
    }
    m_playing = false;
    m_seatSync.fill(0);
    m_stability = 20;
    m_hostId = 0;
    recomputeMaster();
    if (m_client) m_client->OnGameOver();
}

// --- Reconnection ---

void TPluginShare50::beginResync() {
    // Every other seated player's seat is marked 1, which anySeatUnsynced reports until a sync
    // state clears it. The player's own seat is left as it is.
    m_playing = true;
    for (const auto& m : members())
        if (m.IsPlayer && !ownId(m.UserId)) m_seatSync[m.SeatIndex] = 1;
    SendReconnect();
}

void TPluginShare50::DoSyncState(const QByteArray& text) {
    const auto s = readSyncStatePayload(text);
    // Unparsable payloads and seats outside 0 to kSeats-1 are dropped; the warning shows at most
    // 40 bytes.
    if (!s || s->seat < 0 || s->seat >= kSeats) {
        qWarning("share: sync state \"%s\" ignored", text.left(40).constData());
        return;
    }
    m_seatSync[std::size_t(s->seat)] = std::uint8_t(s->flag);
    // The client receives 0 as the flag and the raw payload text, not the parsed flag.
    if (m_client) m_client->OnSyncState(text, 0);
}

void TPluginShare50::DoUserOffline(std::int64_t id, bool offline) {
    const STRU_PLUGIN_USERINFO* found = findMember(id);
    if (!found) return;
    const STRU_PLUGIN_USERINFO m = *found;
    // Any offline report resets m_stability, even when it changes nothing.
    m_stability = 0;
    const std::uint8_t flag = offline ? 1 : 0;
    // An onlooker's seat index names the seat he watches: his connection says nothing about
    // that seat's player, so it changes no seat's state.
    const bool changed = !m.IsPlayer || m_seatSync[m.SeatIndex] != flag;
    // An onlooker's report always produces a line. A player's report does so only when his seat
    // flag actually changes, so a repeated offline report is silent.
    if (changed) {
        if (m.IsPlayer) m_seatSync[m.SeatIndex] = flag;
        const QByteArray line = text::fill(
            text::kT6, {displayName(id), platform::toGbk(offline ? text::kOffline : text::kBack)});
        if (m_client) m_client->OnSystemText(line);
        chatLine(line, ChatKind::kError);
        if (m_client) m_client->OnUserOffline(offline, id);
        notifyUsers(IShareMemberSink::Change::Offline, id);
    }
    // The player's own return starts a resync even when his flag did not change.
    if (!offline && ownId(id)) beginResync();
}

// --- Administrator lists ---

void TPluginShare50::DoAdminList(const QByteArray& list, std::int64_t id) {
    // Only lists addressed to everyone (id 0) or to the player himself are taken.
    if (id != 0 && !ownId(id)) return;
    m_adminList = list;
    notifyUsers(IShareMemberSink::Change::Lists, id);
}

void TPluginShare50::DoDutyList(const QByteArray& list, std::int64_t id) {
    if (id != 0 && !ownId(id)) return;
    m_dutyList = list;
    notifyUsers(IShareMemberSink::Change::Lists, id);
}

void TPluginShare50::DoSilenceList(const QByteArray& list, std::int64_t id) {
    // The silence list is always stored. With an id, the line tells whether that member is now in
    // it (kS1) or not (kS2).
    m_silenceList = list;
    if (id == 0) return;
    AddSystemLine(false, text::fill(inList(list, id) ? text::kS1 : text::kS2, {displayName(id)}));
}

// --- Lines and sounds ---

void TPluginShare50::AddChatLine(const QByteArray& line, std::int64_t sender) {
    QByteArray text = line;
    // Text from the first '&' on is an action key and is cut from the shown line. For "hi&wave",
    // "hi" is shown and key "&wave" is looked up in ActionSound.
    const qsizetype amp = text.indexOf('&');
    if (amp >= 0) {
        const QString key = platform::fromGbk(text.mid(amp));
        text.truncate(amp);
        if (m_gameIni) {
            const QString sound = m_gameIni->readString(QStringLiteral("ActionSound"), key);
            if (!sound.isEmpty()) PlaySound(sound);
        }
    }
    // Only senders with ids above 10000, other than the player himself, ring the notification
    // sound.
    if (sender > 10000 && !ownId(sender)) PlaySound(QStringLiteral("Public_Information.wav"));
    if (m_client) m_client->OnChatText(text, sender);
    if (m_chat) m_chat->addChatLine(text, sender);
}

// The flag is not used here.
void TPluginShare50::AddSystemLine(bool, const QByteArray& text) {
    // Flashing the taskbar button is the window's; the core shows the line.
    chatLine(text, ChatKind::kSystem);
}

// The kind travels in the same argument that AddChatLine uses for the sender id.
void TPluginShare50::chatLine(const QByteArray& text, std::int64_t kind) {
    if (m_chat) m_chat->addChatLine(text, kind);
}

void TPluginShare50::PlaySound(const QString& file) {
    // Nothing plays while sound is off, the window is hidden or no player is set.
    if (!m_haveSound || !m_windowVisible || !m_sound) return;
    // m_soundDir is prepended as is.
    QString path = m_soundDir + file;
    if (!QFileInfo::exists(path)) {
        const QFileInfo info(path);
        // A missing file falls back to the same base name as .mp3, so Start.wav becomes Start.mp3
        // in the same folder. That fallback is not checked for existence.
        path = info.path() + '/' + info.completeBaseName() + QStringLiteral(".mp3");
    }
    m_sound->play(file, path);
}

}  // namespace velmora::plugin
