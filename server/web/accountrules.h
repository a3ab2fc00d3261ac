#pragma once
// The rules for names and text fields of an account, shared by registration and the profile
// editor: no control characters (TAB and NUL included), no "|" in names (it separates the
// fields of a profile line), bounded lengths.

#include <QString>

namespace velmora::server {

inline constexpr int kMaxNicknameChars = 32;

// At most `maxChars` characters, none below U+0020 nor U+007F.
inline bool PlainAccountText(const QString& text, int maxChars) {
    if (text.size() > maxChars) return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    return true;
}

// A nick name as registration and the profile editor accept it (already trimmed); that no
// other account uses it is checked against the store.
inline bool UsableNickname(const QString& nick) {
    return !nick.isEmpty() && PlainAccountText(nick, kMaxNicknameChars) &&
           !nick.contains(QLatin1Char('|'));
}

}  // namespace velmora::server
