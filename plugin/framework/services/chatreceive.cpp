/*
 * Holds the receiving side of chat: a filter for lines worth showing, the split of a line from its
 * trailing action key, and the choice of a sound file with an .mp3 fallback. File lookups go
 * through the caller's exists callback.
 */
#include "plugin/framework/services/chatreceive.h"

#include "plugin/framework/services/tablelists.h"

namespace velmora::plugin {

bool acceptChatLine(std::int64_t sender, std::int64_t ownId, const MuteTable& mutes) {
    // Sender ids of 0 or below are rejected before the mute table is asked.
    if (sender <= 0 || sender == ownId) return false;
    return !mutes.isMuted(sender);
}

ChatLineParts splitActionKey(const QByteArray& line) {
    const qsizetype amp = line.indexOf('&');
    if (amp < 0) return {line, {}};
    // The key keeps its "&": "hi&wave" splits into "hi" and "&wave".
    return {line.left(amp), line.mid(amp)};
}

bool chatLineRings(std::int64_t sender, std::int64_t ownId) {
    return sender > 10000 && sender != ownId;
}

std::optional<QString> soundPath(const QString& pluginDir, const QString& product,
                                 const QString& file, bool haveSound, bool windowVisible,
                                 const std::function<bool(const QString&)>& exists) {
    if (!haveSound || !windowVisible || file.isEmpty()) return std::nullopt;
    // The file name comes from ini files: it must not leave the sound folder.
    if (file.contains(QLatin1String("..")) || file.contains(QLatin1Char('/')) ||
        file.contains(QLatin1Char('\\')))
        return std::nullopt;
    // pluginDir is joined as it is, so it must end with a slash; "/p/", "X", "a.wav" gives
    // "/p/Sound/X/a.wav".
    const QString path = pluginDir + QStringLiteral("Sound/") + product + QLatin1Char('/') + file;
    if (exists(path)) return path;
    // A dot only counts as an extension when it comes after the last slash: "bell" becomes
    // "bell.mp3", and "a.wav" becomes "a.mp3".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString mp3 = (dot > slash ? path.left(dot) : path) + QStringLiteral(".mp3");
    if (exists(mp3)) return mp3;
    return std::nullopt;
}

}  // namespace velmora::plugin
