// The video pictures at the seats of the plug-in window (offscreen), against the whole stand-in
// in-process (web service, room servers and video server on free ports) and the real video
// control (libzephcast.so by class id, the test picture for a camera): three windows at one
// table log in to the video server with their players' web sessions, enter the table's video
// room and show each other's decoded pictures in the places of their seats; a member who
// leaves takes his picture with him; a player without a window sends his picture only; without
// a usable video server or control the places stay empty with one log line and the window goes
// on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTcpServer>
#include <QTemporaryDir>
#include <mutex>

#include "platform/com/registerlibrary.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/form/TFormPluginClient.h"
#include "plugin/framework/tests/sharefixture.h"
#include "plugin/framework/video/TableVideo.h"
#include "testsupport/standinthread.h"
#include "testsupport/waitfor.h"

using namespace velmora;
using namespace velmora::plugin;
using velmora::plugin::test::makeMember;
using velmora::plugin::test::TargetHall;
using velmora::testsupport::waitFor;

namespace {

constexpr std::int64_t kAlice = 10001, kBob = 10002, kCarol = 10003;
constexpr std::int32_t kVideoRoom = 101 * 10000 + 1;  // room 101, table 1
const char* const kNames[] = {"alice", "bob", "carol"};

// The plug-in's video log lines ("plug-in video: ...").
struct VideoLog {
    static VideoLog& instance() {
        static VideoLog log;
        return log;
    }
    void install() {
        clear();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (!text.startsWith(QLatin1String("plug-in video:"))) return;
            std::lock_guard lock(instance().mutex);
            instance().lines.append(text);
        });
    }
    QStringList take() {
        std::lock_guard lock(mutex);
        return lines;
    }
    void clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    std::mutex mutex;
    QStringList lines;
};

// The game area: the window's left part, with the places of the three seats' pictures.
QPoint anchorOf(int seat) {
    return {20 + 200 * seat, 30};
}

struct Table {
    std::unique_ptr<TFormPluginClient> form;
    com::ComPtr<TargetHall> hall;
    QWidget* game = nullptr;
};

class FormVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::plugin::testing::widgetApp();
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        qputenv("VELMORA_APP_DIR", (m_dir.path() + QStringLiteral("/app")).toLocal8Bit());
        VideoLog::instance().install();
    }
    void TearDown() override {
        m_tables.clear();
        qInstallMessageHandler(nullptr);
    }
    bool registerControl() {
        const auto outcome = com::registerLibrary(qEnvironmentVariable("VELMORA_BIN_DIR") +
                                                  QStringLiteral("/libzephcast.so"));
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        return outcome.ok();
    }
    // A window of the player at `seat` (0..2) of a table where `members` sit.
    Table& open(int seat, std::int32_t videoPort, bool player = true) {
        Table t;
        t.form = std::make_unique<TFormPluginClient>();
        t.hall = com::ComPtr<TargetHall>(new TargetHall);
        t.game = new QWidget;
        t.form->setGameWidget(t.game);
        t.form->setVideoAnchor(anchorOf);
        t.form->share()->setHallInterface(t.hall.get());
        SessionParams p;
        p.cookie = 5;
        p.ownUserId = kAlice + seat;
        p.ownNickName = kNames[seat];
        p.videoPort = videoPort;
        p.videoRoom = kVideoRoom;
        p.videoServer = "127.0.0.1";
        p.dataDir = (m_dir.path() + QStringLiteral("/data%1/").arg(seat)).toLocal8Bit();
        t.form->share()->initialize(p);
        t.form->resize(1100, 760);
        t.form->show();
        std::vector<contract::STRU_PLUGIN_USERINFO> members;
        for (int s = 0; s < 3; ++s)
            members.push_back(makeMember(kAlice + s, kNames[s], s, s != seat || player));
        t.form->share()->prepCommand(contract::buildUserList(members));
        m_tables.push_back(std::move(t));
        return m_tables.back();
    }
    // The control's panel inside place `place` of `t` (the panels are reached as QObjects by
    // class name: the control carries its own copy of the panel code).
    static QWidget* panelIn(const Table& t, int place) {
        for (QWidget* w : t.form->videoPlace(place)->findChildren<QWidget*>())
            if (QByteArray(w->metaObject()->className()) == "velmora::video::VideoPanel") return w;
        return nullptr;
    }
    static bool showsPicture(const Table& t, int place) {
        QWidget* panel = panelIn(t, place);
        return panel && t.form->videoPlace(place)->isVisible() &&
               panel->property("videoRunning").toBool() &&
               panel->property("frameSize").toSize() == QSize(320, 240);
    }
    static bool allPlacesEmpty(const Table& t) {
        for (int i = 0; i < 3; ++i)
            if (t.form->videoPlace(i)->isVisible() || t.form->videoPlace(i)->pos().x() != -1000)
                return false;
        return true;
    }

    QTemporaryDir m_dir;
    std::vector<Table> m_tables;
};

