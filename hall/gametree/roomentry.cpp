/*
 * Decides whether the player may enter a game room and maps that verdict to the hall's message,
 * builds a game's help page URL and library path, and picks the last room to offer again.
 * CheckRoomEntry runs its checks in a fixed order and returns the first that fails, so a room that
 * is both uninstalled and full asks to install.
 */
#include "hall/gametree/roomentry.h"

#include <QtGlobal>

namespace velmora::hall {

QString GamePageUrl(const QString& helpurl, const QString& token) {
    // Uses '&' when the URL already has a query, else '?'; "g.php?id=3" gives
    // "g.php?id=3&token=T1". The token is appended exactly as given.
    return helpurl + (helpurl.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("token=") + token;
}

QString GameLibraryPath(const QString& appPath, const QString& dllfile) {
    // Only a bare file name passes; any separator or ".." gives an empty result, which
    // CheckRoomEntry tells apart from an empty name.
    if (dllfile.isEmpty() || dllfile.contains(QLatin1Char('/')) ||
        dllfile.contains(QLatin1Char('\\')) || dllfile.contains(QStringLiteral("..")))
        return {};
    QString base = appPath;
    // "/opt/v" and "/opt/v/" both give "/opt/v/games/x.so"; an empty appPath gives the relative
    // "games/x.so".
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("games/") + dllfile;
}

RoomEntry CheckRoomEntry(const STRU_GAMEROOM& room, const STRU_USERINFO& player,
                         const QString& appPath, const InstalledGames& installed,
                         const RoomClientState& client) {
    const QString& dllfile = room.parent.dllfile;
    const QString library = GameLibraryPath(appPath, dllfile);
    // An empty path with a nonempty name means the name was refused rather than missing.
    if (library.isEmpty() && !dllfile.isEmpty()) {
        qWarning("game %d names the library \"%s\" outside the games folder; refused",
                 room.parent.id, qPrintable(dllfile));
        return RoomEntry::BadGameFile;
    }
    if (library.isEmpty() || !installed.exists(library)) return RoomEntry::AskInstall;
    // Exact string equality, so any difference, newer, older or empty, asks for an upgrade.
    if (installed.fileVersion(library) != room.parent.version) return RoomEntry::AskUpgrade;
    // Gold equal to the room's price admits.
    if (room.roomgold > player.Gold) return RoomEntry::NotEnoughGold;
    // The tests put this limit at 200: 199 admits anyone, 200 admits only a VIP.
    if (room.onlinecount >= kFullRoomCount && player.VIPLevel == 0) return RoomEntry::RoomFull;
    if (client.exists) {
        if (client.inGame) return RoomEntry::AlreadyPlaying;
        // Checked only when the client is idle; an open client on this very room means switching
        // to its tab.
        if (client.roomId == room.id) return RoomEntry::SwitchToTab;
    }
    return RoomEntry::Enter;
}

QString RoomEntryText(RoomEntry verdict) {
    switch (verdict) {
        case RoomEntry::AskInstall:
            return QStringLiteral("游戏没有安装，您确定要下载安装这个游戏吗？");
        case RoomEntry::AskUpgrade:
            return QStringLiteral("当前游戏需要升级才能游戏，确定要升级吗？");
        case RoomEntry::NotEnoughGold:
            return QStringLiteral("您的游戏币不足，不能进入本房间！");
        case RoomEntry::RoomFull:
            return QStringLiteral("当前房间已满，只有VIP用户可以进入！");
        case RoomEntry::AlreadyPlaying:
            return QStringLiteral("您当前正在游戏，请退出游戏再进入其他房间！");
        case RoomEntry::Enter:
        case RoomEntry::SwitchToTab:
        case RoomEntry::BadGameFile:
            // These verdicts have no message: Enter and SwitchToTab need none, and BadGameFile is
            // only logged.
            break;
    }
    return {};
}

qint32 LastRoomCandidate(const LastRoom& last, const QDateTime& now) {
    if (!last.time.isValid() || last.roomId <= 0) return 0;
    // qAbs counts a time in the future like one in the past; integer division rounds down, so 599
    // minutes 59 seconds is 599.
    const qint64 minutes = qAbs(last.time.secsTo(now)) / 60;
    return minutes < kLastRoomMinutes ? static_cast<qint32>(last.roomId) : 0;
}

}  // namespace velmora::hall
