// The inbound dispatch: every frame kind and table sub-code reaches its handler; short, long
// and lying frames are dropped without a trace in the state; frames that arrive during a
// dispatch wait their turn.

#include <QtEndian>
#include <random>

#include "sharefixture.h"

namespace velmora::plugin::test {
namespace {

using namespace contract;

QByteArray withKind(std::uint8_t kind, int size) {
    QByteArray f(size, '\0');
    f[0] = char(kind);
    return f;
}

// One share with a full table takes every case in turn, so seats, moods and rights carry over from
// case to case; only the logs are cleared between frames. kOwn is 500, as the "8" case shows:
// buildUserRights(kOwn, 2) yields "OnUserRights 2 500".
TEST_F(ShareTest, DispatchTable) {
    start();
    fullTable();
    RoomSettings rs;
    rs.pointMultiple = 2;
    rs.goldMultiple = 3;
    rs.allowChat = true;
    rs.rules = "r";
    // Each case names itself for SCOPED_TRACE and lists the view events and panel lines its frame
    // must give. An empty list means the frame must leave no trace there, as with a sender who is
    // not a member (999), a frame addressed to another member, or an empty text payload.
    const struct {
        const char* name;
        QByteArray frame;
        QStringList events;
        QStringList lines;
    } cases[] = {
        {"3/1", table(501, SubCode::kHostRequest, "go"), {"OnHostRequest 501 go"}, {}},
        {"3/1 empty payload", table(501, SubCode::kHostRequest), {"OnHostRequest 501 "}, {}},
        {"3/2", table(501, SubCode::kUserJoined), {"OnUserJoined 501"}, {}},
        {"3/3", table(502, SubCode::kReady), {"OnUserReady 2"}, {}},
        {"3/3 stranger", table(999, SubCode::kReady), {}, {}},
        {"3/17", table(501, SubCode::kPeerData, "x"), {"OnPeerData 501 x"}, {}},
        {"3/17 empty payload", table(501, SubCode::kPeerData), {"OnPeerData 501 "}, {}},
        {"3/18 to all", table(0, SubCode::kTableData, "d"), {"OnTableData d"}, {}},
        {"3/18 to me", table(kOwn, SubCode::kTableData, "d"), {"OnTableData d"}, {}},
        {"3/18 empty payload", table(0, SubCode::kTableData), {"OnTableData "}, {}},
        {"3/18 to another", table(501, SubCode::kTableData, "d"), {}, {}},
        {"3/52 to me",
         table(kOwn, SubCode::kSyncState, "1,0"),
         {"OnSyncState 1,0 0 seats=0000000000"},
         {}},
        {"3/52 to another", table(501, SubCode::kSyncState, "1,0"), {}, {}},
        {"3/52 empty", table(kOwn, SubCode::kSyncState), {}, {}},
        {"3/65 to all", table(0, SubCode::kSystemText, "hi"), {"OnSystemText hi"}, {"7|hi"}},
        {"3/65 to another", table(501, SubCode::kSystemText, "hi"), {}, {}},
        {"3/65 empty", table(0, SubCode::kSystemText), {}, {}},
        {"3/68", table(0, SubCode::kBroadcastText, "b"), {}, {"broadcast|b"}},
        {"3/68 empty", table(0, SubCode::kBroadcastText), {}, {}},
        {"3/73", table(kOwn, SubCode::kKindText, "2@hey"), {"OnSystemText hey"}, {"2|hey"}},
        {"3/73 kind 0", table(0, SubCode::kKindText, "0@hey"), {}, {}},
        {"3/73 without @", table(0, SubCode::kKindText, "hey"), {}, {}},
        {"3/82",
         table(0, SubCode::kTableNotice, buildTableNoticePayload({1, 2, 4, "n"})),
         {"OnTableNotice 4 n 1 2"},
         {}},
        {"3/112",
         table(501, SubCode::kMood, buildMoodPayload({0, 501, 1, "ok"})),
         {"OnMood 1 ok 501 0"},
         {}},
        {"3/112 from a stranger",
         table(999, SubCode::kMood, buildMoodPayload({0, 999, 1, "x"})),
         {},
         {}},
        {"3/149 not host", table(kOwn, SubCode::kHostSync, "h"), {}, {}},
        {"3/200", table(0, 200, "x"), {}, {}},
        {"8", buildUserRights(kOwn, 2), {"OnUserRights 2 500"}, {}},
        {"14", buildUserSeat({503, 1, false, false}), {"OnUserSeat 1 0 0 503"}, {}},
        {"19",
         [&] {
             // Frame 19 is a 22-byte header followed by text. Bytes 2 and 3 hold 0xf5 and 0x01,
             // which read little-endian as 0x01f5 = 501. Bytes 1, 10 and 14 give 7, 11 and 12, and
             // byte 18 gives the text length 5, matching the five bytes of "rules".
             QByteArray f = withKind(FrameKind::kMatchHost, 22);
             f[1] = 7;
             f[2] = char(0xf5);
             f[3] = 1;
             f[10] = 11;
             f[14] = 12;
             f[18] = 5;
             return f + "rules";
         }(),
         {"OnMatchHost 7 rules 11 12 501"},
         {}},
        {"20", buildRoomSettings(rs), {"OnRoomSettings 2 3 001 r"}, {}},
        {"30", buildUserDelay(502, 80), {"OnUserDelay 80 502"}, {}},
        {"31",
         QByteArray(1, char(FrameKind::kChatLine)) + QByteArray("\xf5\x01\0\0\0\0\0\0", 8) +
             "hello\0junk",
         {"OnChatText 501 hello"},
         {"501|hello"}},
        {"3/67", table(501, SubCode::kChatText, "hey\0pad"), {"OnChatText 501 hey"}, {"501|hey"}},
        {"3/67 from me", table(kOwn, SubCode::kChatText, "hey"), {}, {}},
        {"3/67 negative sender", table(-5, SubCode::kChatText, "hey"), {}, {}},
        {"3/67 empty", table(501, SubCode::kChatText, QByteArray(5, '\0')), {}, {}},
        {"3/66", table(0, SubCode::kShoutText, "s"), {"OnChatText 10 s"}, {"10|s"}},
        {"99", withKind(99, 20), {}, {}},
        {"51", withKind(51, 20), {}, {}},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop body, so a mismatch points at
    // its frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearLogs();
        frame(c.frame);
        EXPECT_EQ(m_view.events, c.events);
        EXPECT_EQ(m_panels.lines, c.lines);
    }
}

TEST_F(ShareTest, HostSyncReachesOnlyTheHostWhenAddressedToIt) {
    start();
    fullTable();
    // The share is made host first by an administrator frame naming kOwn twice. Then a 3/149
    // addressed to 501 reaches no handler, while one addressed to kOwn reaches the table-data
    // handler and then the host-data handler, in that order.
    frame(buildAdministrator(kOwn, kOwn));
    frame(table(kOwn, SubCode::kSyncState, "1,0"));
    frame(table(kOwn, SubCode::kSyncState, "2,0"));
    clearLogs();
    frame(table(501, SubCode::kHostSync, "h"));
    EXPECT_TRUE(m_view.events.isEmpty());
    frame(table(kOwn, SubCode::kHostSync, "h"));
    EXPECT_EQ(m_view.events, (QStringList{"OnTableData h", "OnHostData h"}));
}

// With the expelled flag set, only the 3/17 peer data is dropped. The 3/1 request and the game
// start that follow still reach the view in arrival order.
TEST_F(ShareTest, ExpelledIgnoresPeerDataButStillDispatchesTheRest) {
    start();
    fullTable();
    m_share->setExpelled(true);
    clearLogs();
    frame(table(501, SubCode::kPeerData, "x"));
    frame(table(501, SubCode::kHostRequest, "y"));
    frame(table(0, SubCode::kGameStart));
    EXPECT_EQ(m_view.events, (QStringList{"OnHostRequest 501 y", "OnGameStart"}));
}

// The match settings: frame 20 gives the multiples and the match-room flag; a 3/17 whose first
// byte is 255 replaces the block and the table and still reaches the game view; one shorter
// than the block changes nothing.
TEST_F(ShareTest, MatchSettingsComeFromFrame20AndPeerData) {
    start();
    fullTable();
    RoomSettings rs;
    rs.pointMultiple = 4;
    rs.goldMultiple = 6;
    rs.hideTables = true;
    frame(buildRoomSettings(rs));
    EXPECT_EQ(m_share->matchSettings().pointMultiple(), 4);
    EXPECT_EQ(m_share->matchSettings().goldMultiple(), 6);
    EXPECT_TRUE(m_share->matchSettings().matchRoom());

    // The block is 152 bytes and the table after it 67, and byte 0 set to 255 marks the 3/17 as a
    // match block. The table starts at 152 with the member id kOwn; the 2 at 152+37 is what
    // roundsPlayed(kOwn) reports afterwards.
    QByteArray p(152 + 67, '\0');
    p[0] = char(255);
    qToLittleEndian<qint32>(3, p.data() + 19);  // RequiredRounds
    qToLittleEndian<qint32>(1, p.data() + 148);
    qToLittleEndian<qint64>(kOwn, p.data() + 152);
    qToLittleEndian<qint32>(2, p.data() + 152 + 37);
    m_view.events.clear();
    frame(table(501, SubCode::kPeerData, p));
    // The block is applied and the frame still reaches the game view as one event. Applying it
    // also replaces the match-room flag that frame 20 had set.
    EXPECT_EQ(m_view.events.size(), 1);
    EXPECT_EQ(m_share->matchSettings().requiredRounds(), 3);
    EXPECT_FALSE(m_share->matchSettings().matchRoom());
    EXPECT_EQ(m_share->matchSettings().roundsPlayed(kOwn), 2);

    // A 100-byte copy is shorter than the 152-byte block, so its requiredRounds of 9 is not taken
    // and the value stays 3. The frame still reaches the view, which brings the event count to 2.
    QByteArray shortOne = p.left(100);
    qToLittleEndian<qint32>(9, shortOne.data() + 19);
    frame(table(501, SubCode::kPeerData, shortOne));
    EXPECT_EQ(m_share->matchSettings().requiredRounds(), 3);
    EXPECT_EQ(m_view.events.size(), 2);
}

TEST_F(ShareTest, ServiceFramesAreCheckedAndHandedToTheirHooks) {
    // Expel records, bank results and scores: only their lengths are this layer's; a frame
    // that passes reaches its hook, which changes nothing yet.
    start();
    fullTable();
    // stateOf snapshots the share, so the three service frames can be shown to change nothing; the
    // admin list below is the one frame whose payload is stored.
    const QString before = stateOf(*m_share);
    // Byte 17 of the 58-byte expel record counts the text appended after it, here the three bytes
    // of "abc". In the malformed cases further down, a count of 41 with no text after it is
    // refused.
    QByteArray expel(58, '\0');
    expel[17] = 3;
    frame(table(0, SubCode::kExpelRecord, expel + "abc"));
    // An 11-byte bank result passes; the 10-byte one among the malformed cases is dropped.
    frame(table(0, SubCode::kBankResult, QByteArray(11, '\0')));
    frame(buildScores({{501, 1, 2, 3, 4, 0}}));
    EXPECT_EQ(stateOf(*m_share), before);
    frame(table(0, SubCode::kAdminList, "501,"));
    EXPECT_EQ(m_share->adminList(), "501,");
}

TEST_F(ShareTest, WatchAnswersAreShownWhenTheyChange) {
    start();
    list({makeMember(501, "bob", 1, true), makeMember(kOwn, "me", 1, false)});
    clearLogs();
    // The payload is the raw 8 bytes of the addressee id, copied from memory in host byte order,
    // followed by one value byte.
    const auto answer = [&](std::int64_t to, char value) {
        frame(table(501, SubCode::kWatchAnswer,
                    QByteArray(reinterpret_cast<const char*>(&to), 8) + value));
    };
    // Only changes reach the view and the panels. The first 0, then 1, then 0 give three lines and
    // three OnWatchAnswer events. The repeat, the answer naming 777 and the one after 501 goes
    // offline are dropped, so watchAllowed() stays 0.
    answer(kOwn, 0);
    answer(kOwn, 0);  // no change: nothing
    answer(777, 1);   // names somebody else
    answer(kOwn, 1);
    answer(kOwn, 0);
    frame(buildOffline(501, true));
    answer(kOwn, 1);  // a seat is unsynced: ignored
    EXPECT_EQ(m_share->watchAllowed(), 0);
    EXPECT_EQ(m_panels.lines.mid(0, 3),
              (QStringList{QStringLiteral(
                               u"10|您所看方位的玩家不允许您旁观游戏(或此桌有人掉线不可旁观游戏)!"),
                           QStringLiteral(u"10|您所看方位的玩家允许您旁观游戏!"),
                           QStringLiteral(u"10|您所看方位的玩家不允许您旁观游戏!")}));
    EXPECT_EQ(m_view.events.filter("OnWatchAnswer"),
              (QStringList{"OnWatchAnswer 0", "OnWatchAnswer 1", "OnWatchAnswer 0"}));
}

TEST_F(ShareTest, ShortLongAndLyingFramesChangeNothing) {
    start();
    fullTable();
    // The delay and mood frames first give the share per-member state, so a malformed frame that
    // overwrote it would show up in stateOf.
    frame(buildUserDelay(501, 5));
    frame(table(501, SubCode::kMood, buildMoodPayload({0, 501, 1, "ok"})));
    QByteArray listShort = buildUserList({makeMember(kOwn, "me", 0, true)});
    listShort[1] = 2;  // claims two records, holds one
    QByteArray listNegative = buildUserList({});
    // Count bytes 1 to 4 all set to 0xff read as the 32-bit count -1.
    listNegative[1] = char(0xff);
    listNegative[2] = char(0xff);
    listNegative[3] = char(0xff);
    listNegative[4] = char(0xff);
    QByteArray list21 = buildUserList({});
    // A count of 21 backed by 21 full 308-byte records is still refused, so the count itself is
    // bounded and not only checked against the frame length.
    list21[1] = 21;
    list21 += QByteArray(21 * 308, '\0');
    // The second member asks for seat 10. Seats run 0 to 9, as the ten-digit seats= strings in the
    // events show.
    const QByteArray listBadSeat =
        buildUserList({makeMember(kOwn, "me", 0, true), makeMember(600, "x", 10, true)});
    QByteArray enterBadSeat = buildUserEnter(makeMember(600, "x", 0, true));
    // Offset 46 of the record after the kind byte is the seat checked by "enter seat 12".
    enterBadSeat[1 + 46] = 12;
    QByteArray seatBad = buildUserSeat({501, 1, true, true});
    // Byte 9 of a seat frame is the seat; 10 is one past the last.
    seatBad[9] = 10;
    QByteArray scores11 = buildScores({});
    // Byte 2 is the record count and each record is 44 bytes, so 11 records are refused even with
    // all their bytes present.
    scores11[2] = 11;
    scores11 += QByteArray(11 * 44, '\0');
    QByteArray scoresShort = buildScores({{501, 1, 2, 3, 4, 0}, {502, 1, 2, 3, 4, 0}});
    // Two full records less one byte: the count promises more than the frame holds.
    scoresShort.chop(1);
    QByteArray matchLying = withKind(FrameKind::kMatchHost, 40);
    matchLying[18] = char(0x2c);
    matchLying[19] = 1;  // 300 bytes of text in a 40-byte frame
    QByteArray matchNegative = withKind(FrameKind::kMatchHost, 222);
    // Byte 21 is the top byte of the little-endian length at offset 18, so 0x80 there makes the
    // length negative.
    matchNegative[21] = char(0x80);
    RoomSettings rs;
    QByteArray rules101 = buildRoomSettings(rs);
    // Byte 12 holds the rules text length. 101 is refused, and so is a claim of 50 in a frame cut
    // to 20 bytes.
    rules101[12] = 101;
    QByteArray rulesLying = buildRoomSettings(rs).left(20);
    rulesLying[12] = 50;
    // moodSeat puts 10 in the seat at offset 16. moodNegative sets the top byte of that 8-byte
    // field to 0x80. moodLong claims 21 text bytes at offset 24.
    QByteArray moodSeat = buildMoodPayload({0, 501, 1, "x"});
    moodSeat[16] = 10;
    QByteArray moodNegative = buildMoodPayload({0, 501, 1, "x"});
    moodNegative[23] = char(0x80);
    QByteArray moodLong = buildMoodPayload({0, 501, 1, "x"});
    moodLong[24] = 21;
    QByteArray noticeLying = buildTableNoticePayload({1, 2, 3, "abc"});
    // The notice claims 10 text bytes but carries only "abc".
    noticeLying[9] = 10;
    QByteArray expelReason = QByteArray(58, '\0');
    expelReason[17] = 41;

    const struct {
        const char* name;
        QByteArray frame;
    } cases[] = {
        {"table header short", withKind(FrameKind::kTable, 9)},
        {"list count short", withKind(FrameKind::kUserList, 4)},
        {"list claims more records", listShort},
        {"list count negative", listNegative},
        {"list of 21", list21},
        {"list seat 10", listBadSeat},
        {"enter short", withKind(FrameKind::kUserEnter, 308)},
        {"enter seat 12", enterBadSeat},
        {"leave short", withKind(FrameKind::kUserLeave, 8)},
        {"seat short", withKind(FrameKind::kUserSeat, 11)},
        {"seat 10", seatBad},
        {"rights short", withKind(FrameKind::kUserRights, 9)},
        {"scores of 11", scores11},
        {"scores short", scoresShort},
        {"scores header short", withKind(FrameKind::kScores, 5)},
        {"match host text lies", matchLying},
        {"match host length negative", matchNegative},
        {"match host short", withKind(FrameKind::kMatchHost, 21)},
        {"rules of 101", rules101},
        {"rules lie", rulesLying},
        {"settings short", withKind(FrameKind::kRoomSettings, 12)},
        {"offline short", withKind(FrameKind::kUserOffline, 9)},
        {"administrator short", withKind(FrameKind::kAdministrator, 17)},
        {"delay short", withKind(FrameKind::kUserDelay, 12)},
        {"chat line short", withKind(FrameKind::kChatLine, 8)},
        {"mood short", table(501, SubCode::kMood, QByteArray(24, '\0'))},
        {"mood seat 10", table(501, SubCode::kMood, moodSeat)},
        {"mood seat negative", table(501, SubCode::kMood, moodNegative)},
        {"mood text 21", table(501, SubCode::kMood, moodLong)},
        {"mood text past the end", table(501, SubCode::kMood, moodLong.left(30))},
        {"notice short", table(0, SubCode::kTableNotice, QByteArray(9, '\0'))},
        {"notice text lies", table(0, SubCode::kTableNotice, noticeLying)},
        {"expel short", table(0, SubCode::kExpelRecord, QByteArray(57, '\0'))},
        {"expel reason 41", table(0, SubCode::kExpelRecord, expelReason)},
        {"bank short", table(0, SubCode::kBankResult, QByteArray(10, '\0'))},
        {"sync seat 12", table(kOwn, SubCode::kSyncState, "12,0")},
        {"sync seat negative", table(kOwn, SubCode::kSyncState, "-1,1")},
        {"sync without comma", table(kOwn, SubCode::kSyncState, "311")},
        {"sync two characters", table(kOwn, SubCode::kSyncState, "3,")},
    };
    // State is snapshotted per case, so each case is judged by its own frame alone. A dropped
    // frame must leave no trace in the state, the view, the hall or the panels.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = stateOf(*m_share);
        clearLogs();
        frame(c.frame);
        EXPECT_EQ(stateOf(*m_share), before);
        EXPECT_TRUE(m_view.events.isEmpty()) << m_view.events.join('|').toStdString();
        EXPECT_TRUE(m_hall->sent.empty());
        EXPECT_TRUE(m_panels.lines.isEmpty());
    }
}

TEST_F(ShareTest, RandomFramesNeverCrash) {
    // Every kind with random bytes and lengths, the longest the hall can pass included.
    start();
    fullTable();
    // Seed 7 makes the 4000 frames the same on every run, so a crash can be replayed. Every tenth
    // frame may be as long as kMaxUserListFrame and the others up to 600 bytes, while byte 0
    // cycles through kinds 0 to 39.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        const int len = 1 + int(random() % (i % 10 == 0 ? kMaxUserListFrame : 600));
        QByteArray f(len, '\0');
        for (auto& c : f) c = char(random());
        f[0] = char(i % 40);
        frame(f);
    }
    // Reaching this line without a crash is the whole pass condition.
    SUCCEED();
}

