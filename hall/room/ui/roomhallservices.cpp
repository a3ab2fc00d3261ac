/*
 * Implements the room's hall services. Profile and drop requests are forwarded to RoomWebQueue,
 * and shout and online-count changes are handed to optional callbacks. Per-player data is stored
 * under a path built from the hall's documents folder and the current user id.
 */
#include "hall/room/ui/roomhallservices.h"

#include <QDateTime>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/localsettings.h"
#include "hall/room/ui/tfrmgameclient.h"

namespace velmora::hall {
QString RoomHallServices::settingPath() const {
    return PlayerSettingPath(m_context.DocumentsPath, m_context.CurrentUser.UserID);
}

void RoomHallServices::fetchProfile(qint64 userId, bool refreshList) {
    // Ids of zero or below are dropped without sending a request.
    if (userId > 0) m_web.fetchProfiles({userId}, refreshList);
}

void RoomHallServices::fetchAllProfiles() {
    // An empty id list makes the queue ask for every member in the room.
    m_web.fetchProfiles({}, true);
}

void RoomHallServices::fetchShouts() {
    if (onFetchShouts) onFetchShouts();
}

void RoomHallServices::reportDrop(const QString& query) {
    m_web.reportDrop(query);
}

void RoomHallServices::roomOnlineChanged(qint32 roomId, qint32 onlinecount) {
    if (onRoomOnline) onRoomOnline(roomId, onlinecount);
}

void RoomHallServices::writeLastRoom(qint32 roomId) {
    // Without a logged-in player there is no settings file to write; a failed write is only
    // logged.
    if (m_context.CurrentUser.UserID == 0) return;
    if (!WriteLastRoom(settingPath(), roomId, QDateTime::currentDateTime()))
        qWarning("room: cannot write the last room to %s", qPrintable(settingPath()));
}

void RoomHallServices::writeLastRoomTime() {
    if (m_context.CurrentUser.UserID == 0) return;
    if (!WriteLastRoomTime(settingPath(), QDateTime::currentDateTime()))
        qWarning("room: cannot write the last room time to %s", qPrintable(settingPath()));
}

void RoomHallServices::deletePlayerPictures() {
    // Without a player or a documents folder the player's folder would be a relative path.
    if (m_context.CurrentUser.UserID == 0 || m_context.DocumentsPath.isEmpty()) return;
    DeletePlayerPictureFiles(PlayerFolder(m_context.DocumentsPath, m_context.CurrentUser.UserID));
}

}  // namespace velmora::hall
