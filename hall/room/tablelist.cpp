/*
 * Prepares local picture files for members and turns the members at the player's table into
 * plug-in frames. TableListTracker::update() gathers the members at one table and stops if their
 * count equals the one sent last. It can optionally check for a shared address. It then asks
 * MemberPictures for each member's file and builds one list frame, followed by an administrator
 * frame while an administrator id is pending.
 */
#include "hall/room/tablelist.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace velmora::hall {

MemberPictures::MemberPictures(QString playerFolder, QString appPath, Download download)
    : m_folder(std::move(playerFolder)),
      m_appPath(std::move(appPath)),
      m_download(std::move(download)) {}

QString MemberPictures::prepare(const STRU_ROOMUSER& member, qint64 nowMs) {
    const qint64 id = member.User.UserID;
    const QString fallback =
        m_appPath + (member.User.sex == QStringLiteral("女") ? QStringLiteral("desktop/f.png")
                                                             : QStringLiteral("desktop/m.png"));
    // Headless mode returns the program's default picture path itself, with no file work.
    if (m_defaultsInPlace) return fallback;
    const QString file = m_folder + QString::number(id) + QStringLiteral(".png");
    const QString url = member.User.Usershow;
    if (url.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        const auto kept = m_kept.constFind(id);
        // A kept download is reused only for the same address, within kKeepMs and while the file
        // still exists: fetched at 1000 ms, it serves until just before 601000 ms.
        if (kept != m_kept.constEnd() && kept->url == url && nowMs - kept->atMs < kKeepMs &&
            QFile::exists(file))
            return file;
        QDir().mkpath(m_folder);
        // Counts every attempt, including failed ones and those made without a download function.
        ++m_downloads;
        if (m_download && m_download(url, file)) {
            m_kept.insert(id, {url, nowMs});
            return file;
        }
        qWarning(
            "room: picture of member %lld could not be downloaded; the default picture stands in",
            static_cast<long long>(id));
        // Forgetting the entry makes the next call try the download again.
        m_kept.remove(id);
    }
    QDir().mkpath(m_folder);
    // QFile::copy does not overwrite, so the old file is removed first; this runs on every call
    // for a member without an http address.
    QFile::remove(file);
    if (!QFile::copy(fallback, file))
        qWarning("room: cannot copy %s to %s", qPrintable(fallback), qPrintable(file));
    return file;
}

contract::STRU_PLUGIN_USERINFO PluginRecord(const STRU_ROOMUSER& m, const QString& pictureFile) {
    contract::RoomMemberFields f;
    f.userId = m.User.UserID;
    f.userName = m.User.UserName;
    f.faceNum = m.User.FaceNum;
    f.speed = m.User.Speed;
    f.point = m.point;
    f.seat = m.seat;
    f.status = m.status;
    f.winCount = m.wincount;
    f.lossCount = m.losscount;
    f.peaceCount = m.peacecount;
    f.fleeCount = m.fleecount;
    f.gold = m.User.Gold;
    f.sex = m.User.sex;
    f.level = m.User.Level;
    f.photoFile = pictureFile;
    return contract::makePluginUserInfo(f);
}

std::optional<TableListTracker::Update> TableListTracker::update(const RoomMembers& members,
                                                                 qint32 table, qint64& adminId,
                                                                 bool sameipSetting,
                                                                 MemberPictures& pictures,
                                                                 qint64 nowMs) {
    if (table <= 0) return std::nullopt;
    QList<int> atTable;
    for (int i = 0; i < RoomMembers::kSearched; ++i) {
        const STRU_ROOMUSER& m = members.at(i);
        if (!m.isFree() && m.table == table) atTable.append(i);
    }
    // Only the head count is compared, so one member replacing another at the table sends nothing.
    if (int(atTable.size()) == m_inDeskUser) return std::nullopt;
    m_inDeskUser = int(atTable.size());
    Update u;
    // The count is already stored, so a shared-address result is not raised again until the count
    // changes.
    if (sameipSetting && members.self().status < kStatusReady) {
        QSet<QString> seen;
        for (const int i : atTable) {
            const QString ip = members.at(i).ip;
            if (ip.isEmpty()) continue;  // an address not known yet matches nothing
            if (seen.contains(ip)) {
                u.sharedAddress = true;
                return u;
            }
            seen.insert(ip);
        }
    }
    std::vector<contract::STRU_PLUGIN_USERINFO> records;
    for (const int i : atTable)
        records.push_back(PluginRecord(members.at(i), pictures.prepare(members.at(i), nowMs)));
    u.frames.push_back(contract::buildUserList(records));
    if (adminId != 0) {
        u.frames.push_back(contract::buildAdministrator(members.self().User.UserID, adminId));
        // Cleared through the reference so the administrator frame goes out only once.
        adminId = 0;
    }
    return u;
}

}  // namespace velmora::hall
