/*
 * Drives one game room's connection to its room server. LoadDesktop enters a room, either on the
 * open connection or through ConnectToServer, which opens the transport and arms the Connect
 * timer. onConnected sends the login line, and onData cuts incoming bytes into lines, unscrambles
 * and parses them and passes packets to OverCommand. Failures reach ReConnect, whose Countdown
 * timer ticks lead back to ConnectToServer. m_drop spans from the first failure to the next login,
 * and each end is reported once. m_quit, set by closeRoom and requestExit, stops sends and
 * reconnects until LoadDesktop clears it.
 */
#include "hall/room/gameclientcore.h"

#include "hall/foundation/debuglog.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
// A null context selects the shared HallContext::instance().
GameClientCore::GameClientCore(RoomTransport& transport, RoomClock& clock, RoomTimers& timers,
                               RoomView& view, RoomServices& services, PluginHost& plugins,
                               HallContext* context)
    : m_context(context ? *context : HallContext::instance()),
      m_transport(transport),
      m_clock(clock),
      m_timers(timers),
      m_view(view),
      m_services(services),
      m_plugins(plugins) {}

void GameClientCore::startTimer(RoomTimer t, int ms) {
    // m_running records the state each timer was last set to, keyed by its int value.
    m_running.insert(static_cast<int>(t), true);
    m_timers.start(t, ms);
}

void GameClientCore::stopTimer(RoomTimer t) {
    m_running.insert(static_cast<int>(t), false);
    m_timers.stop(t);
}

void GameClientCore::setSplash(const QString& text) {
    m_view.setSplashText(text);
}

void GameClientCore::showSplash(bool visible) {
    // ReConnect reads this flag and clears the tables and member list only when the splash is not
    // already up.
    m_splashVisible = visible;
    m_view.setSplashVisible(visible);
}

bool GameClientCore::proxyMode() const {
    return m_context.Net.ProxyOn;
}

QByteArray GameClientCore::lineEnd() const {
    // Proxy connections end lines with CRLF and direct ones with LF. Both the login line and every
    // packet use this.
    return proxyMode() ? QByteArray("\r\n") : QByteArray("\n");
}

void GameClientCore::LoadDesktop(const STRU_GAMEROOM& room) {
    m_room = room;
    m_view.setCaptions(room.parent.title + QStringLiteral(" - ") + room.title,
                       QStringLiteral("  ") + room.parent.parent.title + QStringLiteral("->") +
                           room.parent.title + QStringLiteral("->") + room.title);
    // A plug-in or timer left from the previous room is stopped before the new room's state is set
    // up.
    if (m_plugins.pluginOpen()) m_plugins.closePlugin();
    for (RoomTimer t : kAllTimers) stopTimer(t);
    m_view.clearMemberList();
    m_members.clearPlaces();
    m_pendingArrivals.clear();

    const QString settingPath =
        PlayerSettingPath(m_context.DocumentsPath, m_context.CurrentUser.UserID);
    // Settings are read per user, from a path built from the documents folder and the user id.
    m_setting = ReadGameSetting(settingPath);
    m_services.writeLastRoom(room.id);

    bGameStarted = false;
    m_view.prepareRoomView();
    setSplash(QStringLiteral("正在连接服务器，请稍候....."));
    showSplash(true);
    m_quit = false;
    m_reconnectTime = 0;
    m_firstConn = true;
    m_view.setRoomEnabled(false);

    if (m_transport.isOpen() && m_serverHost == room.serverip && m_port == room.serverport) {
        // Same server: change rooms on the open connection. That connection has succeeded, so
        // a later failure is a drop to recover from, not a first connection that failed.
        m_firstConn = false;
        m_newRoom = true;
        SendData(buildEnterRoom(room.id));
        // On this path the transport is not reopened, so only the own-member fields are reset, as
        // ConnectToServer does after opening.
        m_members.self().User.UserID = m_context.CurrentUser.UserID;
        m_members.self().status = kStatusIdle;
        return;
    }
    ConnectToServer();
}

