#pragma once
// What the room servers record in the players' accounts: each player's points and game
// counters, the network address its room server last saw, and its coins (the users table's
// money). The room servers write once a second at most, one transaction per batch; the
// profile service reads.

#include <QString>
#include <vector>

#include "server/web/webdatabase.h"

namespace velmora::server {

struct PlayerStats {
    qint64 point = 0;
    qint64 wins = 0;
    qint64 losses = 0;
    qint64 draws = 0;
    qint64 flees = 0;
    QString address;  // empty until a room server has seen the player
};

// Changes of one player from one game (or one flight).
struct StatsChange {
    qint64 userId = 0;
    qint64 point = 0;
    qint64 gold = 0;
    int wins = 0, losses = 0, draws = 0, flees = 0;
};

struct SeenAddress {
    qint64 userId = 0;
    QString address;
};

class PlayerStatsStore {
public:
    explicit PlayerStatsStore(WebDatabase& database) : m_database(database) {}

    // All of it in one transaction: nothing is applied when it fails (the caller may retry).
    // Changes of unknown players are left out.
    bool apply(const std::vector<SeenAddress>& addresses, const std::vector<StatsChange>& changes);
    // Zeros and an empty address for a player nothing was recorded for.
    PlayerStats stats(qint64 userId) const;

private:
    WebDatabase& m_database;
};

}  // namespace velmora::server
