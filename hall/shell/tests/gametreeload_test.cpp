// The game tree's load sequence against fake web replies, the last-room candidate read from the
// player's settings, and the online counts on the nodes.
#include "hall/shell/core/gametreeload.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hall/foundation/localsettings.h"
#include "hall/gametree/tests/listfixture.h"

using namespace velmora::hall;
namespace t = velmora::hall::test;

namespace {

// The two addresses are the keys of FakeWeb's replies and reach LoadGameTree only through
// source(), so each recorded request starts with one of them and the order of the two is visible
// in FakeWeb::asked.
const QString kGameUrl = QStringLiteral("http://web/game/gamelist.php");
const QString kRoomUrl = QStringLiteral("http://web/game/roomlist.php");

// One category, one game under it and a usergame entry for game 1; the list's onlinecount element
// feeds the caption checked in the first test, and the usergame entry is what gives the game its
// second node (myobj) checked in the online-count tests.
QString demoGames() {
    return t::list(QStringLiteral("<onlinecount>MTI=</onlinecount>") +  // "12"
                   t::category(1, QStringLiteral("棋牌游戏"), 0, 1, 1, 9) +
                   t::game(1, QStringLiteral("斗地主"), 1, QStringLiteral("game"), 6) +
                   t::usergame(1));
}

// Three rooms, all under game 1, with ids 101, 103 and 105; the last-room tests pick 103 and 105
// from here, so those ids must stay in this list.
QString demoRooms() {
    return t::list(t::room(101, QStringLiteral("新手房"), 1, 2) +
                   t::room(103, QStringLiteral("中级房"), 1, 3) +
                   t::room(105, QStringLiteral("抢地主房"), 1, 1));
}

// Answers each address with a fixed reply and records what was asked.
struct FakeWeb {
    // An address missing from the hash is answered with an empty QString by value(), which the
    // load treats the same as an empty list.
    QHash<QString, QString> replies;
    QStringList asked;  // url + " " + form
    // The returned callable captures this, so the FakeWeb must outlive every call made through it;
    // each call is logged before it is answered, so a request is recorded even when its reply is
    // empty.
    TreePost post() {
        return [this](const QString& url, const QString& form) {
            asked << url + QLatin1Char(' ') + form;
            return replies.value(url);
        };
    }
};

class GameTreeLoad : public ::testing::Test {
protected:
    // The settings path lies under the fixture's temporary dir, so every test starts without a
    // settings file; the clock is fixed, so the last-room window in the tests below is measured
    // against the same instant each time.
    GameTreeSource source() const {
        GameTreeSource s;
        s.gamexmlurl = kGameUrl;
        s.roomxmlurl = kRoomUrl;
        s.token = QStringLiteral("tok-1");
        s.settingPath = dir.path() + QStringLiteral("/Morvane/10001/setting.ini");
        s.now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
        return s;
    }
    // Declared first, so it is destroyed last, after the catalog and the fake.
    QTemporaryDir dir;
    GameCatalog catalog;
    FakeWeb web;
};

}  // namespace

// Exactly two requests, game list first, each with its service form; rooms are linked to their
// game by the game's id, the caption comes from the list's onlinecount, and with no settings file
// the last room has id 0.
TEST_F(GameTreeLoad, AsksForTheGameListThenTheRoomListWithTheFormsOfTheService) {
    web.replies = {{kGameUrl, demoGames()}, {kRoomUrl, demoRooms()}};
    EXPECT_EQ(LoadGameTree(catalog, source(), web.post()), TreeLoad::Loaded);
    EXPECT_EQ(web.asked, (QStringList{kGameUrl + QStringLiteral(" token=tok-1&demo=1"),
                                      kRoomUrl + QStringLiteral(" rooms=&demo=1")}));
    ASSERT_EQ(catalog.rooms().size(), 3u);
    EXPECT_EQ(catalog.rooms()[0].parent.title, QStringLiteral("斗地主"));
    EXPECT_EQ(catalog.onlineCaption(), QStringLiteral("当前在线人数：12"));
    EXPECT_EQ(catalog.lastRoom().id, 0);
}