void GameClientCore::ConnectToServer() {
    const bool proxy = proxyMode();
    if (m_transport.isOpen()) m_transport.close();
    // Partial lines from the old connection are dropped, so they cannot join the new connection's
    // first line.
    m_lines.clear();
    // A room change on the old connection that was never answered ends with it.
    m_newRoom = false;
    m_serverHost = m_room.serverip;
    m_port = static_cast<quint16>(m_room.serverport);
    // The drop flag stays set until the connection is up, so that the end of a drop is reported
    // on every kind of connection.
    if (ProxyServerMissing(m_context.Net)) {
        m_view.showMessage(kProxyServerMissing);
        closeRoom();
        return;
    }
    // A failed open ends the room without retrying. Otherwise the outcome arrives later through
    // onConnected, onSocketError or the Connect timer.
    if (!m_transport.open(m_serverHost, m_port, m_context.Net)) {
        m_view.showMessage(
            proxy ? QStringLiteral("不能连接到服务器，请检查网络是否连接，代理服务器是否有效！")
                  : QStringLiteral("不能连接到服务器，请检查网络！"));
        closeRoom();
        return;
    }
    // A host that never answers would otherwise hold the connection for the system's minutes.
    m_connecting = true;
    startTimer(RoomTimer::Connect, kConnectTimeoutMs);
    m_members.self().User.UserID = m_context.CurrentUser.UserID;
    m_members.self().status = kStatusIdle;
}

void GameClientCore::onConnectTimer() {
    stopTimer(RoomTimer::Connect);
    // A tick that comes after the connection already succeeded or failed is stale and ignored.
    if (!m_connecting) return;
    m_connecting = false;
    qWarning("room server %s:%u did not answer within %d ms", qPrintable(m_serverHost), m_port,
             kConnectTimeoutMs);
    m_transport.close();
    // This goes through onSocketError, so a first connection closes the room and a reconnect tries
    // again.
    onSocketError(QStringLiteral("connect timed out"));
}

void GameClientCore::onConnected() {
    m_connecting = false;
    stopTimer(RoomTimer::Connect);
    m_socket = 0;
    // The sequence restarts at 1, and SendData raises it before use, so the first packet after
    // login carries 2.
    m_seq = 1;
    // Zero means no idle limit has been set yet. It starts at 5 seconds, and housekeeping raises
    // it later.
    if (m_noBodytime == 0) m_noBodytime = 5;
    // Whatever the clock returns, the key index stays within 0 to 9.
    const int k = qBound(0, m_clock.randomKeyIndex(), 9);
    const QString login = BuildLoginLine(k, m_context.Token, m_context.CurrentUser.UserID);
    QString error;
    if (!m_transport.writeLine(login.toLatin1() + lineEnd(), &error)) {
        ReConnect(QStringLiteral("IdTCPClient1Connected_writeLn"));
        return;
    }
    m_lastSendTime = m_clock.monotonicMs();
    m_lastTime = m_lastSendTime;
    // Resetting the attempt count makes the next drop's first ReConnect wait 5 again, which
    // connects on the first countdown tick.
    m_connectTimes = 0;
    setSplash(QStringLiteral("已连接服务器，加载中....."));
    m_firstConn = false;
    m_lines.clear();
    if (m_drop) {
        m_drop = false;
        m_services.reportDrop(QStringLiteral("drop=1&userid=") +
                              QString::number(m_context.CurrentUser.UserID));
    }
}

void GameClientCore::SendData(qint32 command, const QString& body) {
    // While quitting or counting down to a reconnect, packets are dropped silently rather than
    // starting another reconnect.
    if (m_quit || timerRunning(RoomTimer::Countdown)) return;
    if (!m_transport.isOpen()) {
        ReConnect(QStringLiteral("SendData_socknotconnected"));
        return;
    }
    ++m_seq;
    const STRU_DATA request{static_cast<qint32>(PacketKind::Request), m_socket, m_seq, command,
                            body};
    const QString line = BuildPacketLine(request, m_context.EncodeKey);
    if (m_context.DebugLogOn)
        WriteDebugLog(FormatPacket(request) + QStringLiteral("\r\n") + line, DebugLog::Encoded);
    // The send time is set before the write, so housekeeping's idle check counts from this attempt
    // even if it fails.
    m_lastSendTime = m_clock.monotonicMs();
    QString error;
    if (!m_transport.writeLine(line.toLatin1() + lineEnd(), &error)) {
        // In proxy mode the drop report carries the URL-encoded socket error, and on direct
        // connections a fixed reason.
        ReConnect(proxyMode() ? QStringLiteral("SendData_0_") + UrlEncodeText(error)
                              : QStringLiteral("SendData_ClientSocket"));
    }
}

