// Shouts, friend requests, the member card's links and member pictures.
#include <QUrl>

#include "webfixture.h"

// googletest picks up this overload to print QString values readably in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace velmora::server {
namespace {

class ChatPagesTest : public WebServiceTest {
protected:
    // Logs in with the demo password "velmora" and returns the "token=..." piece that the page
    // requests put in front of their own parameters.
    QByteArray loginAs(const char* name) {
        const QString token = newToken();
        const auto fields = xmlFields(
            call("POST", QStringLiteral("/user/login.php"),
                 loginForm(QString::fromLatin1(name), QStringLiteral("velmora"), token, "username"))
                .body);
        EXPECT_EQ(fields["errid"], QStringLiteral("200"));
        return "token=" + token.toLatin1();
    }
    // The shouts page answers 200 with an empty body when the room has nothing, and otherwise
    // Base64 text, which is decoded here.
    QString shouts(const QByteArray& query) {
        const WebReply r = call("GET", QStringLiteral("/chat/getspeak.php"), {}, query);
        EXPECT_EQ(r.status, 200);
        return r.body.isEmpty() ? QString()
                                : *protocol::TryBase64DecodeText(QString::fromLatin1(r.body));
    }
};

TEST_F(ChatPagesTest, ShoutsAreStoredPerRoomEscapedAndThrottled) {
    const QByteArray alice = loginAs("alice");
    EXPECT_EQ(shouts("roomid=101&gameid=1"), QString());
    // A GET on the speak page only serves it; only the POST stores a shout.
    EXPECT_EQ(call("GET", QStringLiteral("/chat/speak.php"), {}, alice + "&roomid=101").status,
              200);
    // Shout text is sent percent-encoded UTF-8, unlike the Base64 fields of the account forms.
    const WebReply said =
        call("POST", QStringLiteral("/chat/speak.php"),
             alice + "&roomid=101&text=" +
                 QUrl::toPercentEncoding(QStringLiteral("<b>开局</b>")));  // the page's UTF-8 form
    ASSERT_EQ(said.status, 200) << said.body.toStdString();
    // The stored shout shows the speaker's name linked to their id, and the text is HTML-escaped,
    // so markup from the sender shows as text.
    EXPECT_EQ(
        shouts("roomid=101&gameid=1").toStdString(),
        QStringLiteral("<div><a href=\"#10001\"><b>alice</b></a>：&lt;b&gt;开局&lt;/b&gt;</div>")
            .toStdString());
    // Shouts are kept per room: room 102 sees nothing of room 101.
    EXPECT_EQ(shouts("roomid=102&gameid=1"), QString());
    // Too soon, too long, empty, no session, no room.
    EXPECT_EQ(
        call("POST", QStringLiteral("/chat/speak.php"), alice + "&roomid=101&text=again").status,
        429);
    const QByteArray bob = loginAs("bob");
    // 61 characters is over the length limit.
    EXPECT_EQ(call("POST", QStringLiteral("/chat/speak.php"),
                   bob + "&roomid=101&text=" + QByteArray(61, 'x'))
                  .status,
              400);
    EXPECT_EQ(call("POST", QStringLiteral("/chat/speak.php"), bob + "&roomid=101&text=").status,
              400);
    EXPECT_EQ(
        call("POST", QStringLiteral("/chat/speak.php"), "token=nope&roomid=101&text=x").status,
        403);
    EXPECT_EQ(call("POST", QStringLiteral("/chat/speak.php"), bob + "&text=x").status, 400);
    EXPECT_EQ(call("GET", QStringLiteral("/chat/getspeak.php"), {}, "gameid=1").status, 400);
}

TEST_F(ChatPagesTest, AcceptedFriendRequestShowsInBothProfiles) {
    const QByteArray alice = loginAs("alice");
    const QByteArray bob = loginAs("bob");
    // Field 16 of the '|'-separated profile reply is the friend flag, as seen by the session in
    // query.
    auto friendField = [this](const QByteArray& query, const char* id) {
        const WebReply r = call("POST", QStringLiteral("/user/userinfo.php"),
                                "userid=" + QByteArray(id) + "&gameid=1&" + query);
        return r.body.trimmed().split('|').value(16);
    };
    // Before any request, alice does not see bob (10002) as a friend.
    EXPECT_EQ(friendField(alice, "10002"), "0");
    const WebReply request =
        call("GET", QStringLiteral("/user/friend.php"), {}, bob + "&friendid=10001");
    ASSERT_EQ(request.status, 200);
    EXPECT_TRUE(
        QString::fromUtf8(request.body).contains(QStringLiteral("alice(10001) 请求加您为好友。")));
    // Accepting with accept=1 marks the friendship on both sides, while 10003 stays a stranger to
    // bob.
    ASSERT_EQ(
        call("POST", QStringLiteral("/user/friend.php"), bob + "&friendid=10001&accept=1").status,
        200);
    EXPECT_EQ(friendField(alice, "10002"), "1");
    EXPECT_EQ(friendField(bob, "10001"), "1");
    EXPECT_EQ(friendField(bob, "10003"), "0");
    // Adding yourself and a non-numeric id are both answered 404.
    EXPECT_EQ(call("GET", QStringLiteral("/user/friend.php"), {}, bob + "&friendid=10002").status,
              404);  // oneself
    EXPECT_EQ(call("GET", QStringLiteral("/user/friend.php"), {}, bob + "&friendid=abc").status,
              404);
}

TEST_F(ChatPagesTest, MemberCardCarriesItsLinksAndPicturesArePng) {
    const QByteArray alice = loginAs("alice");
    // The "mouse" template is the member card shown for another user. It carries links that ask to
    // invite or befriend that user.
    const WebReply card =
        call("GET", QStringLiteral("/user/face.php"), {}, alice + "&temp=mouse&userid=10002");
    ASSERT_EQ(card.status, 200);
    const QString html = QString::fromUtf8(card.body);
    EXPECT_TRUE(html.contains(QStringLiteral("id=\"gamestatus\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"invite://10002\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"addfriend://10002\"")));
    // Pictures need no session. Their body starts with the fixed PNG signature, and an unknown
    // user gets 404.
    const WebReply picture = call("GET", QStringLiteral("/user/picture.php"), {}, "userid=10002");
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.mime, "image/png");
    EXPECT_TRUE(picture.body.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(call("GET", QStringLiteral("/user/picture.php"), {}, "userid=99999").status, 404);
}

}  // namespace
}  // namespace velmora::server
