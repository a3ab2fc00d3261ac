// The table list for the plug-in: when it is sent, the bytes of frames 9 and 24, and the
// member pictures behind the records.
#include "hall/room/tablelist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora::hall;

namespace {

// Eight bytes, lowest first. The cast to quint64 keeps negative values in two's complement.
QByteArray le64(qint64 v) {
    QByteArray b;
    for (int i = 0; i < 8; ++i) b.append(char((quint64(v) >> (8 * i)) & 0xFF));
    return b;
}

// The fixture gives an app folder with two default pictures and a per-player folder for pictures.
// alice (10001) sits at table 3, seat 1, and every update looks at table 3.
class TableListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RoomMembers members;
    QStringList downloads;
    bool downloadWorks = true;
    QString app() const { return dir.path() + QStringLiteral("/app/"); }
    QString folder() const { return dir.path() + QStringLiteral("/docs/Morvane/10001/"); }
    // pictures is declared after dir and downloads, so both exist when its initialiser runs. The
    // download function records each url, fails while downloadWorks is false, and otherwise writes
    // the file.
    MemberPictures pictures{folder(), app(), [this](const QString& url, const QString& file) {
                                downloads << url;
                                if (!downloadWorks) return false;
                                QFile f(file);
                                return f.open(QIODevice::WriteOnly) && f.write("PNG-from-web") > 0;
                            }};
    TableListTracker tracker;
    qint64 adminId = 0;

    void SetUp() override {
        // Each default picture holds its own file name as content, so a later read shows which one
        // was copied.
        QDir().mkpath(app() + QStringLiteral("desktop"));
        for (const char* name : {"m.png", "f.png"}) {
            QFile f(app() + QStringLiteral("desktop/") + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name);
        }
        put(0, 10001, QStringLiteral("alice"), 3, 1, QStringLiteral("10.0.0.1"));
    }
    STRU_ROOMUSER& put(int entry, qint64 id, const QString& name, qint32 table, qint32 seat,
                       const QString& ip) {
        STRU_ROOMUSER& m = members.at(entry);
        m.User.UserID = id;
        m.User.UserName = name;
        m.table = table;
        m.seat = seat;
        m.status = kStatusSeated;
        m.ip = ip;
        return m;
    }
    // adminId goes to the tracker's update; the frames test shows it comes back zero once the
    // admin frame has been built.
    std::optional<TableListTracker::Update> update(bool sameip = false, qint64 now = 0) {
        return tracker.update(members, 3, adminId, sameip, pictures, now);
    }
};

// An update comes only when the number of people at table 3 changes. A member at table 5, a swap
// that keeps two at the table, or asking about table 0 gives none. reset makes the next update
// send again.
TEST_F(TableListTest, SentOnlyWhenTheHeadCountAtTheTableChanges) {
    ASSERT_TRUE(update());
    EXPECT_FALSE(update());  // same people
    put(1, 10002, QStringLiteral("bob"), 3, 2, QStringLiteral("10.0.0.2"));
    const auto two = update();
    ASSERT_TRUE(two);
    EXPECT_EQ(tracker.inDeskUser(), 2);
    put(2, 10003, QStringLiteral("carol"), 5, 1, QStringLiteral("10.0.0.3"));  // another table
    EXPECT_FALSE(update());
    members.at(1) = STRU_ROOMUSER{};  // bob leaves, carol comes: still two
    put(2, 10003, QStringLiteral("carol"), 3, 2, QStringLiteral("10.0.0.3"));
    EXPECT_FALSE(update());
    EXPECT_FALSE(tracker.update(members, 0, adminId, false, pictures, 0));  // at no table
    tracker.reset();
    EXPECT_TRUE(update());
}

