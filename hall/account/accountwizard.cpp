/*
 * Holds helpers shared by the registration and recovery wizards: the fixed list of security
 * questions, the encoding of fields for request bodies, truncation by GBK byte size, and the rule
 * that keeps a face number inside the range for the chosen sex.
 */
#include "hall/account/accountwizard.h"

#include "platform/codepage/codepage.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;

// Entry 0 is the "please choose" prompt, and the wizards treat index 0 as no choice. Both dialogs
// fill their combo boxes from this list, so a combo index is also an index here.
const QStringList& SecurityQuestions() {
    static const QStringList kQuestions = {
        QStringLiteral("--请选择您的问题--"),
        QStringLiteral("我的宠物名字？"),
        QStringLiteral("我最好的朋友是谁？"),
        QStringLiteral("我最喜爱的颜色？"),
        QStringLiteral("我最喜爱的电影？"),
        QStringLiteral("我最喜爱的影星？"),
        QStringLiteral("我最喜爱的歌曲？"),
        QStringLiteral("我最喜爱的食物？"),
        QStringLiteral("我最大的爱好？"),
        QStringLiteral("我中学校名全称是什么？"),
        QStringLiteral("我的座右铭是？"),
        QStringLiteral("我最喜欢的小说的名字？"),
        QStringLiteral("我最喜欢的卡通人物名字？"),
        QStringLiteral("我母亲/父亲的生日？"),
        QStringLiteral("我最欣赏的一位名人的名字？"),
        QStringLiteral("我最喜欢的运动队全称？"),
        QStringLiteral("我最喜欢的一句影视台词？"),
    };
    return kQuestions;
}

// The text is Base64-encoded first and then URL-encoded, so any text can sit in a form body.
QString EncodeField(const QString& text) {
    return UrlEncodeText(Base64EncodeText(text));
}

// Adds whole characters until the GBK size of the next one would pass maxBytes. For example, with
// maxBytes 4, "ab中文" gives "ab中" (1+1+2 bytes), because adding 文 would make 6.
QString CutToBytes(const QString& text, int maxBytes) {
    QString out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const qsizetype size = platform::toGbk(character).size();
        if (bytes + size > maxBytes) break;
        bytes += size;
        out += character;
        // Skips the low surrogate that was already taken with its pair.
        i += length - 1;
    }
    return out;
}

// "男" keeps faces up to 8 and turns anything higher into 1. "女" keeps 10–18, else 10. "保密" keeps
// 19 and up, else 19. Any other text leaves face as it is. For example, switching to "女" with face
// 3 gives 10.
int FaceForSex(const QString& sex, int face) {
    if (sex == QStringLiteral("男")) return face > 8 ? 1 : face;
    if (sex == QStringLiteral("女")) return face < 10 || face > 18 ? 10 : face;
    if (sex == QStringLiteral("保密")) return face < 19 ? 19 : face;
    return face;
}

}  // namespace velmora::hall
