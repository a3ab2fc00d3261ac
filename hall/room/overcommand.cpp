// The dispatcher of the room client: every server packet passes through OverCommand.
#include "hall/foundation/debuglog.h"
#include "hall/room/gameclientcore.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
namespace {

// Logging reads the process-wide context's DebugLogOn switch, not the core's own context.
HallContext& ctx() {
    return HallContext::instance();
}

// Writes the packet's kind, socket, sequence, command and data only while debug logging is on.
void logPacket(const char* heading, const STRU_DATA& p) {
    if (!ctx().DebugLogOn) return;
    WriteDebugLog(QString::fromUtf8(heading) + QStringLiteral("\r\n数据类型:") +
                      QString::number(p.datatype) + QStringLiteral("\r\n通讯编号:") +
                      QString::number(p.fsocket) + QStringLiteral("\r\n通讯序号:") +
                      QString::number(p.seq) + QStringLiteral("\r\n命令号:") +
                      QString::number(p.command) + QStringLiteral("\r\n数据:") + p.data,
                  DebugLog::OverCommand);
}

void logText(const char* text) {
    if (ctx().DebugLogOn) WriteDebugLog(QString::fromUtf8(text), DebugLog::OverCommand);
}

}  // namespace

RoomRequest GameClientCore::leaveTableRequest() const {
    return buildLeaveTable(m_room.id, iDesk);
}

void GameClientCore::OverCommand(const STRU_DATA& p) {
    logPacket("处理服务器指令OverCommand 开始", p);
    // Packets of any other kind are only logged at entry and exit.
    if (p.datatype == static_cast<qint32>(PacketKind::Reply)) {
        // A reply is dispatched by replyCommand(p), the command it answers, not by p.command.
        const qint32 cmdname = replyCommand(p);
        switch (cmdname) {
            case cmd::kLogin:
                onReply10(p);
                break;
            case cmd::kEnterRoom:
                onReply11(p);
                break;
            case cmd::kLeaveRoom:
                onReply12(p);
                break;
            // These replies are accepted and ignored.
            case cmd::kTableChat:
            case cmd::kInvite:
            case cmd::kSystemMessage:
            case cmd::kKeepGameData:
                break;
            case cmd::kSitDown:
            case cmd::kLeaveTable:
            case cmd::kWatch:
            case cmd::kReady:
            case cmd::kRoomChat:
            case cmd::kGameData:
            case cmd::kGameOver:
            case cmd::kScores:
            case cmd::kAskGameData:
                // A reply with no registered handler is dropped without a log line.
                if (const auto it = m_replyHandlers.constFind(cmdname);
                    it != m_replyHandlers.constEnd())
                    (*it)(p);
                break;
            default:
                // Any other reply counts as a game start only when p.command is kResultGameStart
                // and a handler is set.
                if (p.command == kResultGameStart && m_gameStart) m_gameStart(p);
                break;
        }
    } else if (p.datatype == static_cast<qint32>(PacketKind::Broadcast)) {
        // A member named by a broadcast whose profile is missing gets it fetched (for the
        // member list); a headless client shows no list.
        if (p.command != cmd::kMemberEntered && !headless()) {
            // An unknown member has its profile fetched with true; a known member without a name
            // is fetched with false.
            const qint64 playerId = broadcastPlayer(p);
            if (playerId > 0) {
                const int index = m_members.find(playerId);
                if (index < 0)
                    m_services.fetchProfile(playerId, true);
                else if (m_members.at(index).User.UserName.isEmpty())
                    m_services.fetchProfile(playerId, false);
            }
        }
        switch (p.command) {
            case cmd::kMemberEntered:
                onBroadcast80(p);
                break;
            case cmd::kMemberLeft:
                onBroadcast81(p);
                break;
            case cmd::kMemberOffline:
                onBroadcastOnline(p, true);
                break;
            case cmd::kMemberOnline:
                onBroadcastOnline(p, false);
                break;
            default:
                // Broadcasts with no registered handler are dropped.
                if (const auto it = m_broadcastHandlers.constFind(p.command);
                    it != m_broadcastHandlers.constEnd())
                    (*it)(p);
                break;
        }
    }
    logPacket("处理服务器指令OverCommand 完成", p);
}

