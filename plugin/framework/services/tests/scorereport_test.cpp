/*
 * Tests the score report frames built from ReportEntry values, the reading of entry arrays, and
 * applyGameResult. applyGameResult writes a result frame's totals into the member list and builds
 * the chat summaries. Report frames start with byte 0x10 and come either as text pairs of playerid
 * and point or, with ctx.binary, as a 44-byte record per entry. The result kind sits in byte 1:
 * kind 1 ends the game and counts wins, losses and draws, kind 2 updates totals without chat, and
 * kind 0 is refused.
 */
#include "plugin/framework/services/scorereport.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <cstring>

#include "contract/PluginFrames.h"
#include "platform/codepage/codepage.h"

using namespace velmora::plugin;
using velmora::contract::STRU_PLUGIN_USERINFO;
using velmora::platform::toGbk;

namespace {
QByteArray le64(qint64 v) {
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(v, b.data());
    return b;
}
QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(v, b.data());
    return b;
}
STRU_PLUGIN_USERINFO member(qint64 id, const char* name, qint64 score, qint64 gold) {
    STRU_PLUGIN_USERINFO m{};
    m.UserId = id;
    std::strncpy(m.NickName, name, sizeof m.NickName);
    m.Score = score;
    m.Gold = gold;
    return m;
}
}  // namespace

TEST(ScoreReport, TextFormGolden) {
    ScoreReportContext ctx;
    const std::vector<ReportEntry> entries = {{100, -20, 5}, {101, 20, -5}};
    const auto frame = buildScoreReportFrame(3, 2, entries, ctx);
    ASSERT_TRUE(frame);
    // The text form carries only ids and point changes, numbered from 1; the gold changes 5 and -5
    // do not appear.
    EXPECT_EQ(*frame, QByteArray("\x10playerid1=100&point1=-20&playerid2=101&point2=20&"));
    EXPECT_FALSE(buildScoreReportFrame(1, 0, entries, ctx));
    EXPECT_FALSE(buildScoreReportFrame(1, -4, entries, ctx));
    // A count beyond the entries given reports only those.
    EXPECT_EQ(buildScoreReportFrame(1, 10, entries, ctx), frame);
}

TEST(ScoreReport, TextFormNeverExceedsTheFrame) {
    std::vector<ReportEntry> entries(
        10, ReportEntry{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min(), 0});
    const auto frame = buildScoreReportFrame(1, 10, entries, {});
    ASSERT_TRUE(frame);
    // Ten entries with the smallest 64-bit values would not fit in 513 bytes, so pairs are dropped
    // whole and the frame still ends with '&'.
    EXPECT_LE(frame->size(), 513);
    EXPECT_TRUE(frame->endsWith('&'));
    EXPECT_GT(frame->count("playerid"), 0);
}

TEST(ScoreReport, BinaryFormGolden) {
    const STRU_PLUGIN_USERINFO a = member(100, "a", 1000, 50);
    ScoreReportContext ctx;
    ctx.binary = true;
    ctx.pointMultiple = 2;
    ctx.goldMultiple = 3;
    ctx.member = [&a](qint64 id) { return id == 100 ? &a : nullptr; };
    const auto frame = buildScoreReportFrame(2, 2, {{100, -20, 5}, {999, 7, 1}}, ctx);
    ASSERT_TRUE(frame);
    // Each record holds the id, point change, new score, gold change, new gold and a 32-bit zero.
    // For id 100, -20 becomes -80 and 5 becomes 30, four and six times the changes with multiples
    // 2 and 3. Its totals are 1000-80=920 and 50+30=80. Id 999 has no member, so its totals are 0.
    const QByteArray expected = QByteArray("\x10\x01", 2) + le32(2) + le64(100) + le64(-80) +
                                le64(920) + le64(30) + le64(80) + le32(0) + le64(999) + le64(28) +
                                le64(0) + le64(6) + le64(0) + le32(0);
    EXPECT_EQ(*frame, expected);
    // Two 44-byte records (five 8-byte values and a 4-byte zero) follow a 6-byte head.
    EXPECT_EQ(frame->size(), 2 * 44 + 6);
}

TEST(ScoreReport, EntryArrayIsReadWithinItsBytes) {
    const QByteArray bytes = le64(1) + le64(2) + le64(3) + le64(4) + le64(5);  // 1.67 entries
    // Entries are 24 bytes (three 64-bit values), so 40 bytes hold one whole entry even though 10
    // are asked for.
    const auto e = readReportEntries(bytes, 10);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].goldChange, 3);
    EXPECT_TRUE(readReportEntries(bytes, -1).empty());
}

