// The tables page in the room window, offscreen, with the hall's own page files, against the
// room server stand-in on loopback: the tables are built from the template, a member seated by
// another hall shows with name and picture and goes again, a click on a seat link asks to sit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "hall/room/ui/membercard.h"
#include "hall/room/ui/tablespage.h"
#include "hall/room/ui/tfrmgameclient.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/web/hallweb.h"
#include "protocol/publicfunc.h"
#include "protocol/roommessages.h"
#include "server/room/roomdirectory.h"
#include "server/room/roomtcpserver.h"
#include "server/room/sessiondirectory.h"
#include "testsupport/roomlineclient.h"
#include "testsupport/waitfor.h"
#include "windowtestapp.h"

using namespace velmora;
using namespace velmora::hall;
using velmora::testsupport::RoomLineClient;
using velmora::testsupport::waitFor;

namespace {

QApplication& app() {
    return test::windowTestApp();
}

const QString kKey = QStringLiteral("TabK3y77");

class Messages : public MessagePresenter {
public:
    QStringList texts;
    QMessageBox::StandardButton show(QWidget*, const QString& text, const QString&,
                                     QMessageBox::Icon, QMessageBox::StandardButtons) override {
        texts << text;
        return QMessageBox::Ok;
    }
};

// Profiles: every member is named "m" + id with face 3.
QString profiles(const QString&, const QString&, const QString& form, int, int) {
    const QString ids = form.section(QLatin1Char('&'), 0, 0).section(QLatin1Char('='), 1);
    QStringList lines;
    for (const QString& id : ids.split(QLatin1Char(',')))
        lines << id + QStringLiteral("|m") + id +
                     QStringLiteral("|3|%C4%D0|1500|127.0.0.1|0||0|0|0|0|0|0|0|0|0");
    return lines.join(QStringLiteral("\r\n"));
}

class TablesPageTest : public ::testing::Test {
protected:
    QTemporaryDir docs;
    server::MemoryRoomDirectory rooms;
    server::MemorySessionDirectory sessions;
    std::unique_ptr<server::RoomTcpServer> roomServer;
    Messages messages;
    std::unique_ptr<TfrmGameClient> window;