void GameClientCore::onData(const QByteArray& data) {
    bool overflow = false;
    // feed returns only complete lines and keeps the rest. overflow is set once the pending bytes
    // exceed LineAssembler::kMaxPendingBytes.
    const QList<QByteArray> lines = m_lines.feed(data, &overflow);
    for (const QByteArray& line : lines) {
        handleLine(line);
        if (m_quit && !m_transport.isOpen()) return;  // the room closed while dispatching
    }
    m_lastTime = m_clock.monotonicMs();
    if (overflow) {
        qWarning("room server sent %lld bytes without a line end; connection dropped",
                 static_cast<long long>(LineAssembler::kMaxPendingBytes));
        // The transport is closed before ReConnect, so the oversized partial line cannot be read
        // on.
        m_transport.close();
        ReConnect(QStringLiteral("ReadData_LineTooLong"));
    }
}

void GameClientCore::handleLine(const QByteArray& line) {
    // Latin-1 maps each byte to one character, so the line's bytes pass to UnscrambleText
    // unchanged.
    const QString wire = QString::fromLatin1(line);
    const QString text = UnscrambleText(wire, m_context.EncodeKey);
    if (m_context.DebugLogOn)
        WriteDebugLog(wire + QStringLiteral("\r\n") + text, DebugLog::Decoded);
    const auto packet = TryParseRoomPacket(text);
    if (!packet) {
        // Lines that do not parse are counted and skipped, and the connection stays up.
        ++m_droppedLines;
        return;
    }
    // Packets with a datatype of zero or below are parsed but not dispatched.
    if (packet->datatype > 0) OverCommand(*packet);
}

void GameClientCore::onSocketError(const QString& error) {
    m_connecting = false;
    stopTimer(RoomTimer::Connect);
    if (m_quit) return;
    // If no connection has succeeded yet, the room is closed with a message instead of retrying.
    if (m_firstConn) {
        qWarning("room server %s:%u unreachable: %s", qPrintable(m_serverHost), m_port,
                 qPrintable(error));
        m_view.showMessage(QStringLiteral("不能连接到游戏服务器，请稍后重试.."));
        closeRoom();
        return;
    }
    m_transport.close();
    ReConnect(QStringLiteral("ClientSocket1Error"));
}

void GameClientCore::onDisconnected() {
    // A connection the server closed counts as a socket error right away, on every kind of
    // connection, instead of waiting for the next send to find it.
    if (m_quit || timerRunning(RoomTimer::Countdown)) return;
    m_transport.close();
    // On a first connection this leads to closing the room, on later ones to a reconnect.
    if (m_firstConn) {
        onSocketError(QStringLiteral("closed by the server"));
        return;
    }
    ReConnect(QStringLiteral("ClientSocket1Error"));
}

void GameClientCore::onHousekeepingTimer() {
    ++m_connectSeconds;
    if (m_lastSendTime > 0) {
        const qint64 idleSeconds = (m_clock.monotonicMs() - m_lastSendTime) / 1000;
        // A keep-alive goes out once sends have been idle longer than m_noBodytime, and only after
        // m_socket has become positive. onConnected's reset to 0 does not make it positive.
        if (idleSeconds > m_noBodytime && m_socket > 0) SendData(buildKeepAlive());
        // The limit grows by one per tick up to 15. After a login it starts at 5, so it rises from
        // 5 to 15 over ten ticks.
        if (m_noBodytime < 15) ++m_noBodytime;
    }
    // Every 50th tick saves the room time and, with a window, fetches shouts. Every second tick
    // refreshes member status.
    if (m_connectSeconds % 50 == 0) {
        m_services.writeLastRoomTime();
        if (!headless()) m_services.fetchShouts();
    }
    if (m_connectSeconds % 2 == 0) m_view.refreshMemberStatus();
}

