/*
 * Builds and reads the member profile exchange for a room. MembersInRoom collects the user ids of
 * the occupied searched slots, and MemberProfileForm turns such ids into the POST form.
 * ApplyMemberProfiles writes each reply line back into the matching RoomMembers entry and returns
 * the entries it touched, so the caller can refresh just those.
 */
#include "hall/room/ui/memberprofiles.h"

#include <QRegularExpression>
#include <QStringList>

#include "hall/shell/core/userprofile.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
namespace {

// A missing field reads as an empty string; a present one is URL-decoded and trimmed.
QString field(const QStringList& fields, int index) {
    return index < fields.size() ? UrlDecodeText(fields.at(index)).trimmed() : QString();
}

// A missing or non-numeric field gives 0, so a short or damaged line never fails the parse.
qint64 number(const QStringList& fields, int index) {
    bool ok = false;
    const qint64 v = field(fields, index).toLongLong(&ok);
    return ok ? v : 0;
}

// A value outside 32 bits becomes 0 rather than wrapping: 3000000000 gives 0.
qint32 number32(const QStringList& fields, int index) {
    const qint64 v = number(fields, index);
    return v < INT32_MIN || v > INT32_MAX ? 0 : qint32(v);
}

}  // namespace

QList<qint64> MembersInRoom(const RoomMembers& members) {
    QList<qint64> ids;
    for (int i = 0; i < RoomMembers::kSearched; ++i)
        if (!members.at(i).isFree()) ids.append(members.at(i).User.UserID);
    return ids;
}

QString MemberProfileForm(const QList<qint64>& ids, const QString& token, qint32 gameId) {
    QStringList list;
    for (qint64 id : ids) list.append(QString::number(id));
    // For ids 12 and 34, token t and game 7, the form is userid=12,34&token=t&gameid=7; an empty
    // list leaves nothing after userid=.
    return QStringLiteral("userid=") + list.join(QLatin1Char(',')) + QStringLiteral("&token=") +
           token + QStringLiteral("&gameid=") + QString::number(gameId);
}

QList<int> ApplyMemberProfiles(const QString& reply, RoomMembers& members) {
    static const QRegularExpression kSeparators(QStringLiteral("[\\r\\n ]+"));
    QList<int> updated;
    // Lines are split on any run of CR, LF or space; each line is pipe-separated, with the user id
    // first.
    for (const QString& line : reply.split(kSeparators, Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('|'));
        const int entry = members.find(number(fields, 0));
        // Ids not found in the room are skipped.
        if (entry < 0) continue;
        STRU_ROOMUSER& m = members.at(entry);
        // Name, face, sex and picture address read as the player's own profile does.
        ApplyProfileReply(line, m.User);
        // Each field is written only when the line reaches it, so a shorter line leaves the later
        // values as they were.
        const int n = int(fields.size());
        if (n > 4) m.User.Gold = number(fields, 4);
        if (n > 5) m.ip = field(fields, 5);
        if (n > 6) m.User.VIPLevel = number32(fields, 6);
        if (n > 8) m.setsameip = number(fields, 8) == 1;
        if (n > 9) m.setflee = number(fields, 9) == 1;
        if (n > 10) m.setfleenum = number32(fields, 10);
        if (n > 11) m.point = number(fields, 11);
        if (n > 12) m.wincount = number(fields, 12);
        if (n > 13) m.losscount = number(fields, 13);
        if (n > 14) m.peacecount = number(fields, 14);
        if (n > 15) m.fleecount = number(fields, 15);
        if (n > 16) m.bFriend = number(fields, 16) == 1;
        // An entry is added once per matching line, so an id repeated in the reply lists its entry
        // twice.
        updated.append(entry);
    }
    return updated;
}

}  // namespace velmora::hall
