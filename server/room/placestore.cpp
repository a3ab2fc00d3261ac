#include "server/room/placestore.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "server/web/webdatabase.h"

Q_DECLARE_LOGGING_CATEGORY(lcRoomServer)

namespace velmora::server {

bool PlaceStore::save(const QString& host, quint16 port, const std::vector<SeatPlace>& places) {
    QSqlDatabase db = m_database.db();
    if (!db.transaction()) {
        qCWarning(lcRoomServer) << "cannot store seated places:" << db.lastError().text();
        return false;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("DELETE FROM room_places WHERE (serverip = ? AND serverport = ?)"
                       " OR updated < ?"));
    q.addBindValue(host);
    q.addBindValue(int(port));
    q.addBindValue(QVariant::fromValue(now - kForgetAfterSeconds));
    bool ok = q.exec();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO room_places (serverip, serverport, user_id, room_id, table_no, seat, status,"
        " playing, admin_id, scored, updated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const SeatPlace& p : places) {
        if (!ok) break;
        insert.addBindValue(host);
        insert.addBindValue(int(port));
        insert.addBindValue(QVariant::fromValue(p.userId));
        insert.addBindValue(p.roomId);
        insert.addBindValue(p.table);
        insert.addBindValue(p.seat);
        insert.addBindValue(p.status);
        insert.addBindValue(p.playing ? 1 : 0);
        insert.addBindValue(QVariant::fromValue(p.adminId));
        insert.addBindValue(p.scored ? 1 : 0);
        insert.addBindValue(QVariant::fromValue(now));
        ok = insert.exec();
    }
    if (ok && db.commit()) return true;
    qCWarning(lcRoomServer) << "cannot store seated places:" << q.lastError().text()
                            << insert.lastError().text() << db.lastError().text();
    db.rollback();
    return false;
}

std::vector<SeatPlace> PlaceStore::load(const QString& host, quint16 port, qint64 maxAgeSeconds,
                                        qint64* ageSeconds) const {
    std::vector<SeatPlace> out;
    QSqlQuery q(m_database.db());
    q.prepare(QStringLiteral(
        "SELECT user_id, room_id, table_no, seat, status, playing, admin_id, scored, updated"
        " FROM room_places WHERE serverip = ? AND serverport = ? ORDER BY user_id"));
    q.addBindValue(host);
    q.addBindValue(int(port));
    if (!q.exec()) {
        qCWarning(lcRoomServer) << "cannot read the stored places:" << q.lastError().text();
        return out;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    qint64 newest = 0;
    while (q.next()) {
        const qint64 updated = q.value(8).toLongLong();
        if (now - updated > maxAgeSeconds) continue;
        newest = std::max(newest, updated);
        SeatPlace p;
        p.userId = q.value(0).toLongLong();
        p.roomId = q.value(1).toInt();
        p.table = q.value(2).toInt();
        p.seat = q.value(3).toInt();
        p.status = q.value(4).toInt();
        p.playing = q.value(5).toInt() != 0;
        p.adminId = q.value(6).toLongLong();
        p.scored = q.value(7).toInt() != 0;
        out.push_back(p);
    }
    if (ageSeconds) *ageSeconds = out.empty() ? 0 : std::max<qint64>(now - newest, 0);
    return out;
}

}  // namespace velmora::server