// Frame 9 is a 0x09 byte, the record count as four little-endian bytes, then one 308-byte record
// per person at the table. bob's record, the second one, is checked field by field at fixed
// offsets.
TEST_F(TableListTest, FramesNineAndTwentyFourBytes) {
    STRU_ROOMUSER& bob = put(1, 10002, QStringLiteral("bob"), 3, 2, QStringLiteral("10.0.0.2"));
    bob.point = 120;
    bob.User.Gold = 5000;
    bob.User.FaceNum = 7;
    bob.User.sex = QStringLiteral("女");
    bob.status = kStatusWatching;
    adminId = 10002;
    const auto u = update();
    ASSERT_TRUE(u);
    ASSERT_EQ(u->frames.size(), 2u);
    const QByteArray& list = u->frames[0];
    ASSERT_EQ(list.size(), 5 + 2 * 308);
    EXPECT_EQ(list.left(5), QByteArray("\x09\x02\x00\x00\x00", 5));
    const QByteArray second = list.mid(5 + 308, 308);
    EXPECT_EQ(second.left(8), le64(10002));
    EXPECT_EQ(second.mid(8, 4), QByteArray("bob\0", 4));
    EXPECT_EQ(second.mid(32, 2), QByteArray("\x07\x00", 2));  // face
    EXPECT_EQ(second.mid(38, 8), le64(120));                  // points
    // bob's seat 2 is stored as index 1.
    EXPECT_EQ(second.mid(46, 2), QByteArray("\x01\x00", 2));  // seat index 1, watching
    EXPECT_EQ(second.mid(64, 8), le64(5000));                 // coins
    EXPECT_EQ(second.at(96), 0);                              // a woman
    EXPECT_EQ(second.mid(100, 8), le64(5000));                // gold
    const QByteArray photo = (folder() + QStringLiteral("10002.png")).toUtf8();
    EXPECT_EQ(second.mid(108, photo.size() + 1), photo + QByteArray(1, '\0'));

    // Frame 24 is a 0x18 byte, alice's own id, the admin id and a zero byte. It goes out only
    // while adminId is non-zero, so carol's arrival later yields the list frame alone.
    QByteArray admin("\x18", 1);
    admin += le64(10001) + le64(10002) + QByteArray(1, '\0');
    EXPECT_EQ(u->frames[1], admin);
    EXPECT_EQ(adminId, 0);  // sent once
    put(2, 10003, QStringLiteral("carol"), 3, 3, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(update()->frames.size(), 1u);
}

TEST_F(TableListTest, SharedAddressStopsTheListWhenThePlayerForbidsIt) {
    // bob has alice's address 10.0.0.1. With the check on, the update only reports the shared
    // address and carries no frames.
    put(1, 10002, QStringLiteral("bob"), 3, 2, QStringLiteral("10.0.0.1"));
    const auto u = update(true);
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->sharedAddress);
    EXPECT_TRUE(u->frames.empty());
    tracker.reset();
    members.self().status = kStatusReady;  // already ready: no question
    EXPECT_FALSE(update(true)->sharedAddress);
    tracker.reset();
    members.self().status = kStatusSeated;
    members.at(0).ip.clear();  // unknown addresses match nothing
    members.at(1).ip.clear();
    EXPECT_FALSE(update(true)->sharedAddress);
}

// bob's address has an upper-case scheme and is still downloaded. Within kKeepMs the file already
// fetched is reused without asking again.
TEST_F(TableListTest, PicturesDownloadOnceAndFallBackToTheDefault) {
    STRU_ROOMUSER& bob = put(1, 10002, QStringLiteral("bob"), 3, 2, QStringLiteral("10.0.0.2"));
    bob.User.Usershow = QStringLiteral("HTTP://w/pic/10002.png");
    const QString file = folder() + QStringLiteral("10002.png");
    EXPECT_EQ(pictures.prepare(bob, 0), file);
    EXPECT_EQ(pictures.prepare(bob, 1000), file);
    EXPECT_EQ(downloads.size(), 1);
    EXPECT_EQ(pictures.prepare(bob, MemberPictures::kKeepMs + 1), file);  // kept too long: again
    EXPECT_EQ(downloads.size(), 2);

    // With downloads failing, a woman's picture falls back to a copy of f.png under the player's
    // id.
    downloadWorks = false;
    bob.User.Usershow = QStringLiteral("http://w/pic/other.png");
    bob.User.sex = QStringLiteral("女");
    pictures.prepare(bob, MemberPictures::kKeepMs + 2);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("f.png"));
    // No address: the default without asking the web.
    const int asked = int(downloads.size());
    // alice has no sex set, so her file is a copy of m.png, where bob's 女 gave f.png.
    pictures.prepare(members.self(), 0);
    EXPECT_EQ(downloads.size(), asked);
    QFile self(folder() + QStringLiteral("10001.png"));
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    EXPECT_EQ(self.readAll(), QByteArray("m.png"));
}

}  // namespace
