/*
 * Turns seat-link clicks, the join button and the server's seat replies and broadcasts into
 * changes of the player's place (the core's iDesk and iSeat), of the members' table, seat and
 * status, and of the RoomTables flags. A click runs the admission rules locally, records the
 * wanted place, sets m_requestPending and sends a sit or watch request. Reply 13 or 15 then
 * confirms the place and opens the game plugin, while reply 14 and broadcast 83 take places away
 * again. Every entry point calls ensureRoom first, so a room change resizes the tables before any
 * table number is checked.
 */
#include "hall/room/tableseating.h"

#include <QSet>
#include <QStringList>

namespace velmora::hall {

using namespace velmora::protocol;

namespace {

// The player's gold: the room's profile once it arrived, the login's until then.
qint64 ownGold(const RoomMembers& members, const HallContext& ctx) {
    const STRU_ROOMUSER& self = members.self();
    return self.User.UserName.isEmpty() ? ctx.CurrentUser.Gold : self.User.Gold;
}

// Chooses the VIP level by the same rule as ownGold.
qint32 ownVipLevel(const RoomMembers& members, const HallContext& ctx) {
    const STRU_ROOMUSER& self = members.self();
    return self.User.UserName.isEmpty() ? ctx.CurrentUser.VIPLevel : self.User.VIPLevel;
}

// True as soon as one address occurs a second time; an empty or one-entry list never has a
// duplicate.
bool hasDuplicate(const QStringList& addresses) {
    QSet<QString> seen;
    for (const QString& a : addresses) {
        if (seen.contains(a)) return true;
        seen.insert(a);
    }
    return false;
}

}  // namespace

TableSeating::TableSeating(GameClientCore& core, RoomTables& tables, RoomView& view,
                           RoomServices& services, PluginHost& plugins, SeatPrompts& prompts)
    : m_core(core),
      m_tables(tables),
      m_view(view),
      m_services(services),
      m_plugins(plugins),
      m_prompts(prompts) {}

void TableSeating::install() {
    m_core.setReplyHandler(cmd::kSitDown, [this](const STRU_DATA& p) { onReply13(p); });
    m_core.setReplyHandler(cmd::kLeaveTable, [this](const STRU_DATA& p) { onReply14(p); });
    m_core.setReplyHandler(cmd::kWatch, [this](const STRU_DATA& p) { onReply15(p); });
    m_core.setBroadcastHandler(cmd::kMemberSeated,
                               [this](const STRU_DATA& p) { onBroadcast82(p); });
    m_core.setBroadcastHandler(cmd::kMemberUnseated,
                               [this](const STRU_DATA& p) { onBroadcast83(p); });
}

void TableSeating::ensureRoom() {
    const STRU_GAMEROOM& room = m_core.thisroom();
    // Unchanged id and size keep the tables, their password flags and a pending request. Any
    // difference, even entering another room of the same size, resets the tables and forgets the
    // request, which belonged to the old room.
    if (room.id == m_roomId && room.tablenum == m_tables.tablenum() &&
        room.seatnum == m_tables.seatnum())
        return;
    m_roomId = room.id;
    m_requestPending = false;
    m_tables.reset(room.tablenum, room.seatnum);
}

void TableSeating::syncTables() {
    ensureRoom();
    // The seat looks are for the tables page: a headless client keeps only the room's size and
    // the password flags.
    if (m_core.headless()) return;
    m_tables.sync(m_core.members());
}

QString TableSeating::playingMessage() const {
    return QStringLiteral("您当前正在") + QString::number(m_core.iDesk) +
           QStringLiteral("号桌进行游戏，请先退出游戏再进入其他桌！");
}

// After this, atTable is false, so the next click starts fresh.
void TableSeating::resetPlace() {
    m_core.iDesk = 0;
    m_core.iSeat = 0;
}

void TableSeating::sendLeave(qint32 table) {
    m_core.SendData(buildLeaveTable(m_core.thisroom().id, table));
}

bool TableSeating::deskLinkClicked(const QString& url) {
    if (!url.startsWith(QLatin1String("desk://"), Qt::CaseInsensitive)) return false;
    QString place = url.mid(7);
    place.remove(QLatin1Char('/'));
    const qsizetype bar = place.indexOf(QLatin1Char('_'));
    bool tableOk = false;
    bool seatOk = false;
    const int table = place.left(bar).toInt(&tableOk);
    const int seat = bar < 0 ? 0 : place.mid(bar + 1).toInt(&seatOk);
    // A link without an underscore, or with a part that is not a number, still counts as handled,
    // so the page cancels the navigation, but nothing is sent.
    if (bar < 0 || !tableOk || !seatOk) {
        qWarning("room: seat link without a table and seat ignored: %s", qPrintable(url.left(40)));
        return true;
    }
    seatClick(table, seat);
    return true;
}

void TableSeating::seatClick(int table, int seat) {
    ensureRoom();
    if (!m_tables.validTable(table) || !m_tables.validSeat(seat)) {
        qWarning("room: seat %d of table %d is not in this room", seat, table);
        return;
    }
    RoomMembers& members = m_core.members();
    const STRU_ROOMUSER& self = members.self();
    const STRU_GAMEROOM& room = m_core.thisroom();
    const STRU_GAMESETTING& setting = m_core.thisGameSetting();
    const qint64 selfId = members.self().User.UserID;

    // A player who is seated but not playing leaves the old place at once, without waiting for
    // reply 14, and the plugin closes. A player past kStatusSeated is refused instead.
    if (atTable()) {
        if (self.status > kStatusSeated) {
            m_view.showMessage(playingMessage());
            return;
        }
        sendLeave(m_core.iDesk);
        m_plugins.closePlugin();
    }
    if (!m_core.headless()) m_services.fetchProfile(selfId, false);
    // Below the room's roomgold nothing is sent and the place is cleared, even when the old table
    // was already left above.
    if (ownGold(members, m_core.context()) < room.roomgold) {
        m_view.showMessage(
            QStringLiteral("您的游戏币不足，不能进行游戏，请您转账或是充值后游戏！"));
        resetPlace();
        return;
    }
    // The wanted place is recorded before the table checks. Every refusal below clears it with
    // resetPlace, and replies 13 and 15 compare the server's place against it.
    m_core.iDesk = table;
    m_core.iSeat = seat;

    bool taken = false;
    bool forbidsSharedAddress = false;
    bool occupied = false;
    QStringList addresses;
    const qint64 games = self.wincount + self.losscount + self.peacecount;
    // Without any finished game every game so far was a flight: the rate is 100 %.
    const double fleeRate = self.fleecount <= 0 ? 0.0
                            : games > 0 ? static_cast<double>(self.fleecount) / games * 100.0
                                        : 100.0;
    // Only members on the clicked table matter. Only another member seated or playing at that seat
    // takes it; watchers only make the table occupied and add their address.
    for (int i = 0; i < RoomMembers::kSearched; ++i) {
        const STRU_ROOMUSER& m = members.at(i);
        if (m.isFree() || m.table != table) continue;
        // The player's own old place is being left (the leave request went out above).
        const bool isSelf = m.User.UserID == selfId;
        if (!isSelf && m.seat == seat && m.status > kStatusWatching) taken = true;
        // Example: 2 flights over 8 finished games give a rate of 25.0. That is above another
        // member's setfleenum of 20, so the click is refused; a player with no flights is never
        // refused here.
        if (!isSelf && m.setflee && self.fleecount > 0 && m.setfleenum < fleeRate) {
            m_view.showMessage(QStringLiteral("当前桌有人设置不和逃跑率高的人游戏！"));
            resetPlace();
            return;
        }
        // A ban on shared addresses set by anyone at the table, the player included, applies to
        // the whole table.
        if (m.setsameip) forbidsSharedAddress = true;
        if (!isSelf) {
            addresses << m.ip;
            occupied = true;
        }
    }
    // Under such a ban, the player is refused when their own non-empty address matches another
    // member's, or when two others already share one. The player's own setting.sameip below only
    // compares the others' addresses with each other.
    if (forbidsSharedAddress &&
        ((!self.ip.isEmpty() && addresses.contains(self.ip)) || hasDuplicate(addresses))) {
        m_view.showMessage(
            QStringLiteral("当前桌有人禁止两个以上的人使用同一IP，您不能进入游戏！"));
        resetPlace();
        return;
    }
    if (setting.sameip && hasDuplicate(addresses)) {
        m_view.showMessage(
            QStringLiteral("当前桌有两个以上的人使用同一IP，根据您的设置，您不能进入游戏！"));
        resetPlace();
        return;
    }
    QString typed;
    // On a table flagged as passworded, the player is asked before anything is sent. Cancelling,
    // or confirming an empty box, drops the click.
    if (m_tables.DeskPassword(table)) {
        typed = m_prompts.askTablePassword();
        if (typed.isEmpty()) {
            resetPlace();
            return;
        }
    }
    if (!taken) {
        QString passcode = typed;
        // At a table nobody else is on, a player whose setting holds a desk password sends that
        // password instead of the typed one.
        if (!occupied && setting.deskpassword && !setting.password.isEmpty())
            passcode = setting.password;
        m_requestPending = true;
        // Requests carry a 0-based seat, while iSeat and the links are 1-based; the replies are
        // checked with seatIndex + 1.
        m_core.SendData(buildSitDown(room.id, table, seat - 1, passcode));
        return;
    }
    // The seat is taken, so the click becomes a watch request. Where the room forbids watching,
    // only a VIP level above 1 may still watch.
    if (!room.enabledlook && ownVipLevel(members, m_core.context()) <= 1) {
        m_view.showMessage(QStringLiteral("当前房间禁止旁观！"));
        resetPlace();
        return;
    }
    if (!m_prompts.confirmWatch()) {
        resetPlace();
        return;
    }
    m_requestPending = true;
    m_core.SendData(buildWatch(room.id, table, seat - 1, typed));
}

std::optional<SeatChoice> TableSeating::chooseJoinSeat() const {
    const RoomMembers& members = m_core.members();
    const int tablenum = m_core.thisroom().tablenum;
    const int seatnum = m_core.thisroom().seatnum;
    // Uses the room's own sizes, not RoomTables. A room without tables or seats yields no choice.
    if (tablenum <= 0 || seatnum <= 0) return std::nullopt;
    auto atSeat = [&](int table, int seat) {
        for (int i = 0; i < RoomMembers::kSearched; ++i) {
            const STRU_ROOMUSER& m = members.at(i);
            if (!m.isFree() && m.table == table && m.seat == seat && m.status > kStatusWatching)
                return true;
        }
        return false;
    };
    int best = 0;
    int bestCount = -1;
    for (int t = 1; t <= tablenum; ++t) {
        int count = 0;
        for (int s = 1; s <= seatnum; ++s)
            if (atSeat(t, s)) ++count;
        // count < seatnum keeps full tables out, and the strict > keeps the lowest number on a
        // tie. Example: 3 tables of 4 seats holding 2, 3 and 3 players give table 2; an empty room
        // gives table 1, seat 1.
        if (count < seatnum && count > bestCount) {
            best = t;
            bestCount = count;
        }
    }
    if (best == 0) return std::nullopt;
    for (int s = 1; s <= seatnum; ++s)
        if (!atSeat(best, s)) return SeatChoice{best, s};
    return std::nullopt;
}

void TableSeating::joinClick() {
    ensureRoom();
    // Unlike seatClick, the join button does not leave a current place: any place, seated or
    // playing, is refused.
    if (atTable()) {
        m_view.showMessage(playingMessage());
        return;
    }
    const std::optional<SeatChoice> choice = chooseJoinSeat();
    if (!choice) {
        m_view.showMessage(QStringLiteral("没有空闲的桌子，请稍后再试！"));
        return;
    }
    m_core.iDesk = choice->table;
    m_core.iSeat = choice->seat;
    m_requestPending = true;
    // No passcode, password prompt, gold check, flight check or address check goes with this
    // request.
    m_core.SendData(buildSitDown(m_core.thisroom().id, choice->table, choice->seat - 1));
}

void TableSeating::failSeatReply(const STRU_DATA& p, const QString& otherError) {
    // setDeskPassword reads iDesk, so it must run before resetPlace clears the place. Afterwards
    // the next click on that table asks for the password.
    if (replyError(p) == err::kWrongPassword) {
        m_view.showMessage(QStringLiteral("桌子密码有误。"));
        m_tables.setDeskPassword(m_core.iDesk, true);
    } else {
        m_view.showMessage(otherError);
    }
    resetPlace();
}

void TableSeating::openPluginAtSeat() {
    // If the plugin fails to open, the place is not cleared here; onReply14 clears it once the
    // leave is confirmed.
    if (!m_plugins.openPlugin()) {
        m_view.showMessage(QStringLiteral("创建游戏失败。"));
        sendLeave(m_core.iDesk);
        return;
    }
    syncTables();
    m_view.refreshMemberList();
    m_plugins.sendTableListToPlugin();
}

void TableSeating::onReply13(const STRU_DATA& p) {
    ensureRoom();
    // Any answer ends the pending request, so a later leave reply may again clear the place.
    m_requestPending = false;
    if (!replySucceeded(p)) {
        failSeatReply(p, QStringLiteral("游戏已经开始，不能进入游戏。"));
        return;
    }
    const TablePlace place = readTablePlace(p);
    // Self is marked seated before the server's place is compared. A mismatch therefore keeps this
    // entry but opens no plugin, whereas reply 15 leaves self untouched on a mismatch.
    STRU_ROOMUSER& self = m_core.members().self();
    self.status = kStatusSeated;
    self.table = m_core.iDesk;
    self.seat = m_core.iSeat;
    if (place.table != m_core.iDesk) {
        m_view.showMessage(QStringLiteral("桌子号错误。"));
    } else if (place.seatIndex + 1 != m_core.iSeat) {
        m_view.showMessage(QStringLiteral("座位号错误。"));
    } else {
        // The reply's flag replaces the table's flag, so it clears the flag when the server
        // reports no passcode.
        m_tables.setDeskPassword(m_core.iDesk, place.passcode);
        openPluginAtSeat();
    }
    syncTables();
}

void TableSeating::onReply14(const STRU_DATA& p) {
    ensureRoom();
    // After a failed leave, the place and the plugin stay as they are.
    if (!replySucceeded(p)) return;
    RoomMembers& members = m_core.members();
    const TablePlace place = readTablePlace(p);
    for (int i = 0; i < RoomMembers::kSearched; ++i) {
        STRU_ROOMUSER& m = members.at(i);
        if (!m.isFree() && m.table == m_core.iDesk && m.status == kStatusPlaying)
            m.status = kStatusSeated;
    }
    m_tables.setDeskPassword(place.table, place.passcode);
    if (m_plugins.pluginOpen()) m_plugins.closePlugin();
    // The player is off the table now, unless a new place was asked for meanwhile.
    if (!m_requestPending) {
        STRU_ROOMUSER& self = members.self();
        // Example: moving from table 3 to table 5 sends leave 3, then sit 5. If this reply arrives
        // while the sit is pending, the player keeps iDesk 5. If reply 13 came first, self.table
        // is already 5, not 3, so the new place is kept as well.
        if (self.table == place.table || self.table == 0) {
            self.status = kStatusIdle;
            self.table = 0;
            self.seat = 0;
            resetPlace();
        }
    }
    syncTables();
    m_view.refreshMemberList();
}

void TableSeating::onReply15(const STRU_DATA& p) {
    ensureRoom();
    m_requestPending = false;
    if (!replySucceeded(p)) {
        failSeatReply(p, QStringLiteral("进入桌子失败。"));
        return;
    }
    const TablePlace place = readTablePlace(p);
    // A mismatch returns before self changes and before the plugin opens, and the wanted place
    // stays in iDesk and iSeat.
    if (place.table != m_core.iDesk) {
        m_view.showMessage(QStringLiteral("桌子号错误。"));
        return;
    }
    if (place.seatIndex + 1 != m_core.iSeat) {
        m_view.showMessage(QStringLiteral("座位号错误。"));
        return;
    }
    STRU_ROOMUSER& self = m_core.members().self();
    self.status = kStatusWatching;
    self.table = m_core.iDesk;
    self.seat = m_core.iSeat;
    openPluginAtSeat();
    syncTables();
}

void TableSeating::onBroadcast82(const STRU_DATA& p) {
    ensureRoom();
    const TablePlace place = readTablePlace(p);
    // An unknown player changes no member, but the tables and the list are still refreshed. A
    // place outside this room is ignored entirely, with no refresh.
    const int index = m_core.members().find(place.playerId);
    if (index >= 0) {
        if (!m_tables.validTable(place.table) || !m_tables.validSeat(place.seatIndex + 1)) {
            qWarning("room: seat %d of table %d from the server is not in this room",
                     place.seatIndex + 1, place.table);
            return;
        }
        STRU_ROOMUSER& m = m_core.members().at(index);
        m.table = place.table;
        m.status = place.state;
        m.seat = place.seatIndex + 1;
        // This broadcast can only set a table's password flag; broadcast 83 and the replies clear
        // it.
        if (place.passcode) m_tables.setDeskPassword(place.table, true);
    }
    syncTables();
    m_view.refreshMemberList();
    m_plugins.sendTableListToPlugin();
}

void TableSeating::onBroadcast83(const STRU_DATA& p) {
    ensureRoom();
    const TablePlace place = readTablePlace(p);
    RoomMembers& members = m_core.members();
    const qint64 selfId = members.self().User.UserID;
    // The player's own leave closes the plugin first, even when the member is not in the list.
    if (place.playerId == selfId) m_plugins.closePlugin();
    const int index = members.find(place.playerId);
    if (index < 0) {
        m_view.refreshMemberList();
        return;
    }
    STRU_ROOMUSER& m = members.at(index);
    // Table, seat and status are copied first because the entry is cleared at the end and the
    // steps in between need the old values.
    const int table = m.table;
    const int seat = m.seat;
    const qint32 status = m.status;
    // Here passcode clears the flag of the table being left, the opposite of broadcast 82.
    if (place.passcode) m_tables.setDeskPassword(table, false);
    if (m_core.iDesk > 0 && table == m_core.iDesk && place.playerId != selfId) {
        m_plugins.tellPlugin(kPluginMsgMemberLeft, 0, place.playerId);
        if (status == kStatusPlaying) m_plugins.tellPlugin(kPluginMsgGameOver, 50, place.playerId);
    }
    STRU_ROOMUSER& self = members.self();
    // Only a seated or playing member leaving exactly the watched seat counts; other watchers
    // leaving do not.
    if (self.status == kStatusWatching && status > kStatusWatching && table == m_core.iDesk &&
        seat == m_core.iSeat) {
        // The watched player left: so does the watcher.
        sendLeave(m_core.iDesk);
        m_plugins.closePlugin();
    }
    // A headless client follows play at its own table only (GameState).
    if (table > 0 && (!m_core.headless() || table == m_core.iDesk)) {
        for (int i = 0; i < RoomMembers::kSearched; ++i) {
            STRU_ROOMUSER& other = members.at(i);
            if (!other.isFree() && other.table == table && other.status == kStatusPlaying)
                other.status = kStatusSeated;
        }
    }
    m.status = place.state;
    m.table = 0;
    m.seat = 0;
    // A leave of slot 0 also clears the player's own place.
    if (index == 0) resetPlace();
    syncTables();
    m_view.refreshMemberList();
}

}  // namespace velmora::hall