// A failed login closes the room. On success the connection's socket id is stored, and then one of
// three paths runs: a fresh entry, a re-entry when the kept place is in another room, or a restore
// of the kept place.
void GameClientCore::onReply10(const STRU_DATA& p) {
    if (!replySucceeded(p)) {
        m_view.showMessage(QStringLiteral("通讯失败。"));
        closeRoom();
        return;
    }
    m_socket = p.fsocket;
    setSplash(QStringLiteral("正在进入房间，请稍候....."));
    const RoomRequest enter = buildEnterRoom(m_room.id);
    const LoginReply login = readLoginReply(p);
    // A plug-in still open when the server kept no place is closed with a message before the fresh
    // entry.
    if (!login.dropOn) {
        if (m_plugins.pluginOpen()) {
            m_plugins.closePlugin();
            m_view.showMessage(QStringLiteral("游戏已经结束了..."));
        }
        SendData(enter);
        return;
    }
    if (login.roomId != m_room.id) {
        logText("处理服务器指令OverCommand 异常: 掉线回来进入的是不同房间");
        SendData(enter);
        return;
    }
    // The server kept the player's place: back to the same room, table and seat.
    startTimer(RoomTimer::Loading, kLoadingMs);
    const qint32 table = login.table;
    // The server's seat index is zero-based and the local seat is one-based, so index 2 becomes
    // seat 3.
    const qint32 seat = login.seatIndex + 1;
    const qint32 state = login.state;
    STRU_ROOMUSER& self = m_members.self();
    // With no plug-in open, the place is only recorded; the loading timer opens the plug-in later
    // when iDesk > 0. At or below watching status, the player leaves the table instead.
    if (!m_plugins.pluginOpen()) {
        iDesk = table;
        iSeat = seat;
        self.status = state;
        if (state <= kStatusWatching) {
            if (iDesk > 0) SendData(leaveTableRequest());
        } else {
            adminId = login.adminId;
            self.table = iDesk;
            self.seat = iSeat;
        }
        return;
    }
    // Same table and seat: a status that went back to seated tells the plug-in its game is over, a
    // watcher leaves, and a player still playing reports being online.
    if (table == iDesk && seat == iSeat) {
        if (state != self.status) {
            if (state == kStatusSeated)
                m_plugins.tellPlugin(kPluginMsgGameOver, 50, m_context.CurrentUser.UserID);
            self.status = state;
        }
        if (self.status == kStatusWatching)
            SendData(leaveTableRequest());
        else if (self.status == kStatusPlaying)
            m_plugins.tellPlugin(kPluginMsgOnlineState, 0, m_context.CurrentUser.UserID);
    } else if (table == iDesk) {
        logText("处理服务器指令OverCommand 异常: 掉线回来时，座位号不正确");
        m_plugins.closePlugin();
    } else {
        logText("处理服务器指令OverCommand 异常: 掉线回来时，桌子号不正确");
        // With no local table, the enter request is sent before the plug-in closes.
        if (iDesk == 0) SendData(enter);
        m_plugins.closePlugin();
    }
}

void GameClientCore::onReply11(const STRU_DATA& p) {
    // The online count is raised locally and reported; an "already in room" answer below takes the
    // same loading path but leaves the count alone.
    if (replySucceeded(p)) {
        setSplash(QStringLiteral("正在加载玩家列表，请稍候....."));
        startTimer(RoomTimer::Loading, kLoadingMs);
        ++m_room.onlinecount;
        m_services.roomOnlineChanged(m_room.id, m_room.onlinecount);
        return;
    }
    const qint64 errcode = replyError(p);
    if (errcode == err::kAlreadyInRoom) {
        m_view.showMessage(QStringLiteral("已经在房间里了。"));
        setSplash(QStringLiteral("正在加载玩家列表，请稍候....."));
        startTimer(RoomTimer::Loading, kLoadingMs);
        return;
    }
    failRoomEntry(errcode);
}

// Each error code maps to a message; the message and then the raw code are shown, and the room
// closes in every case, so no error code leads to a retry.
void GameClientCore::failRoomEntry(qint64 errcode) {
    QString text;
    switch (errcode) {
        case err::kNotLoggedIn:
            text = QStringLiteral("服务器没有检测到您的登录状态，请重新登录。");
            break;
        case err::kNoSuchRoom:
            text = QStringLiteral("服务器不可用，或是没有找到要进入的房间。");
            break;
        case err::kRoomFull:
            text = QStringLiteral("房间满了，请进入其他房间，请稍候再试。");
            break;
        case err::kNotInRoom:
            text = QStringLiteral("房间状态错误。");
            break;
        case err::kLoginFailed:
            text = QStringLiteral("用户登录失败，请退出大厅重新登录。");
            break;
        case err::kKicked:
            // The server closes the connection after this: the room closes instead of reconnecting.
            text = QStringLiteral("您被管理员踢出了游戏！");
            break;
        default:
            text = QStringLiteral("未知错误，进入房间失败，请稍候再试。");
            break;
    }
    logText("处理服务器指令OverCommand 异常: 进入房间失败");
    m_view.showMessage(text);
    m_view.showMessage(QString::number(errcode));
    closeRoom();
}