// The request count shows where the load stops: a bad game list ends it after one request, with no
// room list asked for; a missing game address ends it before any request; a bad room list ends it
// after both requests, with the category already loaded but no rooms.
TEST_F(GameTreeLoad, AMissingOrBadListEndsTheLoadQuietly) {
    struct Case {
        const char* what;
        QString games;
        QString rooms;
        bool gameUrlKnown;
        TreeLoad expected;
        int requests;
        size_t categories;
    };
    const Case cases[] = {
        {"empty game list", QString(), demoRooms(), true, TreeLoad::NoGameList, 1, 0},
        {"game list not XML", QStringLiteral("<html><body>500"), demoRooms(), true,
         TreeLoad::NoGameList, 1, 0},
        {"no game list address", demoGames(), demoRooms(), false, TreeLoad::NoGameList, 0, 0},
        {"empty room list", demoGames(), QString(), true, TreeLoad::NoRoomList, 2, 1},
        {"room list not XML", demoGames(), QStringLiteral("Error"), true, TreeLoad::NoRoomList, 2,
         1},
    };
    // Each case builds its own catalog and fake, so neither the request log nor the loaded entries
    // carry over from an earlier case; the fixture's own web is not used here.
    for (const Case& c : cases) {
        GameCatalog fresh;
        FakeWeb fake;
        fake.replies = {{kGameUrl, c.games}, {kRoomUrl, c.rooms}};
        GameTreeSource s = source();
        // An empty game address is the only thing that distinguishes the "no game list address"
        // case; its reply is still registered under kGameUrl, yet it is never asked for.
        if (!c.gameUrlKnown) s.gamexmlurl.clear();
        EXPECT_EQ(LoadGameTree(fresh, s, fake.post()), c.expected) << c.what;
        EXPECT_EQ(fake.asked.size(), c.requests) << c.what;
        EXPECT_EQ(fresh.categories().size(), c.categories) << c.what;
        EXPECT_TRUE(fresh.rooms().empty()) << c.what;
    }
}

// Category 7 names parent 99, game 5 names category 42 and room 900 names game 77, none of which
// exist; each is dropped from the tree while the valid chain of one category, one game and one
// room still loads.
TEST_F(GameTreeLoad, EntriesWithUnknownParentsAreSkippedAndTheRestLoads) {
    web.replies = {
        {kGameUrl,
         t::list(t::category(7, QStringLiteral("孤儿"), 99) +
                 t::category(1, QStringLiteral("棋牌游戏"), 0) +
                 t::game(5, QStringLiteral("无类"), 42) + t::game(1, QStringLiteral("斗地主"), 1))},
        {kRoomUrl, t::list(t::room(900, QStringLiteral("无游戏"), 77) +
                           t::room(101, QStringLiteral("新手房"), 1))},
    };
    EXPECT_EQ(LoadGameTree(catalog, source(), web.post()), TreeLoad::Loaded);
    ASSERT_EQ(catalog.roots().size(), 1u);
    const TreeNode& top = catalog.node(catalog.roots()[0]);
    EXPECT_EQ(top.text, QStringLiteral("棋牌游戏"));
    ASSERT_EQ(top.children.size(), 1u);
    const TreeNode& game = catalog.node(top.children[0]);
    ASSERT_EQ(game.children.size(), 1u);
    // No online count has been applied yet, so the room's text carries a count of zero.
    EXPECT_EQ(catalog.node(game.children[0]).text, QStringLiteral("新手房(0)"));
    // The orphan room is still found by id in the catalog, but it has no tree node.
    EXPECT_EQ(catalog.findRoom(900)->obj, kNoNode);
}