// A view that makes the share receive a frame while it is dispatching one, as a hall that
// hands frames down from inside onPrepOrder would.
class ReentrantView : public RecordingPluginClient {
public:
    // Set per scenario. It runs inside OnHostRequest after the event is logged and before "done",
    // so a frame it feeds the share logs after "done" when the share queues it.
    std::function<void(const QByteArray&)> inHandler;
    void OnHostRequest(const QByteArray& data, std::int64_t sender) override {
        RecordingPluginClient::OnHostRequest(data, sender);
        if (inHandler) inHandler(data);
        // The "done" entry marks where this handler returns; a queued frame must log after it.
        events << "done " + QString::fromLatin1(data);
    }
};

TEST_F(ShareTest, AFrameArrivingDuringADispatchIsHandledAfterItInOrder) {
    ReentrantView view;
    // The local view replaces the fixture's view for this test only.
    m_share->setPluginClient(&view);
    start();
    view.events.clear();
    // Two frames are fed while the share is still inside the outer dispatch; they must run after
    // it, in the order fed.
    view.inHandler = [&](const QByteArray& data) {
        if (data == "outer") {
            frame(table(501, SubCode::kHostRequest, "inner1"));
            frame(table(501, SubCode::kHostRequest, "inner2"));
        }
        if (data == "boom") throw std::runtime_error("handler failed");
    };
    frame(table(501, SubCode::kHostRequest, "outer"));
    EXPECT_EQ(view.events,
              (QStringList{"OnHostRequest 501 outer", "done outer", "OnHostRequest 501 inner1",
                           "done inner1", "OnHostRequest 501 inner2", "done inner2"}));
    // A hall that echoes every sent frame at once: the echo waits for the sender's handler.
    view.events.clear();
    // The fake hall feeds each sent frame straight back into the share from inside SendToHost,
    // which is itself running inside the ping handler.
    m_hall->whenSent = [&](const QByteArray& f) { frame(f); };
    view.inHandler = [&](const QByteArray& data) {
        if (data == "ping") view.SendToHost("pong");
    };
    // The echoed "pong" comes back with sender 500, kOwn, and is handled only after "done ping".
    frame(table(501, SubCode::kHostRequest, "ping"));
    EXPECT_EQ(view.events, (QStringList{"OnHostRequest 501 ping", "done ping",
                                        "OnHostRequest 500 pong", "done pong"}));
    // A handler that throws drops its own frame only.
    view.events.clear();
    m_hall->whenSent = nullptr;
    // The handler queues "second" and then throws. "done first" is never logged, but "second"
    // still runs.
    view.inHandler = [&](const QByteArray& data) {
        if (data == "first") frame(table(501, SubCode::kHostRequest, "second"));
        if (data == "first") throw std::runtime_error("handler failed");
    };
    frame(table(501, SubCode::kHostRequest, "first"));
    EXPECT_EQ(view.events,
              (QStringList{"OnHostRequest 501 first", "OnHostRequest 501 second", "done second"}));
    // Every frame fed counts, including the one whose handler threw: outer, inner1, inner2, ping,
    // pong, first and second make 7.
    EXPECT_EQ(m_share->commandCount(), 7);
    // Restores the fixture's view before the local ReentrantView goes out of scope.
    m_share->setPluginClient(&m_view);
}

}  // namespace
}  // namespace velmora::plugin::test