void GameClientCore::ReConnect(const QString& reason, int wait) {
    if (m_quit) return;
    // The first attempt after a login forces wait to 5, so the countdown's first tick raises it to
    // 6 and connects at once.
    if (m_connectTimes == 0) wait = 5;
    ++m_connectTimes;
    // A failure during a running countdown only counts the attempt and reports the drop, and the
    // countdown is not restarted.
    if (!timerRunning(RoomTimer::Countdown)) {
        m_waitConnectTime = wait;
        if (!m_splashVisible) {
            m_view.reloadTablesPage();
            m_view.clearMemberList();
            m_members.clearPlaces();
            // The red drop line goes into the chat only from the second attempt on.
            if (m_connectTimes > 1)
                m_view.appendChat(m_clock.localNow().toString(QStringLiteral("hh:mm:ss: ")) +
                                  QStringLiteral("<font color=\"red\">掉线了...</font><br />"));
        }
        startTimer(RoomTimer::Countdown, kCountdownMs);
        stopTimer(RoomTimer::Housekeeping);
        // A playing member keeps the plug-in and tells it the online state. Any other status above
        // watching closes it.
        if (m_members.self().status > kStatusWatching && m_plugins.pluginOpen()) {
            if (m_members.self().status == kStatusPlaying)
                m_plugins.tellPlugin(kPluginMsgOnlineState, 1, m_context.CurrentUser.UserID);
            else
                m_plugins.closePlugin();
        }
        if (!m_firstConn) {
            setSplash(QStringLiteral("掉线了，正在重新连接服务器"));
            // In proxy mode the first attempt keeps the splash hidden and only sets its text.
            if (m_connectTimes > 1 || !proxyMode()) showSplash(true);
        }
    }
    if (!m_drop) {
        m_drop = true;
        m_services.reportDrop(QStringLiteral("drop=0&userid=") +
                              QString::number(m_context.CurrentUser.UserID) +
                              QStringLiteral("&modefunc=") + reason);
    }
}

// Traced with wait 0, the ticks show 4, 3, 2, 1, and the fifth tick reconnects. m_noBodytime drops
// to 1 so the first keep-alive comes early.
void GameClientCore::onCountdownTimer() {
    stopTimer(RoomTimer::Housekeeping);
    ++m_waitConnectTime;
    if (m_waitConnectTime > 4) {
        stopTimer(RoomTimer::Countdown);
        ++m_reconnectTime;
        setSplash(QStringLiteral("正在连接服务器...."));
        m_noBodytime = 1;
        ConnectToServer();
        return;
    }
    setSplash(QStringLiteral("等待重新连接(") + QString::number(5 - m_waitConnectTime) +
              QStringLiteral(").."));
}

void GameClientCore::requestExit() {
    // The exit is refused while a plug-in is open, and nothing else changes.
    if (m_plugins.pluginOpen()) {
        m_view.showMessage(QStringLiteral("请您先退出游戏再退出房间！"));
        return;
    }
    stopTimer(RoomTimer::Housekeeping);
    // A second request after the leave packet was sent closes the room at once.
    if (m_quit) {
        closeRoom();
        return;
    }
    // While the reconnect countdown runs nothing can be sent, so no reply 12 would ever close
    // the room: it closes at once, as when not connected.
    if (m_transport.isOpen() && !timerRunning(RoomTimer::Countdown)) {
        // The packet must go out before m_quit is set, because SendData drops everything once
        // m_quit is true.
        SendData(buildLeaveRoom(m_room.id));
        m_quit = true;
        return;
    }
    closeRoom();
}

void GameClientCore::closeRoom() {
    // The plug-in goes first: it must not outlive the room it plays in.
    if (m_plugins.pluginOpen()) m_plugins.closePlugin();
    m_services.writeLastRoom(0);
    // The id is kept for roomOnlineChanged because m_room.id is cleared before that call.
    const qint32 roomId = m_room.id;
    m_room.id = 0;
    m_quit = true;
    m_newRoom = false;
    m_connecting = false;
    m_pendingArrivals.clear();
    m_transport.close();
    for (RoomTimer t : kAllTimers) stopTimer(t);
    m_view.clearMemberList();
    // The online count is lowered only when above zero, so it never goes negative.
    if (m_room.onlinecount > 0) {
        --m_room.onlinecount;
        m_services.roomOnlineChanged(roomId, m_room.onlinecount);
    }
    m_services.deletePlayerPictures();
    m_members.clearAll();
    m_view.hideRoomWindow();
}

}  // namespace velmora::hall
