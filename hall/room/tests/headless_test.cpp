// The room client chosen headless (bots): the member records follow every seat and game
// broadcast as in a hall window, but the room-wide work only a window shows is left out: the
// tables model's seat looks, profile and shout fetches, copies of member pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "hall/room/tablelist.h"
#include "tablesfixture.h"

namespace velmora::hall::test {
namespace {

class ModeTest : public ::testing::TestWithParam<RoomClientMode>, public TablesFixture {
protected:
    TablesListener listener;
    void SetUp() override {
        core.setMode(GetParam());
        tables.tables.setListener(&listener);
        host.log.clear();
        host.profiles.clear();
    }
    bool window() const { return GetParam() == RoomClientMode::Window; }
};

// A game at table 2 seen from the player, who sits nowhere: two members sit, get ready, play,
// and one leaves after the game. Seats are followed in both modes (free seats come from them);
// ready and play at another table only by a window.
TEST_P(ModeTest, SeatsAreFollowedEverywhereAndPlayElsewhereOnlyByAWindow) {
    put(1, 20001, 0, 0, kStatusIdle);
    put(2, 20002, 0, 0, kStatusIdle);
    broadcast(82, QStringLiteral("playerid=20001&roomid=12&tableid=2&seatindex=0&state=3"));
    broadcast(82, QStringLiteral("playerid=20002&roomid=12&tableid=2&seatindex=1&state=3"));
    EXPECT_EQ(core.members().at(2).table, 2);
    EXPECT_EQ(core.members().at(2).seat, 2);
    broadcast(16, QStringLiteral("playerid=20001&roomid=12&tableid=2"));
    EXPECT_EQ(core.members().at(1).status, window() ? kStatusReady : kStatusSeated);
    receive(1, protocol::kResultGameStart, QStringLiteral("tableid=2&adminid=20001"));
    EXPECT_EQ(core.members().at(2).status, window() ? kStatusPlaying : kStatusSeated);
    broadcast(42, QStringLiteral("tableid=2&msg=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(
                          QStringLiteral("playerid1=20001&point1=5&gold1=0&playerid2=20002&"
                                         "point2=-5&gold2=0"))));
    EXPECT_EQ(core.members().at(1).point, window() ? 5 : 0);
    EXPECT_EQ(host.frames.size(), window() ? 1 : 0);  // the scores
    broadcast(41, QStringLiteral("playerid=20001&roomid=12&tableid=2"));
    EXPECT_EQ(core.members().at(2).status, kStatusSeated);
    broadcast(83, QStringLiteral("playerid=20002&roomid=12&tableid=2&seatindex=1&state=1"));
    EXPECT_EQ(core.members().at(2).table, 0);
    EXPECT_EQ(core.members().at(2).status, kStatusIdle);
    // The join button reads the records: table 2 with one seated is the fullest.
    EXPECT_EQ(tables.seating.chooseJoinSeat(), (SeatChoice{2, 2}));

    // Someone unknown sits down and a new member enters: a window fetches their profiles.
    broadcast(82, QStringLiteral("playerid=29999&roomid=12&tableid=3&seatindex=0&state=3"));
    broadcast(80, QStringLiteral("playerid=20003&roomid=12&tableid=0&seatindex=0&state=1"));
    EXPECT_GE(core.members().find(20003), 0);
    EXPECT_EQ(host.profiles.contains(29999), window());
    EXPECT_EQ(host.profiles.contains(20003), window());

