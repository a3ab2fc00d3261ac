/*
 * Checks the member menu view against the model built by buildMemberMenu from a context. The
 * context holds the clicked member, the player's own id and rights, a display name, and whether
 * names are hidden and chat is allowed. update shows or hides each item. A click reports the item
 * index through itemClicked, and an entry of the action submenu reports its command string through
 * actionChosen.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/panels/MemberMenuView.h"

using namespace velmora::plugin;
using velmora::plugin::testing::widgetApp;

TEST(MemberMenuView, FollowsTheItemsAndReportsClicks) {
    widgetApp();
    QWidget window;
    MemberMenuView view(&window);
    view.setActions({{QStringLiteral("挥手"), QStringLiteral("&wave")},
                     {QStringLiteral("鞠躬"), QStringLiteral("&bow")}});
    MemberMenuContext c;
    c.memberId = 2;
    c.ownId = 1;
    c.ownRights = 1;
    c.displayName = QStringLiteral("Bob");
    view.update(buildMemberMenu(c));
    // The first item reads the display name followed by the member id in brackets. With own rights
    // 1, only the plain kick of the three removal items is shown.
    EXPECT_EQ(view.item(0)->text(), QStringLiteral("Bob[2]"));
    EXPECT_TRUE(view.item(MenuItem::kKick)->isVisible());
    EXPECT_FALSE(view.item(MenuItem::kKickForever)->isVisible());
    EXPECT_FALSE(view.item(MenuItem::kExpel)->isVisible());
    EXPECT_TRUE(view.item(5)->isSeparator());

    QSignalSpy clicked(&view, &MemberMenuView::itemClicked);
    QSignalSpy chosen(&view, &MemberMenuView::actionChosen);
    view.item(MenuItem::kKick24)->trigger();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), MenuItem::kKick24);
    QMenu* actions = view.item(MenuItem::kAction)->menu();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actions().size(), 2);
    actions->actions().at(1)->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("&bow"));

    // With names hidden and chat disabled, buildMemberMenu leaves every item hidden.
    c.namesHidden = true;
    c.chatEnabled = false;
    view.update(buildMemberMenu(c));
    for (int i = 0; i < kMemberMenuItems; ++i) EXPECT_FALSE(view.item(i)->isVisible()) << i;

    view.popup(QPoint(10, 10));
    EXPECT_TRUE(view.menu()->styleSheet().contains(QStringLiteral("QMenu::item:selected")));
    view.menu()->hide();
}