// 599 minutes either side of the clock is offered and 600 is not, so the rule is a distance
// strictly below 600 minutes; an id absent from the room list (999) or an id of 0 is never
// offered.
TEST_F(GameTreeLoad, TheLastRoomIsOfferedWithinSixHundredMinutesEitherWay) {
    struct Case {
        qint64 roomId;
        qint64 minutesAgo;  // negative: a time ahead of the clock
        qint32 offered;
    };
    const Case cases[] = {
        {103, 599, 103}, {103, 600, 0}, {103, -599, 103}, {103, -600, 0},
        {103, 0, 103},   {999, 5, 0},   {0, 5, 0},
    };
    for (const Case& c : cases) {
        const GameTreeSource s = source();
        // Minutes become seconds before the clock: 599 gives a time 35940 seconds before now, and
        // -599 a time 35940 seconds after it.
        ASSERT_TRUE(WriteLastRoom(s.settingPath, c.roomId, s.now.addSecs(-c.minutesAgo * 60)));
        GameCatalog fresh;
        // The same fake is reused for every case; its request log keeps growing but is not checked
        // here.
        web.replies = {{kGameUrl, demoGames()}, {kRoomUrl, demoRooms()}};
        ASSERT_EQ(LoadGameTree(fresh, s, web.post()), TreeLoad::Loaded);
        const STRU_GAMEROOM* offer = LastRoomToOffer(fresh);
        // A null offer is compared as 0, so the cases for "not offered" use 0 as their
        // expectation.
        EXPECT_EQ(offer ? offer->id : 0, c.offered) << c.roomId << " " << c.minutesAgo;
        if (offer) {
            // The offered room carries its parent game's record, including the plug-in file that
            // entering it needs.
            EXPECT_EQ(offer->parent.dllfile, QStringLiteral("libquellmark.so"));
        }
    }
}

// The settings are read into lastRoom as they stand (id 900), but LastRoomToOffer also requires
// the room to belong to a known game; room 900's game 77 is not in the game list, so nothing is
// offered.
TEST_F(GameTreeLoad, ALastRoomWhoseGameIsUnknownIsNotOffered) {
    const GameTreeSource s = source();
    ASSERT_TRUE(WriteLastRoom(s.settingPath, 900, s.now));
    web.replies = {{kGameUrl, demoGames()},
                   {kRoomUrl, t::list(t::room(900, QStringLiteral("无游戏"), 77) +
                                      t::room(101, QStringLiteral("新手房"), 1))}};
    ASSERT_EQ(LoadGameTree(catalog, s, web.post()), TreeLoad::Loaded);
    EXPECT_EQ(catalog.lastRoom().id, 900);
    EXPECT_EQ(LastRoomToOffer(catalog), nullptr);
}

// The first part shows that an absent settings file yields id 0; the second writes a room,
// declines it and reads the file back.
TEST_F(GameTreeLoad, NoSettingsFileMeansNoLastRoomAndDecliningWritesZero) {
    web.replies = {{kGameUrl, demoGames()}, {kRoomUrl, demoRooms()}};
    ASSERT_EQ(LoadGameTree(catalog, source(), web.post()), TreeLoad::Loaded);
    EXPECT_EQ(catalog.lastRoom().id, 0);

    const GameTreeSource s = source();
    ASSERT_TRUE(WriteLastRoom(s.settingPath, 105, s.now));
    ASSERT_TRUE(DeclineLastRoom(s.settingPath));
    const LastRoom after = ReadLastRoom(s.settingPath);
    EXPECT_EQ(after.roomId, 0);
    // Declining keeps the stored time and replaces only the room id with 0.
    EXPECT_EQ(after.time, s.now);  // only the id is cleared
}

// Category 2 differs from category 1 only in the last argument, which the test below marks as
// showonline 0; game 2 has type iedialog; the rooms start with counts 4 and 8, and usergame(1)
// gives game 1 a second node.
class OnlineCountsOnTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(catalog.applyGameList(t::list(
            t::category(1, QStringLiteral("棋牌游戏"), 0, 1, 1) +
            t::category(2, QStringLiteral("休闲"), 0, 1, 0) +
            t::game(1, QStringLiteral("斗地主"), 1) +
            t::game(2, QStringLiteral("商城"), 2, QStringLiteral("iedialog")) + t::usergame(1))));
        ASSERT_TRUE(catalog.applyRoomList(t::list(t::room(101, QStringLiteral("新手房"), 1, 4) +
                                                  t::room(103, QStringLiteral("中级房"), 1, 8))));
        // The change counter is hooked up after both lists are loaded, so it counts only the
        // online-count applications made by the tests.
        catalog.onChanged = [this] { ++changes; };
    }
    QString textOf(NodeId node) const { return catalog.node(node).text; }

    GameCatalog catalog;
    int changes = 0;
};

