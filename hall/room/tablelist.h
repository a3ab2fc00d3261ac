#pragma once
// The people at the player's table as the game plug-in gets them: a member record each
// (frame 9) whenever their number changes, then the table administrator (frame 24) once.
// No widgets, no network: pictures come through MemberPictures' download function.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "contract/PluginFrames.h"
#include "hall/room/roomuser.h"

namespace velmora::hall {

// Each member's picture as a local file in the player's folder ("<id>.png"): a picture address
// starting with "http" (any case) is downloaded once and reused until kKeepMs have passed; a
// failed download or no address gives a copy of "desktop/f.png" (women) or "desktop/m.png".
class MemberPictures {
public:
    // True when the whole body was stored in the file.
    using Download = std::function<bool(const QString& url, const QString& file)>;
    static constexpr qint64 kKeepMs = 10 * 60 * 1000;

    MemberPictures(QString playerFolder, QString appPath, Download download);
    // The local file for `member`; `nowMs` is a monotonic clock.
    QString prepare(const STRU_ROOMUSER& member, qint64 nowMs);
    // A headless room client: prepare() names the program's own default picture and neither
    // downloads nor copies anything (nobody looks at the plug-in's pictures).
    void setDefaultsInPlace(bool on) { m_defaultsInPlace = on; }
    int downloads() const { return m_downloads; }

private:
    struct Kept {
        QString url;
        qint64 atMs = 0;
    };
    QString m_folder;
    QString m_appPath;
    Download m_download;
    QHash<qint64, Kept> m_kept;
    int m_downloads = 0;
    bool m_defaultsInPlace = false;
};

// The record of one member for the plug-in.
contract::STRU_PLUGIN_USERINFO PluginRecord(const STRU_ROOMUSER& member,
                                            const QString& pictureFile);

class TableListTracker {
public:
    struct Update {
        // Two members at the table share an address and the player forbids that (setting
        // "sameip", status below 4): ask whether to leave; nothing is sent to the plug-in.
        bool sharedAddress = false;
        std::vector<QByteArray> frames;  // frame 9, then frame 24 when an administrator is due
    };

    // LoadUserList(true): nothing when the player is at no table or the head count at
    // `table` is the one sent last. `adminId` is forgotten once frame 24 carries it.
    std::optional<Update> update(const RoomMembers& members, qint32 table, qint64& adminId,
                                 bool sameipSetting, MemberPictures& pictures, qint64 nowMs);
    // A new room or a new table: the next update sends again.
    void reset() { m_inDeskUser = -1; }
    int inDeskUser() const { return m_inDeskUser; }

private:
    int m_inDeskUser = -1;  // InDeskUser: the number sent last, -1 none yet
};

}  // namespace velmora::hall
