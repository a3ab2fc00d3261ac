// The game view on the table widget (offscreen): the seats show their members, the own row
// follows the deal, and the widget's actions reach the game: a trustee switched on from the
// table plays the seat to the end of a game against two auto-players.
#include "client/LordTableBinding.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "client/QuellmarkWindow.h"
#include "contract/PluginFrames.h"
#include "plugin/framework/tablesim.h"
#include "plugin/framework/tests/sharefixture.h"
#include "view/LordTableView.h"
#include "view/PictureStore.h"

using namespace velmora;
using velmora::lord::TQuellmark;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "lordclientui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

TEST(LordTableBinding, TheTableFollowsTheGameAndItsActionsReachIt) {
    app();
    plugin::sim::TableSimOptions options;
    options.seed = 5;
    options.roomSettings.pointMultiple = 1;
    options.roomSettings.goldMultiple = 1;
    plugin::sim::TableSimulator sim(
        [](int index, std::int64_t) {
            auto v = std::make_unique<TQuellmark>(
                std::make_unique<lord::SeededRandom>(100 + std::uint64_t(index)));
            v->setClockRunning(false);
            return v;
        },
        options);
    const char* names[] = {"alice", "bob", "carol"};
    for (int s = 0; s < 3; ++s) sim.join({10001 + s, names[s], s, true});
    sim.deliverAll();

    QTemporaryDir noPictures;
    lord::PictureStore pictures(noPictures.path());
    lord::LordTableView table(pictures);
    table.resize(1000, 760);
    auto& own = sim.viewAs<TQuellmark>(0);
    lord::LordTableBinding binding(own, table, nullptr);
    for (int i = 1; i < 3; ++i) sim.viewAs<TQuellmark>(i).setAutoPlay(true);
    EXPECT_EQ(own.seat(1).nickName, QByteArray("bob"));

    table.actions.ready();  // the player's ready button
    table.actions.trustee(true);
    EXPECT_TRUE(own.game().trustee());
    bool dealt = false;
    for (int round = 0; round < 3000 && own.gamesFinished() == 0; ++round) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(sim.deliverAll());
        const auto& g = own.game().state();
        if (!g.playing && own.HostId() == 0 && g.readyFlags[0] && g.readyFlags[1] &&
            g.readyFlags[2]) {
            sim.injectAll(contract::buildGameStart(10002));
            ASSERT_TRUE(sim.deliverAll());
        }
        for (int i = 0; i < 3; ++i) sim.viewAs<TQuellmark>(i).tick();
        ASSERT_TRUE(sim.deliverAll());
        if (g.playing && g.biddingPhase && !dealt) {
            dealt = true;
            EXPECT_EQ(table.ownRow().count(), 17);
        }
    }
    EXPECT_TRUE(dealt);
    EXPECT_EQ(own.gamesFinished(), 1);

    // The room's result record (after its multiples) fills the result panel, seat by seat, and
    // the score board's totals; an entry for somebody not seated here is passed over.
    ASSERT_TRUE(table.resultRows().empty());
    sim.injectAll(contract::buildScores({{10001, 20, 1020, 0, 500, 0},
                                         {10002, -10, 990, -5, 95, 0},
                                         {10003, -10, 990, 0, 100, 0},
                                         {777, 99, 99, 0, 0, 0}}));
    ASSERT_TRUE(sim.deliverAll());
    ASSERT_EQ(table.resultRows().size(), 3u);
    EXPECT_EQ(table.resultRows()[0],
              (std::pair{QStringLiteral("alice"), QStringLiteral("+20       +0")}));
    EXPECT_EQ(table.resultRows()[1].second, QStringLiteral("-10       -5"));
}

}  // namespace

namespace {

// The Landlord window reads the player's options when the share does (at the start and after
// the options panel's OK) and puts them on the table.
TEST(QuellmarkWindow, ThePlayersOptionsReachTheTable) {
    app();
    QTemporaryDir dir;
    lord::QuellmarkWindow window;
    com::ComPtr<plugin::test::TargetHall> hall(new plugin::test::TargetHall);
    window.share()->setHallInterface(hall.get());
    plugin::SessionParams p;
    p.cookie = 1;
    p.ownUserId = 10001;
    p.ownNickName = "alice";
    p.dataDir = (dir.path() + QStringLiteral("/data/")).toLocal8Bit();
    window.share()->initialize(p);
    ASSERT_NE(window.share50()->userIni(), nullptr);
    EXPECT_FALSE(window.table()->options().bigCard);
    EXPECT_TRUE(window.table()->options().showExplode);
    platform::IniFile& ini = *window.share50()->userIni();
    ASSERT_TRUE(ini.writeString(QStringLiteral("Option"), QStringLiteral("BigCard"), "1"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("Option"), QStringLiteral("ShowExplode"), "0"));
    window.share50()->ReadOptions();
    EXPECT_TRUE(window.table()->options().bigCard);
    EXPECT_FALSE(window.table()->options().showExplode);
}

}  // namespace
