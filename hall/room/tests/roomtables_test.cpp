/*
 * Checks the room's table model. One part is the page template, repeated once per table with $desk
 * replaced by the table's number. Another is the cutting of member names to fourteen GBK bytes.
 * The rest covers RoomTables, which takes seats from a RoomMembers list on each sync and tells its
 * listener only what changed. The listener records each change as a line such as "seat 1_1 1 name
 * face/7.png" or "table 2 playing". Tables and seats outside the room are checked to be ignored.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tablesfixture.h"

using namespace velmora::hall;
using namespace velmora::hall::test;

// In "$desk_1" only $desk is replaced, so table 2 gives "2_1". Zero tables give an empty page.
TEST(TablesTemplate, ExpandsEveryPlaceholderOncePerTable) {
    struct Case {
        const char* name;
        QString tableTemplate;
        int tablenum;
        QString page;
    } cases[] = {
        {"two placeholders", QStringLiteral("<a href=\"desk://$desk_1\" id=bg_$desk>"), 3,
         QStringLiteral("<a href=\"desk://1_1\" id=bg_1><a href=\"desk://2_1\" id=bg_2><a "
                        "href=\"desk://3_1\" id=bg_3>")},
        {"no placeholder: identical copies", QStringLiteral("<p>x</p>"), 3,
         QStringLiteral("<p>x</p><p>x</p><p>x</p>")},
        {"two-digit tables", QStringLiteral("[$desk]"), 11,
         QStringLiteral("[1][2][3][4][5][6][7][8][9][10][11]")},
        {"no tables", QStringLiteral("$desk"), 0, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandTablesTemplate(c.tableTemplate, c.tablenum), c.page) << c.name;
}

// Names are cut by GBK byte count, where ASCII takes one byte and these Chinese characters two. A
// character that would cross byte fourteen is dropped whole. For example, "abcdefghijklm王" is 13 +
// 2 = 15 bytes, so 王 goes, while "abcdefghijkl王x" is 12 + 2 + 1, so only x goes.
TEST(TablesNames, CutToFourteenGbkBytesOnACharacterBoundary) {
    struct Case {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("alice"), QStringLiteral("alice")},
        {QStringLiteral("abcdefghijklmnop"), QStringLiteral("abcdefghijklmn")},
        {QStringLiteral("斗地主高手小王子来了"), QStringLiteral("斗地主高手小王")},  // 7 × 2 bytes
        {QStringLiteral("abcdefghijklm王"),
         QStringLiteral("abcdefghijklm")},  // 王 would need bytes 14 and 15
        {QStringLiteral("abcdefghijkl王x"), QStringLiteral("abcdefghijkl王")},
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(CutToAnsiBytes(c.name), c.shown) << c.name.toStdString();
}

TEST(TablesModel, SeatsFollowTheMembersAndTheListenerHearsOnlyChanges) {
    RoomMembers members;
    RoomTables tables;
    TablesListener listener;
    tables.setListener(&listener);
    // Two tables of three seats, so table 3 and seat 4 fall outside the room.
    tables.reset(2, 3);
    auto place = [&](int i, qint64 id, int t, int s, qint32 status) {
        STRU_ROOMUSER& m = members.at(i);
        m.User.UserID = id;
        m.User.UserName = QStringLiteral("斗地主高手小王子");
        m.User.FaceNum = 7;
        m.table = t;
        m.seat = s;
        m.status = status;
    };
    // Only members 0 and 2 are reported. Member 1 is watching, members 3 and 4 are outside the
    // room and member 5 is at table -1. Each reported name is cut to seven two-byte characters.
    place(0, 1, 1, 1, kStatusSeated);
    place(1, 2, 1, 2, kStatusWatching);  // watchers sit on no seat
    place(2, 3, 2, 3, kStatusPlaying);
    place(3, 4, 3, 1, kStatusSeated);  // table 3 is not in this room
    place(4, 5, 2, 4, kStatusSeated);  // nor is seat 4
    place(5, 6, -1, 1, kStatusSeated);
    tables.sync(members);
    // A seated member's face is face/N.png and a playing member's is face2/N.png. The playing
    // member also marks table 2 as playing.
    EXPECT_EQ(listener.events, (QStringList{QStringLiteral("seat 1_1 1 斗地主高手小王 face/7.png"),
                                            QStringLiteral("seat 2_3 3 斗地主高手小王 face2/7.png"),
                                            QStringLiteral("table 2 playing")}));
    EXPECT_EQ(tables.seatedCount(1), 1);
    EXPECT_TRUE(tables.DeskPlaying(2));

    listener.events.clear();
    // A second sync with nothing changed must report nothing.
    tables.sync(members);
    EXPECT_TRUE(listener.events.isEmpty());

    // Member 2 going from playing to seated changes both its face and its table's state. Clearing
    // member 0 empties seat 1_1, which is reported with user 0 and no name or face.
    members.at(2).status = kStatusSeated;
    members.at(0) = STRU_ROOMUSER{};
    tables.sync(members);
    EXPECT_EQ(listener.events, (QStringList{QStringLiteral("seat 1_1 0  "),
                                            QStringLiteral("seat 2_3 3 斗地主高手小王 face/7.png"),
                                            QStringLiteral("table 2 idle")}));
}

// A seat's look is made again only when what it shows changed (the model keeps what it made it
// of): every part of it still reaches the listener when it changes alone.
TEST(TablesModel, EachPartOfASeatChangedAloneIsHeard) {
    RoomMembers members;
    RoomTables tables;
    TablesListener listener;
    tables.setListener(&listener);
    tables.reset(1, 3);
    STRU_ROOMUSER& m = members.at(0);
    m.User.UserID = 9;
    m.User.FaceNum = 2;
    m.table = 1;
    m.seat = 2;
    m.status = kStatusSeated;
    tables.sync(members);
    // Each change is applied on top of the ones before, so the expected lines carry earlier
    // changes forward. Moving seats reports the old seat emptied before the new one filled, and
    // ready uses the face2 picture just like playing.
    const struct {
        std::function<void()> change;
        QString heard;
    } cases[] = {
        {[&] { m.User.UserName = QStringLiteral("bob"); }, "seat 1_2 9 bob face/2.png"},
        {[&] { m.User.FaceNum = 5; }, "seat 1_2 9 bob face/5.png"},
        {[&] { m.status = kStatusReady; }, "seat 1_2 9 bob face2/5.png"},
        {[&] { m.User.UserID = 10; }, "seat 1_2 10 bob face2/5.png"},
        {[&] { m.seat = 3; }, "seat 1_2 0  |seat 1_3 10 bob face2/5.png"},
    };
    for (const auto& c : cases) {
        listener.events.clear();
        c.change();
        tables.sync(members);
        EXPECT_EQ(listener.events.join(QLatin1Char('|')), c.heard);
    }
}

TEST(TablesModel, TableNumbersOutsideTheRoomTouchNothing) {
    RoomTables tables;
    tables.reset(3, 3);
    // -1, 0 and numbers past the table count all lie outside the room. A password set on them must
    // not stick, and every read gives an empty or false value.
    for (int t : {-1, 0, 4, 1000000}) {
        tables.setDeskPassword(t, true);
        EXPECT_FALSE(tables.DeskPassword(t)) << t;
        EXPECT_FALSE(tables.DeskPlaying(t)) << t;
        EXPECT_EQ(tables.seat(t, 1), SeatLook{}) << t;
        EXPECT_EQ(tables.seatedCount(t), 0) << t;
    }
    // Seats run from 1 to the seat count, so 0 and 4 fall outside a three-seat table.
    EXPECT_EQ(tables.seat(1, 0), SeatLook{});
    EXPECT_EQ(tables.seat(1, 4), SeatLook{});
    tables.setDeskPassword(3, true);
    EXPECT_TRUE(tables.DeskPassword(3));
    // A negative table count gives zero tables and drops the password set on table 3.
    tables.reset(-2, 3);
    EXPECT_EQ(tables.tablenum(), 0);
    EXPECT_FALSE(tables.DeskPassword(1));
}
