#pragma once
// The hall's services to a room: member profiles and drop reports through the room's web
// queue, the player's stored last room, the game tree's online counts and the player's
// downloaded pictures.

#include <functional>

#include "hall/room/roomports.h"
#include "hall/room/ui/roomwebqueue.h"

namespace velmora::hall {

class RoomHallServices : public RoomServices {
public:
    // `context`: the hall of the room (not owned); null: the process-wide one.
    explicit RoomHallServices(RoomWebQueue& web, HallContext* context = nullptr)
        : m_web(web), m_context(context ? *context : HallContext::instance()) {}

    // The room's online count changed (entering, leaving): the game tree's SetRoomOnline.
    std::function<void(qint32 roomId, qint32 onlinecount)> onRoomOnline;
    // The shout strip is to be fetched again (the window runs the request from its event loop).
    std::function<void()> onFetchShouts;

    void fetchProfile(qint64 userId, bool refreshList) override;
    void fetchAllProfiles() override;
    void fetchShouts() override;
    void reportDrop(const QString& query) override;
    void roomOnlineChanged(qint32 roomId, qint32 onlinecount) override;
    void writeLastRoom(qint32 roomId) override;
    void writeLastRoomTime() override;
    void deletePlayerPictures() override;

private:
    QString settingPath() const;

    RoomWebQueue& m_web;
    HallContext& m_context;
};

}  // namespace velmora::hall