void GameClientCore::onLoadingTimer() {
    // The loading timer acts once: it stops itself, enables the room, hides the splash and starts
    // housekeeping.
    stopTimer(RoomTimer::Loading);
    if (!headless()) m_services.fetchAllProfiles();
    m_view.setRoomEnabled(true);
    showSplash(false);
    startTimer(RoomTimer::Housekeeping, kHousekeepingMs);
    // When the player has no table or a plug-in is already open, only the shouts are fetched.
    if (iDesk <= 0 || m_plugins.pluginOpen()) {
        if (!headless()) m_services.fetchShouts();
        return;
    }
    // A seat restored with no plug-in is opened here; if that fails, the player leaves the table.
    if (m_plugins.openPlugin()) {
        m_view.refreshMemberList();
        m_plugins.sendTableListToPlugin();
    } else {
        m_view.showMessage(QStringLiteral("创建游戏失败。"));
        SendData(leaveTableRequest());
    }
}

void GameClientCore::onReply12(const STRU_DATA& p) {
    if (!replySucceeded(p)) {
        m_view.showMessage(QStringLiteral("退出房间失败。"));
        return;
    }
    // While m_newRoom is set, one successful leave reply clears the flag and the room stays open;
    // any later successful reply closes the room.
    if (m_newRoom) {
        m_newRoom = false;
        return;
    }
    closeRoom();
}

void GameClientCore::onBroadcast80(const STRU_DATA& p) {
    const MemberPlace place = readMemberPlace(p);
    // Broadcasts for another room, or with a non-positive id, are ignored; a member already listed
    // keeps its entry and only its place is updated.
    if (place.roomId != m_room.id) return;
    const qint64 playerId = place.playerId;
    if (playerId <= 0) return;
    int index = m_members.find(playerId);
    if (index < 0) {
        index = m_members.firstFree();
        if (index < 0) return;  // all entries taken: the member is not recorded
        // A free entry may still hold what its previous owner left: the newcomer starts blank.
        m_members.at(index) = STRU_ROOMUSER{};
        m_members.at(index).User.UserID = playerId;
    }
    STRU_ROOMUSER& member = m_members.at(index);
    member.status = place.state;
    member.table = place.table;
    // The seat goes from zero-based to one-based, as in the login reply.
    member.seat = place.seatIndex + 1;
    if (m_splashVisible) return;  // still loading: the loading timer fetches every profile
    if (headless()) return;       // no profiles, no arrival lines
    m_services.fetchProfile(playerId, true);
    // Arrival lines are written only when the setting shows comings and goings and no loading is
    // under way.
    if (!m_setting.showuserinout || timerRunning(RoomTimer::Loading)) return;
    // The line names the member: until the profile has brought the name, it waits.
    if (!member.User.UserName.isEmpty())
        writeArrivalLine(member);
    else if (!m_pendingArrivals.contains(playerId))
        m_pendingArrivals.append(playerId);
}

// The name and the room title are HTML-escaped, so any markup in them shows as text in the chat.
void GameClientCore::writeArrivalLine(const STRU_ROOMUSER& member) {
    m_view.appendChat(QStringLiteral("<font color=\"#000099\">") +
                      member.User.UserName.toHtmlEscaped() + QLatin1Char('(') +
                      QString::number(member.User.UserID) + QStringLiteral(")来到") +
                      m_room.title.toHtmlEscaped() + QStringLiteral("。</font><br />"));
}

void GameClientCore::profilesApplied(const QList<int>& indexes) {
    for (const int index : indexes) {
        // Out-of-range, free or nameless entries are skipped; removeOne writes each waiting
        // arrival line once.
        if (index < 0 || index >= RoomMembers::kSearched) continue;
        const STRU_ROOMUSER& member = m_members.at(index);
        if (member.isFree() || member.User.UserName.isEmpty()) continue;
        if (m_pendingArrivals.removeOne(member.User.UserID)) writeArrivalLine(member);
    }
}

void GameClientCore::onBroadcast81(const STRU_DATA& p) {
    const qint64 playerId = broadcastPlayer(p);
    const int index = m_members.find(playerId);
    if (index < 0) return;
    STRU_ROOMUSER& member = m_members.at(index);
    // The leave line uses whatever name the entry holds, which may be empty.
    if (m_setting.showuserinout)
        m_view.appendChat(QStringLiteral("<font color=\"#000099\">") +
                          member.User.UserName.toHtmlEscaped() + QLatin1Char('(') +
                          QString::number(playerId) + QStringLiteral(")离开了游戏</font><br />"));
    // Dropping the member's pending arrival keeps a late profile from writing an arrival line
    // after the leave line.
    m_pendingArrivals.removeOne(playerId);
    member = STRU_ROOMUSER{};
    m_view.refreshMemberList();
}

void GameClientCore::onBroadcastOnline(const STRU_DATA& p, bool offline) {
    const qint64 playerId = broadcastPlayer(p);
    const int index = m_members.find(playerId);
    if (index < 0) return;
    // Only members at seated status or higher reach the plug-in, with 1 for offline and 0 for
    // online.
    if (m_members.at(index).status >= kStatusSeated)
        m_plugins.tellPlugin(kPluginMsgOnlineState, offline ? 1 : 0, playerId);
}

}  // namespace velmora::hall
