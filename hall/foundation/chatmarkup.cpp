/*
 * Turns one room chat message into one HTML block. The message is escaped first and then scanned
 * left to right: at each position the four value pieces (face, colour, size, font) are tried, then
 * the six bold, italic and underline tags, and otherwise the character is copied as it is. A value
 * piece is converted only when its closing piece follows it and the value between them passes its
 * kind check. The short overload reads the player's id and the program folder from HallContext and
 * hands them to the long one.
 */
#include "hall/foundation/chatmarkup.h"

#include <functional>

#include "hall/foundation/hallcontext.h"

namespace velmora::hall {
namespace {

// '&' is replaced first so the entities added afterwards are not escaped again: "<" becomes
// "&lt;", not "&amp;lt;".
QString escapeText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool allOf(const QString& v, const std::function<bool(QChar)>& ok) {
    for (const QChar c : v)
        if (!ok(c)) return false;
    return true;
}

bool isColourValue(const QString& v) {
    // With a leading '#', at most eight hex digits may follow (size at most 9); without one, the
    // value must be ASCII letters only, as in a colour name.
    if (v.startsWith(QLatin1Char('#'))) return v.size() <= 9 && allOf(v.mid(1), isHexDigit);
    return allOf(v, isAsciiLetter);
}
bool isSizeValue(const QString& v) {
    return allOf(v, isAsciiDigit);
}
// QChar::isLetter admits letters of any script, so font names in any script pass; no accepted
// character can end the quoted face attribute.
bool isFontValue(const QString& v) {
    return allOf(v, [](QChar c) {
        return c.isLetter() || isAsciiDigit(c) || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
               c == QLatin1Char('_');
    });
}
bool isFaceValue(const QString& v) {
    return allOf(v,
                 [](QChar c) { return c.isLetter() || isAsciiDigit(c) || c == QLatin1Char('_'); });
}

// A value piece: its opening and closing delimiters, and the check its value must pass.
struct ValuePiece {
    QLatin1StringView open;
    QLatin1StringView close;
    bool (*valid)(const QString&);
};

struct SimplePiece {
    QLatin1StringView markup;
    QLatin1StringView html;
};

constexpr SimplePiece kSimple[] = {
    {QLatin1StringView("[B]"), QLatin1StringView("<b>")},
    {QLatin1StringView("[/B]"), QLatin1StringView("</b>")},
    {QLatin1StringView("[I]"), QLatin1StringView("<i>")},
    {QLatin1StringView("[/I]"), QLatin1StringView("</i>")},
    {QLatin1StringView("[U]"), QLatin1StringView("<u>")},
    {QLatin1StringView("[/U]"), QLatin1StringView("</u>")},
};

// QStringView::mid clamps at the end of the text, so a piece that runs past the end compares
// unequal rather than reading beyond it.
bool matchesAt(const QString& text, qsizetype at, QLatin1StringView piece) {
    return QStringView(text).mid(at, piece.size()).compare(piece, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ChatToHtml(qint64 senderId, const QString& senderName, const QString& message,
                   qint64 selfId, const QString& appPath) {
    const QString colour =
        senderId == selfId ? QStringLiteral("#336600") : QStringLiteral("#0000FF");
    const QString text = escapeText(message);
    // The program folder goes into an attribute too: a folder name with a quote must not end it.
    QString folder = escapeText(appPath);
    folder.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    // The folder is joined straight to "desktop/chatface/", so appPath must already end with '/'.
    const QString faceSrc =
        QStringLiteral("<img src=\"file://") + folder + QStringLiteral("desktop/chatface/");

    struct Value {
        ValuePiece piece;
        QString head;
        QLatin1StringView tail;
    };
    const Value values[] = {
        {{QLatin1StringView("[IMG="), QLatin1StringView("/IMG]"), isFaceValue},
         faceSrc,
         QLatin1StringView(".gif\" border=\"0\" />")},
        {{QLatin1StringView("[COLOR="), QLatin1StringView("/COLOR]"), isColourValue},
         QStringLiteral("<font color=\""),
         QLatin1StringView("\">")},
        {{QLatin1StringView("[SIZE="), QLatin1StringView("/SIZE]"), isSizeValue},
         QStringLiteral("<font style=\"font-size:"),
         QLatin1StringView("px;\">")},
        {{QLatin1StringView("[FONT="), QLatin1StringView("/FONT]"), isFontValue},
         QStringLiteral("<font face=\""),
         QLatin1StringView("\">")},
    };

    QString body;
    body.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        bool done = false;
        for (const Value& v : values) {
            if (!matchesAt(text, i, v.piece.open)) continue;
            const qsizetype start = i + v.piece.open.size();
            // The closing piece is looked for anywhere after the value, in any letter case. For
            // example, "[size=12/SIZE]" gives the value "12" and the output "<font
            // style=\"font-size:12px;\">".
            const qsizetype end = text.indexOf(v.piece.close, start, Qt::CaseInsensitive);
            // Leaving the loop skips the other value pieces, whose openings differ anyway. The
            // simple tags then fail on "[", so only '[' is copied and the scan goes on one
            // character later; the rest of the piece is copied as text, while markup after it is
            // still converted.
            if (end < 0) break;  // an opening piece alone stays text
            const QString value = text.mid(start, end - start);
            // For example, "[FONT=a:b/FONT]" fails because of the colon and is kept as typed text.
            if (!v.piece.valid(value)) break;  // a value of the wrong kind stays text
            body += v.head + value + v.tail;
            // Scanning resumes right after the closing piece, so the value is never scanned again
            // as markup.
            i = end + v.piece.close.size();
            done = true;
            break;
        }
        if (done) continue;
        for (const SimplePiece& s : kSimple) {
            if (!matchesAt(text, i, s.markup)) continue;
            body += s.html;
            i += s.markup.size();
            done = true;
            break;
        }
        if (done) continue;
        // Any character that starts no piece lands here, including a lone closing piece such as
        // "[/COLOR]", which is copied one character at a time.
        body += text.at(i);
        ++i;
    }
    // The sender name is escaped on its own, apart from the message. The heading shows the numeric
    // id, then the name in parentheses, in the colour chosen above.
    return QStringLiteral("<div><font color=\"") + colour + QStringLiteral("\">") +
           QString::number(senderId) + QLatin1Char('(') + escapeText(senderName) +
           QStringLiteral(")</font>说：") + body + QStringLiteral("</div>");
}

QString ChatToHtml(qint64 senderId, const QString& senderName, const QString& message) {
    const HallContext& c = HallContext::instance();
    return ChatToHtml(senderId, senderName, message, c.CurrentUser.UserID, c.AppPath);
}

}  // namespace velmora::hall
