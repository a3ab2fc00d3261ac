/*
 * Builds the game tree in a GameCatalog from two posted replies, the game list first and then the
 * room list, and lets the catalog mark a remembered last room. It also decides whether that last
 * room is offered, records a refusal in the settings file, and feeds online counts into the
 * catalog by node key.
 */
#include "hall/shell/core/gametreeload.h"

#include <QtGlobal>
#include <algorithm>
#include <limits>

#include "hall/foundation/localsettings.h"
#include "platform/ini/inifile.h"

namespace velmora::hall {
namespace {

QString postTo(const TreePost& post, const QString& url, const QString& form) {
    // An empty address or an unset post function gives an empty reply without posting, and callers
    // treat an empty reply as no reply.
    if (url.isEmpty() || !post) return {};
    return post(url, form);
}

// A count outside qint32 is pinned to the nearest limit rather than wrapped: 3000000000 becomes
// 2147483647.
qint32 clampCount(qint64 count) {
    return static_cast<qint32>(std::clamp<qint64>(count, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

}  // namespace

QString GameListForm(const QString& token) {
    return QStringLiteral("token=") + token + QStringLiteral("&demo=1");
}

QString RoomListForm() {
    return QStringLiteral("rooms=&demo=1");
}

TreeLoad LoadGameTree(GameCatalog& catalog, const GameTreeSource& source, const TreePost& post) {
    const QString games = postTo(post, source.gamexmlurl, GameListForm(source.token));
    if (games.isEmpty() || !catalog.applyGameList(games)) {
        qInfo("game list: no usable reply from \"%s\"", qPrintable(source.gamexmlurl));
        return TreeLoad::NoGameList;
    }
    // Without a setting path there is no candidate, 0; otherwise the stored last room is passed
    // through LastRoomCandidate with source.now.
    const qint32 candidate = source.settingPath.isEmpty()
                                 ? 0
                                 : LastRoomCandidate(ReadLastRoom(source.settingPath), source.now);
    // The room list is only fetched once the game list was applied, so NoRoomList leaves the games
    // already in the catalog.
    const QString rooms = postTo(post, source.roomxmlurl, RoomListForm());
    if (rooms.isEmpty() || !catalog.applyRoomList(rooms, candidate)) {
        qInfo("room list: no usable reply from \"%s\"", qPrintable(source.roomxmlurl));
        return TreeLoad::NoRoomList;
    }
    return TreeLoad::Loaded;
}

const STRU_GAMEROOM* LastRoomToOffer(const GameCatalog& catalog) {
    const STRU_GAMEROOM& last = catalog.lastRoom();
    // An id of 0 or less, as DeclineLastRoom writes, means there is nothing to offer.
    if (last.id <= 0) return nullptr;
    if (!catalog.validNode(last.obj)) {
        qInfo("last room %d has no game in the list: not offered", last.id);
        return nullptr;
    }
    return &last;
}

bool DeclineLastRoom(const QString& settingPath) {
    return platform::IniFile(settingPath)
        .writeString(kSettingSection, QStringLiteral("lastroomid"), QStringLiteral("0"));
}

void ApplyOnlineCountsTo(GameCatalog& catalog, const OnlineCounts& counts) {
    // A failed or empty reply puts every node to 0, as the total beside the tree goes to 0:
    // counts from an earlier reply would otherwise stand beside a total that disowns them.
    if (counts.expired) return;
    catalog.applyOnlineCounts([&counts](NodeKind kind, qint32 id) {
        // The key joins prefix and id: game 12 is looked up as "game12".
        const char* prefix = kind == NodeKind::Category ? "frm"
                             : kind == NodeKind::Game   ? "game"
                                                        : "room";
        return clampCount(counts.count(QLatin1String(prefix) + QString::number(id)));
    });
}

}  // namespace velmora::hall
