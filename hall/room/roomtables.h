#pragma once
// The tables of the current room as the tables page shows them: per table whether it has a
// password (`DeskPassword`) and whether a game runs there (`DeskPlaying`), per seat who sits
// there with the picture and name the page shows. Seats and play follow the member records
// (RoomMembers); the password flags follow the seat replies and broadcasts.
//
// A listener (the tables page) hears of every seat and table whose look changed, so that the
// page is updated from this model and never reads the members itself.

#include <QString>
#include <vector>

#include "hall/room/roomuser.h"

namespace velmora::hall {

// Longest name the page shows, in bytes of the ANSI code page (GBK).
inline constexpr int kSeatNameBytes = 14;

// One seat as the page shows it. Pictures are paths below the hall's folder.
struct SeatLook {
    qint64 userId = 0;
    QString name;
    QString picture;

    bool operator==(const SeatLook&) const = default;
};

// Table numbers and seats count from 1.
class RoomTables {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void seatChanged(int table, int seat, const SeatLook& look) = 0;
        virtual void tablePlayingChanged(int table, bool playing) = 0;
    };

    static inline const QString kEmptySeatPicture = QStringLiteral("desktop/images/nouser.png");

    void setListener(Listener* listener) { m_listener = listener; }

    // A new room: `tablenum` tables of `seatnum` seats, all empty, idle and without password.
    // Negative counts count as 0.
    void reset(int tablenum, int seatnum);
    int tablenum() const { return m_tablenum; }
    int seatnum() const { return m_seatnum; }
    bool validTable(int table) const { return table >= 1 && table <= m_tablenum; }
    bool validSeat(int seat) const { return seat >= 1 && seat <= m_seatnum; }

    // False for a table outside 1..tablenum.
    bool DeskPassword(int table) const;
    bool DeskPlaying(int table) const;
    // Ignored for a table outside 1..tablenum.
    void setDeskPassword(int table, bool on);

    // An empty look for a seat outside the room.
    SeatLook seat(int table, int seat) const;
    // People seated at the table (members with status above 2 on one of its seats).
    int seatedCount(int table) const;

    // Takes every seat and play state from the members: a member with status 3 or more at a
    // table and seat inside the room sits there (the later entry wins a seat claimed twice);
    // a table plays while a member seated there has status 5. The listener hears of changes.
    void sync(const RoomMembers& members);

private:
    size_t index(int table, int seat) const {
        return static_cast<size_t>((table - 1) * m_seatnum + (seat - 1));
    }

    Listener* m_listener = nullptr;
    int m_tablenum = 0;
    int m_seatnum = 0;
    std::vector<bool> m_password;  // tablenum + 1 entries, entry 0 unused
    std::vector<bool> m_playing;   // likewise
    std::vector<SeatLook> m_seats;
    // What each seat's look was made of: sync() makes a look again (the name cut to GBK bytes,
    // the picture) only when these changed. Every member of a room syncs on every seat change
    // in it, so a look made anew each time cost a room of bots most of their time.
    struct SeatSource {
        qint64 userId = 0;
        qint32 status = 0;
        int face = 0;
        QString name;
        bool operator==(const SeatSource&) const = default;
    };
    std::vector<SeatSource> m_sources;
};

// The tables page's body: the template once per table, "$desk" replaced by the number.
QString ExpandTablesTemplate(const QString& tableTemplate, int tablenum);
// The longest start of `name` that fits in `maxBytes` GBK bytes, never half a character.
QString CutToAnsiBytes(const QString& name, int maxBytes = kSeatNameBytes);
// "face2/N.png" for a ready or playing member, "face/N.png" otherwise.
QString SeatPicture(qint32 status, int faceNum);

}  // namespace velmora::hall
