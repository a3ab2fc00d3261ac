#pragma once
// The game state of the room: members ready (16), a game starting at a table, a game over
// (41) and the scores (42). It keeps the members' statuses, points and gold, hands the events
// to the plug-in of the player's table, and leaves the table when the player's gold falls below
// the room's minimum. Seats and backgrounds follow through TableSeating::syncTables.

#include <QByteArray>
#include <QList>

#include "hall/room/gameclientcore.h"
#include "hall/room/tableseating.h"

namespace velmora::hall {

// One entry of the plug-in's score frame.
struct ScoreEntry {
    qint64 userId = 0;
    qint64 pointChange = 0;
    qint64 point = 0;  // total after the change
    qint64 goldChange = 0;
    qint64 gold = 0;  // total after the change
    qint32 card = 0;

    bool operator==(const ScoreEntry&) const = default;
};

// Frame 16 for the plug-in: kind 16, 1, a 32-bit count, then 44 bytes per entry (id, point
// change, point total, gold change, gold total as 64-bit values, the card as 32-bit), all
// little-endian. At most kMaxScoreEntries entries; later ones are left out.
inline constexpr int kMaxScoreEntries = 10;
QByteArray BuildScoresFrame(const QList<ScoreEntry>& entries);
// Frame 19 for the plug-in when a game starts at the player's table: 222 bytes, [1] 0,
// [2..9] the table administrator's id, the rest 0.
QByteArray BuildGameStartFrame(qint64 adminId);

class GameState {
public:
    GameState(GameClientCore& core, TableSeating& seating, RoomView& view, RoomServices& services,
              PluginHost& plugins);

    // Registers replies 16, 41, 42, broadcasts 16, 41, 42 and the game start with the core.
    void install();

    void onReply16(const STRU_DATA& p);
    void onBroadcast16(const STRU_DATA& p);
    void onGameStart(const STRU_DATA& p);
    void onReply41(const STRU_DATA& p);
    void onBroadcast41(const STRU_DATA& p);
    void onScores(const STRU_DATA& p, bool reply);

    // Told after a score list was applied: the table it names and the entries as applied.
    std::function<void(qint32 table, const QList<ScoreEntry>& entries)> onScoresApplied;

private:
    // Members at the table with status `from` get `to`.
    void setTableStatus(int table, qint32 from, qint32 to);
    // Whether ready, play and points at `table` are followed: everywhere for a window (its tables
    // and member list show them), only at the player's own table for a headless client.
    bool followed(int table) const;
    void changed();

    GameClientCore& m_core;
    TableSeating& m_seating;
    RoomView& m_view;
    RoomServices& m_services;
    PluginHost& m_plugins;
};

}  // namespace velmora::hall
