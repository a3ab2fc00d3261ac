/*
 * Tests ChatToHtml, which turns a chat line with bracket markup into a div headed by the sender's
 * id and name. The heading colour depends on the fourth argument: #336600 when it equals the
 * sender id, #0000FF otherwise. Most cases go through body(), which checks and strips the heading
 * and the closing tag, so only the converted message is compared. Well-formed tags become HTML;
 * near-misses stay as escaped text. The context overload takes the viewer id and the program
 * folder from HallContext.
 */
#include "hall/foundation/chatmarkup.h"

#include <gtest/gtest.h>

#include "hall/foundation/hallcontext.h"

using velmora::hall::ChatToHtml;

namespace {

const QString kApp = QStringLiteral("/opt/velmora/");
// Expected start of every face image tag built from kApp.
const QString kFace = QStringLiteral("<img src=\"file:///opt/velmora/desktop/chatface/");

// The body of the block for a message from somebody else (id 7, name "bob").
QString body(const QString& message) {
    // Sender 7 and viewer 1 differ, so the heading takes the other-sender colour.
    const QString html = ChatToHtml(7, QStringLiteral("bob"), message, 1, kApp);
    const QString head = QStringLiteral("<div><font color=\"#0000FF\">7(bob)</font>说：");
    EXPECT_TRUE(html.startsWith(head)) << html.toStdString();
    EXPECT_TRUE(html.endsWith(QStringLiteral("</div>"))) << html.toStdString();
    // Drops the head and the six characters of "</div>"; for example, "<div>…说：hi</div>" gives
    // "hi".
    return html.mid(head.size(), html.size() - head.size() - 6);
}

// The message is kept as UTF-8 bytes and turned into a QString with fromUtf8 in each loop, so the
// Chinese cases arrive intact.
struct Case {
    const char* message;
    QString html;
};

TEST(ChatToHtml, HeadingColourNameAndIdAreEscaped) {
    // Characters in the name are escaped, and an empty message leaves the body empty.
    EXPECT_EQ(
        ChatToHtml(10001, QStringLiteral("a<b>&c"), QString(), 10001, kApp),
        QStringLiteral("<div><font color=\"#336600\">10001(a&lt;b&gt;&amp;c)</font>说：</div>"));
    // A negative id is printed with its sign.
    EXPECT_EQ(ChatToHtml(-5, QStringLiteral("x"), QStringLiteral("hi"), 10001, kApp),
              QStringLiteral("<div><font color=\"#0000FF\">-5(x)</font>说：hi</div>"));
}

TEST(ChatToHtml, WellFormedMarkupConvertsAsDocumented) {
    // Tags match in any letter case, and an opening tag without its close is emitted alone. COLOR,
    // SIZE and FONT values become attributes, and IMG names become .gif files under chatface.
    // Outside markup only <, > and & are escaped; quotes pass unchanged.
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"[B]bold[/B] [i]it[/I] [U]u[/u]", QStringLiteral("<b>bold</b> <i>it</i> <u>u</u>")},
        {"[b]open only", QStringLiteral("<b>open only")},
        {"[COLOR=#ff0000/COLOR]red", QStringLiteral("<font color=\"#ff0000\">red")},
        {"[color=Red/color]", QStringLiteral("<font color=\"Red\">")},
        {"[SIZE=14/SIZE][COLOR=#FF0000/COLOR][B]line[/B]",
         QStringLiteral("<font style=\"font-size:14px;\"><font color=\"#FF0000\"><b>line</b>")},
        {"[FONT=Times New Roman/FONT]x", QStringLiteral("<font face=\"Times New Roman\">x")},
        {"[FONT=楷体_GB2312/FONT]字", QStringLiteral("<font face=\"楷体_GB2312\">字")},
        {"[FONT=Wingdings-2/FONT]", QStringLiteral("<font face=\"Wingdings-2\">")},
        {"[IMG=smile/IMG]", kFace + QStringLiteral("smile.gif\" border=\"0\" />")},
        {"a[img=Face_12/IMG]b",
         QStringLiteral("a") + kFace + QStringLiteral("Face_12.gif\" border=\"0\" />b")},
        {"1 < 2 & 3 > 2", QStringLiteral("1 &lt; 2 &amp; 3 &gt; 2")},
        {"<script>alert(1)</script>", QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")},
        {"say \"hi\"", QStringLiteral("say \"hi\"")},
    };
    for (const Case& c : cases) EXPECT_EQ(body(QString::fromUtf8(c.message)), c.html) << c.message;
}

