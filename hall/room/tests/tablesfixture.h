/*
 * Gives the seating tests their setup: prompts that return set answers and count how often they
 * were asked, and a listener that writes each seat or table event as one line of text. The fixture
 * can place any member at a chosen seat.
 */
#pragma once
// A room client with fakes and the tables client over it: room 12 with 4 tables of 3 seats,
// the player 10001 entered and loaded.
#include <QTemporaryDir>

#include "hall/room/roomtablesclient.h"
#include "roomfakes.h"

namespace velmora::hall::test {

struct FakePrompts : SeatPrompts {
    QString password;  // the answer to the password box
    bool watch = false;
    // The counters let tests check that a question was asked, and how often.
    int passwordAsked = 0;
    int watchAsked = 0;
    QString askTablePassword() override {
        ++passwordAsked;
        return password;
    }
    bool confirmWatch() override {
        ++watchAsked;
        return watch;
    }
};

struct TablesListener : RoomTables::Listener {
    QStringList events;
    void seatChanged(int t, int s, const SeatLook& look) override {
        // arg(name, picture) fills %4 and %5 in one call; an empty seat prints as "seat 1_1 0  ".
        events << QStringLiteral("seat %1_%2 %3 %4 %5")
                      .arg(t)
                      .arg(s)
                      .arg(look.userId)
                      .arg(look.name, look.picture);
    }
    void tablePlayingChanged(int t, bool playing) override {
        events << QStringLiteral("table %1 %2").arg(t).arg(playing ? "playing" : "idle");
    }
};

class TablesFixture : public RoomClientFixture {
public:
    QTemporaryDir docs;
    FakePrompts prompts;
    // Declared after docs and prompts, so both exist before the client takes them.
    RoomTablesClient tables{core, host, host, host, prompts};

    static STRU_GAMEROOM tablesRoom() {
        STRU_GAMEROOM r = room();
        r.tablenum = 4;
        r.seatnum = 3;
        r.showdesk = true;
        return r;
    }

    TablesFixture() {
        session(docs.path() + QStringLiteral("/"));
        enterRoom(tablesRoom());
        STRU_ROOMUSER& self = core.members().self();
        self.User.UserName = QStringLiteral("alice");
        self.User.FaceNum = 2;
        self.ip = QStringLiteral("10.0.0.1");
        self.status = kStatusIdle;
        // Draws the tables once, then clears the written lines and the log so each test sees only
        // what it causes.
        tables.seating.syncTables();
        transport.written.clear();
        host.log.clear();
    }

    // A member with a profile at a place (status 3 seated unless given).
    STRU_ROOMUSER& put(int index, qint64 id, int table, int seat, qint32 status = kStatusSeated,
                       const QString& ip = QString()) {
        STRU_ROOMUSER& m = core.members().at(index);
        // The slot is reset whole so nothing from an earlier use survives; the face number is the
        // slot index and the default address 10.0.1.<index> differs per slot.
        m = STRU_ROOMUSER{};
        m.User.UserID = id;
        m.User.UserName = QStringLiteral("m%1").arg(id);
        m.User.FaceNum = static_cast<quint16>(index);
        m.status = status;
        m.table = table;
        m.seat = seat;
        m.ip = ip.isEmpty() ? QStringLiteral("10.0.1.%1").arg(index) : ip;
        return m;
    }
    QStringList sent() const { return transport.requests(); }
};

}  // namespace velmora::hall::test
