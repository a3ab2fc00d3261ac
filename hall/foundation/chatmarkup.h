#pragma once
// The room chat's square-bracket markup and its HTML: one block per chat line, the same for
// every player who receives it.
//
// Markup (any letter case): [B] [/B] [I] [/I] [U] [/U] for bold, italic and underline;
// "[COLOR=" value "/COLOR]", "[SIZE=" value "/SIZE]" and "[FONT=" value "/FONT]" open a font
// element that the markup never closes (the block's end closes it); "[IMG=" name "/IMG]" shows
// the chat face AppPath + "desktop/chatface/" + name + ".gif".
//
// The message is HTML-escaped (&, <, >) before the markup is converted, so typed HTML shows as
// text. A value piece is converted only when its value is of its kind: a colour is letters only
// or "#" and up to eight hexadecimal digits; a size is digits; a font is letters of any script,
// digits, spaces, hyphens and underscores; a face is letters, digits and underscores. Any other
// value (a quote, an equals sign, a colon, a slash...) would reach an attribute or leave the
// face folder: that piece, an opening piece without its closing piece, and a closing piece
// without its opening piece stay in the line as the text the player typed.

#include <QString>

namespace velmora::hall {

// The sender heading is "#336600" when `senderId` is `selfId` (the logged-in player), else
// "#0000FF". `appPath` is the program's folder, ending in "/".
QString ChatToHtml(qint64 senderId, const QString& senderName, const QString& message,
                   qint64 selfId, const QString& appPath);

// The same with the logged-in player and the program's folder of the hall's context.
QString ChatToHtml(qint64 senderId, const QString& senderName, const QString& message);

}  // namespace velmora::hall
