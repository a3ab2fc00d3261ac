/*
 * Builds the two binary frames the game plug-in receives and runs GameState's handlers, which
 * install() registers with the core's dispatcher. Each handler reads its packet, ignores tables
 * that followed() rejects, then updates statuses, points or gold in the core's member list. Only
 * events at the player's own table reach the plug-in. Every handler that gets past its checks ends
 * with changed(), so the tables and member list redraw. onScores also reports the applied entries
 * through onScoresApplied, and on the player's own table it leaves the table once the player's
 * gold drops below the room's minimum.
 */
#include "hall/room/gamestate.h"

#include <QSet>
#include <QtEndian>

namespace velmora::hall {

using namespace velmora::protocol;

namespace {

// Writes exactly sizeof(T) bytes in little-endian order whatever the host's byte order, so a
// qint32 of 1 always becomes 01 00 00 00.
template <typename T>
void append(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// 44 is five 64-bit values plus one 32-bit card, which is exactly what the loop below writes for
// each entry.
constexpr qsizetype kScoreEntryBytes = 44;
constexpr qsizetype kGameStartFrameBytes = 222;

}  // namespace

QByteArray BuildScoresFrame(const QList<ScoreEntry>& entries) {
    // The count is clamped before anything is written, so the count field always matches the
    // entries that follow; 12 entries give a count of 10 and a frame of 6 + 44 × 10 = 446 bytes.
    const qint32 count = static_cast<qint32>(std::min<qsizetype>(entries.size(), kMaxScoreEntries));
    QByteArray frame;
    // The 6 header bytes are the kind, the 1 and the 32-bit count.
    frame.reserve(6 + kScoreEntryBytes * count);
    frame.append(char(16));
    frame.append(char(1));
    append<qint32>(frame, count);
    for (qint32 i = 0; i < count; ++i) {
        const ScoreEntry& e = entries[i];
        append<qint64>(frame, e.userId);
        append<qint64>(frame, e.pointChange);
        append<qint64>(frame, e.point);
        append<qint64>(frame, e.goldChange);
        append<qint64>(frame, e.gold);
        append<qint32>(frame, e.card);
    }
    return frame;
}

QByteArray BuildGameStartFrame(qint64 adminId) {
    // The frame starts zero-filled, so every byte not set below stays 0; the id then fills bytes 2
    // to 9.
    QByteArray frame(kGameStartFrameBytes, '\0');
    frame[0] = char(19);
    qToLittleEndian(adminId, frame.data() + 2);
    return frame;
}

GameState::GameState(GameClientCore& core, TableSeating& seating, RoomView& view,
                     RoomServices& services, PluginHost& plugins)
    : m_core(core), m_seating(seating), m_view(view), m_services(services), m_plugins(plugins) {}

// Replies and broadcasts live in separate tables in the core, so one command can have both. The
// lambdas capture this, so this GameState has to outlive any dispatch to them.
void GameState::install() {
    m_core.setReplyHandler(cmd::kReady, [this](const STRU_DATA& p) { onReply16(p); });
    m_core.setBroadcastHandler(cmd::kReady, [this](const STRU_DATA& p) { onBroadcast16(p); });
    m_core.setGameStartHandler([this](const STRU_DATA& p) { onGameStart(p); });
    m_core.setReplyHandler(cmd::kGameOver, [this](const STRU_DATA& p) { onReply41(p); });
    m_core.setBroadcastHandler(cmd::kGameOver, [this](const STRU_DATA& p) { onBroadcast41(p); });
    m_core.setReplyHandler(cmd::kScores, [this](const STRU_DATA& p) { onScores(p, true); });
    m_core.setBroadcastHandler(cmd::kScores, [this](const STRU_DATA& p) { onScores(p, false); });
}

// The seating syncs first, then the member list is redrawn from the statuses just changed.
void GameState::changed() {
    m_seating.syncTables();
    m_view.refreshMemberList();
}

// A headless client that has no table (iDesk 0) follows no table at all.
bool GameState::followed(int table) const {
    return !m_core.headless() || (m_core.iDesk > 0 && table == m_core.iDesk);
}

void GameState::setTableStatus(int table, qint32 from, qint32 to) {
    RoomMembers& members = m_core.members();
    // Only the searched entries are scanned, and free entries are skipped, so blanked slots never
    // change.
    for (int i = 0; i < RoomMembers::kSearched; ++i) {
        STRU_ROOMUSER& m = members.at(i);
        if (!m.isFree() && m.table == table && m.status == from) m.status = to;
    }
}

// The player's own ready reply marks the player ready and tells the plug-in under the player's own
// id.
void GameState::onReply16(const STRU_DATA&) {
    m_plugins.tellPlugin(kPluginMsgReady, 3, m_core.members().self().User.UserID);
    m_core.members().self().status = kStatusReady;
    changed();
}

void GameState::onBroadcast16(const STRU_DATA& p) {
    const TablePlace place = readTablePlace(p);
    if (!followed(place.table)) return;
    const int index = m_core.members().find(place.playerId);
    if (index >= 0) m_core.members().at(index).status = kStatusReady;
    // Other followed tables only update the list; only the player's own table hears from the
    // plug-in.
    if (m_core.iDesk > 0 && place.table == m_core.iDesk)
        m_plugins.tellPlugin(kPluginMsgReady, 3, place.playerId);
    changed();
}

void GameState::onGameStart(const STRU_DATA& p) {
    const GameStart start = readGameStart(p);
    // A start without a positive administrator id is dropped before any check or change.
    if (start.adminId <= 0) return;
    const STRU_GAMEROOM& room = m_core.thisroom();
    // Only tables 1 to tablenum exist, so table 0 or one past the last is logged and ignored.
    if (start.table < 1 || start.table > room.tablenum) {
        qWarning("room: game start at table %d, which is not in this room", start.table);
        return;
    }
    if (!followed(start.table)) return;
    STRU_ROOMUSER& self = m_core.members().self();
    // Only the player's own table gets the start frame. The guard on status keeps a watcher
    // watching.
    if (m_core.iDesk > 0 && start.table == m_core.iDesk) {
        m_plugins.sendFrame(BuildGameStartFrame(start.adminId));
        m_core.bGameStarted = true;
        if (self.status > kStatusWatching) self.status = kStatusPlaying;
    }
    // Seated and ready members at the table both become playing. The order of the two passes does
    // not matter, because neither source status is the target.
    setTableStatus(start.table, kStatusSeated, kStatusPlaying);
    setTableStatus(start.table, kStatusReady, kStatusPlaying);
    changed();
}

void GameState::onReply41(const STRU_DATA& p) {
    if (!replySucceeded(p)) return;
    m_plugins.tellPlugin(kPluginMsgGameOver, 50, m_core.members().self().User.UserID);
    STRU_ROOMUSER& self = m_core.members().self();
    // As at game start, a watcher keeps its status.
    if (self.status > kStatusWatching) self.status = kStatusSeated;
    // The game is over for the whole table (the server ended it there): the table shows idle.
    if (m_core.iDesk > 0) setTableStatus(m_core.iDesk, kStatusPlaying, kStatusSeated);
    changed();
}

void GameState::onBroadcast41(const STRU_DATA& p) {
    const TablePlace place = readTablePlace(p);
    // The same range check as a game start, 1 to tablenum.
    if (place.table < 1 || place.table > m_core.thisroom().tablenum) {
        qWarning("room: game over at table %d, which is not in this room", place.table);
        return;
    }
    if (!followed(place.table)) return;
    setTableStatus(place.table, kStatusPlaying, kStatusSeated);
    if (m_core.iDesk > 0 && place.table == m_core.iDesk)
        m_plugins.tellPlugin(kPluginMsgGameOver, 50, place.playerId);
    changed();
}

void GameState::onScores(const STRU_DATA& p, bool reply) {
    if (reply && !replySucceeded(p)) return;
    // A reply carries no table, so the player's own desk is used; a broadcast names its table.
    const qint32 table = reply ? m_core.iDesk : readTablePlace(p).table;
    if (!followed(table)) return;
    RoomMembers& members = m_core.members();
    QList<ScoreEntry> entries;
    QSet<qint64> seen;
    // Entries with a non-positive id, with no member entry, or seen already are skipped, so they
    // are neither applied nor sent.
    for (const ScoreItem& item : readScoreList(p)) {
        if (item.playerId <= 0) continue;
        const int index = members.find(item.playerId);
        if (index < 0) continue;
        // A player named twice would have its change counted twice.
        if (seen.contains(item.playerId)) continue;
        seen.insert(item.playerId);
        STRU_ROOMUSER& m = members.at(index);
        // The player's own gold before the room's profile arrived is the login's.
        if (index == 0 && m.User.UserName.isEmpty())
            m.User.Gold = m_core.context().CurrentUser.Gold;
        m.point += item.point;
        m.User.Gold += item.gold;
        // Each entry holds the change and the totals after it.
        entries.append({item.playerId, item.point, m.point, item.gold, m.User.Gold, item.prop});
    }
    // BuildScoresFrame drops the entries beyond the maximum; this only logs that it happened.
    if (entries.size() > kMaxScoreEntries)
        qWarning("room: score list for %lld players, the plug-in hears of the first %d",
                 static_cast<long long>(entries.size()), kMaxScoreEntries);
    m_plugins.sendFrame(BuildScoresFrame(entries));
    if (!m_core.headless())
        for (const ScoreEntry& e : entries) m_services.fetchProfile(e.userId, true);
    changed();

    // The callback runs before the gold check, so it hears every followed list, including one that
    // ends the game.
    if (onScoresApplied) onScoresApplied(table, entries);
    // Only scores of the player's own table can end the player's game.
    if (m_core.iDesk <= 0 || table != m_core.iDesk) return;
    const STRU_ROOMUSER& self = members.self();
    // If the player has no profile yet and is not in this list, the login's gold counts. For
    // example, with a room minimum of 1000, gold of 800 leaves the table and 1000 stays.
    const qint64 gold = self.User.UserName.isEmpty() && !seen.contains(self.User.UserID)
                            ? m_core.context().CurrentUser.Gold
                            : self.User.Gold;
    if (gold >= m_core.thisroom().roomgold) return;
    // The plug-in goes before anything that ends the table or the room.
    if (m_plugins.pluginOpen()) m_plugins.closePlugin();
    m_core.SendData(buildLeaveTable(m_core.thisroom().id, m_core.iDesk));
    m_view.showMessage(QStringLiteral("金币不足，游戏结束！"));
    // Only a reply closes the room; after a broadcast the player leaves the table but stays in the
    // room.
    if (reply) m_core.closeRoom();
}

}  // namespace velmora::hall
