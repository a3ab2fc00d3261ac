/*
 * Keeps the look of each table and seat of the room in flat vectors and brings them up to date
 * from the member records in sync(), telling the listener only about what changed. The free
 * helpers build the tables page body, cut names to the page's GBK byte limit and choose seat
 * pictures.
 */
#include "hall/room/roomtables.h"

#include "platform/codepage/codepage.h"

namespace velmora::hall {

void RoomTables::reset(int tablenum, int seatnum) {
    m_tablenum = tablenum > 0 ? tablenum : 0;
    m_seatnum = seatnum > 0 ? seatnum : 0;
    // Flags are indexed by table number directly, so entry 0 is unused; seats are stored as one
    // row of seatnum per table. Example: reset(3, 4) gives 4 flags each and 12 seats, and index(2,
    // 3) is 1 * 4 + 2 = 6.
    m_password.assign(static_cast<size_t>(m_tablenum) + 1, false);
    m_playing.assign(static_cast<size_t>(m_tablenum) + 1, false);
    m_seats.assign(static_cast<size_t>(m_tablenum) * static_cast<size_t>(m_seatnum), SeatLook{});
    m_sources.assign(m_seats.size(), SeatSource{});
}

bool RoomTables::DeskPassword(int table) const {
    return validTable(table) && m_password[static_cast<size_t>(table)];
}

bool RoomTables::DeskPlaying(int table) const {
    return validTable(table) && m_playing[static_cast<size_t>(table)];
}

void RoomTables::setDeskPassword(int table, bool on) {
    if (validTable(table)) m_password[static_cast<size_t>(table)] = on;
}

SeatLook RoomTables::seat(int table, int seat) const {
    if (!validTable(table) || !validSeat(seat)) return {};
    return m_seats[index(table, seat)];
}

int RoomTables::seatedCount(int table) const {
    if (!validTable(table)) return 0;
    int n = 0;
    for (int s = 1; s <= m_seatnum; ++s)
        if (m_seats[index(table, s)].userId != 0) ++n;
    return n;
}

void RoomTables::sync(const RoomMembers& members) {
    // The first pass finds which member claims each seat and which tables have a playing member; a
    // later member overwrites an earlier one on the same seat.
    std::vector<const STRU_ROOMUSER*> seated(m_seats.size(), nullptr);
    std::vector<bool> playing(m_playing.size(), false);
    for (int i = 0; i < RoomMembers::kSearched; ++i) {
        const STRU_ROOMUSER& m = members.at(i);
        if (m.isFree() || m.status <= kStatusWatching) continue;
        if (!validTable(m.table) || !validSeat(m.seat)) continue;
        seated[index(m.table, m.seat)] = &m;
        if (m.status == kStatusPlaying) playing[static_cast<size_t>(m.table)] = true;
    }
    for (int t = 1; t <= m_tablenum; ++t) {
        for (int s = 1; s <= m_seatnum; ++s) {
            const size_t i = index(t, s);
            const STRU_ROOMUSER* m = seated[i];
            SeatSource source;
            if (m) source = {m->User.UserID, m->status, m->User.FaceNum, m->User.UserName};
            // A seat whose member fields are unchanged keeps its look without recomputing the name
            // and picture. A freed seat differs from its old source and gets a default look: id 0,
            // with an empty name and picture.
            if (source == m_sources[i]) continue;
            m_sources[i] = std::move(source);
            SeatLook look;
            if (m)
                look = {m->User.UserID, CutToAnsiBytes(m->User.UserName),
                        SeatPicture(m->status, m->User.FaceNum)};
            // The source can change while the look stays the same, e.g. a move from kStatusReady
            // to kStatusPlaying keeps the face2 picture; the listener is then not called.
            if (look == m_seats[i]) continue;
            m_seats[i] = std::move(look);
            if (m_listener) m_listener->seatChanged(t, s, m_seats[i]);
        }
        const auto ti = static_cast<size_t>(t);
        // Each table's play state is reported after all of its seats.
        if (playing[ti] == m_playing[ti]) continue;
        m_playing[ti] = playing[ti];
        if (m_listener) m_listener->tablePlayingChanged(t, playing[ti]);
    }
}

QString ExpandTablesTemplate(const QString& tableTemplate, int tablenum) {
    QString page;
    for (int n = 1; n <= tablenum; ++n) {
        // A fresh copy each round, since replace() changes the string in place.
        QString table = tableTemplate;
        page += table.replace(QLatin1String("$desk"), QString::number(n));
    }
    return page;
}

QString CutToAnsiBytes(const QString& name, int maxBytes) {
    QString out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is measured and kept as one character, so it is never cut in half.
        const qsizetype length = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        const qsizetype size = platform::toGbk(character).size();
        // Stops at the first character that does not fit. Example with 14 bytes: "ab" plus six
        // two-byte GBK characters fills 14 bytes exactly, so a seventh character is dropped.
        if (bytes + size > maxBytes) break;
        bytes += size;
        out += character;
        i += length;
    }
    return out;
}

QString SeatPicture(qint32 status, int faceNum) {
    return (status > kStatusSeated ? QStringLiteral("face2/") : QStringLiteral("face/")) +
           QString::number(faceNum) + QStringLiteral(".png");
}

}  // namespace velmora::hall