TEST_F(FormVideoTest, ThreePlayersAtATableSeeEachOthersTestPicturesAtTheirSeats) {
    ASSERT_TRUE(registerControl());
    testsupport::StandInThread standIn;
    QString error;
    ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    ASSERT_NE(standIn.videoPort(), 0);
    // The video server names the players by the web sessions they logged in with from here.
    for (const char* name : kNames)
        ASSERT_FALSE(standIn.webLogin(QLatin1String(name), QStringLiteral("velmora")).isEmpty());

    for (int seat = 0; seat < 3; ++seat) open(seat, standIn.videoPort());
    for (const Table& t : m_tables) ASSERT_TRUE(t.form->tableVideo()->running());

    // Each window: its own camera at place 0, the next seat's at 1, the one after at 2, each a
    // decoded moving test picture in a 140 x 140 panel filling its place at the seat's anchor.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const Table& t : m_tables)
                for (int place = 0; place < 3; ++place)
                    if (!showsPicture(t, place)) return false;
            return true;
        },
        60000))
        << VideoLog::instance().take().join('\n').toStdString();
    for (int seat = 0; seat < 3; ++seat) {
        const Table& t = m_tables[std::size_t(seat)];
        for (int place = 0; place < 3; ++place) {
            const int shownSeat = (seat + place) % 3;
            QWidget* w = t.form->videoPlace(place);
            QWidget* panel = panelIn(t, place);
            EXPECT_EQ(w->size(), QSize(140, 140));
            EXPECT_EQ(w->pos(), t.game->mapTo(t.form.get(), anchorOf(shownSeat)))
                << "seat " << seat << " place " << place;
            EXPECT_EQ(panel->geometry(), QRect(0, 0, 140, 140));
            EXPECT_EQ(panel->property("title").toString(), QLatin1String(kNames[shownSeat]));
            EXPECT_EQ(panel->property("userId").toInt(),
                      place == 0 ? kAlice + seat : kAlice + shownSeat);
        }
    }
    EXPECT_TRUE(VideoLog::instance().take().isEmpty())
        << VideoLog::instance().take().join('\n').toStdString();

    // Carol leaves the table: her window leaves the video room; the others' places of her seat
    // empty, their panels of her go, and the other pictures stay.
    m_tables[2].form->close();  // no game view: she leaves at once
    ASSERT_TRUE(m_tables[2].form->share50()->finalized());
    EXPECT_FALSE(m_tables[2].form->tableVideo()->running());
    for (int seat = 0; seat < 2; ++seat)
        m_tables[std::size_t(seat)].form->share()->prepCommand(contract::buildMemberLeft(kCarol));
    const int carolPlace[] = {2, 1};  // alice: the one after the next; bob: the next seat
    for (int seat = 0; seat < 2; ++seat) {
        const Table& t = m_tables[std::size_t(seat)];
        const int place = carolPlace[seat];
        EXPECT_TRUE(waitFor([&] { return panelIn(t, place) == nullptr; }));
        EXPECT_FALSE(t.form->videoPlace(place)->isVisible());
        EXPECT_EQ(t.form->videoPlace(place)->pos(), QPoint(-1000, -1000));
        EXPECT_TRUE(showsPicture(t, 0));
        EXPECT_TRUE(showsPicture(t, 3 - place));
    }

    // A resize moves the pictures with the game area.
    Table& alice = m_tables[0];
    alice.form->resize(1300, 900);
    ASSERT_TRUE(waitFor([&] {
        return alice.form->videoPlace(1)->pos() == alice.game->mapTo(alice.form.get(), anchorOf(1));
    }));
    EXPECT_TRUE(showsPicture(alice, 1));
    m_tables.clear();  // the windows leave before the stand-in goes
}