// Values outside their kind, and pieces without their partner, stay as the typed text: no
// quote, angle bracket, colon or equals sign ever reaches an attribute.
TEST(ChatToHtml, InjectionAttemptsStayText) {
    // Each case is a near-miss that must come out as its own text with only <, > and & escaped.
    const Case cases[] = {
        {"[COLOR=\" onmouseover=\"alert(1)/COLOR]x",
         QStringLiteral("[COLOR=\" onmouseover=\"alert(1)/COLOR]x")},
        {"[COLOR=red onclick=x/COLOR]", QStringLiteral("[COLOR=red onclick=x/COLOR]")},
        {"[COLOR=#12345678Z/COLOR]", QStringLiteral("[COLOR=#12345678Z/COLOR]")},
        {"[SIZE=12px;background:url(x)/SIZE]",
         QStringLiteral("[SIZE=12px;background:url(x)/SIZE]")},
        {"[SIZE=1e3/SIZE]", QStringLiteral("[SIZE=1e3/SIZE]")},
        {"[FONT=Arial\" style=\"x/FONT]", QStringLiteral("[FONT=Arial\" style=\"x/FONT]")},
        {"[FONT=a&b/FONT]", QStringLiteral("[FONT=a&amp;b/FONT]")},
        {"[IMG=../../etc/passwd/IMG]", QStringLiteral("[IMG=../../etc/passwd/IMG]")},
        {"[IMG=x\" onerror=\"alert(1)/IMG]", QStringLiteral("[IMG=x\" onerror=\"alert(1)/IMG]")},
        {"[IMG=a.b/IMG]", QStringLiteral("[IMG=a.b/IMG]")},
        {"[IMG=c:x/IMG]", QStringLiteral("[IMG=c:x/IMG]")},
        {"[COLOR=red and the rest", QStringLiteral("[COLOR=red and the rest")},
        {"stray/COLOR] close", QStringLiteral("stray/COLOR] close")},
        {"[IMG=<b>/IMG]", QStringLiteral("[IMG=&lt;b&gt;/IMG]")},
        // A bad piece does not hide good markup after it.
        {"[COLOR=x[COLOR=blue/COLOR]ok[B]b[/B]",
         QStringLiteral("[COLOR=x<font color=\"blue\">ok<b>b</b>")},
    };
    for (const Case& c : cases) {
        const QString html = body(QString::fromUtf8(c.message));
        EXPECT_EQ(html, c.html) << c.message;
        // A second guard: no attribute may end up empty.
        EXPECT_FALSE(html.contains(QStringLiteral("=\"\""))) << c.message;
    }
}

// A quote in the program folder is written as &quot; inside src.
TEST(ChatToHtml, ProgramFolderCannotEndTheAttribute) {
    const QString html = ChatToHtml(7, QStringLiteral("bob"), QStringLiteral("[IMG=a/IMG]"), 1,
                                    QStringLiteral("/odd\"dir/"));
    EXPECT_TRUE(
        html.contains(QStringLiteral("src=\"file:///odd&quot;dir/desktop/chatface/a.gif\"")))
        << html.toStdString();
}

TEST(ChatToHtml, ContextOverloadUsesTheLoggedInPlayer) {
    // Uses the shared singleton and resets it at the end so later tests start clean. EXPECT does
    // not stop the test, so the reset runs even after a failure.
    auto& c = velmora::hall::HallContext::instance();
    c.CurrentUser.UserID = 42;
    c.AppPath = kApp;
    // The viewer is CurrentUser.UserID, so sender 42 gets the own-message colour.
    EXPECT_TRUE(ChatToHtml(42, QStringLiteral("me"), QStringLiteral("[IMG=a/IMG]"))
                    .startsWith(QStringLiteral("<div><font color=\"#336600\">")));
    EXPECT_TRUE(
        ChatToHtml(42, QStringLiteral("me"), QStringLiteral("[IMG=a/IMG]")).contains(kFace));
    velmora::hall::HallContext::reset();
}

}  // namespace
