// The grouped, sorted member list over the flat member model.
#include "hall/room/ui/roommembertree.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include "hall/foundation/hallcontext.h"

using namespace velmora::hall;

namespace {

class RoomMemberTreeTest : public ::testing::Test {
protected:
    // Qt models and the model tester need an application object, and one is made only once for the
    // whole run. The static argc and argv outlive it, as QCoreApplication requires.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "roommembertree";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // The self group's header carries this name ("您好，alice，欢迎您。").
        HallContext::instance().CurrentUser.UserName = QStringLiteral("alice");
    }
    // Resetting the context keeps the user name from reaching later tests.
    void TearDown() override { HallContext::reset(); }

    // Fills an entry as an idle member and returns it, so that a test can set VIP level or
    // friendship on the same line.
    STRU_ROOMUSER& enter(int index, qint64 id, const QString& name, qint64 point) {
        STRU_ROOMUSER& m = members.at(index);
        m.User.UserID = id;
        m.User.UserName = name;
        m.status = kStatusIdle;
        m.point = point;
        return m;
    }
    // "header: id id ..." for each group shown.
    QStringList shown() const {
        QStringList out;
        // Reads column 0 of every top-level (group) row and of each row under it.
        for (int g = 0; g < tree.rowCount(); ++g) {
            const QModelIndex group = tree.index(g, 0);
            QString line = group.data().toString() + QLatin1Char(':');
            for (int r = 0; r < tree.rowCount(group); ++r)
                line += QLatin1Char(' ') + tree.index(r, 0, group).data().toString();
            out << line;
        }
        return out;
    }

    RoomMembers members;
    // Declaration order matters: the flat model is built over the members and the tree over both.
    // The tester is declared last and, in Fatal mode, aborts on any breach of the model contract
    // during every refresh.
    RoomMemberModel flat{members};
    RoomMemberTree tree{flat, members};
    QAbstractItemModelTester tester{&tree, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(RoomMemberTreeTest, GroupsInOrderAndSortsInsideEachGroup) {
    enter(0, 10001, QStringLiteral("alice"), 5);
    enter(1, 9, QStringLiteral("nine"), 300);
    enter(2, 10, QStringLiteral("ten"), 20);
    enter(3, 77, QStringLiteral("vip"), 1).User.VIPLevel = 1;
    enter(4, 55, QStringLiteral("pal"), 0).bFriend = true;
    flat.refresh();
    // The groups come in the order self, friends, VIP, ordinary. Groups with no members (none
    // here) are left out, as the two-group count in the next test also shows.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("您好，alice，欢迎您。: 10001"),
                                    QStringLiteral("我的好友: 55"), QStringLiteral("VIP玩家: 77"),
                                    QStringLiteral("普通玩家: 9 10")}));
    tree.clickColumn(0);  // the id column as text: "10" before "9"
    EXPECT_EQ(shown().last(), QStringLiteral("普通玩家: 10 9"));
    // A click sorts by that column ascending and marks it with △.
    EXPECT_EQ(tree.headerData(0, Qt::Horizontal).toString(), QStringLiteral("数字账号△"));
    tree.clickColumn(3);  // points (no gold column): as numbers
    EXPECT_EQ(shown().last(), QStringLiteral("普通玩家: 10 9"));
    // A second click on the same column reverses the order to descending (▽): by points, 9 (300)
    // comes before 10 (20). The marker also leaves the column sorted before.
    tree.clickColumn(3);
    EXPECT_EQ(shown().last(), QStringLiteral("普通玩家: 9 10"));
    EXPECT_EQ(tree.headerData(3, Qt::Horizontal).toString(), QStringLiteral("积分▽"));
    EXPECT_EQ(tree.headerData(0, Qt::Horizontal).toString(), QStringLiteral("数字账号"));
    // Entries behind the rows; group rows have none.
    EXPECT_EQ(tree.entryAt(tree.index(0, 0)), -1);
    // After the last sort the first row of the ordinary group (group 3) is member 9, whose entry
    // index is 1.
    EXPECT_EQ(tree.entryAt(tree.index(0, 0, tree.index(3, 0))), 1);
}

TEST_F(RoomMemberTreeTest, MembersMoveBetweenGroupsAndLeaveNoRow) {
    enter(0, 10001, QStringLiteral("alice"), 0);
    enter(1, 20, QStringLiteral("bob"), 0);
    flat.refresh();
    EXPECT_EQ(shown().size(), 2);
    members.at(1).bFriend = true;  // a profile made bob a friend
    // A plain refresh is enough to move a member whose friend flag changed into the friends group.
    flat.refresh();
    EXPECT_EQ(shown().last(), QStringLiteral("我的好友: 20"));
    members.at(1) = STRU_ROOMUSER{};  // bob left
    // A refresh of the statuses alone drops the emptied entry's row, and its group, now empty, is
    // hidden.
    flat.refreshStatus();
    EXPECT_EQ(shown(), QStringList{QStringLiteral("您好，alice，欢迎您。: 10001")});
}

}  // namespace
