/*
 * Tests the widget-free window rules: screenshot names, the boss key, the seat-to-video-place
 * mapping, the member pane's address and link rule, and MemberPaneState. BossWorld drives the boss
 * key and records each port call as a short word. So the tests check both which calls happen and
 * their order.
 */
#include "plugin/framework/services/windowrules.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace velmora::plugin;

TEST(WindowRules, ScreenshotNamesNeverRepeat) {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(screenshotFileName(t, 0), QStringLiteral("2026年03月04日-050607.png"));
    EXPECT_EQ(screenshotFileName(t, 1), QStringLiteral("2026年03月04日-050607-2.png"));
    QStringList names;
    // All kScreenshotAttempts names for one time differ, since each try past the first gets its
    // own number.
    for (int i = 0; i < kScreenshotAttempts; ++i) names << screenshotFileName(t, i);
    names.removeDuplicates();
    EXPECT_EQ(names.size(), kScreenshotAttempts);
    EXPECT_EQ(screenshotSavedLine(QStringLiteral("/d/a.png")),
              QStringLiteral("截图已保存到桌面了,路径为：\r\n/d/a.png"));
}

namespace {
struct BossWorld {
    bool tray = true;
    QStringList calls;
    // The lambdas capture `this`, so a BossWorld must stay where it was built; the tests only use
    // it in place.
    BossKey key{BossKey::Ports{
        [this] { return tray; },
        [this] { calls << "hide"; },
        [this] { calls << "show"; },
        [this] { calls << "tray+"; },
        [this] { calls << "tray-"; },
        [this](bool v) { calls << (v ? "sound on" : "sound off"); },
        [this](const QString&) { calls << "log"; },
    }};
};
}  // namespace

TEST(WindowRules, BossKeyHidesAndRestores) {
    BossWorld w;
    w.key.press();
    EXPECT_TRUE(w.key.hidden());
    // Hiding puts up the tray icon first, then hides the windows and silences the table.
    EXPECT_EQ(w.calls, (QStringList{"tray+", "hide", "sound off"}));
    w.calls.clear();
    w.key.press();
    EXPECT_FALSE(w.key.hidden());
    EXPECT_EQ(w.calls, (QStringList{"show", "tray-", "sound on"}));
    // The tray icon's click restores too; a click while shown does nothing.
    w.key.press();
    w.calls.clear();
    w.key.trayClicked();
    EXPECT_EQ(w.calls, (QStringList{"show", "tray-", "sound on"}));
    w.calls.clear();
    w.key.trayClicked();
    EXPECT_TRUE(w.calls.isEmpty());
}

TEST(WindowRules, BossKeyWithoutATrayHidesNothing) {
    BossWorld w;
    w.tray = false;
    w.key.press();
    EXPECT_FALSE(w.key.hidden());
    EXPECT_EQ(w.calls, QStringList{"log"});
}

TEST(WindowRules, VideoPlacesFollowTheSeatsRoundTheTable) {
    struct Case {
        int own, seat, place;
    } cases[] = {{0, 0, 0}, {0, 1, 1},  {0, 2, 2},  {1, 2, 1},   {1, 0, 2},  {2, 0, 1},
                 {2, 1, 2}, {0, 3, -1}, {3, 0, -1}, {-1, 0, -1}, {0, -1, -1}};
    // The place is (seat - own + 3) % 3, so own 1 and seat 0 give 2. Any seat or own seat outside
    // 0 to 2 gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(videoPlaceForSeat(c.own, c.seat), c.place) << c.own << " " << c.seat;
}

TEST(WindowRules, MemberPaneAddressAndTheLinksItKeeps) {
    const QString home = QStringLiteral("http://127.0.0.1:36080/user/show.php?");
    EXPECT_EQ(memberPageAddress(home, 501),
              QStringLiteral("http://127.0.0.1:36080/user/show.php?userid=501"));
    EXPECT_TRUE(memberPaneKeepsLink(home, home + QStringLiteral("userid=7&page=2")));
    EXPECT_FALSE(memberPaneKeepsLink(home, QStringLiteral("http://bank.example/pay?u=7")));
    // This address is only a prefix of the home address, so it does not start with it.
    EXPECT_FALSE(memberPaneKeepsLink(home, QStringLiteral("http://127.0.0.1:36080/user/")));
    // Without a home address every link goes to the hall.
    EXPECT_FALSE(memberPaneKeepsLink(QString(), QStringLiteral("http://any/")));
}

TEST(WindowRules, MemberPaneShowsAMemberOnceUnlessForced) {
    MemberPaneState pane;
    EXPECT_EQ(pane.next(0), std::nullopt);  // nobody selected
    EXPECT_EQ(pane.next(-3), std::nullopt);
    EXPECT_EQ(pane.next(501), 501);
    EXPECT_EQ(pane.next(501), std::nullopt);
    pane.forceRefresh();
    EXPECT_EQ(pane.next(0), std::nullopt);  // the force waits for a member
    // The pending force lets 501 through again, although it is already shown.
    EXPECT_EQ(pane.next(501), 501);
    EXPECT_EQ(pane.next(501), std::nullopt);
    EXPECT_EQ(pane.next(502), 502);
}