// A player without a window (a bot under VELMORA_TEST_MEDIA) sends his own picture only: the
// windows at the table show it at his seat, and he asks for nobody's video.
TEST_F(FormVideoTest, AWindowlessPlayersPictureReachesTheOthersAndHeDecodesNone) {
    ASSERT_TRUE(registerControl());
    testsupport::StandInThread standIn;
    QString error;
    ASSERT_TRUE(standIn.startAndWait(&error)) << error.toStdString();
    for (const char* name : kNames)
        ASSERT_FALSE(standIn.webLogin(QLatin1String(name), QStringLiteral("velmora")).isEmpty());
    open(0, standIn.videoPort());
    open(1, standIn.videoPort());

    TPluginShare50 carol;
    com::ComPtr<TargetHall> hall(new TargetHall);
    carol.setHallInterface(hall.get());
    SessionParams p;
    p.ownUserId = kCarol;
    p.ownNickName = "carol";
    p.videoPort = standIn.videoPort();
    p.videoRoom = kVideoRoom;
    p.videoServer = "127.0.0.1";
    p.dataDir = (m_dir.path() + QStringLiteral("/data2/")).toLocal8Bit();
    carol.initialize(p);
    carol.prepCommand(contract::buildUserList({makeMember(kAlice, "alice", 0, true),
                                               makeMember(kBob, "bob", 1, true),
                                               makeMember(kCarol, "carol", 2, true)}));
    TableVideo::Host host;
    host.ownPictureOnly = true;
    TableVideo video(carol, host);
    ASSERT_TRUE(video.start());

    // Carol sits at seat 2: alice's place 2, bob's place 1.
    ASSERT_TRUE(waitFor(
        [&] { return showsPicture(m_tables[0], 2) && showsPicture(m_tables[1], 1); }, 60000))
        << VideoLog::instance().take().join('\n').toStdString();
    EXPECT_EQ(panelIn(m_tables[0], 2)->property("userId").toInt(), kCarol);
    for (std::int32_t other : {std::int32_t(kAlice), std::int32_t(kBob)}) {
        std::int32_t state = -1;
        video.control()->GetUserPanelState(other, &state);
        EXPECT_EQ(state, 0) << other;  // no panel: nothing asked for, nothing decoded
    }
    EXPECT_TRUE(video.shown()[0]);
    EXPECT_FALSE(video.shown()[1] || video.shown()[2]);
    video.stop();
    m_tables.clear();
}

// Where video cannot run, the places stay empty, the reason is logged once, and the table goes
// on (the window still leaves the table normally).
TEST_F(FormVideoTest, WithoutUsableVideoThePlacesStayEmptyWithOneLogLine) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto refusedPort = std::int32_t(closed.serverPort());
    closed.close();  // nothing listens there now

    struct Case {
        const char* name;
        bool registered;
        std::int32_t port;
        bool player;
        bool running;
        const char* logged;  // the one log line, or nothing at all
    };
    const Case cases[] = {
        {"the room has no video port", true, 0, true, false, nullptr},
        {"an onlooker never starts video", true, refusedPort, false, false, nullptr},
        {"the video server cannot be reached", true, refusedPort, true, true, "cannot be reached"},
        {"the video control is not installed", false, refusedPort, true, false,
         "video control cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir registry;  // a registry of its own: registered or not
        qputenv("XDG_CONFIG_HOME", registry.path().toLocal8Bit());
        if (c.registered) {
            ASSERT_TRUE(registerControl());
        }
        VideoLog::instance().clear();
        Table& t = open(0, c.port, c.player);
        EXPECT_EQ(t.form->tableVideo()->running(), c.running);
        if (c.logged) {
            ASSERT_TRUE(waitFor([&] { return !VideoLog::instance().take().isEmpty(); }));
            // Members changing again (a chat, a seat) place nothing and log nothing more.
            t.form->share()->prepCommand(contract::buildUserList(
                {makeMember(kBob, "bob", 1, true), makeMember(kCarol, "carol", 2, true)}));
            const QStringList lines = VideoLog::instance().take();
            ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
            EXPECT_TRUE(lines[0].contains(QLatin1String(c.logged))) << lines[0].toStdString();
        } else {
            EXPECT_TRUE(VideoLog::instance().take().isEmpty());
        }
        EXPECT_TRUE(allPlacesEmpty(t));
        t.form->close();
        EXPECT_TRUE(t.form->share50()->finalized());
        EXPECT_FALSE(t.form->tableVideo()->running());
        m_tables.clear();
    }
}

}  // namespace