    // Only a window's tables model made seat looks of it all.
    if (window()) {
        EXPECT_TRUE(listener.events.contains(QStringLiteral("seat 2_1 20001 m20001 face/1.png")));
        EXPECT_TRUE(listener.events.contains(QStringLiteral("table 2 playing")));
    } else {
        EXPECT_TRUE(listener.events.isEmpty())
            << listener.events.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(tables.tables.seat(2, 1), SeatLook{});
    }
}

// At the player's own table both modes follow everything and tell the plug-in.
TEST_P(ModeTest, TheOwnTableIsFollowedInBothModes) {
    tables.seating.seatClick(1, 1);
    reply(13, 1, QStringLiteral("roomid=12&tableid=1&seatindex=0"));
    ASSERT_TRUE(host.plugin);
    put(1, 20001, 1, 2);
    broadcast(16, QStringLiteral("playerid=20001&roomid=12&tableid=1"));
    EXPECT_EQ(core.members().at(1).status, kStatusReady);
    reply(16, 1);
    receive(1, protocol::kResultGameStart, QStringLiteral("tableid=1&adminid=20001"));
    EXPECT_EQ(core.members().self().status, kStatusPlaying);
    EXPECT_EQ(core.members().at(1).status, kStatusPlaying);
    ASSERT_EQ(host.frames.size(), 1);
    EXPECT_EQ(host.frames[0], BuildGameStartFrame(20001));
    broadcast(42, QStringLiteral("tableid=1&msg=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(
                          QStringLiteral("playerid1=20001&point1=5&gold1=0&playerid2=10001&"
                                         "point2=-5&gold2=0"))));
    EXPECT_EQ(core.members().at(1).point, 5);
    EXPECT_EQ(host.frames.size(), 2);
    broadcast(41, QStringLiteral("playerid=20001&roomid=12&tableid=1"));
    EXPECT_EQ(core.members().at(1).status, kStatusSeated);
    EXPECT_TRUE(host.pluginMessages.contains(QList<qint64>{kPluginMsgGameOver, 50, 20001}));
}

TEST_P(ModeTest, ProfilesAndShoutsAreFetchedForAWindowOnly) {
    enterRoom(tablesRoom());  // again: the loading timer fetches every profile and the shouts
    put(1, 20001, 1, 1);
    for (int s = 0; s < 50; ++s) core.onHousekeepingTimer();  // the 50-second shout fetch
    EXPECT_EQ(host.log.contains(QStringLiteral("allProfiles")), window());
    EXPECT_EQ(host.log.contains(QStringLiteral("shouts")), window());
    if (!window()) {
        EXPECT_TRUE(host.profiles.isEmpty());
    }
    // A headless client still joins its table and tells its plug-in.
    tables.seating.seatClick(1, 2);
    EXPECT_TRUE(sent().join(QLatin1Char(' ')).contains(QStringLiteral("tableid=1")));
    EXPECT_EQ(host.profiles.contains(10001), window());
}

INSTANTIATE_TEST_SUITE_P(RoomClient, ModeTest,
                         ::testing::Values(RoomClientMode::Window, RoomClientMode::Headless),
                         [](const auto& info) {
                             return info.param == RoomClientMode::Window ? "Window" : "Headless";
                         });

TEST(HeadlessPictures, TheDefaultPictureIsNamedInPlaceWithoutCopyOrDownload) {
    QTemporaryDir dir;
    const QString app = dir.path() + QStringLiteral("/app/");
    const QString folder = dir.path() + QStringLiteral("/docs/Morvane/10001/");
    int downloads = 0;
    MemberPictures pictures(folder, app, [&](const QString&, const QString&) {
        ++downloads;
        return true;
    });
    pictures.setDefaultsInPlace(true);
    STRU_ROOMUSER bob;
    bob.User.UserID = 20001;
    bob.User.Usershow = QStringLiteral("http://pictures.example/20001.png");
    STRU_ROOMUSER carol;
    carol.User.UserID = 20002;
    carol.User.sex = QStringLiteral("女");
    EXPECT_EQ(pictures.prepare(bob, 0), app + QStringLiteral("desktop/m.png"));
    EXPECT_EQ(pictures.prepare(carol, 0), app + QStringLiteral("desktop/f.png"));
    EXPECT_EQ(downloads, 0);
    EXPECT_FALSE(QDir(folder).exists());
    // Turned off again, the member's own file is made in the player's folder.
    pictures.setDefaultsInPlace(false);
    EXPECT_EQ(pictures.prepare(bob, 0), folder + QStringLiteral("20001.png"));
    EXPECT_EQ(downloads, 1);
}

}  // namespace
}  // namespace velmora::hall::test