namespace {
QByteArray resultFrame(quint8 kind, const std::vector<velmora::contract::ScoreEntry>& entries) {
    QByteArray f = velmora::contract::buildScores(entries);
    // Byte 1 of the built frame is overwritten with the result kind under test.
    f[1] = char(kind);
    return f;
}
ResultContext resultContext() {
    ResultContext c;
    c.ownId = 1;
    c.pointMultiple = 1;
    c.goldMultiple = 1;
    c.scoreName = toGbk(QStringLiteral("积分"));
    c.goldName = toGbk(QStringLiteral("金币"));
    return c;
}
}  // namespace

TEST(GameResult, FinalResultAppliesTotalsCountsAndSummaries) {
    std::vector<STRU_PLUGIN_USERINFO> members = {member(1, "me", 0, 0), member(2, "bob", 0, 0),
                                                 member(3, "cy", 0, 0)};
    // The entry for id 9 has no member and is skipped, so ids lists only 1, 2 and 3. The last
    // values 4 and 5 are the ones that add the card notes to the point lines.
    const auto frame = resultFrame(1, {{1, 40, 140, 4, 104, 4},
                                       {2, -20, 80, -2, 98, 5},
                                       {9, 1, 1, 1, 1, 0},
                                       {3, 0, 100, 0, 100, 0}});
    const ResultOutcome r = applyGameResult(frame, members, resultContext());
    ASSERT_TRUE(r.applied);
    EXPECT_TRUE(r.endGame);
    EXPECT_TRUE(r.report);
    EXPECT_EQ(r.ids, QByteArray("[1][2][3]"));
    EXPECT_EQ(members[0].Score, 140);
    EXPECT_EQ(members[0].Gold, 104);
    EXPECT_EQ(members[0].WinCount, 1);
    EXPECT_EQ(members[1].LossCount, 1);
    EXPECT_EQ(members[2].DrawCount, 1);
    ASSERT_EQ(r.chatLines.size(), 2u);
    EXPECT_EQ(
        r.chatLines[0],
        toGbk(QStringLiteral("本局积分:\rme      : +40 [双倍积分卡]\rbob     : -20 [积分保护卡]"
                             "\rcy      : 0")));
    EXPECT_EQ(r.chatLines[1],
              toGbk(QStringLiteral("本局金币:\rme      : +4\rbob     : -2\rcy      : 0")));
}

TEST(GameResult, KindTwoHiddenNamesAndRefusals) {
    std::vector<STRU_PLUGIN_USERINFO> members = {member(1, "me", 0, 0), member(2, "bob", 0, 0)};
    auto ctx = resultContext();
    ctx.namesHidden = true;
    ResultOutcome r = applyGameResult(resultFrame(2, {{2, 5, 50, 0, 7, 0}}), members, ctx);
    EXPECT_TRUE(r.applied);
    EXPECT_FALSE(r.endGame);
    EXPECT_TRUE(r.chatLines.empty());
    EXPECT_EQ(members[1].Score, 50);
    EXPECT_EQ(members[1].WinCount + members[1].LossCount + members[1].DrawCount, 0);

    r = applyGameResult(resultFrame(3, {{2, 5, 55, 0, 7, 0}, {1, 1, 1, 0, 0, 0}}), members, ctx);
    ASSERT_EQ(r.chatLines.size(), 2u);
    // With names hidden, another member's line uses the placeholder name while the player's own
    // line keeps "me". Names are padded to eight bytes: "me" takes six spaces, and the
    // placeholder's six GBK bytes take two.
    EXPECT_EQ(r.chatLines[0], toGbk(QStringLiteral("本局积分:\r玩家 1  : +5\rme      : +1")));
    EXPECT_EQ(members[1].WinCount, 0);  // only kind 1 counts

    // Nothing shown or counted without multiples, for kind 0, for no entries, for a bad frame.
    auto none = resultContext();
    none.pointMultiple = 0;
    none.goldMultiple = 0;
    // With both multiples zero nothing is applied, and member 2 keeps its score of 55.
    EXPECT_FALSE(applyGameResult(resultFrame(1, {{2, 5, 1, 0, 1, 0}}), members, none).applied);
    EXPECT_EQ(members[1].Score, 55);
    EXPECT_FALSE(applyGameResult(resultFrame(0, {{2, 5, 1, 0, 1, 0}}), members, ctx).applied);
    EXPECT_FALSE(applyGameResult(resultFrame(1, {}), members, ctx).applied);
    QByteArray shortFrame = resultFrame(1, {{2, 5, 1, 0, 1, 0}});
    shortFrame.chop(1);
    EXPECT_FALSE(applyGameResult(shortFrame, members, ctx).applied);
    auto quiet = resultContext();
    quiet.wantResultText = false;
    r = applyGameResult(resultFrame(1, {{2, 5, 9, 0, 1, 0}}), members, quiet);
    EXPECT_TRUE(r.applied);
    EXPECT_TRUE(r.chatLines.empty());
    EXPECT_TRUE(r.endGame);
}
