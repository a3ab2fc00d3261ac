#pragma once
// Chat lines arriving at the share: which are shown (DoChatText), the action key at the end
// of a line (AddChatLine), the notice sound for members' lines, and where a sound file lives.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::plugin {

class MuteTable;

// 3/67 from `sender`: false for the player's own line (shown when sent), a muted sender, and an
// id of 0 or below (it cannot be looked up in the mute table).
bool acceptChatLine(std::int64_t sender, std::int64_t ownId, const MuteTable& mutes);

struct ChatLineParts {
    QByteArray text;       // the line before its first "&"
    QByteArray actionKey;  // from the first "&" to the end; empty when none
};
ChatLineParts splitActionKey(const QByteArray& line);

// "Public_Information.wav" is played for lines of members (ids above 10000) other than the
// player.
bool chatLineRings(std::int64_t sender, std::int64_t ownId);

// "<pluginDir>Sound/<product>/<file>", or the same with ".mp3" when that file is missing;
// nothing when sounds are off, the window is hidden, or neither file exists.
std::optional<QString> soundPath(const QString& pluginDir, const QString& product,
                                 const QString& file, bool haveSound, bool windowVisible,
                                 const std::function<bool(const QString&)>& exists);

}  // namespace velmora::plugin
