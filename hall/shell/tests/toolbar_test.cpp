/*
 * Tests the toolbar's html and script builders: the level icons made by LevelIconsHtml, the
 * escaping done by EscapeUserName and UserNameHtml, the quoting done by JsString, and that
 * ToolbarScript keeps a hostile user name inside its string literal. iconSequence reduces html to
 * the digits of its level icons, so each level case compares a short string.
 */
#include "hall/shell/core/toolbar.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace velmora::hall;

namespace {

// The level icon numbers in the order the html shows them.
QString iconSequence(const QString& html) {
    QString seq;
    // Static, so the pattern is compiled once; it captures a single digit after "images/level", so
    // an icon number above 9 would not be counted.
    static const QRegularExpression kIcon(QStringLiteral("images/level(\\d)\\.png"));
    // globalMatch walks the matches in document order; html with no icon gives an empty string.
    for (auto it = kIcon.globalMatch(html); it.hasNext();) seq += it.next().captured(1);
    return seq;
}

}  // namespace

// The cases trace steps of 25, 5 and 1: 37 = 25 + 5 + 5 + 1 + 1 gives "32211", 24 = 4×5 + 4×1
// gives "22221111", 50 gives "33", and zero or a negative level gives no icon.
TEST(LevelIcons, FollowTheTwentyFiveFiveOneSteps) {
    const struct {
        qint64 level;
        const char* icons;
    } cases[] = {{0, ""},
                 {-3, ""},
                 {1, "1"},
                 {4, "1111"},
                 {5, "2"},
                 {9, "21111"},
                 {24,
                  "2222"
                  "1111"},
                 {25, "3"},
                 {37, "32211"},
                 {50, "33"}};
    // The level is streamed into the failure message so a broken case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(iconSequence(LevelIconsHtml(c.level)), QLatin1String(c.icons)) << c.level;
}

// Level 6 is one 5 and one 1, so exactly two tags appear, each with the same fixed attributes.
TEST(LevelIcons, EveryIconCallsFixPng) {
    const QString html = LevelIconsHtml(6);
    EXPECT_EQ(html, QStringLiteral(
                        "<img src=\"images/level2.png\" border=\"0\" onload=\"fixPng(this);\">"
                        "<img src=\"images/level1.png\" border=\"0\" onload=\"fixPng(this);\">"));
}

TEST(LevelIcons, AHugeLevelIsCapped) {
    // A level the service got wrong must not freeze the hall building millions of tags.
    const QString html = LevelIconsHtml(std::numeric_limits<qint64>::max());
    // Even the largest qint64 yields no more than kMaxLevelIcons icons.
    EXPECT_EQ(iconSequence(html).size(), kMaxLevelIcons);
    EXPECT_EQ(LevelTitle(37), QStringLiteral("37级"));
}

TEST(ToolbarName, TheNameIsShownLiterally) {
    EXPECT_EQ(EscapeUserName(QStringLiteral("<b>A&B</b>")),
              QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt;"));
    // The link opens a 400_180 dialog on the address with "?token=" appended; the label is the
    // user id followed by the escaped name in parentheses.
    EXPECT_EQ(UserNameHtml(QStringLiteral("http://h/user/edit.php"), QStringLiteral("T1"), 10001,
                           QStringLiteral("a<i>&")),
              QStringLiteral("<a id=\"ausername\" href=\"dialog://400_180@http://h/user/edit.php"
                             "?token=T1\">10001(a&lt;i&gt;&amp;)</a>"));
}

TEST(ToolbarName, AQuoteInTheAddressCannotLeaveTheAttribute) {
    const QString html = UserNameHtml(QStringLiteral("http://h/e\" onclick=\"x"),
                                      QStringLiteral("t"), 1, QStringLiteral("n"));
    // Only the absence of the raw closing quote followed by the handler is asserted, not how the
    // quote is rewritten.
    EXPECT_FALSE(html.contains(QStringLiteral("\" onclick")));
}

TEST(ToolbarScript, ValuesAreJavaScriptStrings) {
    // The value is wrapped in double quotes; a backslash and a double quote are escaped, while a
    // single quote is left as it is.
    EXPECT_EQ(JsString(QStringLiteral("a'b\"c\\d")), QStringLiteral("\"a'b\\\"c\\\\d\""));
    // "</" becomes "<\/", so the literal cannot close an enclosing script element.
    EXPECT_EQ(JsString(QStringLiteral("</script>")), QStringLiteral("\"<\\/script>\""));
    STRU_USERINFO user;
    user.UserID = 10001;
    user.UserName = QStringLiteral("alice'); alert(1); ('");
    user.FaceNum = 3;
    user.Level = 6;
    const QString script = ToolbarScript(QStringLiteral("/opt/v/"), user,
                                         QStringLiteral("http://h/e"), QStringLiteral("t"));
    EXPECT_TRUE(script.contains(QStringLiteral("\"file:///opt/v/face/3.png\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("\"6级\"")));
    // The name stays inside its string literal.
    EXPECT_TRUE(script.contains(QStringLiteral("10001(alice'); alert(1); (')<\\/a>\"")));
}
