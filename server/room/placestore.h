#pragma once
// The seated players' places of each room server address in the shared database (table
// room_places): written by the room server while it runs, read by the next run on the same
// address so that a restart (a crash, a kill, a new version) brings every seat back.

#include <QString>
#include <vector>

#include "server/room/roomservercore.h"

namespace velmora::server {

class WebDatabase;

class PlaceStore {
public:
    explicit PlaceStore(WebDatabase& database) : m_database(database) {}

    // Replaces the places of host:port in one transaction (and forgets the places of
    // addresses not written for kForgetAfterSeconds). False when the database refused.
    bool save(const QString& host, quint16 port, const std::vector<SeatPlace>& places);
    // The places stored for host:port, unless they are older than `maxAgeSeconds` (an earlier
    // run that ended longer ago than a drop is held); `*ageSeconds` gets their age.
    std::vector<SeatPlace> load(const QString& host, quint16 port, qint64 maxAgeSeconds,
                                qint64* ageSeconds) const;

    static constexpr qint64 kForgetAfterSeconds = 3600;

private:
    WebDatabase& m_database;
};

}  // namespace velmora::server
