// The room chat's core: what is sent, what is shown, the commands, the throttle and the
// invitations, against the fakes of the room client's ports.
#include "hall/room/roomchat.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "contract/PluginFrames.h"
#include "roomfakes.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

using namespace velmora::hall;
using namespace velmora::hall::test;

namespace {

// Records what the chat asks of its view instead of drawing it. Sending starts enabled, and the
// animation window counts as open only when a test sets showing. Each question replaces the stored
// yes callback, so calling yes answers the latest question.
struct FakeChatView : RoomChatView {
    bool sendEnabled = true;
    bool showing = false;
    QStringList animations;
    QStringList questions;
    std::function<void()> yes;
    QStringList dialogs;
    void setSendEnabled(bool e) override { sendEnabled = e; }
    bool animationShowing() const override { return showing; }
    void playAnimation(const QString& path) override { animations << path; }
    void askYesNo(const QString& q, std::function<void()> onYes) override {
        questions << q;
        yes = std::move(onYes);
    }
    void showWebDialog(const QString& url, int w, int h) override {
        // Each dialog is logged as "url WxH", so one string checks the target and the size
        // together.
        dialogs << QStringLiteral("%1 %2x%3").arg(url).arg(w).arg(h);
    }
};

class RoomChatTest : public ::testing::Test, public RoomClientFixture {
protected:
    QTemporaryDir docs;
    FakeChatView chatView;
    // The fixture base is built before this member, and chatView is declared before it, so
    // everything passed here already exists. The one fake host fills both host arguments.
    RoomChat chat{core, host, chatView, host, clock};

    // The session must exist before install and before the room is entered. The room allows chat
    // and has ten tables of three seats, which the invitation and seat tests rely on.
    void SetUp() override {
        session(docs.path() + QStringLiteral("/"));
        HallContext::instance().AppPath = QStringLiteral("/app/");
        HallContext::instance().ServiceValues.insert(QStringLiteral("friendurl"),
                                                     QStringLiteral("http://w/friend.php"));
        chat.install();
        STRU_GAMEROOM r = room();
        r.enabledchat = true;
        r.tablenum = 10;
        r.seatnum = 3;
        enterRoom(r);
        core.members().self().User.UserName = QStringLiteral("alice");
        // bob (VIP 1) idle, carol (VIP 2) at table 4 seat 1, dave at table 4 seat 2.
        addMember(10002, QStringLiteral("bob"), 1, 0, 0);
        addMember(10003, QStringLiteral("carol"), 2, 4, 1);
        addMember(10004, QStringLiteral("dave"), 0, 4, 2);
        // Drops the traffic from login, entry and members, so each test sees only the requests and
        // chat lines it causes.
        transport.written.clear();
        host.chat.clear();
    }
    // HallContext is one shared instance, so it is reset after each test to keep one test's VIP
    // level or paths out of the next.
    void TearDown() override { HallContext::reset(); }