// Counts are keyed frm<category id>, game<game id> and room<room id>; they are shown only on
// categories that ask for them and on games of type "game", while every room takes its count, and
// both of a node's entries (obj and myobj) get the same text.
TEST_F(OnlineCountsOnTree, CountsGoOnCountedCategoriesGamesOfTypeGameAndEveryRoom) {
    const OnlineCounts counts = ParseOnlineCounts(
        QStringLiteral("all=30\nfrm1=21\nfrm2=5\ngame1=20\ngame2=3\nroom101=12\nroom103=x"));
    ApplyOnlineCountsTo(catalog, counts);
    const STRU_GAMES& landlord = catalog.games()[0];
    EXPECT_EQ(textOf(catalog.categories()[0].obj), QStringLiteral("棋牌游戏(21)"));
    EXPECT_EQ(textOf(catalog.categories()[1].obj), QStringLiteral("休闲"));  // showonline 0
    EXPECT_EQ(textOf(landlord.obj), QStringLiteral("斗地主(20)"));
    EXPECT_EQ(textOf(landlord.myobj), QStringLiteral("斗地主(20)"));
    EXPECT_EQ(textOf(catalog.games()[1].obj), QStringLiteral("商城"));  // not a "game"
    const STRU_GAMEROOM* newbie = catalog.findRoom(101);
    EXPECT_EQ(newbie->onlinecount, 12);
    EXPECT_EQ(textOf(newbie->obj), QStringLiteral("新手房(12)"));
    EXPECT_EQ(textOf(newbie->myobj), QStringLiteral("新手房(12)"));
    EXPECT_EQ(catalog.findRoom(103)->onlinecount, 0);  // not a number
    EXPECT_EQ(textOf(catalog.findRoom(103)->obj), QStringLiteral("中级房(0)"));
    // One application fires onChanged once, however many nodes it touched.
    EXPECT_EQ(changes, 1);
}

TEST_F(OnlineCountsOnTree, AFailedReplyPutsEveryNodeToZeroWithTheTotal) {
    // These pairs are separated by spaces, not newlines, and parse just the same.
    ApplyOnlineCountsTo(catalog,
                        ParseOnlineCounts(QStringLiteral("all=30 frm1=21 game1=20 room101=12")));
    ASSERT_EQ(textOf(catalog.findRoom(101)->obj), QStringLiteral("新手房(12)"));
    // An empty reply is a failed one: its total is 0, and applying it resets every counted node,
    // including the second game and room nodes, to zero.
    const OnlineCounts failed = ParseOnlineCounts(QString());
    ApplyOnlineCountsTo(catalog, failed);
    EXPECT_EQ(failed.caption(), QStringLiteral("当前在线人数：0"));
    EXPECT_EQ(textOf(catalog.categories()[0].obj), QStringLiteral("棋牌游戏(0)"));
    EXPECT_EQ(textOf(catalog.games()[0].obj), QStringLiteral("斗地主(0)"));
    EXPECT_EQ(textOf(catalog.games()[0].myobj), QStringLiteral("斗地主(0)"));
    EXPECT_EQ(catalog.findRoom(101)->onlinecount, 0);
    EXPECT_EQ(textOf(catalog.findRoom(101)->obj), QStringLiteral("新手房(0)"));
    EXPECT_EQ(textOf(catalog.findRoom(101)->myobj), QStringLiteral("新手房(0)"));
}

// "Error" leaves every count as it was (room 101 keeps its initial 4) and fires no change, unlike
// the empty reply above.
TEST_F(OnlineCountsOnTree, AnExpiredSessionOrAnOutOfRangeCountDoesNotWreckTheCounts) {
    ApplyOnlineCountsTo(catalog, ParseOnlineCounts(QStringLiteral("Error")));
    EXPECT_EQ(catalog.findRoom(101)->onlinecount, 4);
    EXPECT_EQ(changes, 0);

    // Counts outside qint32 are clamped rather than wrapped: 99999999999 becomes 2147483647 and
    // -99999999999 becomes -2147483648, which then shows in the game's text as written.
    ApplyOnlineCountsTo(
        catalog, ParseOnlineCounts(QStringLiteral("room101=99999999999 game1=-99999999999")));
    EXPECT_EQ(catalog.findRoom(101)->onlinecount, 2147483647);
    EXPECT_EQ(textOf(catalog.games()[0].obj), QStringLiteral("斗地主(-2147483648)"));
}
