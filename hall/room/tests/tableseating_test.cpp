/*
 * Drives the seating client of the fixture's room (12, four tables of three seats) through clicks,
 * desk links, the join button, server replies and broadcasts. Each test checks what the client
 * sends, what it shows and where it leaves the player. Clicks and links go through seatClick or
 * deskLinkClicked and are judged by the request lines the fake transport records: seats count from
 * 1 on screen and seatindex from 0 on the wire. The SeatReplies tests first leave a sit pending at
 * table 1 seat 2, then feed replies with reply() and broadcasts with broadcast(). They read back
 * members, seats, password flags and listener events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tablesfixture.h"

using namespace velmora::hall;
using namespace velmora::hall::test;

namespace {

// Expected whenever the player already holds table 2, whether playing there or only with iDesk
// set; the text names table 2, so it fits only setups that put the player there.
const QString kPlayingAt2 = QStringLiteral("您当前正在2号桌进行游戏，请先退出游戏再进入其他桌！");

// One click scenario: setup changes a fresh fixture, the click goes to table and seat (both
// counted from 1), sent lists every request line expected in order, and message is the single box
// expected.
struct SeatCase {
    const char* name;
    std::function<void(TablesFixture&)> setup;
    int table;
    int seat;
    QStringList sent;
    QString message;  // empty: none
};

// thisroom() only hands out a const reference, so the cast is how a test edits the room's minimum
// gold in place.
void setGold(TablesFixture& f, qint64 gold, qint32 roomgold) {
    f.core.members().self().User.Gold = gold;
    const_cast<STRU_GAMEROOM&>(f.core.thisroom()).roomgold = roomgold;
}

}  // namespace

TEST(SeatClick, FollowsTheSeatRules) {
    using F = TablesFixture;
    // Seat 2 at table 1 becomes seatindex=1 on the wire: the index sent is the clicked seat minus
    // one.
    const SeatCase cases[] = {
        {"free seat at an empty table",
         [](F&) {},
         1,
         2,
         {QStringLiteral("13|roomid=12&tableid=1&seatindex=1")},
         {}},
        {"gold below the minimum",
         [](F& f) { setGold(f, 99, 100); },
         1,
         1,
         {},
         QStringLiteral("您的游戏币不足，不能进行游戏，请您转账或是充值后游戏！")},
        {"gold exactly at the minimum",
         [](F& f) { setGold(f, 100, 100); },
         1,
         1,
         {QStringLiteral("13|roomid=12&tableid=1&seatindex=0")},
         {}},
        {"flee rate above a member's limit",
         [](F& f) {
             // 3 flights over 6 finished games is 50 %, above the seated member's limit of 40, so
             // the sit is refused.
             f.core.members().self().fleecount = 3;
             f.core.members().self().wincount = 6;  // 50 %
             STRU_ROOMUSER& m = f.put(1, 20001, 1, 1);
             m.setflee = true;
             m.setfleenum = 40;
         },
         1,
         2,
         {},
         QStringLiteral("当前桌有人设置不和逃跑率高的人游戏！")},
        {"flee rate within a member's limit",
         [](F& f) {
             // Losses count as finished games just as wins do: 3 over 6 is again 50 %, now under
             // the limit of 60, so the request goes out.
             f.core.members().self().fleecount = 3;
             f.core.members().self().losscount = 6;
             STRU_ROOMUSER& m = f.put(1, 20001, 1, 1);
             m.setflee = true;
             m.setfleenum = 60;
         },
         1,
         2,
         {QStringLiteral("13|roomid=12&tableid=1&seatindex=1")},
         {}},
        {"no flight never stopped by a flee setting",
         [](F& f) {
             // The player has no flights at all, so even a limit of 0 lets the sit through.
             STRU_ROOMUSER& m = f.put(1, 20001, 1, 1);
             m.setflee = true;
             m.setfleenum = 0;
         },
         1,
         2,
         {QStringLiteral("13|roomid=12&tableid=1&seatindex=1")},
         {}},
        {"flights without a finished game count as 100 %",
         [](F& f) {
             // 2 flights with no win or loss count as 100 %, above the limit of 99.
             f.core.members().self().fleecount = 2;
             STRU_ROOMUSER& m = f.put(1, 20001, 1, 1);
             m.setflee = true;
             m.setfleenum = 99;
         },
         1,
         2,
         {},
         QStringLiteral("当前桌有人设置不和逃跑率高的人游戏！")},
        {"shared address forbidden: the player's own",
         [](F& f) {
             f.put(1, 20001, 1, 1, kStatusSeated, QStringLiteral("10.0.0.1")).setsameip = true;
         },
         1,
         2,
         {},
         QStringLiteral("当前桌有人禁止两个以上的人使用同一IP，您不能进入游戏！")},
        {"shared address forbidden: two others share one",
         [](F& f) {
             // The shared address need not involve the player: a member watching at the table
             // counts as well, sharing it with the seated member who forbids it.
             f.put(1, 20001, 1, 1, kStatusSeated, QStringLiteral("10.9.9.9")).setsameip = true;
             f.put(2, 20002, 1, 3, kStatusWatching, QStringLiteral("10.9.9.9"));
         },
         1,
         2,
         {},
         QStringLiteral("当前桌有人禁止两个以上的人使用同一IP，您不能进入游戏！")},
        {"the player's own setting refuses a shared address",
         [](F& f) {
             // sameip in the player's own game setting refuses a table where two others share an
             // address, with a different message from the member-set case.
             STRU_GAMESETTING s = f.core.thisGameSetting();
             s.sameip = true;
             f.core.setGameSetting(s);
             f.put(1, 20001, 1, 1, kStatusSeated, QStringLiteral("10.9.9.9"));
             f.put(2, 20002, 1, 3, kStatusSeated, QStringLiteral("10.9.9.9"));
         },
         1,
         2,
         {},
         QStringLiteral("当前桌有两个以上的人使用同一IP，根据您的设置，您不能进入游戏！")},
        {"the player's own setting with distinct addresses",
         [](F& f) {
             // put without an address gives each member 10.0.1.<index>, so the addresses differ
             // and the setting lets the sit through.
             STRU_GAMESETTING s = f.core.thisGameSetting();
             s.sameip = true;
             f.core.setGameSetting(s);
             f.put(1, 20001, 1, 1);
             f.put(2, 20002, 1, 3);
         },
         1,
         2,
         {QStringLiteral("13|roomid=12&tableid=1&seatindex=1")},
         {}},
        {"password table: the typed password goes along, encoded",
         [](F& f) {
             // The seated member makes the table occupied; the typed answer travels as passcode,
             // with & percent-encoded to %26 so it cannot split the request's fields.
             f.put(1, 20001, 1, 1);
             f.tables.tables.setDeskPassword(1, true);
             f.prompts.password = QStringLiteral("p&w");
         },
         1,
         2,
         {QStringLiteral("13|roomid=12&tableid=1&seatindex=1&passcode=p%26w")},
         {}},
        {"password table: no answer",
         [](F& f) {
             // The fake answers an empty password by default, which counts as cancelling: nothing
             // is sent and no box appears.
             f.put(1, 20001, 1, 1);
             f.tables.tables.setDeskPassword(1, true);
         },
         1,
         2,
         {},
         {}},
        {"the player protects an empty table",
         [](F& f) {
             // With deskpassword set, opening an empty table sends the player's own password as
             // passcode.
             STRU_GAMESETTING s = f.core.thisGameSetting();
             s.deskpassword = true;
             s.password = QStringLiteral("mine");
             f.core.setGameSetting(s);
         },
         3,
         1,
         {QStringLiteral("13|roomid=12&tableid=3&seatindex=0&passcode=mine")},
         {}},
        {"the player's protection does not apply to an occupied table",
         [](F& f) {
             STRU_GAMESETTING s = f.core.thisGameSetting();
             s.deskpassword = true;
             s.password = QStringLiteral("mine");
             f.core.setGameSetting(s);
             // One member at table 3 makes it occupied, so the player's own password is not
             // attached.
             f.put(1, 20001, 3, 3);
         },
         3,
         1,
         {QStringLiteral("13|roomid=12&tableid=3&seatindex=0")},
         {}},
        {"seat taken in a room without watching",
         [](F& f) { f.put(1, 20001, 2, 2); },
         2,
         2,
         {},
         QStringLiteral("当前房间禁止旁观！")},
        {"seat taken: a VIP may watch where watching is off",
         [](F& f) {
             // The room keeps watching off, yet with VIP level 2 the player is offered the watch;
             // agreeing sends a 15 request at the taken seat.
             f.put(1, 20001, 2, 2);
             f.core.members().self().User.VIPLevel = 2;
             f.prompts.watch = true;
         },
         2,
         2,
         {QStringLiteral("15|roomid=12&tableid=2&seatindex=1")},
         {}},
        {"seat taken: watching declined",
         [](F& f) {
             // Watching is on, but the fake declines the watch question by default, so nothing
             // goes out and no box appears.
             f.put(1, 20001, 2, 2);
             const_cast<STRU_GAMEROOM&>(f.core.thisroom()).enabledlook = true;
         },
         2,
         2,
         {},
         {}},
        {"password table with one member: password, then watch",
         [](F& f) {
             // Both questions run in order: the password is asked first and travels with the watch
             // request.
             f.put(1, 20001, 2, 2);
             const_cast<STRU_GAMEROOM&>(f.core.thisroom()).enabledlook = true;
             f.tables.tables.setDeskPassword(2, true);
             f.prompts.password = QStringLiteral("pw");
             f.prompts.watch = true;
         },
         2,
         2,
         {QStringLiteral("15|roomid=12&tableid=2&seatindex=1&passcode=pw")},
         {}},
        {"playing at the own table",
         [](F& f) {
             // Slot 0 is the player's own entry (id 10001); playing at iDesk 2 refuses any click
             // and iDesk stays 2.
             f.put(0, 10001, 2, 1, kStatusPlaying);
             f.core.iDesk = 2;
             f.core.iSeat = 1;
         },
         2,
         3,
         {},
         kPlayingAt2},
        {"seated elsewhere: leaves that table first",
         [](F& f) {
             // Only seated, not playing: one click sends the leave for table 2 (14) before the sit
             // at the new place (13).
             f.put(0, 10001, 2, 1, kStatusSeated);
             f.core.iDesk = 2;
             f.core.iSeat = 1;
         },
         1,
         1,
         {QStringLiteral("14|roomid=12&tableid=2"),
          QStringLiteral("13|roomid=12&tableid=1&seatindex=0")},
         {}},
        {"another seat at the own table: the own old seat does not count as taken",
         [](F& f) {
             // Seat 1 at table 2 is the player's own; it is not treated as taken, so the leave and
             // the sit both go out for the same table.
             f.put(0, 10001, 2, 1, kStatusSeated);
             f.core.iDesk = 2;
             f.core.iSeat = 1;
         },
         2,
         1,
         {QStringLiteral("14|roomid=12&tableid=2"),
          QStringLiteral("13|roomid=12&tableid=2&seatindex=0")},
         {}},
        {"table outside the room", [](F&) {}, 5, 1, {}, {}},
        {"seat outside the table", [](F&) {}, 1, 4, {}, {}},
        {"seat 0", [](F&) {}, 1, 0, {}, {}},
    };
    for (const SeatCase& c : cases) {
        // A fresh fixture per case keeps every setup's members, settings and sent lines apart.
        auto f = std::make_unique<TablesFixture>();
        c.setup(*f);
        f->tables.seating.seatClick(c.table, c.seat);
        EXPECT_EQ(f->sent(), c.sent) << c.name;
        // A case with an empty message expects no box at all, not an empty one.
        EXPECT_EQ(f->host.messages, c.message.isEmpty() ? QStringList{} : QStringList{c.message})
            << c.name;
        // A click with nothing sent, or one ending on a leave, puts the player at no table; the
        // playing case keeps iDesk 2 from its setup and is skipped. Any other click records the
        // asked place in iDesk and iSeat before a reply arrives.
        if (f->sent().isEmpty() || f->sent().last().startsWith(QLatin1String("14|"))) {
            // Refused: the player is at no new place.
            if (c.message != kPlayingAt2) EXPECT_EQ(f->core.iDesk, 0) << c.name;
        } else {
            EXPECT_EQ(f->core.iDesk, c.table) << c.name;
            EXPECT_EQ(f->core.iSeat, c.seat) << c.name;
        }
    }
}

TEST(SeatClick, SeatLinksAreParsedAndAlwaysCancelled) {
    struct Case {
        const char* url;
        bool handled;
        QStringList sent;
    } cases[] = {
        {"desk://1_2", true, {QStringLiteral("13|roomid=12&tableid=1&seatindex=1")}},
        {"desk://4_3/", true, {QStringLiteral("13|roomid=12&tableid=4&seatindex=2")}},
        {"DESK://2_1", true, {QStringLiteral("13|roomid=12&tableid=2&seatindex=0")}},
        {"desk://99_1", true, {}},
        {"desk://2147483648_1", true, {}},
        {"desk://x_1", true, {}},
        {"desk://12", true, {}},
        {"desk://", true, {}},
        {"file:///hall/desktop/index.htm", false, {}},
    };
    for (const auto& c : cases) {
        TablesFixture f;
        EXPECT_EQ(f.tables.seating.deskLinkClicked(QString::fromLatin1(c.url)), c.handled) << c.url;
        EXPECT_EQ(f.sent(), c.sent) << c.url;
    }
}

// The join button picks the table with a free seat that has the most seated members, ties going to
// the lower table, and its lowest free seat; in the second case tables 2 and 3 both hold 3 of 4,
// so table 2 and its free seat 3 win.
TEST(JoinButton, ChoosesTheFullestTableWithAFreeSeat) {
    struct Case {
        const char* name;
        int seatnum;
        QList<QList<int>> taken;  // per table, the seats taken
        std::optional<SeatChoice> choice;
    } cases[] = {
        {"all empty", 4, {{}, {}, {}}, SeatChoice{1, 1}},
        {"2, 3 and 3 of four seats", 4, {{1, 2}, {1, 2, 4}, {1, 2, 3}}, SeatChoice{2, 3}},
        {"a full table is passed over", 3, {{1, 2, 3}, {2}, {}}, SeatChoice{2, 1}},
        {"every seat taken", 2, {{1, 2}, {1, 2}, {1, 2}}, std::nullopt},
    };
    for (const auto& c : cases) {
        TablesFixture f;
        auto& room = const_cast<STRU_GAMEROOM&>(f.core.thisroom());
        room.tablenum = 3;
        room.seatnum = c.seatnum;
        // Slot 0 is the player, so members start at slot 1; each taken seat uses the next slot and
        // id 20000 plus the slot.
        int index = 1;
        for (int t = 0; t < c.taken.size(); ++t)
            for (int s : c.taken[t]) f.put(index, 20000 + index, t + 1, s), ++index;
        // If this watcher counted, the all-empty case would pick seat 2 of table 1 instead of seat
        // 1.
        f.put(index, 29999, 1, 1, kStatusWatching);  // watchers take no seat
        EXPECT_EQ(f.tables.seating.chooseJoinSeat(), c.choice) << c.name;
        f.tables.seating.joinClick();
        if (c.choice) {
            // joinClick sends the chosen place with seatindex one below the seat and records the
            // table in iDesk.
            EXPECT_EQ(f.sent(), QStringList{QStringLiteral("13|roomid=12&tableid=%1&seatindex=%2")
                                                .arg(c.choice->table)
                                                .arg(c.choice->seat - 1)})
                << c.name;
            EXPECT_EQ(f.core.iDesk, c.choice->table) << c.name;
        } else {
            // With no free seat anywhere nothing is sent and one box tells the player.
            EXPECT_TRUE(f.sent().isEmpty()) << c.name;
            EXPECT_EQ(f.host.messages, QStringList{QStringLiteral("没有空闲的桌子，请稍后再试！")})
                << c.name;
        }
    }
}

// iDesk 2 alone, with the player still idle in the member list, is enough to refuse the join
// button.
TEST(JoinButton, RefusesWhileThePlayerIsAtATable) {
    TablesFixture f;
    f.core.iDesk = 2;
    f.tables.seating.joinClick();
    EXPECT_TRUE(f.sent().isEmpty());
    EXPECT_EQ(f.host.messages, QStringList{kPlayingAt2});
}

// The listener is registered and table 1 seat 2 clicked in SetUp, so each test starts with a
// pending sit as a live session would; clearing the written lines leaves only what the test itself
// causes.
class SeatReplies : public ::testing::Test, public TablesFixture {
protected:
    TablesListener listener;
    void SetUp() override {
        tables.tables.setListener(&listener);
        tables.seating.seatClick(1, 2);
        transport.written.clear();
    }
};

TEST_F(SeatReplies, SitDownSeatsThePlayerAndOpensThePlugin) {
    // passcode=1 marks table 1 as protected; seatindex 1 means seat 2, matching the pending click,
    // so the plugin opens and the listener hears the player's name and face 2.
    reply(13, 1, QStringLiteral("roomid=12&tableid=1&seatindex=1&passcode=1"));
    const STRU_ROOMUSER& self = core.members().self();
    EXPECT_EQ(self.status, kStatusSeated);
    EXPECT_EQ(self.table, 1);
    EXPECT_EQ(self.seat, 2);
    EXPECT_TRUE(host.plugin);
    EXPECT_TRUE(host.log.contains(QStringLiteral("tableList")));
    EXPECT_TRUE(tables.tables.DeskPassword(1));
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("seat 1_2 10001 alice face/2.png")});
}

// 1401 marks the table as protected even when it was not and 1402 leaves it open; every failure
// clears iDesk and iSeat and opens no plugin.
TEST_F(SeatReplies, SitDownFailures) {
    struct Case {
        qint64 errcode;
        QString message;
        bool password;
    } cases[] = {
        {1401, QStringLiteral("桌子密码有误。"), true},
        {1402, QStringLiteral("游戏已经开始，不能进入游戏。"), false},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        // Each case restarts from an unprotected table and the pending place 1, 2.
        tables.tables.setDeskPassword(1, false);
        core.iDesk = 1;
        core.iSeat = 2;
        reply(13, 0, QStringLiteral("errcode=%1").arg(c.errcode));
        EXPECT_EQ(host.messages, QStringList{c.message});
        EXPECT_EQ(tables.tables.DeskPassword(1), c.password);
        EXPECT_EQ(core.iDesk, 0);
        EXPECT_EQ(core.iSeat, 0);
        EXPECT_FALSE(host.plugin);
    }
}

TEST_F(SeatReplies, SitDownAtAnotherPlaceThanAskedOpensNothing) {
    // The pending click was table 1 seat 2: a reply for table 3 is refused on the table, then
    // table 1 with seatindex 0, seat 1, is refused on the seat.
    reply(13, 1, QStringLiteral("tableid=3&seatindex=1"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("桌子号错误。")});
    reply(13, 1, QStringLiteral("tableid=1&seatindex=0"));
    EXPECT_EQ(host.messages.last(), QStringLiteral("座位号错误。"));
    EXPECT_FALSE(host.plugin);
}

TEST_F(SeatReplies, SitDownWithoutAPluginLeavesTheTable) {
    // A plugin that fails to open makes the client give the seat back with a leave request.
    host.pluginOpens = false;
    reply(13, 1, QStringLiteral("tableid=1&seatindex=1"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("创建游戏失败。")});
    EXPECT_EQ(sent(), QStringList{QStringLiteral("14|roomid=12&tableid=1")});
}

TEST_F(SeatReplies, LeaveReplyFreesThePlayerUnlessANewPlaceWasAskedFor) {
    reply(13, 1, QStringLiteral("tableid=1&seatindex=1&passcode=1"));
    put(1, 20001, 1, 1, kStatusPlaying);
    // A click on another table: leave and sit go out together; the leave reply comes first.
    tables.seating.seatClick(3, 1);
    // The plugin closes at the click, before any reply arrives.
    EXPECT_FALSE(host.plugin);
    reply(14, 1, QStringLiteral("roomid=12&tableid=1&passcode=0"));
    // The leave reply for table 1 does not clear the new place: iDesk stays 3 while that sit is
    // pending, and passcode=0 clears table 1's protection.
    EXPECT_EQ(core.iDesk, 3);
    EXPECT_FALSE(tables.tables.DeskPassword(1));
    EXPECT_EQ(core.members().at(1).status, kStatusPlaying);  // another table than iDesk now
    reply(13, 1, QStringLiteral("tableid=3&seatindex=0&passcode=0"));
    EXPECT_EQ(core.members().self().table, 3);

    // The leave button of the plug-in: nothing asked for meanwhile.
    reply(14, 1, QStringLiteral("roomid=12&tableid=3&passcode=0"));
    // With nothing pending the player goes idle at no place, and seat 1 at table 3 returns to the
    // empty look.
    EXPECT_EQ(core.iDesk, 0);
    EXPECT_EQ(core.iSeat, 0);
    EXPECT_EQ(core.members().self().status, kStatusIdle);
    EXPECT_EQ(tables.tables.seat(3, 1), SeatLook{});
}

TEST_F(SeatReplies, WatchReply) {
    // Sets the pending place by hand, as a click on a taken seat would; seatindex 1 in the reply
    // means seat 2.
    core.iDesk = 2;
    core.iSeat = 2;
    reply(15, 1, QStringLiteral("tableid=2&seatindex=1"));
    EXPECT_EQ(core.members().self().status, kStatusWatching);
    EXPECT_EQ(core.members().self().table, 2);
    EXPECT_TRUE(host.plugin);
    EXPECT_TRUE(listener.events.isEmpty());  // a watcher takes no seat

    // Each refusal clears the pending place, so the loop sets it again before every reply.
    for (const auto& [errcode, message] :
         {std::pair{1401, "桌子密码有误。"}, std::pair{1403, "进入桌子失败。"}}) {
        host.messages.clear();
        core.iDesk = 2;
        core.iSeat = 2;
        reply(15, 0, QStringLiteral("errcode=%1").arg(errcode));
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(message)});
        EXPECT_EQ(core.iDesk, 0);
    }
    // 1401 marked table 2 as protected and 1403 left that flag as it was.
    EXPECT_TRUE(tables.tables.DeskPassword(2));
}

TEST_F(SeatReplies, SeatedBroadcastPutsTheMemberOnItsSeat) {
    // The member starts idle at no table; seatindex 2 puts it on seat 3 of table 4, msg=passcode
    // marks that table protected, and the listener gets the fixture name m20001 and face 1 from
    // slot 1.
    put(1, 20001, 0, 0, kStatusIdle);
    broadcast(
        82, QStringLiteral("playerid=20001&roomid=12&tableid=4&seatindex=2&state=3&msg=passcode"));
    EXPECT_EQ(listener.events, QStringList{QStringLiteral("seat 4_3 20001 m20001 face/1.png")});
    EXPECT_TRUE(tables.tables.DeskPassword(4));
    EXPECT_TRUE(host.log.contains(QStringLiteral("tableList")));

    // Places outside the room change nothing.
    listener.events.clear();
    // Table 5 and seatindex 3 (seat 4) lie beyond four tables of three seats, and negative values
    // are refused too; the member stays on 4, 3 throughout.
    for (const char* body : {"playerid=20001&tableid=5&seatindex=0&state=3",
                             "playerid=20001&tableid=4&seatindex=3&state=3",
                             "playerid=20001&tableid=-1&seatindex=0&state=3&msg=passcode",
                             "playerid=20001&tableid=4&seatindex=-1&state=3"}) {
        broadcast(82, QString::fromLatin1(body));
        EXPECT_EQ(core.members().at(1).table, 4) << body;
        EXPECT_EQ(core.members().at(1).seat, 3) << body;
    }
    EXPECT_TRUE(listener.events.isEmpty());
    // An unknown member: its profile is asked for, nothing else.
    broadcast(82, QStringLiteral("playerid=29999&tableid=1&seatindex=0&state=3"));
    EXPECT_TRUE(host.profiles.contains(29999));
    EXPECT_EQ(tables.tables.seat(1, 1), SeatLook{});
}

TEST_F(SeatReplies, UnseatedBroadcastAtThePlayersTable) {
    // Three players at table 1 with the player on seat 2; syncTables draws them before the events
    // are cleared.
    reply(13, 1, QStringLiteral("tableid=1&seatindex=1&passcode=1"));
    put(1, 20001, 1, 1, kStatusPlaying);
    put(2, 20002, 1, 3, kStatusPlaying);
    core.members().self().status = kStatusPlaying;
    tables.seating.syncTables();
    listener.events.clear();
    // A player leaving the own table sends two messages about 20001 to the plugin, drops the
    // others from playing to seated, sets the leaver idle at table 0, clears table 1's password
    // flag, empties seat 1 and shows the table idle.
    broadcast(83, QStringLiteral("playerid=20001&roomid=12&tableid=1&state=1&msg=passcode"));
    EXPECT_EQ(host.pluginMessages, (QList<QList<qint64>>{{12, 0, 20001}, {3, 50, 20001}}));
    EXPECT_EQ(core.members().at(2).status, kStatusSeated);
    EXPECT_EQ(core.members().self().status, kStatusSeated);
    EXPECT_EQ(core.members().at(1).status, kStatusIdle);
    EXPECT_EQ(core.members().at(1).table, 0);
    EXPECT_FALSE(tables.tables.DeskPassword(1));
    // An empty seat prints user 0 with empty name and picture, hence the two trailing spaces.
    EXPECT_TRUE(listener.events.contains(QStringLiteral("seat 1_1 0  ")));
    EXPECT_TRUE(listener.events.contains(QStringLiteral("table 1 idle")));
}

TEST_F(SeatReplies, UnseatedWatcherLeavesTheSeatsAlone) {
    // A seated member and a watcher both name seat 1 of table 4; only the watcher leaves.
    put(1, 20001, 4, 1, kStatusSeated);
    put(2, 20002, 4, 1, kStatusWatching);
    tables.seating.syncTables();
    listener.events.clear();
    broadcast(83, QStringLiteral("playerid=20002&tableid=4&state=1"));
    EXPECT_TRUE(listener.events.isEmpty());
    EXPECT_EQ(tables.tables.seat(4, 1).userId, 20001);
    EXPECT_TRUE(host.pluginMessages.isEmpty());  // not the player's table
}

TEST_F(SeatReplies, TheWatchedPlayerLeavingEndsTheWatch) {
    // The player watches member 20001 at table 2 seat 2.
    put(1, 20001, 2, 2, kStatusSeated);
    core.iDesk = 2;
    core.iSeat = 2;
    reply(15, 1, QStringLiteral("tableid=2&seatindex=1"));
    ASSERT_TRUE(host.plugin);
    transport.written.clear();
    // When the watched member leaves, the client leaves the table itself with a 14 request and
    // closes the plugin.
    broadcast(83, QStringLiteral("playerid=20001&tableid=2&state=1"));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("14|roomid=12&tableid=2")});
    EXPECT_FALSE(host.plugin);
}