    void SetUp() override {
        app();
        roomServer = std::make_unique<server::RoomTcpServer>(rooms, sessions,
                                                             QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(roomServer->listen());
        server::RoomInfo info;
        info.id = 12;
        info.title = QStringLiteral("新手房");
        info.serverPort = roomServer->serverPort();
        info.tableCount = 6;
        rooms.addRoom(info);
        sessions.addSession(QStringLiteral("tok-alice"),
                            {10001, kKey, {10001, QStringLiteral("alice")}});
        sessions.addSession(QStringLiteral("tok-bob"),
                            {10002, kKey, {10002, QStringLiteral("bob")}});
        HallContext::reset();
        auto& c = HallContext::instance();
        c.Token = QStringLiteral("tok-alice");
        c.EncodeKey = kKey;
        c.CurrentUser.UserID = 10001;
        c.DocumentsPath = docs.path() + QStringLiteral("/");
        c.AppPath = QStringLiteral(VELMORA_ASSETS_DIR);
        c.ServiceValues.insert(QStringLiteral("userinfourl"),
                               QStringLiteral("http://127.0.0.1:9/user/userinfo.php"));
        // The player card: a page of its own, its address carrying the member's id.
        c.ServiceValues.insert(QStringLiteral("userfaceurl"),
                               QStringLiteral("data:text/html,<p id='gamestatus'></p><!--"));
        SetMessagePresenter(&messages);
        window = std::make_unique<TfrmGameClient>(nullptr, profiles);
        window->resize(1000, 640);
    }
    void TearDown() override {
        window.reset();
        SetMessagePresenter(nullptr);
        HallContext::reset();
    }

    STRU_GAMEROOM room() const {
        STRU_GAMEROOM r;
        r.id = 12;
        r.title = QStringLiteral("新手房");
        r.serverip = QStringLiteral("127.0.0.1");
        r.serverport = roomServer->serverPort();
        r.tablenum = 6;
        r.seatnum = 3;
        r.templates = QStringLiteral("table.htm");
        r.showdesk = true;
        r.showuserinfo = true;
        return r;
    }

    // The value of a script in the tables page.
    QVariant eval(const QString& script) {
        QVariant result;
        bool done = false;
        window->tablesPage().webDesk->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }
    QString text(const QString& script) { return eval(script).toString(); }
};

}  // namespace

TEST_F(TablesPageTest, ShowsSeatsFromTheModelAndSendsSeatClicks) {
    RoomLineClient bob(roomServer->serverPort(), QStringLiteral("tok-bob"), 10002, kKey);
    ASSERT_TRUE(bob.login());
    bob.request(11, QStringLiteral("roomid=12"));
    ASSERT_TRUE(bob.waitFor(11, true));

    window->LoadDesktop(room());
    ASSERT_TRUE(waitFor(
        [&] { return !window->core().splashVisible() && window->tablesPage().tablesBuilt(); }));
    ASSERT_TRUE(waitFor([&] {
        return eval(QStringLiteral("document.querySelectorAll('[id^=bg_]').length")).toInt() == 6;
    }));
    EXPECT_TRUE(text(QStringLiteral("document.getElementById('imguser_6_3').src"))
                    .endsWith(QStringLiteral("desktop/images/nouser.png")));
    EXPECT_EQ(text(QStringLiteral("document.getElementById('bg_1').getAttribute('background')")),
              QStringLiteral("images/desk_b.jpg"));

    // Bob sits at table 2, seat 3: his name and face appear; he leaves: the seat empties.
    bob.request(13, protocol::buildSitDown(12, 2, 2).body);
    ASSERT_TRUE(waitFor([&] {
        return text(QStringLiteral("document.getElementById('username_2_3').innerText")) ==
               "m10002";
    })) << text(QStringLiteral("document.getElementById('username_2_3').innerText")).toStdString();
    EXPECT_TRUE(text(QStringLiteral("document.getElementById('imguser_2_3').src"))
                    .endsWith(QStringLiteral("face/3.png")));
    // A right click on his picture opens his player card; a left click does not, nor does a
    // right click on an empty seat.
    auto mouseUp = [&](const char* id, int button) {
        eval(QStringLiteral("document.getElementById('%1').dispatchEvent(new MouseEvent('mouseup',"
                            "{button:%2,clientX:40,clientY:30,bubbles:true}));1")
                 .arg(QString::fromLatin1(id))
                 .arg(button));
    };
    auto cardUrl = [&] { return window->pnlCard->view()->url().toString(); };
    mouseUp("imguser_2_3", 0);
    mouseUp("imguser_5_1", 2);
    mouseUp("imguser_2_3", 2);
    ASSERT_TRUE(waitFor([&] { return cardUrl().contains(QStringLiteral("userid=")); }));
    EXPECT_TRUE(cardUrl().contains(QStringLiteral("userid=10002"))) << cardUrl().toStdString();
    EXPECT_TRUE(cardUrl().contains(QStringLiteral("temp=mouse"))) << cardUrl().toStdString();
    bob.request(14, protocol::buildLeaveTable(12, 2).body);
    ASSERT_TRUE(waitFor([&] {
        return text(QStringLiteral("document.getElementById('username_2_3').innerText")).isEmpty();
    }));
    EXPECT_TRUE(text(QStringLiteral("document.getElementById('imguser_2_3').src"))
                    .endsWith(QStringLiteral("desktop/images/nouser.png")));

    // A click on a seat link asks the server for the seat; the room's game names no plug-in
    // class, so the plug-in cannot be created and the seat is given up again with
    // "创建游戏失败。".
    eval(QStringLiteral("document.querySelector('a[href=\"desk://4_1\"]').click();1"));
    ASSERT_TRUE(waitFor([&] { return messages.texts.contains(QStringLiteral("创建游戏失败。")); }))
        << messages.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(bob.waitFor(82, false).has_value());
    EXPECT_EQ(window->tablesPage().webDesk->url().fileName(), QStringLiteral("index.htm"));
}
