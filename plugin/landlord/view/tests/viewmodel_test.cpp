// Digits, bubbles, score texts, and the buttons and marks the table shows for game states
// reached by playing through the game core.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "game/lordtable.h"
#include "game/scriptedtable.h"
#include "view/LovelyChat.h"
#include "view/NumberGraphic40.h"
#include "view/ScoreBoard.h"
#include "view/TableControls.h"

namespace velmora::lord {
namespace {

// Builds a strip of eleven glyph cells, each glyphW wide, filled with magenta. The top-left pixel
// of each cell holds the glyph's index in its red channel, so a test can tell which cell was
// copied. The magenta fill is the colour render turns transparent, as the check on pixel (14, 5)
// below shows.
QImage strip(int glyphW, int h) {
    QImage img(glyphW * 11, h, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    for (int g = 0; g < 11; ++g) img.setPixel(g * glyphW, 0, qRgb(g, 0, 0));  // a marker per glyph
    return img;
}

TEST(NumberGraphic, DigitLayout) {
    struct Case {
        int number, decimal, space;
        const char* text;
        int width;
    };
    // Width is glyphs × 12 plus (glyphs − 1) × space. For example, 5 with Decimal 2 shows "05": 12
    // × 2 + 1 = 25. Decimal pads with zeros but never cuts, so 125 still shows three digits. A
    // negative number adds a glyph before its padded digits: −4 gives "−04", 3 × 12 = 36 with no
    // space.
    const Case cases[] = {
        {5, 2, 1, "05", 12 * 2 + 1}, {25, 2, 1, "25", 25},         {125, 2, 1, "125", 12 * 3 + 2},
        {0, 0, 0, "0", 12},          {7, 3, 2, "007", 12 * 3 + 4}, {-4, 2, 0, "-04", 36},
    };
    for (const Case& c : cases) {
        TNumberGraphic n;
        n.setBitmapMask(strip(12, 18));
        n.Number = c.number;
        n.Decimal = c.decimal;
        n.NumberSpace = c.space;
        EXPECT_EQ(n.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(n.size(), QSize(c.width, 18)) << c.text;
    }
    TNumberGraphic n;
    n.setBitmapMask(strip(12, 18));
    n.Number = 5;
    n.Decimal = 2;
    n.NumberSpace = 1;
    // Layout gives one source rectangle in the strip and one target point per shown glyph, left to
    // right.
    const auto glyphs = n.layout();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].source, QRect(0, 0, 12, 18));
    // Digit 5 sits at x = 5 × 12 = 60 in the strip. The second glyph's target x is one glyph plus
    // one space: 12 + 1 = 13.
    EXPECT_EQ(glyphs[1].source, QRect(60, 0, 12, 18));
    EXPECT_EQ(glyphs[1].target, QPoint(13, 0));
    // The glyph is copied, the transparent colour becomes transparent.
    const QImage img = n.render();
    // The red marker of glyph 5 lands at the second glyph's target origin.
    EXPECT_EQ(qRed(img.pixel(13, 0)), 5);
    // Pixel (14, 5) lies inside the copied glyph on a magenta pixel, so it comes out with alpha 0.
    EXPECT_EQ(qAlpha(img.pixel(14, 5)), 0);
    // A strip too small for 11 glyphs draws nothing.
    n.setBitmapMask(QImage(5, 5, QImage::Format_RGB32));
    EXPECT_TRUE(n.layout().empty());
    EXPECT_TRUE(n.render().isNull());
}

TEST(LovelyChat, BubbleTextFromChatLine) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The leading control character and the trailing bracketed part are dropped; "a(b)c(d" shows
    // that the cut is at the last "(". "/T" or "/t" plus two digits becomes "/0" plus the digits,
    // while "/T90" and "/T5x" stay as written.
    const Case cases[] = {
        {"\x07你好(12:00:01)", "你好"},
        {"a(b)c(d", "a(b)c"},
        {"hi /T05 and /t89!", "hi /005 and /089!"},
        {"/T90 /T5x", "/T90 /T5x"},  // not a face code
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bubbleText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(LovelyChat, WrapsBetweenWholeCharactersAndFaceCodes) {
    struct Case {
        const char* text;
        int units;
        std::vector<const char*> lines;
    };
    // The limit counts units: one per single-byte character and two per double-byte one, so "你好世界"
    // at 5 units fits two characters (4 units) per line. A face code counts four units and moves
    // to its own line rather than splitting. An empty text gives no lines.
    const Case cases[] = {
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"你好世界", 5, {"你好", "世界"}},  // a double-byte character never splits
        {"ab你", 3, {"ab", "你"}},
        {"a/012b", 4, {"a", "/012", "b"}},  // a face code stays whole
        {"/012/013", 8, {"/012/013"}},
        {"/012", 2, {"/012"}},  // longer than a line alone: kept, no endless loop
        {"", 4, {}},
    };
    for (const Case& c : cases) {
        QStringList expect;
        for (const char* l : c.lines) expect << QString::fromUtf8(l);
        EXPECT_EQ(TLovelyChat::wrap(QString::fromUtf8(c.text), c.units), expect) << c.text;
    }
    // charsPerLine turns a pixel width and character width into a count, never below one, as the
    // 10-pixel case shows.
    EXPECT_EQ(TLovelyChat::charsPerLine(220, 8), 25);
    EXPECT_EQ(TLovelyChat::charsPerLine(10, 8), 1);
}

TEST(LovelyChat, LinesStopAboveTheFrameBottom) {
    TLovelyChat chat;
    chat.Width = 180;
    chat.Height = 110;
    chat.Text << QString(400, QLatin1Char('x'));
    // Line tops step by 20 from 7. A line is kept only while its top stays at or above Height − 25
    // = 85, so the fifth line at 87 is dropped.
    const auto lines = chat.layout();
    // Lines at 7, 27, 47, 67, 87 would follow; 87 passes 110 - 25.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].y, 7);
    EXPECT_EQ(lines[3].y, 67);
    const QImage img = chat.render();
    // The rendered bubble always has the frame's size, whatever the text length.
    EXPECT_EQ(img.size(), QSize(180, 110));
}

TEST(ScoreTexts, SignsAndColumns) {
    EXPECT_EQ(signedScore(5), QStringLiteral("+5"));
    EXPECT_EQ(signedScore(-12), QStringLiteral("-12"));
    EXPECT_EQ(signedScore(0), QStringLiteral("0"));
    EXPECT_EQ(signedScore(INT64_MIN), QStringLiteral("-9223372036854775808"));
    // The thirteen-character nickname is cut to twelve. Positive scores get "+", zero has no sign,
    // and negatives keep their "−".
    const auto row =
        scoreBoardTexts({QStringLiteral("一二三四五六七八九十甲乙丙"), 24, -36, 0, 1200});
    EXPECT_EQ(row[0], QStringLiteral("一二三四五六七八九十甲乙"));
    EXPECT_EQ(row[1], QStringLiteral("+24"));
    EXPECT_EQ(row[2], QStringLiteral("-36"));
    EXPECT_EQ(row[3], QStringLiteral("0"));
    EXPECT_EQ(row[4], QStringLiteral("+1200"));
    EXPECT_EQ(scoreBoardHeader(QStringLiteral("积分"), QStringLiteral("金币"))[2],
              QStringLiteral("积分"));
    EXPECT_EQ(boardRowY(2), 58);
    EXPECT_EQ(resultNickname(QStringLiteral("bob")).size(), 12);
}

TEST(ScoreTexts, ResultTextSignsZeroAsPlusAndPadsTheScore) {
    struct Case {
        std::int64_t score, gold;
        const char* text;
    };
    // The score always carries a sign, with zero shown as "+0", and is padded with blanks to ten
    // characters: "+12" plus seven blanks. The gold follows directly. A longer score pushes the
    // gold right instead of being cut.
    const Case cases[] = {
        {12, 0, "+12       +0"},
        {-24, -300, "-24       -300"},
        {0, 0, "+0        +0"},
        {123456789012, 5, "+123456789012+5"},  // wider than the column: nothing cut
        {INT64_MIN, 1, "-9223372036854775808+1"},
    };
    for (const Case& c : cases) EXPECT_EQ(resultText(c.score, c.gold), QString::fromLatin1(c.text));
}

// ---- buttons and marks by game state, reached through the game core.

const std::array<std::string, 3> kHands = {"tsuPSYnmiBgGvbHOe", "TCQFUf0dhoLcKDWzk",
                                           "aRVljExZJIrXN1yqA"};

// Wraps a scripted table dealt the fixed hands and bottom cards, seat `first` to start. Every view
// input reads member 0's game state, whichever seat it stands for, and marks all three seats
// occupied with the viewer as a player. An event string that the core accepts returns "ok".
struct Table {
    explicit Table(RoomOptions options = {}, int first = 0) : script(options, deal(), first) {}
    static Deal deal() {
        Deal d;
        d.hands = kHands;
        d.bottomCards = {"w", "p", "M"};
        return d;
    }
    std::string run(const std::string& e) { return script.event(e); }
    const GameState& state() { return script.table().member(0).state(); }
    TableViewInput input(int seat) {
        TableViewInput in;
        in.state = &state();
        in.ownSeat = seat;
        in.ownIsPlayer = true;
        in.occupied = {true, true, true};
        return in;
    }
    ScriptedTable script;
};

// Only the seat whose turn it is may bid, and only above the highest bid so far: after 1, bid1
// goes away; after 2, only bid3 and noBid remain.
TEST(TableControls, BiddingButtonsFollowTheHighestBid) {
    Table t;
    auto c = computeControls(t.input(0));
    EXPECT_TRUE(c.bid1 && c.bid2 && c.bid3 && c.noBid);
    EXPECT_FALSE(c.ready || c.play || c.pass);
    EXPECT_TRUE(c.bottomFaceDown);
    EXPECT_TRUE(c.clock);
    EXPECT_EQ(c.clockSeat, 0);
    // Not the own turn: no bid buttons.
    EXPECT_FALSE(computeControls(t.input(1)).bid3);
    ASSERT_EQ(t.run("bid 0 1"), "ok");
    c = computeControls(t.input(1));
    EXPECT_FALSE(c.bid1);
    EXPECT_TRUE(c.bid2 && c.bid3 && c.noBid);
    EXPECT_EQ(c.status[0], StatusMark::BidOne);
    ASSERT_EQ(t.run("bid 1 2"), "ok");
    c = computeControls(t.input(2));
    EXPECT_FALSE(c.bid1 || c.bid2);
    EXPECT_TRUE(c.bid3);
    EXPECT_EQ(c.status[1], StatusMark::BidTwo);
    // A press waiting for its echo hides them.
    auto in = t.input(2);
    in.bidPressed = true;
    EXPECT_FALSE(computeControls(in).bid3);
    // A watcher never gets them.
    in = t.input(2);
    in.ownIsPlayer = false;
    EXPECT_FALSE(computeControls(in).bid3);
    Table declined;
    // A bid of 4 is recorded as declining, shown by the NoBid mark at seat 0.
    ASSERT_EQ(declined.run("bid 0 4"), "ok");
    EXPECT_EQ(computeControls(declined.input(1)).status[0], StatusMark::NoBid);
}

TEST(TableControls, PlayPhaseButtonsMarksAndCounts) {
    RoomOptions options;
    options.mayShowCards = true;
    Table t(options);
    // A bid of 3 ends bidding at once, so seat 0 takes the bottom cards and leads the first trick.
    ASSERT_EQ(t.run("bid 0 3"), "ok");
    auto in = t.input(0);
    auto c = computeControls(in);
    // The landlord leads: play but no pass, auto-select; 20 cards and the option: show.
    EXPECT_TRUE(c.play);
    EXPECT_FALSE(c.playEnabled);
    EXPECT_EQ(c.playTip, "请选择要出的牌");
    EXPECT_FALSE(c.pass || c.autoSelect);
    EXPECT_TRUE(c.showCards);
    EXPECT_EQ(c.landlordMark, 0);
    EXPECT_TRUE(c.lordColour[0]);
    EXPECT_FALSE(c.bottomFaceDown);
    EXPECT_TRUE(c.baseLabels);
    EXPECT_EQ(c.base, 3);
    EXPECT_TRUE(c.sort && c.prior && !c.resume);
    EXPECT_EQ(c.faceDown, (std::array<bool, 3>{false, true, true}));
    // The own seat's count is −1 (not shown); the other two seats hold 17 cards each.
    EXPECT_EQ(c.cardCount, (std::array<int, 3>{-1, 17, 17}));
    // playEnabled checks the selection against the own hand and the rules for leading, so a card
    // not in hand leaves Play disabled.
    in.selection = "C";  // a single three of spades is not in seat 0's hand
    EXPECT_FALSE(computeControls(in).playEnabled);
    in.selection = "e";
    EXPECT_TRUE(computeControls(in).playEnabled);
    ASSERT_EQ(t.run("play 0 e"), "ok");
    // Seat 1 now follows a lead, so Pass and auto-select appear. Show-cards stays off, since it
    // needs a full hand at the lead.
    c = computeControls(t.input(1));
    EXPECT_TRUE(c.play && c.pass && c.autoSelect);
    EXPECT_FALSE(c.showCards);
    ASSERT_EQ(t.run("pass 1"), "ok");
    c = computeControls(t.input(2));
    EXPECT_EQ(c.status[1], StatusMark::Pass);
    EXPECT_EQ(c.status[2], StatusMark::None);
    // The prior view swaps the button.
    in = t.input(2);
    in.showingPrevious = true;
    c = computeControls(in);
    EXPECT_TRUE(c.resume && !c.prior);
    // Trustee buttons follow the own mode.
    in.trustee = true;
    c = computeControls(in);
    EXPECT_TRUE(c.untrustee && c.trusteeBanner && !c.trustee);
    // "@@" shows every hand.
    in.revealAll = true;
    EXPECT_EQ(computeControls(in).faceDown, (std::array<bool, 3>{false, false, false}));
}

TEST(TableControls, HiddenCardCountsShowAtTwo) {
    RoomOptions options;
    options.hideCardCount = true;
    // Seat 1 holds three cards, seat 2 two.
    ScriptedTable script(
        options,
        [] {
            Deal d;
            d.hands = {"ABCDE", "FGH", "IJ"};
            return d;
        }(),
        0);
    ASSERT_EQ(script.event("bid 0 3"), "ok");
    TableViewInput in;
    in.state = &script.table().member(0).state();
    in.ownIsPlayer = true;
    in.occupied = {true, true, true};
    EXPECT_EQ(computeControls(in).cardCount, (std::array<int, 3>{-1, -1, 2}));
}

// A default game state counts as no game running; with readyOpen the own seat gets Ready and every
// hand shows face up.
TEST(TableControls, ReadyAndResultStates) {
    GameState idle;
    TableViewInput in;
    in.state = &idle;
    in.ownIsPlayer = true;
    in.occupied = {true, true, false};
    auto c = computeControls(in);
    EXPECT_TRUE(c.ready);
    EXPECT_FALSE(c.sort || c.prior || c.clock);
    EXPECT_EQ(c.faceDown, (std::array<bool, 3>{false, false, false}));
    // A running ready countdown brings up the clock even without a game.
    in.readyCountdown = 12;
    EXPECT_TRUE(computeControls(in).clock);
    in.readyOpen = false;
    EXPECT_FALSE(computeControls(in).ready);
    in.readyOpen = true;
    // Once the own seat's ready flag is set, the button goes away and the seat shows the ready
    // mark instead.
    idle.readyFlags = {true, false, false};
    c = computeControls(in);
    EXPECT_FALSE(c.ready);
    EXPECT_TRUE(c.readyMark[0]);
    // A watcher has no ready button; an unsynced seat shows offline only during a game.
    in.ownIsPlayer = false;
    EXPECT_FALSE(computeControls(in).ready);
    in.unsynced = {false, true, false};
    EXPECT_FALSE(computeControls(in).offlineMark[1]);

    // A finished game keeps the base labels and shows every hand.
    Table t;
    ASSERT_EQ(t.run("bid 0 3"), "ok");
    // The state is copied and forced into game-over, so the finished-game view can be checked
    // without playing a whole game.
    GameState over = t.state();
    over.playPhase = false;
    over.gameOver = true;
    over.playing = false;
    in = t.input(0);
    in.state = &over;
    c = computeControls(in);
    EXPECT_TRUE(c.baseLabels);
    EXPECT_EQ(c.landlordMark, -1);
    EXPECT_FALSE(c.play);
    EXPECT_EQ(c.faceDown, (std::array<bool, 3>{false, false, false}));
}

TEST(TableControls, GrabAndDoublePhases) {
    RoomOptions options;
    options.grabMode = true;
    Table t(options);
    // Seat 0 bids 1 and the others pass with 4, which opens the grab round to seats 1 and 2 but
    // not to the bidder.
    for (const char* e : {"bid 0 1", "bid 1 4", "bid 2 4"}) ASSERT_EQ(t.run(e), "ok") << e;
    auto c = computeControls(t.input(1));
    EXPECT_TRUE(c.grab && c.noGrab);
    EXPECT_FALSE(computeControls(t.input(0)).grab);
    ASSERT_EQ(t.run("grab 1 2"), "ok");
    c = computeControls(t.input(2));
    EXPECT_TRUE(c.grab);
    // In the grab round, a value of 2 shows a Grab mark and a value of 1 shows a NoGrab mark.
    EXPECT_EQ(c.status[1], StatusMark::Grab);
    ASSERT_EQ(t.run("grab 2 1"), "ok");
    EXPECT_EQ(computeControls(t.input(0)).status[2], StatusMark::NoGrab);
    ASSERT_EQ(t.run("grab 0 2"), "ok");
    ASSERT_TRUE(t.state().doublePhase);
    // During doubling, every seat has its buttons at once, so no single seat's clock is shown.
    for (int seat = 0; seat < 3; ++seat) {
        c = computeControls(t.input(seat));
        EXPECT_TRUE(c.doubleUp && c.noDouble) << seat;
        EXPECT_EQ(c.clockSeat, -1);
    }
    // Seat 1's answer hides only its own buttons; seat 2 may still double.
    ASSERT_EQ(t.run("double 1 2"), "ok");
    EXPECT_FALSE(computeControls(t.input(1)).doubleUp);
    EXPECT_TRUE(computeControls(t.input(2)).doubleUp);
}

}  // namespace
}  // namespace velmora::lord

int main(int argc, char** argv) {
    // Test discovery runs this program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object lives for the whole run, so every render call in the tests happens
    // while it exists.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
