/*
 * Builds the HTML and the script that fill the toolbar page with the player's face, the id and
 * name link, and the level icons. ToolbarScript combines the other helpers: each piece is built as
 * text, turned into a JavaScript string literal by JsString, and assigned to a page element by id.
 */
#include "hall/shell/core/toolbar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace velmora::hall {

QString EscapeUserName(const QString& name) {
    QString text = name;
    // "&" is replaced first so the "&" of the entities added after it is not escaped again.
    text.replace(QLatin1String("&"), QLatin1String("&amp;"), Qt::CaseInsensitive);
    text.replace(QLatin1String("<"), QLatin1String("&lt;"), Qt::CaseInsensitive);
    text.replace(QLatin1String(">"), QLatin1String("&gt;"), Qt::CaseInsensitive);
    return text;
}

QString UserNameHtml(const QString& editUrl, const QString& token, qint64 userId,
                     const QString& userName) {
    // The address sits in an attribute: a quote in it would end the attribute early.
    QString href =
        QStringLiteral("dialog://400_180@") + editUrl + QStringLiteral("?token=") + token;
    href.replace(QLatin1Char('"'), QLatin1String("%22"));
    return QStringLiteral("<a id=\"ausername\" href=\"") + href + QStringLiteral("\">") +
           QString::number(userId) + QLatin1Char('(') + EscapeUserName(userName) +
           QStringLiteral(")</a>");
}

QString LevelIconsHtml(qint64 level) {
    static const QString kIcon =
        QStringLiteral("<img src=\"images/level%1.png\" border=\"0\" onload=\"fixPng(this);\">");
    QString html;
    int icons = 0;
    // For level 37, a level3 icon leaves 12, two level2 icons leave 2, and two level1 icons leave
    // 0: five icons in all.
    for (qint64 left = level; left > 0 && icons < kMaxLevelIcons; ++icons) {
        if (left >= 25) {
            html += kIcon.arg(3);
            left -= 25;
        } else if (left < 5) {
            html += kIcon.arg(1);
            left -= 1;
        } else {
            html += kIcon.arg(2);
            left -= 5;
        }
    }
    return html;
}

QString LevelTitle(qint64 level) {
    return QString::number(level) + QStringLiteral("级");
}

QString FacePictureUrl(const QString& appPath, quint16 faceNum) {
    // appPath is joined directly, so it must end with a separator; the result is a fully encoded
    // file URL.
    return QUrl::fromLocalFile(appPath + QStringLiteral("face/") + QString::number(faceNum) +
                               QStringLiteral(".png"))
        .toString(QUrl::FullyEncoded);
}

QString JsString(const QString& text) {
    // A one-element JSON array is the portable way to get a JSON string literal from Qt.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the "[" and "]" around the compact array, leaving the quoted string.
    QString literal = QString::fromUtf8(json.mid(1, json.size() - 2));
    // U+2028/2029 end a line in older JavaScript; "</" would end an inline script.
    literal.replace(QChar(0x2028), QLatin1String("\\u2028"));
    literal.replace(QChar(0x2029), QLatin1String("\\u2029"));
    literal.replace(QLatin1String("</"), QLatin1String("<\\/"));
    return literal;
}

QString ToolbarScript(const QString& appPath, const STRU_USERINFO& user, const QString& editUrl,
                      const QString& token) {
    // The multi-argument arg() fills %1..%4 in one pass, so a "%2" inside a value is not replaced
    // again. Each element is set only if it is found, the icons are appended to the level
    // element's existing content, and any script error is swallowed by the catch.
    return QStringLiteral(
               "(function(){try{document.body.style.borderStyle='none';"
               "var f=document.getElementById('imguserface');if(f)f.src=%1;"
               "var n=document.getElementById('username');if(n)n.innerHTML=%2;"
               "var l=document.getElementById('imguserlevel');"
               "if(l){l.title=%3;l.innerHTML+=%4;}}catch(e){}})();")
        .arg(JsString(FacePictureUrl(appPath, user.FaceNum)),
             JsString(UserNameHtml(editUrl, token, user.UserID, user.UserName)),
             JsString(LevelTitle(user.Level)), JsString(LevelIconsHtml(user.Level)));
}

}  // namespace velmora::hall
