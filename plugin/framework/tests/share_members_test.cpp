// The member list (lists, entries, leaves, seat changes), its texts, the table master and the
// game host, moods and the level table.

#include "sharefixture.h"

namespace velmora::plugin::test {
namespace {

using namespace contract;

// Renders the members as id@seat in list order, so one string list shows both who is present and
// where each sits.
QStringList ids(TPluginShare50& s) {
    QStringList out;
    for (const auto& m : s.members()) out << QStringLiteral("%1@%2").arg(m.UserId).arg(m.SeatIndex);
    return out;
}

TEST_F(ShareTest, UserListAddsNewcomersWithTextsAndSeats) {
    start();
    fullTable();
    // fullTable puts 500 (kOwn) at seat 0, 501 and 502 at seats 1 and 2, and 503 as an onlooker at
    // seat 1, in that order.
    EXPECT_EQ(ids(*m_share), (QStringList{"500@0", "501@1", "502@2", "503@1"}));
    EXPECT_EQ(m_share->ownSeat(), 0);
    EXPECT_TRUE(m_share->ownIsPlayer());
    // Only seated players raise OnPlayerSeated; the onlooker 503 appears only in the OnUserList
    // event.
    EXPECT_EQ(m_view.events,
              (QStringList{"OnPlayerSeated me 3 0 500", "OnPlayerSeated bob 3 1 501",
                           "OnPlayerSeated cat 3 2 502", "OnUserList 500,501,502,503"}));
    // T1 for everybody but the player, "(旁观)" for the onlooker.
    EXPECT_EQ(m_panels.lines, (QStringList{QStringLiteral(u"8|\"bob\"进入房间"),
                                           QStringLiteral(u"8|\"cat\"进入房间"),
                                           QStringLiteral(u"8|\"dan\"进入房间(旁观)")}));
    // One sound per newcomer line gives three plays; the own entry gives neither a line nor a
    // sound.
    EXPECT_EQ(m_panels.sounds.count("Public_BeOn.wav"), 3);
    EXPECT_EQ(m_panels.users, QStringList{"0|0"});
}

TEST_F(ShareTest, UserListTreatsAMemberAtAnotherSeatAsLeavingAndEntering) {
    start();
    fullTable();
    clearLogs();
    list({makeMember(kOwn, "me", 0, true), makeMember(501, "bob", 1, true),
          makeMember(502, "cat", 3, true)});  // 502 moved, 503 gone
    EXPECT_EQ(ids(*m_share), (QStringList{"500@0", "501@1", "502@3"}));
    // A member found at another seat is handled as a leave and a fresh entry. 503, now missing,
    // leaves first; then 502 leaves, is unseated from seat 2 and is seated again at 3. Both leaves
    // are kept in departed().
    EXPECT_EQ(m_view.events,
              (QStringList{"OnUserLeave 503", "OnUserLeave 502", "OnPlayerUnseated 2 502",
                           "OnPlayerSeated cat 3 3 502", "OnUserList 500,501,502"}));
    EXPECT_EQ(m_panels.lines, (QStringList{QStringLiteral(u"8|\"dan\"离开房间"),
                                           QStringLiteral(u"8|\"cat\"离开房间"),
                                           QStringLiteral(u"8|\"cat\"进入房间")}));
    ASSERT_EQ(m_share->departed().size(), 2u);
}

TEST_F(ShareTest, OwnRecordAtAnotherSeatIsRefreshedNotALeave) {
    start();
    fullTable();
    clearLogs();
    // The own record at seat 4 unseats and reseats the player, but it neither finalizes the share
    // nor sends a leave-table frame.
    list({makeMember(kOwn, "me", 4, true), makeMember(501, "bob", 1, true)});
    EXPECT_FALSE(m_share->finalized());
    EXPECT_EQ(m_share->ownSeat(), 4);
    EXPECT_TRUE(m_view.events.contains("OnPlayerUnseated 0 500"));
    EXPECT_TRUE(m_view.events.contains("OnPlayerSeated me 3 4 500"));
    for (const auto& s : m_hall->sent) EXPECT_NE(quint8(s.frame[0]), FrameKind::kLeaveTable);
}

TEST_F(ShareTest, AnOnlookerAsksForHisSeatAfterAList) {
    start();
    list({makeMember(501, "bob", 2, true), makeMember(kOwn, "me", 2, false)});
    ASSERT_FALSE(m_hall->sent.empty());
    // An onlooker's own list entry makes the share send a frame; the last one sent is checked byte
    // for byte.
    EXPECT_EQ(QString::fromLatin1(m_hall->sent.back().frame.toHex(' ')), "0d 02 01");
}

TEST_F(ShareTest, UserEnterTextsAndMood) {
    // The game ini supplies the mood text that the seated player sends to each newcomer.
    writeGameIni(QStringLiteral(u"[Mood]\nGameMood=开心\n"));
    start();
    list({makeMember(kOwn, "me", 0, true)});
    clearLogs();
    frame(buildUserEnter(makeMember(501, "bob", 1, true)));
    frame(buildUserEnter(makeMember(501, "bob", 1, true)));  // already present: ignored
    frame(buildUserEnter(makeMember(503, "dan", 1, false)));
    // 504 joins the admin list before entering. Its entry adds no panel line, but it is still
    // greeted with the mood.
    frame(table(0, SubCode::kAdminList, "504,"));
    frame(buildUserEnter(makeMember(504, "adm", 2, false)));
    EXPECT_EQ(m_panels.lines, (QStringList{QStringLiteral(u"8|\"bob\"进入房间"),
                                           QStringLiteral(u"8|\"dan\"进入房间"),
                                           QStringLiteral(u"8|\"dan\"正在旁观\"bob\"")}));
    // The seated player greets every newcomer with his mood, addressed to the newcomer.
    QStringList moods;
    // Each sent frame must be a 3/112 mood frame. The repeated entry of 501 sends none, so there
    // is one greeting per distinct newcomer.
    for (const auto& s : m_hall->sent) {
        const auto t = readTableFrame(s.frame);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->subCode, SubCode::kMood);
        const auto mood = readMoodPayload(t->payload);
        ASSERT_TRUE(mood);
        moods << QStringLiteral("%1>%2 seat %3 %4")
                     .arg(mood->sender)
                     .arg(mood->addressee)
                     .arg(mood->seat)
                     .arg(platform::fromGbk(mood->text));
    }
    EXPECT_EQ(moods, (QStringList{QStringLiteral(u"500>501 seat 0 开心"),
                                  QStringLiteral(u"500>503 seat 0 开心"),
                                  QStringLiteral(u"500>504 seat 0 开心")}));
}

TEST_F(ShareTest, UserLeaveTextsAndOwnLeaveFinalizes) {
    start();
    fullTable();
    frame(table(0, SubCode::kAdminList, "503,"));
    clearLogs();
    QList<qint64> deleted;
    m_share->onDeleteUser = [&](const STRU_PLUGIN_USERINFO& m) { deleted << m.UserId; };
    // 503 is on the admin list, so its leave line carries a different prefix number and a marker.
    // 999 is no member and gives neither a line nor an event.
    frame(buildMemberLeft(503));
    frame(buildMemberLeft(501));
    frame(buildMemberLeft(999));  // a stranger: nothing
    EXPECT_EQ(m_panels.lines, (QStringList{QStringLiteral(u"11|[管理员]\"dan\"离开房间"),
                                           QStringLiteral(u"8|\"bob\"离开房间")}));
    EXPECT_EQ(m_view.events,
              (QStringList{"OnUserLeave 503", "OnUserLeave 501", "OnPlayerUnseated 1 501"}));
    // The own member's leave finalizes the share and reports onClosedCOM to the hall.
    frame(buildMemberLeft(kOwn));
    EXPECT_TRUE(m_share->finalized());
    EXPECT_TRUE(m_hall->calls.contains("onClosedCOM"));
}

TEST_F(ShareTest, UserSeatMovesMembersWhenApplied) {
    start();
    fullTable();
    clearLogs();
    frame(buildUserSeat({503, 4, true, false}));  // not applied: told, nothing moves
    EXPECT_EQ(ids(*m_share).last(), "503@1");
    // An applied change moves the member, and the seated or unseated event comes before
    // OnUserSeat. The own player moved with the third field false stops being a player.
    frame(buildUserSeat({503, 4, true, true}));
    frame(buildUserSeat({kOwn, 0, false, true}));
    EXPECT_EQ(ids(*m_share), (QStringList{"500@0", "501@1", "502@2", "503@4"}));
    EXPECT_FALSE(m_share->ownIsPlayer());
    EXPECT_EQ(m_view.events, (QStringList{"OnUserSeat 4 1 0 503", "OnPlayerSeated dan 3 4 503",
                                          "OnUserSeat 4 1 1 503", "OnPlayerUnseated 0 500",
                                          "OnUserSeat 0 0 1 500"}));
}

TEST_F(ShareTest, MoodsAreKeptPerSeatAndClearedWhenTheSeatIsLeft) {
    start();
    fullTable();
    // Seat moods are kept per seat as sender,text; 501 leaving empties seat 1's entry.
    frame(table(501, SubCode::kMood, buildMoodPayload({0, 501, 1, "ok"})));
    EXPECT_EQ(m_share->seatMood(1), "501,ok");
    frame(buildMemberLeft(501));
    EXPECT_EQ(m_share->seatMood(1), "");
}

TEST_F(ShareTest, OfflineTextAndWatcherDoesNotUnsyncTheWatchedSeat) {
    start();
    fullTable();
    clearLogs();
    frame(buildOffline(503, true));  // the onlooker of seat 1
    EXPECT_EQ(m_share->seatSync(1), 0);
    frame(buildOffline(501, true));
    frame(buildOffline(501, true));  // no change: no second text
    // Only the seated player of a seat marks it unsynced, and only a change of state writes a
    // line, so four offline frames give three lines.
    EXPECT_EQ(m_share->seatSync(1), 1);
    frame(buildOffline(501, false));
    EXPECT_EQ(m_share->seatSync(1), 0);
    EXPECT_EQ(m_panels.lines, (QStringList{QStringLiteral(u"7|玩家\"dan\"掉线了"),
                                           QStringLiteral(u"7|玩家\"bob\"掉线了"),
                                           QStringLiteral(u"7|玩家\"bob\"掉线回来了")}));
    EXPECT_EQ(
        m_view.events.filter("OnUserOffline"),
        (QStringList{"OnUserOffline 1 503 seats=0000000000", "OnUserOffline 1 501 seats=0100000000",
                     "OnUserOffline 0 501 seats=0000000000"}));
    EXPECT_EQ(m_share->stability(), 0);
}

TEST_F(ShareTest, HiddenNamesAreMasked) {
    start();
    // While names are hidden, other members' names and unknown ids show as "****", and the own
    // name stays readable. With hiding off, an unknown id shows as <77>.
    m_share->setNamesHidden(true);
    list({makeMember(kOwn, "me", 0, true), makeMember(501, "bob", 1, true)});
    EXPECT_EQ(m_panels.lines.last(), QStringLiteral(u"8|\"****\"进入房间"));
    EXPECT_EQ(m_share->displayName(kOwn), "me");
    EXPECT_EQ(m_share->displayName(77), "****");
    m_share->setNamesHidden(false);
    EXPECT_EQ(m_share->displayName(77), "<77>");
}

// --- Table master ---

TEST_F(ShareTest, MasterPlayerAloneIsHisOwnMaster) {
    // start(5) makes 5 the own id, and a lone seated member becomes master at once.
    start(5);
    list({makeMember(5, "five", 0, true)});
    EXPECT_EQ(m_share->masterId(), 5);
}

TEST_F(ShareTest, MasterIncumbentKeepsTheRoleWhenAGreaterIdArrives) {
    // The list rule keeps an existing master and makes him announce himself (3/53); the
    // greatest id is taken only when a member leaves or a game ends.
    start(5);
    list({makeMember(5, "five", 0, true)});
    clearLogs();
    list({makeMember(5, "five", 0, true), makeMember(9, "nine", 1, true)});
    EXPECT_EQ(m_share->masterId(), 5);
    ASSERT_EQ(m_hall->sent.size(), 1u);
    EXPECT_EQ(QString::fromLatin1(m_hall->sent[0].frame.toHex(' ')),
              "03 05 00 00 00 00 00 00 00 35");
    // The announcement is addressed to the master's own id, 5.
    EXPECT_EQ(m_hall->sent[0].target, 5);
}

TEST_F(ShareTest, MasterNewcomerTakesTheAnnouncedMaster) {
    start(9);
    list({makeMember(5, "five", 0, true), makeMember(9, "nine", 1, true)});
    EXPECT_EQ(m_share->masterId(), 0);  // two members and nobody announced: no master yet
    frame(table(5, SubCode::kSetMaster));
    EXPECT_EQ(m_share->masterId(), 5);
    // Only a member may be named master, so id 77 and id 0 leave 5 in place.
    frame(table(77, SubCode::kSetMaster));  // not a member
    frame(table(0, SubCode::kSetMaster));
    EXPECT_EQ(m_share->masterId(), 5);
}

TEST_F(ShareTest, MasterRecomputedToTheGreatestIdOnLeaveAndGameEnd) {
    start(5);
    list({makeMember(5, "five", 0, true), makeMember(9, "nine", 1, true),
          makeMember(-20, "neg", 2, true)});
    frame(table(5, SubCode::kSetMaster));
    frame(table(0, SubCode::kGameStart));
    frame(table(9, SubCode::kSetMaster));  // no change while a game runs
    EXPECT_EQ(m_share->masterId(), 5);
    frame(table(0, SubCode::kGameOver));
    // Game over recomputes the master as the greatest member id, 9. After 9 leaves it becomes 5,
    // not -20, because ids compare signed.
    EXPECT_EQ(m_share->masterId(), 9);
    frame(buildMemberLeft(9));
    EXPECT_EQ(m_share->masterId(), 5);  // signed comparison: -20 is below 5
}

TEST_F(ShareTest, MasterAndHostFromFrame19) {
    start();
    fullTable();
    // A game start frame names the host 501 but leaves the master at 0; a frame naming an absent
    // id changes nothing.
    frame(buildGameStart(501));
    EXPECT_EQ(m_share->hostId(), 501);
    EXPECT_EQ(m_share->masterId(), 0);
    frame(buildGameStart(999));  // not present: nothing changes
    EXPECT_EQ(m_share->hostId(), 501);
}

// --- Game host ---

TEST_F(ShareTest, HostAssignedOnlyWhenAddressedToThePlayer) {
    start();
    fullTable();
    clearLogs();
    // Addressed to 501, an administrator frame is not for this player and is ignored. Addressed to
    // kOwn, it makes 501 host and sends a single 3/51.
    frame(buildAdministrator(501, 501));
    EXPECT_EQ(m_share->hostId(), 0);
    EXPECT_TRUE(m_hall->sent.empty());
    frame(buildAdministrator(kOwn, 501));
    EXPECT_EQ(m_share->hostId(), 501);
    EXPECT_EQ(m_hall->hex(), QStringList{"03 f4 01 00 00 00 00 00 00 33"});  // 3/51 only
    clearLogs();
    frame(buildAdministrator(kOwn, kOwn));
    EXPECT_EQ(m_share->hostId(), kOwn);
    // The host announces himself (3/150) before asking the table to confirm (3/51).
    EXPECT_EQ(m_hall->hex(),
              (QStringList{"03 f4 01 00 00 00 00 00 00 96", "03 f4 01 00 00 00 00 00 00 33"}));
    EXPECT_EQ(m_view.events.first(), "OnHostAssigned 0 500 500");
}

TEST_F(ShareTest, GameStartAndOverLinesSoundsAndState) {
    start();
    fullTable();
    frame(buildAdministrator(kOwn, 501));
    clearLogs();
    frame(table(0, SubCode::kGameStart));
    EXPECT_TRUE(m_share->playing());
    EXPECT_FALSE(m_share->anySeatUnsynced());
    // A game start with every seat synced sets stability() to 20.
    EXPECT_EQ(m_share->stability(), 20);
    frame(table(0, SubCode::kGameOver));
    frame(table(0, SubCode::kGameOver));  // not playing: no line, no sound
    EXPECT_FALSE(m_share->playing());
    EXPECT_EQ(m_share->hostId(), 0);
    // Game over clears the host and recomputes the master as the greatest id present, which counts
    // the onlooker 503.
    EXPECT_EQ(m_share->masterId(), 503);
    EXPECT_EQ(m_panels.lines, (QStringList{QStringLiteral(u"9|/==游戏开始==\\"),
                                           QStringLiteral(u"9|\\==游戏结束==/")}));
    EXPECT_EQ(m_panels.sounds, (QStringList{"Start.wav", "GameOver.wav"}));
    // The second game over still reaches the view although it adds no line and no sound.
    EXPECT_EQ(m_view.events, (QStringList{"OnGameStart", "OnGameOver", "OnGameOver"}));
}

TEST_F(ShareTest, ASeatedPlayerLeavingEndsTheGame) {
    start();
    fullTable();
    frame(table(0, SubCode::kGameStart));
    clearLogs();
    frame(buildMemberLeft(503));  // an onlooker: the game goes on
    EXPECT_TRUE(m_share->playing());
    frame(buildMemberLeft(502));
    EXPECT_FALSE(m_share->playing());
    EXPECT_EQ(m_share->masterId(), 501);  // 502 no longer counts
}

TEST_F(ShareTest, SoundsNeedTheOptionAndAVisibleWindow) {
    start();
    // With the window hidden, the entry sounds from fullTable are not played.
    m_share->setWindowVisible(false);
    fullTable();
    EXPECT_TRUE(m_panels.sounds.isEmpty());
    m_share->setWindowVisible(true);
    // A sound file that is missing is looked for in its ".mp3" form.
    const QString folder = m_dir.path() + "/games/Sound/qmk/";
    QDir().mkpath(folder);
    QFile(folder + "Ready.wav").open(QIODevice::WriteOnly);
    // Ready.wav exists and is passed on as is. Start.wav does not exist, so its path is passed
    // with ".mp3", a file this test never creates.
    m_share->PlaySound("Ready.wav");
    m_share->PlaySound("Start.wav");
    EXPECT_EQ(m_panels.paths, (QStringList{folder + "Ready.wav", folder + "Start.mp3"}));
}

TEST_F(ShareTest, OptionsAndLevelsFromTheIniFiles) {
    writeGameIni(
        QStringLiteral(u"[Level]\nLevelCount=3\nLevel1Score=1000\nLevel1Name=新手\n"
                       u"Level2Score=abc\nLevel2Name=二\nLevel3Score=5000\n"));
    QDir().mkpath(m_dir.path() + "/data");
    QFile user(m_dir.path() + "/data/qmk.ini");
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    // HaveSound and NeedShout are read from the user ini under data/, named after the product:
    // qmk.ini.
    user.write("[Option]\nHaveSound=0\nNeedShout=1\n");
    user.close();
    start();
    EXPECT_FALSE(m_share->haveSound());
    EXPECT_TRUE(m_share->needShout());
    ASSERT_EQ(m_share->levels().size(), 3u);
    // Level 1's score is read as -2147483647 whatever the ini says. A non-numeric score
    // (Level2Score=abc) becomes 0, and the others are taken as written.
    EXPECT_EQ(m_share->levels()[0].Score, -2147483647);
    // Level names are stored GBK-encoded, so the expected name is converted the same way.
    EXPECT_EQ(m_share->levels()[0].Name, platform::toGbk(QStringLiteral(u"新手")));
    EXPECT_EQ(m_share->levels()[1].Score, 0);
    EXPECT_EQ(m_share->levels()[2].Score, 5000);
}

}  // namespace
}  // namespace velmora::plugin::test
