// The frames the share sends: golden bytes written from the layouts, the order of Initialize
// and Finalize, and when a sender sends nothing.

#include <QFileInfo>

#include "platform/com/comobject.h"
#include "sharefixture.h"

namespace velmora::plugin::test {
namespace {

// Each id goes out as eight little-endian bytes: 500 is 0x1f4, so f4 01 and six zero bytes, and
// 501 is 0x1f5.
const QString kOwnHex = QStringLiteral("f4 01 00 00 00 00 00 00");  // 500
const QString k501Hex = QStringLiteral("f5 01 00 00 00 00 00 00");
const QString kZeroHex = QStringLiteral("00 00 00 00 00 00 00 00");

// Gives n "00" tokens joined by single spaces, the same form QByteArray::toHex(' ') gives, so
// fixed-width padding can be spliced into a golden string; callers supply the space before it.
QString zeros(int n) {
    QStringList z;
    for (int i = 0; i < n; ++i) z << QStringLiteral("00");
    return z.join(' ');
}

// A table frame is 03, an eight-byte id and the sub-code byte, whose hex is the number in the case
// name (3/17 is 11, 3/112 is 70), followed by the raw payload. A target of 0 means the whole
// table.
TEST_F(ShareTest, EverySenderGoldenBytes) {
    start();
    const struct {
        const char* name;
        std::function<void()> send;
        QString hex;
        std::int64_t target;
    } cases[] = {
        {"3/1 to the table", [&] { m_share->SendToHost("ab"); }, "03 " + kOwnHex + " 01 61 62", 0},
        {"3/1 to a member", [&] { m_share->SendToHost("x", 77); }, "03 " + kOwnHex + " 01 78", 77},
        {"3/1 empty", [&] { m_share->SendToHost({}); }, "03 " + kOwnHex + " 01", 0},
        {"3/2", [&] { m_share->RequestResync(501); }, "03 " + k501Hex + " 02", 0},
        {"3/3", [&] { m_share->SendReady(); }, "03 " + kOwnHex + " 03", 0},
        {"3/5", [&] { m_share->SendToSelf("hi"); }, "03 " + kOwnHex + " 05 68 69 " + zeros(59),
         ShareTest::kOwn},
        {"3/17", [&] { m_share->SendPeerData("p", 501); }, "03 " + k501Hex + " 11 70", 501},
        {"3/18", [&] { m_share->SendToUser("s", 0); }, "03 " + kZeroHex + " 12 73", 0},
        {"3/49", [&] { m_share->SendGameStart(); }, "03 " + kOwnHex + " 31", 0},
        {"3/50", [&] { m_share->SendGameOver(); }, "03 " + kOwnHex + " 32", 0},
        {"3/51", [&] { m_share->SendReconnect(); }, "03 " + kOwnHex + " 33", 0},
        {"3/52", [&] { m_share->SendSyncState(501); }, "03 " + k501Hex + " 34 30 2c 30", 0},
        {"3/53", [&] { m_share->SendSetMaster(501); }, "03 " + k501Hex + " 35", 501},
        {"3/65", [&] { m_share->SendSystemText("t", 0); }, "03 " + kZeroHex + " 41 74", 0},
        {"3/73", [&] { m_share->SendKindText("t", 501, 2); }, "03 " + k501Hex + " 49 32 40 74", 0},
        {"3/112", [&] { m_share->SendMood(1, "ok", 500, 501); },
         "03 " + kOwnHex + " 70 " + k501Hex + " " + kOwnHex + " 01 00 00 00 00 00 00 00 02 6f 6b " +
             zeros(18),
         0},
        {"3/149", [&] { m_share->SendHostSync("h", 500); }, "03 " + kOwnHex + " 95 68", 0},
        {"3/150", [&] { m_share->SendHostAnnounce(); }, "03 " + kOwnHex + " 96", 0},
        {"13", [&] { m_share->RequestSeat(2, true); }, "0d 02 01", 0},
        {"22", [&] { m_share->RequestShout(); }, "16 " + kOwnHex, 0},
    };
    // The log is cleared before each case, so the size check proves that each sender sends exactly
    // one frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_hall->sent.clear();
        c.send();
        ASSERT_EQ(m_hall->sent.size(), 1u);
        EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')), c.hex);
        // Only the member-addressed cases (3/1 to 77, 3/5, 3/17, 3/53) carry a non-zero target;
        // 3/52 names 501 in its header but still goes to the table.
        EXPECT_EQ(m_hall->sent[0].target, c.target);
    }
}

// In the 3/112 layout the text field is 20 bytes: "ok" with 18 zeros in the golden case above.
TEST_F(ShareTest, MoodTextIsCutToTwentyBytesAtACharacterBoundary) {
    start();
    // 19 ASCII bytes and a two-byte character: the character does not fit.
    m_share->SendMood(0, QByteArray(19, 'a') + "\xd5\xc5", kOwn, 0);
    ASSERT_EQ(m_hall->sent.size(), 1u);
    // Dropping ten bytes (the type byte, the eight-byte id and the sub-code byte) leaves the
    // payload: three eight-byte fields, a length byte and the 20-byte text, 45 bytes.
    const QByteArray p = m_hall->sent[0].frame.mid(10);
    ASSERT_EQ(p.size(), 45);
    // Offset 24 is the length byte after the three eight-byte fields. It reads 19, not 21, because
    // the two-byte character would have ended past byte 20.
    EXPECT_EQ(int(p[24]), 19);
}

// Frame 16 from the game host: text form by default, binary when the session's home address is
// the one configured for it; the multiples come from frame 20 and the totals from the members.
TEST_F(ShareTest, ScoreReportsGoOutFromTheHostInTheirTwoForms) {
    // The same string is installed as the share's binary address and passed as one case's home
    // address, and that match selects the binary form.
    const QByteArray binaryUrl = "http://scores.example/report";
    auto member = [](std::int64_t id, const char* name, int seat, qint64 score, qint64 gold) {
        contract::STRU_PLUGIN_USERINFO m = makeMember(id, name, seat, true);
        m.Score = score;
        m.Gold = gold;
        return m;
    };
    // The view's 240-byte array: two whole records and a partial third that is not read.
    auto record = [](const char* hex) { return QByteArray::fromHex(hex); };
    // Each record is three little-endian int64: the member id, points and gold. The third record
    // has only 16 bytes, so it cannot be read whole.
    const QByteArray entries = record(
                                   "f401000000000000"
                                   "ecffffffffffffff"
                                   "0500000000000000") +  // 500: -20, +5
                               record(
                                   "e703000000000000"
                                   "0700000000000000"
                                   "0100000000000000") +  // 999: +7, +1
                               record(
                                   "f501000000000000"
                                   "0100000000000000");  // cut short
    const struct {
        const char* name;
        QByteArray homeUrl;
        bool host;
        bool expelled;
        QString hex;  // empty: nothing is sent
    } cases[] = {
        {"text form", "http://home.example/", true, false,
         QString::fromLatin1(
             QByteArray("\x10playerid1=500&point1=-20&playerid2=999&point2=7&").toHex(' '))},
        // id; -20 x 2 x 2; 1000 - 80; 5 x 3 x 2; 50 + 30; card 0. 999 is not present: totals 0.
        {"binary form", binaryUrl, true, false,
         "10 01 02 00 00 00 "
         "f4 01 00 00 00 00 00 00 b0 ff ff ff ff ff ff ff 98 03 00 00 00 00 00 00 "
         "1e 00 00 00 00 00 00 00 50 00 00 00 00 00 00 00 00 00 00 00 "
         "e7 03 00 00 00 00 00 00 1c 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"not the host", "http://home.example/", false, false, {}},
        {"expelled", "http://home.example/", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the fixture so that each case starts from a fresh share and hall.
        SetUp();
        m_share->binaryReportUrl = binaryUrl;
        start(kOwn, c.homeUrl);
        // The member totals (score 1000, gold 50) feed the binary form's running totals.
        list({member(kOwn, "me", 0, 1000, 50), member(501, "bob", 1, 0, 0)});
        contract::RoomSettings room;
        room.pointMultiple = 2;
        room.goldMultiple = 3;
        frame(contract::buildRoomSettings(room));
        // Names the host: the player when c.host is true, otherwise member 501, whose share must
        // not send the report.
        frame(contract::buildAdministrator(kOwn, c.host ? kOwn : 501));
        m_share->setExpelled(c.expelled);
        // Drops the setup frames so that only what ReportScores sends is checked.
        clearLogs();
        m_view.ReportScores(2, 3, entries);
        if (c.hex.isEmpty()) {
            // On failure, the message lists every frame that went out.
            EXPECT_TRUE(m_hall->sent.empty()) << m_hall->hex().join('|').toStdString();
            continue;
        }
        ASSERT_EQ(m_hall->sent.size(), 1u);
        EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')), c.hex);
        EXPECT_EQ(m_hall->sent[0].target, 0);
    }
}

TEST_F(ShareTest, ScoreReportsNeedACountAndAConfiguredBinaryAddress) {
    // No address configured: an empty home address does not select the binary form.
    start(kOwn, {});
    fullTable();
    frame(contract::buildAdministrator(kOwn, kOwn));
    clearLogs();
    const QByteArray one = QByteArray::fromHex(
        "f401000000000000"
        "0100000000000000"
        "0100000000000000");
    // A count of 0 or -1 sends nothing, whatever the entries hold.
    m_view.ReportScores(1, 0, one);
    m_view.ReportScores(1, -1, one);
    EXPECT_TRUE(m_hall->sent.empty());
    m_view.ReportScores(1, 1, one);
    ASSERT_EQ(m_hall->sent.size(), 1u);
    // The text form carries the raw points (1), unmultiplied, and ends each pair with '&'.
    EXPECT_EQ(m_hall->sent[0].frame, QByteArray("\x10playerid1=500&point1=1&"));
}

// 3/128: the player's id in the header, then id, text1 in its 256-byte field and text2 cut to
// fit the 513-byte frame.
TEST_F(ShareTest, SendReportGoldenBytes) {
    start();
    m_share->SendReport("one", "two", 7);
    ASSERT_EQ(m_hall->sent.size(), 1u);
    // Layout: 80 is sub-code 128, then the id 7 in eight bytes. text1 is a length byte, "one" and
    // 252 zeros, filling 256 bytes; text2 is a length byte, "two" and 235 zeros. That is 10 + 8 +
    // 256 + 239 = 513 bytes in all.
    EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')),
              "03 " + kOwnHex + " 80 07 00 00 00 00 00 00 00 03 6f 6e 65 " + zeros(252) +
                  " 03 74 77 6f " + zeros(235));
    clearLogs();
    // An expelled player sends no report.
    m_share->setExpelled(true);
    m_share->SendReport("one", "two", 7);
    EXPECT_TRUE(m_hall->sent.empty());
}

TEST_F(ShareTest, InitializeRunsItsStepsInOrder) {
    QStringList order;
    // Records what has already been sent at the moment the event fires, so the test can place the
    // event between the two frames.
    m_share->onInitialize = [&] { order << "OnInitialize event, sent " + m_hall->hex().join('/'); };
    m_share->setHallInterface(m_hall.get());
    // Attaching the hall asks only for its version; nothing is sent yet.
    EXPECT_EQ(m_hall->calls, QStringList{"onGetHallVer"});
    EXPECT_EQ(m_share->hallVersion(), 3);
    SessionParams p;
    p.cookie = 5;
    p.ownUserId = kOwn;
    p.videoServer = "0123456789012345678901234";
    p.dataDir = (m_dir.path() + "/data/sub").toLocal8Bit();
    m_share->initialize(p);
    EXPECT_EQ(m_hall->calls,
              (QStringList{"onGetHallVer", "onGetAppPath", "onPrepOrder:7", "onPrepOrder:3"}));
    EXPECT_EQ(m_hall->hex(), (QStringList{"07 " + kOwnHex, "03 " + kOwnHex + " 02"}));
    // The game view's initialise hook runs before frame 7, the OnInitialize event between the
    // two frames.
    EXPECT_EQ(m_view.events.first(), "OnInitialize");
    EXPECT_EQ(order, QStringList{"OnInitialize event, sent 07 " + kOwnHex});
    EXPECT_EQ(m_share->session().videoServer, "01234567890123456789");
    EXPECT_EQ(m_share->hallDir(), "/opt/velmora/");
    EXPECT_EQ(m_share->faceDir(), "/opt/velmora/Face/");
    EXPECT_EQ(m_share->soundDir(), m_dir.path() + "/games/Sound/qmk/");
    EXPECT_EQ(m_share->gameIconDir(), m_dir.path() + "/games/GameIcon/qmk/");
    // The user ini file is created with its missing folders.
    EXPECT_TRUE(QFileInfo::exists(m_dir.path() + "/data/sub/qmk.ini"));

    // A second Initialize changes nothing and sends nothing.
    m_hall->sent.clear();
    // The second call carries a different own id, so a kept id shows the call was ignored.
    p.ownUserId = 9;
    m_share->initialize(p);
    EXPECT_TRUE(m_hall->sent.empty());
    EXPECT_EQ(m_share->ownUserId(), kOwn);
}

TEST_F(ShareTest, HallDirOfJustASeparatorIsTheParentFolder) {
    // A path that is only a separator gives a hall folder one level up, "../".
    m_hall->appPath = "/";
    m_share->setHallInterface(m_hall.get());
    SessionParams p;
    p.ownUserId = kOwn;
    m_share->initialize(p);
    EXPECT_EQ(m_share->hallDir(), "../");
}

TEST_F(ShareTest, FinalizeRunsOnceInOrder) {
    start();
    fullTable();  // seated at 0
    clearLogs();
    QStringList order;
    m_share->onFinalize = [&] { order << "event after " + m_hall->hex().join('/'); };
    // The second call must add no frame, sound, event or onClosedCOM.
    m_share->Finalize();
    m_share->Finalize();
    // A seated player sends 3/96 (60) with one payload byte, then frame 11 (0b) with its id; the
    // onFinalize callback sees both.
    EXPECT_EQ(m_hall->hex(), (QStringList{"03 " + kOwnHex + " 60 00", "0b " + kOwnHex}));
    EXPECT_EQ(m_panels.sounds, QStringList{"Public_Exit.wav"});
    EXPECT_EQ(m_view.events, QStringList{"OnFinalize"});
    EXPECT_EQ(order, QStringList{"event after 03 " + kOwnHex + " 60 00/0b " + kOwnHex});
    EXPECT_EQ(m_hall->calls.count("onClosedCOM"), 1);
    // Closing the COM link comes after everything else.
    EXPECT_EQ(m_hall->calls.last(), "onClosedCOM");
    EXPECT_TRUE(m_share->finalized());
}

TEST_F(ShareTest, FinalizeOfAnOnlookerSendsOnlyTheLeaveFrame) {
    start();
    // The player is listed unseated at seat 1, so the 3/96 frame is left out.
    list({makeMember(501, "bob", 1, true), makeMember(kOwn, "me", 1, false)});
    clearLogs();
    m_share->Finalize();
    EXPECT_EQ(m_hall->hex(), QStringList{"0b " + kOwnHex});
}

TEST_F(ShareTest, ExpelledSilencesTheGameSendersOnly) {
    start();
    // Expelled silences every sender in this list, yet 3/49 and 3/53 still go out below.
    m_share->setExpelled(true);
    m_share->SendToHost("a");
    m_share->SendPeerData("a", 501);
    m_share->SendToUser("a", 501);
    m_share->SendHostSync("a", 500);
    m_share->SendReady();
    m_share->SendMood(0, "m", kOwn, 0);
    m_share->SendSystemText("t", 0);
    m_share->SendKindText("t", 0, 1);
    m_share->RequestResync(kOwn);
    m_share->SendHostAnnounce();
    m_share->RequestSeat(3, true);
    EXPECT_TRUE(m_hall->sent.empty());
    m_share->SendGameStart();
    m_share->SendSetMaster(kOwn);
    EXPECT_EQ(m_hall->hex(), (QStringList{"03 " + kOwnHex + " 31", "03 " + kOwnHex + " 35"}));
}

TEST_F(ShareTest, UnsyncedSeatsAndStabilityGateTheHostSenders) {
    start();
    fullTable();
    // Naming the player as host marks seats 1 and 2 unsynced, and the host senders stay quiet
    // until both confirm.
    frame(contract::buildAdministrator(kOwn, kOwn));  // seats 1 and 2 now unsynced
    clearLogs();
    m_share->SendToHost("a");
    // Even a stability of 20 does not release SendHostSync while a seat is unsynced.
    m_share->setStability(20);
    m_share->SendHostSync("b", kOwn);
    EXPECT_TRUE(m_hall->sent.empty());
    frame(table(kOwn, contract::SubCode::kSyncState, "1,0"));
    frame(table(kOwn, contract::SubCode::kSyncState, "2,0"));
    EXPECT_FALSE(m_share->anySeatUnsynced());
    // The host's stability restarts when the last seat confirmed.
    EXPECT_EQ(m_share->stability(), 0);
    m_share->SendHostSync("b", kOwn);
    // With every seat synced, SendHostSync still needs a stability of 5: at 4 nothing is sent, at
    // 5 the 3/149 frame goes out.
    m_share->setStability(4);
    m_share->SendHostSync("b", kOwn);
    EXPECT_TRUE(m_hall->sent.empty());
    m_share->setStability(5);
    m_share->SendHostSync("b", kOwn);
    // SendToHost is also released once the seats are synced, here at stability 5.
    m_share->SendToHost("a");
    EXPECT_EQ(m_hall->hex(), (QStringList{"03 " + kOwnHex + " 95 62", "03 " + kOwnHex + " 01 61"}));
}

TEST_F(ShareTest, SendersWithoutAHallDoNothingAndAFailingHallRaises) {
    // No hall is attached: the senders return without sending or throwing.
    m_share->SendToHost("a");
    m_share->RequestShout();
    m_share->Finalize();  // no hall: nothing to call, still finalized once
    EXPECT_TRUE(m_share->finalized());

    auto share = std::make_unique<TPluginShare50>(ShareIdentity{});
    com::ComPtr<TargetHall> hall(new TargetHall);
    share->setHallInterface(hall.get());
    // A failing frame preparation comes back to the caller as com::ComError.
    hall->failPrepOrder = true;
    EXPECT_THROW(share->SendToHost("a"), com::ComError);
    hall->failPrepOrder = false;
    // A payload of 503 bytes plus the ten header bytes fills the 513-byte limit; at 504 bytes the
    // sender throws std::length_error and sends nothing.
    EXPECT_THROW(share->SendToHost(QByteArray(504, 'x')), std::length_error);
    share->SendToHost(QByteArray(503, 'x'));
    ASSERT_EQ(hall->sent.size(), 1u);
    EXPECT_EQ(hall->sent[0].frame.size(), 513);
}

TEST_F(ShareTest, RequestSeatSkipsTheSeatAlreadyHeld) {
    start();
    fullTable();
    clearLogs();
    // Asking for the seat already held, with the flag set, sends nothing; so does a seat number
    // past the table.
    m_share->RequestSeat(0, true);   // already seated there
    m_share->RequestSeat(10, true);  // no such seat
    EXPECT_TRUE(m_hall->sent.empty());
    m_share->RequestSeat(0, false);
    // The held seat with the flag cleared is still sent: 0d, seat 00, flag 00.
    EXPECT_EQ(m_hall->hex(), QStringList{"0d 00 00"});
}

}  // namespace
}  // namespace velmora::plugin::test