    void addMember(qint64 id, const QString& name, qint32 vip, qint32 table, qint32 seat) {
        // A member arrives as a state broadcast. State is 3 at a table and 1 otherwise, and the
        // seat goes out zero-based: carol's seat 1 is sent as 0, and an idle member's seat 0 as
        // -1. Name and VIP level are then set directly on the stored member.
        broadcast(80, QStringLiteral("playerid=%1&roomid=12&state=%2&tableid=%3&seatindex=%4")
                          .arg(id)
                          .arg(table > 0 ? 3 : 1)
                          .arg(table)
                          .arg(seat - 1));
        STRU_ROOMUSER& m = core.members().at(core.members().find(id));
        m.User.UserName = name;
        m.User.VIPLevel = vip;
    }
    void chatFrom(qint64 id, const QString& text) {
        broadcast(17, QStringLiteral("playerid=%1&roomid=12&msg=").arg(id) + UrlEncodeText(text));
    }
    // The server's answer to the player's own line is command 17 with result 1, carrying the text
    // to show.
    void echo(const QString& text) { reply(17, 1, QStringLiteral("msg=") + UrlEncodeText(text)); }
};

// An empty format leaves the text unchanged. Font, size and colour go in front as self-closed tags
// in that order, then underline, italic and bold wrap the text from the outside in.
TEST(ComposeChatText, WrapsAndPrefixesInTheToolBarsOrder) {
    struct Case {
        ChatFormat format;
        QString sent;
    };
    ChatFormat boldRed14;
    boldRed14.bold = true;
    boldRed14.colour = QStringLiteral("#ff0000");
    boldRed14.size = QStringLiteral("14");
    ChatFormat all = boldRed14;
    all.italic = all.underline = true;
    all.font = QStringLiteral("黑体");
    ChatFormat underlineOnly;
    underlineOnly.underline = true;
    const Case cases[] = {
        {ChatFormat{}, QStringLiteral("line")},
        {boldRed14, QStringLiteral("[SIZE=14/SIZE][COLOR=#ff0000/COLOR][B]line[/B]")},
        {underlineOnly, QStringLiteral("[U]line[/U]")},
        {all, QStringLiteral(
                  "[FONT=黑体/FONT][SIZE=14/SIZE][COLOR=#ff0000/COLOR][U][I][B]line[/B][/I][/U]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeChatText(QStringLiteral("line"), c.format), c.sent);
}

// Fields are split on '|' and trimmed, and an index past the last field gives an empty string. A
// prop takes its target from field 3, while point and kick take it from field 1, and point maps to
// Mute. The command word must open the line and match whole, in any case.
TEST(ChatCommands, ParseTheThreeCommandsInAnyCase) {
    const ChatCommand prop =
        ParseChatCommand(QStringLiteral(".PROP|props/rose.gif|10001| 10003|送你玫瑰 wow"));
    EXPECT_EQ(prop.kind, ChatCommandKind::Prop);
    EXPECT_EQ(prop.part(1), QStringLiteral("props/rose.gif"));
    EXPECT_EQ(prop.part(2), QStringLiteral("10001"));
    EXPECT_EQ(prop.targetId, 10003);
    EXPECT_EQ(prop.part(4), QStringLiteral("送你玫瑰"));  // blanks cut the text too
    EXPECT_EQ(prop.part(9), QString());
    EXPECT_EQ(ParseChatCommand(QStringLiteral(".Point|10002")).kind, ChatCommandKind::Mute);
    EXPECT_EQ(ParseChatCommand(QStringLiteral(".Point|10002")).targetId, 10002);
    EXPECT_EQ(ParseChatCommand(QStringLiteral(".kick| 10004 ")).targetId, 10004);
    EXPECT_EQ(ParseChatCommand(QStringLiteral("hello .kick|1")).kind, ChatCommandKind::None);
    EXPECT_EQ(ParseChatCommand(QStringLiteral(".kickx|1")).kind, ChatCommandKind::None);
}

// Relative names map under images/, with backslashes turned into slashes. Parent steps, absolute
// or drive paths, doubled slashes, URLs, the empty name and the Chinese name all give an empty
// path.
TEST(ChatCommands, PropAnimationsStayInTheImagesFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"props/rose.gif", "images/props/rose.gif"},
        {"props\\heart.gif", "images/props/heart.gif"},
        {"a-b_c.gif", "images/a-b_c.gif"},
        {"../secret.gif", ""},
        {"props/../../x.gif", ""},
        {"/etc/passwd", ""},
        {"c:/x.gif", ""},
        {"props//x.gif", ""},
        {"http://evil/x.gif", ""},
        {"", ""},
        {"玫瑰.gif", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(PropAnimationPath(QString::fromUtf8(name)), QString::fromUtf8(path)) << name;
}

// The first link's opening tag goes while its text stays, and the result is cut to 250 characters.
// An opening tag with no closing bracket yields an empty string.
TEST(ChatCommands, ShoutForThePluginLosesItsFirstLinkAndIsCut) {
    EXPECT_EQ(
        ShoutForPlugin(QStringLiteral("<b>x</b><A href=\"u\">bob</a>: hi<a href=\"v\">y</A>")),
        QStringLiteral("<b>x</b>bob: hi<a href=\"v\">y"));
    EXPECT_EQ(ShoutForPlugin(QString(300, QLatin1Char('z'))).size(), 250);
    EXPECT_EQ(ShoutForPlugin(QStringLiteral("<a never closed")), QString());
}

// The size defaults to 400 by 300, and an id that is not a positive number becomes 0. A dialog
// link may put width_height@ before its URL and falls back to the default size when those are not
// numbers. Any other link keeps the whole text as its target.
TEST(CardLinks, ParseTheCardAndPickerLinks) {
    struct Case {
        const char* link;
        CardLink::Kind kind;
        qint64 id;
        int w;
        int h;
        const char* target;
    };
    using K = CardLink::Kind;
    const Case cases[] = {
        {"invite://10002", K::Invite, 10002, 400, 300, ""},
        {"INVITE://10002/", K::Invite, 10002, 400, 300, ""},
        {"addfriend://10003", K::AddFriend, 10003, 400, 300, ""},
        {"invite://abc", K::Invite, 0, 400, 300, ""},
        {"invite://-5", K::Invite, 0, 400, 300, ""},
        {"dialog://330_240@http://w/x.php?a=1", K::Dialog, 0, 330, 240, "http://w/x.php?a=1"},
        {"dialog://x_y@http://w/", K::Dialog, 0, 400, 300, "http://w/"},
        {"dialog://http://w/", K::Dialog, 0, 400, 300, "http://w/"},
        {"http://w/page", K::Other, 0, 400, 300, "http://w/page"},
    };
    for (const Case& c : cases) {
        const CardLink l = ParseCardLink(QString::fromUtf8(c.link));
        EXPECT_EQ(l.kind, c.kind) << c.link;
        EXPECT_EQ(l.userId, c.id) << c.link;
        EXPECT_EQ(l.width, c.w) << c.link;
        EXPECT_EQ(l.height, c.h) << c.link;
        EXPECT_EQ(l.target, QString::fromUtf8(c.target)) << c.link;
    }
    STRU_ROOMUSER m;
    EXPECT_EQ(CardGameStatus(m), QStringLiteral("空闲中"));
    m.table = 4;
    m.status = kStatusWatching;
    EXPECT_EQ(CardGameStatus(m), QStringLiteral("第4桌旁观游戏"));
    m.status = kStatusPlaying;
    EXPECT_EQ(CardGameStatus(m), QStringLiteral("第4桌游戏中"));
}

// After sending, sending stays disabled until the echo arrives, even a minute later. The shown
// line is built from the echo's text, not from what was sent, so only the bold tag appears. The
// player's own id and name are in colour #336600.
TEST_F(RoomChatTest, SendsTheMarkupAndWaitsForTheEcho) {
    ChatFormat f;
    f.bold = true;
    f.colour = QStringLiteral("#ff0000");
    f.size = QStringLiteral("14");
    EXPECT_EQ(chat.send(QStringLiteral("你好"), f), RoomChat::SendResult::Sent);
    ASSERT_EQ(transport.requests().size(), 1);
    EXPECT_EQ(transport.requests().first(),
              QStringLiteral("17|msg=") +
                  UrlEncodeText(QStringLiteral("[SIZE=14/SIZE][COLOR=#ff0000/COLOR][B]你好[/B]")));
    EXPECT_FALSE(chatView.sendEnabled);
    clock.ms += 60000;
    EXPECT_EQ(chat.send(QStringLiteral("again"), f), RoomChat::SendResult::Disabled);
    echo(QStringLiteral("[B]你好[/B]"));
    EXPECT_TRUE(chatView.sendEnabled);
    ASSERT_EQ(host.chat.size(), 1);
    EXPECT_EQ(
        host.chat.first(),
        QStringLiteral("<div><font color=\"#336600\">10001(alice)</font>说：<b>你好</b></div>"));
}

TEST_F(RoomChatTest, ThrottleNeedsMoreThanFourWholeSeconds) {
    struct Step {
        qint64 afterMs;
        RoomChat::SendResult result;
    };
    // From the last line sent: 4.999 s is 4 whole seconds, refused; 5 s passes.
    const Step steps[] = {{0, RoomChat::SendResult::Sent},
                          {1000, RoomChat::SendResult::TooSoon},
                          {4999, RoomChat::SendResult::TooSoon},
                          {5000, RoomChat::SendResult::Sent},
                          {5000 + 4000, RoomChat::SendResult::TooSoon},
                          {5000 + 5000, RoomChat::SendResult::Sent}};
    const qint64 start = clock.ms;
    int sent = 0;
    // Each accepted line is echoed, so any refusal can only come from the throttle. The 4000 and
    // 5000 steps count from the line sent at 5000.
    for (const Step& s : steps) {
        clock.ms = start + s.afterMs;
        EXPECT_EQ(chat.send(QStringLiteral("x"), {}), s.result) << s.afterMs;
        if (s.result == RoomChat::SendResult::Sent) {
            ++sent;
            echo(QStringLiteral("x"));
        }
    }
    EXPECT_EQ(transport.requests().size(), sent);
    EXPECT_EQ(chat.send(QString(), {}), RoomChat::SendResult::Empty);
}

TEST_F(RoomChatTest, LongInputIsCutToTheInputLinesRoom) {
    // The 150 characters are cut to 100 before sending. Plain letters need no URL encoding, so the
    // expected request is written directly.
    chat.send(QString(150, QLatin1Char('a')), {});
    ASSERT_EQ(transport.requests().size(), 1);
    EXPECT_EQ(transport.requests().first(),
              QStringLiteral("17|msg=") + QString(100, QLatin1Char('a')));
}

TEST_F(RoomChatTest, ForbiddenRoomAndMutedPlayerSendNothing) {
    // Reloading the desk with chat turned off makes every send return Forbidden. The written lines
    // are cleared after the reload, so only the send is checked.
    STRU_GAMEROOM r = core.thisroom();
    r.enabledchat = false;
    core.LoadDesktop(r);
    transport.written.clear();
    EXPECT_EQ(chat.send(QStringLiteral("x"), {}), RoomChat::SendResult::Forbidden);
    EXPECT_EQ(host.messages.last(), QStringLiteral("当前房间禁止聊天！"));
    EXPECT_TRUE(transport.requests().isEmpty());
}

// Muting needs some VIP level: bob at level 1 may mute, in upper case too. This marks the player's
// own member as pointed, and after that every send returns Muted with a message and writes
// nothing.
TEST_F(RoomChatTest, MuteFromAVipSilencesThePlayer) {
    chatFrom(10004, QStringLiteral(".point|10001"));  // dave has no VIP level: dropped
    EXPECT_TRUE(host.chat.isEmpty());
    EXPECT_FALSE(core.members().self().pointed);
    chatFrom(10002, QStringLiteral(".POINT|10001"));
    ASSERT_EQ(host.chat.size(), 1);
    EXPECT_EQ(host.chat.first(),
              QStringLiteral("<font color=\"#FF0000\"><b>bob伸手点了alice的哑穴。</b></font>"));
    EXPECT_TRUE(core.members().self().pointed);
    EXPECT_EQ(chat.send(QStringLiteral("hello"), {}), RoomChat::SendResult::Muted);
    EXPECT_EQ(host.messages.last(), QStringLiteral("您被点了哑穴，不能发言！"));
    EXPECT_TRUE(transport.requests().isEmpty());
}

// A sender not in the room is ignored. Kicking needs VIP level 2, where muting needed only 1, and
// a command whose target is not in the room shows nothing. Other members appear in colour #0000FF,
// and bracket markup becomes HTML.
TEST_F(RoomChatTest, BroadcastLinesAndCommands) {
    struct Case {
        qint64 sender;
        const char* text;
        QString shown;  // empty: nothing shown
    };
    const QString kick =
        QStringLiteral("<font color=\"#FF0000\"><b>carol一脚把dave踢出了房间。</b></font><br />");
    const Case cases[] = {
        {10002, "hi [B]all[/B]",
         QStringLiteral("<div><font color=\"#0000FF\">10002(bob)</font>说：hi <b>all</b></div>")},
        {99999, "from nowhere", QString()},
        {10002, ".KICK|10004", QString()},  // VIP 1 may not kick
        {10003, ".kick|10004", kick},
        {10003, ".kick|55555", QString()},  // nobody of that id
        {10002, ".point|55555", QString()},
        {10003, ".prop|props/rose.gif|10003|55555|x", QString()},  // aimed at nobody
    };
    for (const Case& c : cases) {
        host.chat.clear();
        chatFrom(c.sender, QString::fromUtf8(c.text));
        EXPECT_EQ(host.chat.isEmpty() ? QString() : host.chat.join(QString()), c.shown) << c.text;
    }
}

// When the kicked member is the player and the plugin is open, the plugin is closed as well as the
// line being shown.
TEST_F(RoomChatTest, KickLineForTheOwnPlayerClosesThePlugin) {
    host.plugin = true;
    chatFrom(10003, QStringLiteral(".kick|10001"));
    EXPECT_TRUE(host.log.contains(QStringLiteral("closePlugin")));
    EXPECT_TRUE(host.chat.first().contains(QStringLiteral("carol一脚把alice踢出了房间。")));
}

// Markup in the prop text is escaped and shown as text. The animation plays because the target,
// carol, sits at table 4, the player's table. One table frame, from sender 10002, goes to the open
// plugin.
TEST_F(RoomChatTest, PropNoticeIsTextAndPlaysOnlyForThePlayersTable) {
    host.plugin = true;
    core.iDesk = 4;
    chatFrom(10002,
             QStringLiteral(".prop|props/rose.gif|10002|10003|<img/src=x/onerror=alert(1)>"));
    ASSERT_EQ(host.chat.size(), 1);
    EXPECT_EQ(
        host.chat.first(),
        QStringLiteral("<font color=\"#FF0000\"><b>&lt;img/src=x/onerror=alert(1)&gt;</b></font>"));
    EXPECT_EQ(chatView.animations, QStringList{QStringLiteral("images/props/rose.gif")});
    ASSERT_EQ(host.frames.size(), 1);
    const auto frame = velmora::contract::readTableFrame(host.frames.first());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->memberId, 10002);
    EXPECT_EQ(frame->subCode, 67);

    // Aimed at somebody at another table: the notice only. A path out of the folder never plays.
    core.iDesk = 7;
    chatFrom(10002, QStringLiteral(".prop|props/heart.gif|10002|10004|hi"));
    chatFrom(10002, QStringLiteral(".prop|../../../etc/x.gif|10002|10001|hi"));
    EXPECT_EQ(chatView.animations.size(), 1);
    EXPECT_EQ(host.chat.size(), 3);
    // One animation window at a time.
    chatView.showing = true;
    chatFrom(10002, QStringLiteral(".prop|props/heart.gif|10002|10001|again"));
    EXPECT_EQ(chatView.animations.size(), 1);
}

// The 503 bytes of room hold 251 two-byte characters, which is 502 bytes. The odd byte stays
// unused rather than holding half a character, and the check on the last two bytes confirms the
// final character is whole.
TEST_F(RoomChatTest, PropNoticeForThePluginIsCutOnACharacterBoundary) {
    host.plugin = true;
    // 300 Chinese characters are 600 GBK bytes; the frame has room for 503.
    chatFrom(10002,
             QStringLiteral(".prop|props/rose.gif|10002|10001|") + QString(300, QChar(0x4F60)));
    ASSERT_EQ(host.frames.size(), 1);
    const auto frame = velmora::contract::readTableFrame(host.frames.first());
    ASSERT_TRUE(frame);
    const QByteArray text = velmora::contract::tableText(frame->payload);
    EXPECT_EQ(text.size(), 502);
    EXPECT_EQ(text.right(2), QByteArray("\xC4\xE3"));
}

// The player's own commands come back as echoes and are judged by the session user's VIP level in
// HallContext, not by the member list. At the default level a kick shows the no-permission line,
// and at level 2 both the kick and the mute are shown.
TEST_F(RoomChatTest, OwnCommandsNeedTheVipLevel) {
    echo(QStringLiteral(".kick|10004"));
    EXPECT_EQ(host.chat.last(), QStringLiteral("您没有权限！<br />"));
    HallContext::instance().CurrentUser.VIPLevel = 2;
    echo(QStringLiteral(".kick|10004"));
    EXPECT_EQ(
        host.chat.last(),
        QStringLiteral("<font color=\"#FF0000\"><b>alice一脚把dave踢出了房间。</b></font><br />"));
    echo(QStringLiteral(".point|10002"));
    EXPECT_EQ(host.chat.last(),
              QStringLiteral("<font color=\"#FF0000\"><b>alice伸手点了bob的哑穴。</b></font>"));
    // A refused line enables sending again and shows no line as said.
    chat.send(QStringLiteral("x"), {});
    const int shown = int(host.chat.size());
    // Error code 1502 becomes the no-permission notice, the only line this refusal adds.
    reply(17, 0, QStringLiteral("errcode=1502"));
    EXPECT_TRUE(chatView.sendEnabled);
    EXPECT_EQ(host.chat.size(), shown + 1);
    EXPECT_EQ(host.chat.last(), QStringLiteral("您没有权限！<br />"));
}

// An invitation is command 19 whose text is a table number. The player is asked when he sits at no
// table, the setting allows anyone (0) or a friend who sent it (1), the number is a whole number
// from 1 to the room's ten tables, and the sender is in the room. Each later case breaks one of
// these.
TEST_F(RoomChatTest, InvitationsAskOnlyWhenTheyCount) {
    struct Case {
        const char* name;
        qint32 inviteSetting;
        qint32 iDesk;
        qint64 sender;
        const char* what;
        bool friendOfPlayer;
        bool asked;
    };
    const Case cases[] = {
        {"plain", 0, 0, 10003, "4", false, true},
        {"player at a table", 0, 2, 10003, "4", false, false},
        {"nobody may invite", 2, 0, 10003, "4", false, false},
        {"friends only, not a friend", 1, 0, 10003, "4", false, false},
        {"friends only, a friend", 1, 0, 10003, "4", true, true},
        {"table 0", 0, 0, 10003, "0", false, false},
        {"table beyond the room", 0, 0, 10003, "11", false, false},
        {"not a number", 0, 0, 10003, "4x", false, false},
        {"sender not in the room", 0, 0, 77777, "4", false, false},
    };
    for (const Case& c : cases) {
        STRU_GAMESETTING s = core.thisGameSetting();
        s.invite = qint8(c.inviteSetting);
        core.setGameSetting(s);
        core.iDesk = c.iDesk;
        core.members().at(core.members().find(10003)).bFriend = c.friendOfPlayer;
        chatView.questions.clear();
        broadcast(19, QStringLiteral("senderid=%1&roomid=12&msg=%2")
                          .arg(c.sender)
                          .arg(QString::fromUtf8(c.what)));
        EXPECT_EQ(!chatView.questions.isEmpty(), c.asked) << c.name;
    }
}

// The question names the sender and the table. Yes sits the player in the lowest free seat, 3,
// since carol and dave hold 1 and 2, and sends command 13 with the zero-based seatindex 2.
TEST_F(RoomChatTest, AcceptedInvitationTakesTheLowestFreeSeat) {
    broadcast(19, QStringLiteral("senderid=10003&roomid=12&msg=4"));
    ASSERT_EQ(chatView.questions.size(), 1);
    EXPECT_EQ(chatView.questions.first(),
              QStringLiteral("10003(carol)请您加入4号桌进行游戏，您要加入游戏吗？"));
    chatView.yes();
    EXPECT_EQ(core.iDesk, 4);
    EXPECT_EQ(core.iSeat, 3);  // seats 1 and 2 are carol's and dave's
    EXPECT_EQ(transport.requests(),
              QStringList{QStringLiteral("13|roomid=12&tableid=4&seatindex=2")});
    // Answered after the player sat somewhere else: nothing more.
    chatView.yes();
    EXPECT_EQ(transport.requests().size(), 1);
}

// A received "addfriend" opens the configured friend page, with the session token and the sender's
// id, in a 330 by 240 dialog. invite sends the player's table number to the member, and addFriend
// sends the "addfriend" text. sendProp puts ".prop|" in front of the fields it is given.
TEST_F(RoomChatTest, FriendRequestsAndInvitationsGoOut) {
    broadcast(19, QStringLiteral("senderid=10002&roomid=12&msg=addfriend"));
    EXPECT_EQ(
        chatView.dialogs,
        QStringList{QStringLiteral("http://w/friend.php?token=tok123&friendid=10002 330x240")});
    chat.invite(10002);  // the player is at no table
    EXPECT_TRUE(transport.requests().isEmpty());
    core.iDesk = 5;
    chat.invite(10002);
    chat.addFriend(10002);
    chat.invite(10001);  // not to oneself
    chat.invite(55555);  // not to somebody gone
    EXPECT_EQ(transport.requests(), (QStringList{QStringLiteral("19|recvid=10002&msg=5"),
                                                 QStringLiteral("19|recvid=10002&msg=addfriend")}));
    chat.sendProp(QStringLiteral("props/rose.gif|10001|10002|hi"));
    EXPECT_EQ(transport.requests().last(),
              QStringLiteral("17|msg=") +
                  UrlEncodeText(QStringLiteral(".prop|props/rose.gif|10001|10002|hi")));
}

}  // namespace
