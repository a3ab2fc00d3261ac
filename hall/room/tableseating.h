#pragma once
// Sitting down and watching: the seat links of the tables page ("desk://" t "_" s) with their
// rules (own table, gold, flee rate, shared addresses, table password, watching), the join
// button, replies 13, 14 and 15 and broadcasts 82 and 83. It keeps the room's RoomTables in
// step with the members after every change.
//
// Single-threaded, on the hall's UI thread, like the core it registers with.

#include <QString>
#include <optional>

#include "hall/room/gameclientcore.h"
#include "hall/room/roomtables.h"

namespace velmora::hall {

// The questions a seat click may ask. Called from a click, never from a packet handler.
class SeatPrompts {
public:
    virtual ~SeatPrompts() = default;
    // Input box "密码提示" / "进入此桌需要密码，请输入密码："; empty when cancelled.
    virtual QString askTablePassword() = 0;
    // "当前牌桌有人游戏，您要旁观吗？" with OK and Cancel, Cancel the default; true for OK.
    virtual bool confirmWatch() = 0;
};

struct SeatChoice {
    int table = 0;
    int seat = 0;
    bool operator==(const SeatChoice&) const = default;
};

class TableSeating {
public:
    TableSeating(GameClientCore& core, RoomTables& tables, RoomView& view, RoomServices& services,
                 PluginHost& plugins, SeatPrompts& prompts);

    // Registers the handlers of replies 13, 14, 15 and broadcasts 82, 83 with the core.
    void install();

    // A navigation of the tables page. True when it was a seat link (always cancelled).
    bool deskLinkClicked(const QString& url);
    void seatClick(int table, int seat);
    // The join button "加入".
    void joinClick();
    // Where the join button would sit the player: the fullest table with a free seat (the lowest
    // number on a tie), its lowest free seat. Nothing when every seat is taken.
    std::optional<SeatChoice> chooseJoinSeat() const;

    // Sizes the tables for the current room when the room changed; the page calls it when it
    // builds the tables.
    void ensureRoom();
    const STRU_GAMEROOM& room() const { return m_core.thisroom(); }
    // After a change of the members: seats and backgrounds follow.
    void syncTables();

    void onReply13(const STRU_DATA& p);
    void onReply14(const STRU_DATA& p);
    void onReply15(const STRU_DATA& p);
    void onBroadcast82(const STRU_DATA& p);
    void onBroadcast83(const STRU_DATA& p);

private:
    bool atTable() const { return m_core.iDesk != 0 || m_core.iSeat != 0; }
    QString playingMessage() const;
    void resetPlace();
    void failSeatReply(const STRU_DATA& p, const QString& otherError);
    void openPluginAtSeat();
    void sendLeave(qint32 table);

    GameClientCore& m_core;
    RoomTables& m_tables;
    RoomView& m_view;
    RoomServices& m_services;
    PluginHost& m_plugins;
    SeatPrompts& m_prompts;
    qint32 m_roomId = 0;
    // A sit or watch request is on its way: a leave reply that arrives meanwhile is about the
    // old place and must not forget the new one.
    bool m_requestPending = false;
};

}  // namespace velmora::hall
