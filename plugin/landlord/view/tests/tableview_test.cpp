// The table view driven by a seeded game: buttons by state, play with the mouse (clicks, drag,
// right click, double click, auto-select, sort, prior), and rendered states compared with
// reference pictures with a tolerance for font hinting.
//
// VELMORA_UPDATE_GOLDEN=1 rewrites the reference pictures; VELMORA_SCREENSHOTS=<folder> also
// saves the rendered states there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>

#include "rules/cards.h"
#include "rules/hints.h"
#include "view/LordTableView.h"
#include "view/PictureStore.h"
#include "view/TableDriver.h"

namespace velmora::lord {
namespace {

constexpr std::uint64_t kSeed = 7;

QString sourceDir() {
    return QString::fromLocal8Bit(qgetenv("VELMORA_SOURCE_DIR"));
}

struct Recorded {
    std::vector<int> bids, grabs, doubles;
    std::vector<std::string> plays;
    int passes = 0, readies = 0, shows = 0;
    std::vector<bool> trustee;
};

class TableViewTest : public ::testing::Test {
protected:
    TableViewTest()
        : pictures(sourceDir() + QStringLiteral("/assets/games/landlord")), view(pictures) {
        view.resize(1000, 760);
        view.setOptions({});
        view.setOwnSeat(0, true);
        const char* names[3] = {"阿明", "bob", "小红"};
        for (int seat = 0; seat < 3; ++seat)
            view.setSeat(seat, {true, QString::fromUtf8(names[seat]), QStringLiteral("新手"), {}});
        view.actions.ready = [this] { ++rec.readies; };
        view.actions.bid = [this](int v) { rec.bids.push_back(v); };
        view.actions.grab = [this](int v) { rec.grabs.push_back(v); };
        view.actions.dbl = [this](int v) { rec.doubles.push_back(v); };
        view.actions.play = [this](const std::string& c) { rec.plays.push_back(c); };
        view.actions.pass = [this] { ++rec.passes; };
        view.actions.showCards = [this] { ++rec.shows; };
        view.actions.trustee = [this](bool on) { rec.trustee.push_back(on); };
    }

    void sync() {
        const LordGame& g = driver.own();
        view.setGame(g.state(), g.trustee(), g.countdownDigits());
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(pos), view.mapToGlobal(QPointF(pos)), button, held,
                      Qt::NoModifier);
        e.setTimestamp(m_time);
        QApplication::sendEvent(&view, &e);
    }
    void click(QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        m_time += 1000;  // far apart: never a double click
        mouse(QEvent::MouseButtonPress, pos, button, button);
        mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
    }
    void clickButton(const char* name) {
        const QRect r = view.buttonRect(QString::fromLatin1(name));
        ASSERT_FALSE(r.isEmpty()) << name << " is not shown";
        click(r.center());
    }
    QPoint cardPoint(int i) {
        TCardGroupGraphic& row = view.ownRow();
        return row.position() + QPoint(row.cardRect(i).left() + 4, row.cardRect(i).center().y());
    }
    bool shown(const char* name) { return !view.buttonRect(QString::fromLatin1(name)).isEmpty(); }

    // Seat 0 bids 3 and leads.
    void toPlayAsLandlord() {
        driver.readyAll();
        ASSERT_TRUE(driver.advanceUntil(
            [](const GameState& s) { return s.biddingPhase && s.turnSeat == 0; }, true));
        Effects out;
        ASSERT_TRUE(driver.own().pressBid(3, out));
        driver.post(0, out);
        sync();
        ASSERT_TRUE(inPlay(driver.state()));
    }

    PictureStore pictures;
    LordTableView view;
    TableDriver driver{kSeed};
    Recorded rec;
    std::uint64_t m_time = 100000;
};

TEST_F(TableViewTest, ReadyThenBiddingButtons) {
    sync();
    EXPECT_TRUE(shown("LANDHOLD_BITMAPREADY"));
    clickButton("LANDHOLD_BITMAPREADY");
    EXPECT_EQ(rec.readies, 1);
    driver.readyAll();
    ASSERT_TRUE(driver.advanceUntil(
        [](const GameState& s) { return s.biddingPhase && s.turnSeat == 0; }, true));
    sync();
    EXPECT_FALSE(shown("LANDHOLD_BITMAPREADY"));
    EXPECT_TRUE(shown("LANDHOLD_BITMAPTHREEPOINT"));
    EXPECT_TRUE(shown("LANDHOLD_BITMAPDONTDELAREB"));
    EXPECT_EQ(shown("LANDHOLD_BITMAPONEPOINT"), driver.state().bidPoints == 0);
    clickButton("LANDHOLD_BITMAPTHREEPOINT");
    EXPECT_EQ(rec.bids, std::vector<int>{3});
    // Pressed once: the bid buttons wait for the table's answer.
    EXPECT_FALSE(shown("LANDHOLD_BITMAPTHREEPOINT"));
    // The own hand is face up, the others face down with their counts.
    EXPECT_EQ(view.ownRow().count(), 17);
    EXPECT_EQ(view.controls().cardCount[1], 17);
}

TEST_F(TableViewTest, ClickDragRightClickAndDoubleClick) {
    toPlayAsLandlord();
    ASSERT_EQ(view.ownRow().count(), 20);
    EXPECT_TRUE(shown("LANDHOLD_BITMAPFETCH"));
    EXPECT_FALSE(view.controls().playEnabled);
    // Left click toggles one card: a single is a valid lead.
    click(cardPoint(19));
    const std::string single = view.ownRow().selectedCards();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(view.controls().playEnabled);
    // The clock's updates hand the same hand again (in the state's order): the selection stays.
    sync();
    EXPECT_EQ(view.ownRow().selectedCards(), single);
    click(cardPoint(19));
    EXPECT_EQ(view.ownRow().selectedCards(), "");
    // Drag from card 2 to card 6 selects five cards.
    m_time += 1000;
    mouse(QEvent::MouseButtonPress, cardPoint(2), Qt::LeftButton, Qt::LeftButton);
    for (int i = 3; i <= 6; ++i)
        mouse(QEvent::MouseMove, cardPoint(i), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, cardPoint(6), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view.ownRow().selectedCards().size(), 5u);
    // More than 4 selected and the mouse over the hand: the no-select hint, which clears them.
    mouse(QEvent::MouseMove, cardPoint(12), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(shown("LANDHOLD_BITMAPNoSelect"));
    const QPoint hintAt = view.buttonRect(QStringLiteral("LANDHOLD_BITMAPNoSelect")).center();
    mouse(QEvent::MouseMove, hintAt, Qt::NoButton, Qt::NoButton);
    clickButton("LANDHOLD_BITMAPNoSelect");
    EXPECT_EQ(view.ownRow().selectedCards(), "");
    mouse(QEvent::MouseMove, QPoint(500, 300), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(shown("LANDHOLD_BITMAPNoSelect"));
    view.ownRow().selectCards(SortCards(driver.state().hands[0], true).substr(0, 5));
    // A double click anywhere clears the selection.
    mouse(QEvent::MouseButtonDblClick, QPoint(500, 300), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(view.ownRow().selectedCards(), "");
    // Right click on the row plays a valid selection; an invalid one is not sent.
    click(cardPoint(0));
    click(cardPoint(19));
    const std::string two = view.ownRow().selectedCards();
    click(cardPoint(10), Qt::RightButton);
    if (view.controls().playEnabled)
        EXPECT_EQ(rec.plays, std::vector<std::string>{two});
    else
        EXPECT_TRUE(rec.plays.empty());
    view.ownRow().selectCards({});
    click(cardPoint(19));
    click(QPoint(500, 300), Qt::RightButton);  // on the table: plays too
    ASSERT_FALSE(rec.plays.empty());
    EXPECT_EQ(rec.plays.back(), single);
    clickButton("LANDHOLD_BITMAPFETCH");
    EXPECT_EQ(rec.plays.back(), single);
}

TEST_F(TableViewTest, AutoSelectSortAndPrior) {
    toPlayAsLandlord();
    // Lead the weakest single, then let the others answer.
    Effects out;
    const std::string weakest = SortCards(driver.state().hands[0], true).substr(19, 1);
    ASSERT_TRUE(driver.own().pressPlay(weakest, out));
    driver.post(0, out);
    ASSERT_TRUE(driver.advanceUntil(
        [](const GameState& s) { return s.turnSeat == 0 || !inPlay(s); }, true));
    sync();
    ASSERT_TRUE(inPlay(driver.state()));
    if (driver.state().leadSeat != 0) {
        EXPECT_TRUE(shown("LANDHOLD_BITMAPPASS"));
        clickButton("LANDHOLD_BITMAPAUTOSELECT");
        const HintList now = BuildHints(driver.state().hands[0], driver.state().tableHand);
        if (now.action() == HintAction::Select) {
            EXPECT_EQ(SortCards(view.ownRow().selectedCards(), true), SortCards(now[0], true));
            EXPECT_TRUE(view.controls().playEnabled);
        } else {
            EXPECT_EQ(rec.passes, 1);
        }
        clickButton("LANDHOLD_BITMAPPASS");
    }
    // Sort: the grouped order puts the largest groups first, and back.
    const std::string rankOrder = view.ownRow().cards();
    clickButton("LANDHOLD_BITMAPSORT");
    EXPECT_EQ(view.ownRow().cards().size(), rankOrder.size());
    const auto groups = GroupByRank(view.ownRow().cards());
    for (std::size_t i = 1; i < groups.size(); ++i)
        EXPECT_GE(groups[i - 1].size(), groups[i].size());
    clickButton("LANDHOLD_BITMAPSORT");
    EXPECT_EQ(view.ownRow().cards(), rankOrder);
    // Prior shows the previous actions until resume.
    clickButton("LANDHOLD_BITMAPPRIOR");
    EXPECT_TRUE(view.showingPrevious());
    EXPECT_TRUE(shown("LANDHOLD_BITMAPRESUME"));
    clickButton("LANDHOLD_BITMAPRESUME");
    EXPECT_FALSE(view.showingPrevious());
    // Trustee.
    clickButton("LANDHOLD_BITMAPTRUSTEESHIP");
    EXPECT_EQ(rec.trustee, std::vector<bool>{true});
}

TEST_F(TableViewTest, SeatsFollowThePlayOrderOption) {
    sync();
    int menuSeat = -1;
    view.actions.memberMenu = [&menuSeat](int seat, QPoint) { menuSeat = seat; };
    // Counter-clockwise play (the default): the next seat sits on the right.
    click(QPoint(view.width() - 70, 130), Qt::RightButton);
    EXPECT_EQ(menuSeat, 1);
    click(QPoint(70, 130), Qt::RightButton);
    EXPECT_EQ(menuSeat, 2);
    TableViewOptions clockwise;
    clockwise.backFetch = false;
    view.setOptions(clockwise);
    click(QPoint(view.width() - 70, 130), Qt::RightButton);
    EXPECT_EQ(menuSeat, 2);
    // An empty seat has no menu.
    view.setSeat(1, {});
    menuSeat = -1;
    click(QPoint(70, 130), Qt::RightButton);
    EXPECT_EQ(menuSeat, -1);
}

TEST_F(TableViewTest, HeaderSlidesInNearTheTop) {
    sync();
    EXPECT_FALSE(view.headerShown());
    mouse(QEvent::MouseMove, QPoint(500, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(view.headerShown());
    mouse(QEvent::MouseMove, QPoint(500, 400), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(view.headerShown());
}

TEST_F(TableViewTest, ExplosionShowsEveryLaterFrameOnce) {
    sync();
    const int frames = int(pictures.frames(QStringLiteral("LANDHOLD_BITMAPEXPLODE")).size());
    ASSERT_GE(frames, 3);
    view.explode(2);
    EXPECT_EQ(view.explosionFrame(2), 1);
    std::vector<int> seen{1};
    QDeadlineTimer deadline(20000);
    while (view.explosionFrame(2) != 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (seen.empty() || seen.back() != view.explosionFrame(2))
            seen.push_back(view.explosionFrame(2));
    }
    // Counter 1 is the start and is not drawn; frames 2 to the last are drawn once each.
    std::vector<int> expect{1};
    for (int f = 2; f < frames; ++f) expect.push_back(f);
    expect.push_back(0);
    EXPECT_EQ(seen, expect);
    // Switched off by the option: nothing starts.
    TableViewOptions off;
    off.showExplode = false;
    view.setOptions(off);
    view.explode(1);
    EXPECT_EQ(view.explosionFrame(1), 0);
}

TEST_F(TableViewTest, BubblesRedealMarkAndPictureReload) {
    sync();
    view.showChat(1, QStringLiteral("\x07你好"));
    EXPECT_TRUE(view.bubbleShown(1));
    for (int i = 0; i < 5; ++i) view.secondTick();
    EXPECT_TRUE(view.bubbleShown(1));
    view.secondTick();
    EXPECT_FALSE(view.bubbleShown(1));
    // "NoShowInfo" shows no bubble.
    TableViewOptions quiet;
    quiet.noShowInfo = true;
    view.setOptions(quiet);
    view.showChat(2, QStringLiteral("hi"));
    EXPECT_FALSE(view.bubbleShown(2));

    // A voided deal shows the redeal mark for two seconds.
    GameState voided = driver.state();
    voided.playing = voided.biddingPhase = voided.dealVoided = true;
    view.setGame(voided, false, 0);
    EXPECT_TRUE(view.redealShown());
    view.secondTick();
    view.secondTick();
    EXPECT_FALSE(view.redealShown());

    // A picture file that appears later is loaded on a later second.
    const QString file =
        QDir::tempPath() +
        QStringLiteral("/lordview-face-%1.png").arg(QCoreApplication::applicationPid());
    QFile::remove(file);
    view.setSeat(1, {true, QStringLiteral("bob"), {}, {}, file});
    EXPECT_FALSE(view.seatPictureLoaded(1));
    QImage face(60, 100, QImage::Format_RGB32);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(file));
    for (int i = 0; i < 4; ++i) view.secondTick();
    EXPECT_FALSE(view.seatPictureLoaded(1));
    view.secondTick();
    EXPECT_TRUE(view.seatPictureLoaded(1));
    QFile::remove(file);
}

// A video picture covers a seat's picture frame: the marks drawn on the frame (here the
// landlord's hat) go into a strip beside it, inside the table, where they stay visible; a seat
// without marks draws nothing there.
TEST_F(TableViewTest, TheMarksOfASeatWithAVideoPictureGoBesideItsFrame) {
    toPlayAsLandlord();  // seat 0, the player's own, is the landlord
    ASSERT_EQ(view.controls().landlordMark, 0);
    const QImage plain = view.grab().toImage();
    view.setVideoSeats({true, true, true});
    const QImage covered = view.grab().toImage();
    const QRect table = view.rect();
    for (int slot = 0; slot < 3; ++slot) {
        const QRect frame(view.videoAnchor(slot), QSize(140, 140));  // seat = slot for seat 0
        const QRect strip(view.markOrigin(slot), QSize(140, 82));
        EXPECT_TRUE(table.contains(strip)) << slot;
        EXPECT_FALSE(strip.intersects(frame)) << slot;
    }
    // The player's seat is at slot 0: its hat is now in the strip above the frame.
    const QRect hat(view.markOrigin(0) + QPoint(92, 34), QSize(48, 48));  // on the frame's top
    EXPECT_NE(covered.copy(hat), plain.copy(hat));
    // The others carry no mark: their strips look as before.
    for (int slot = 1; slot < 3; ++slot) {
        const QRect strip(view.markOrigin(slot), QSize(140, 82));
        EXPECT_EQ(covered.copy(strip), plain.copy(strip)) << slot;
    }
}

// ---- rendered states against reference pictures

// Pixels differing by more than 64 in a channel count; at most 1.5% of them may differ, so that
// text drawn with other hinting still passes while a missing row, button or panel fails.
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    long diff = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 64 ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > 64 ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > 64)
                ++diff;
    }
    return double(diff) / (double(x.width()) * x.height());
}

void compareWithReference(LordTableView& view, const QString& name) {
    const QImage shot = view.grab().toImage();
    const QString shots = QString::fromLocal8Bit(qgetenv("VELMORA_SCREENSHOTS"));
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        shot.save(shots + QStringLiteral("/landlord-") + name + QStringLiteral(".png"));
    }
    const QString ref = sourceDir() + QStringLiteral("/plugin/landlord/view/tests/data/") + name +
                        QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("VELMORA_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(ref).path());
        ASSERT_TRUE(shot.save(ref));
        return;
    }
    const QImage expect(ref);
    ASSERT_FALSE(expect.isNull()) << "missing reference " << ref.toStdString();
    EXPECT_LT(differingShare(shot, expect), 0.015) << name.toStdString();
}

TEST_F(TableViewTest, RenderedStatesMatchReferences) {
    // Bidding.
    driver.readyAll();
    ASSERT_TRUE(driver.advanceUntil(
        [](const GameState& s) { return s.biddingPhase && s.turnSeat == 0; }, true));
    sync();
    compareWithReference(view, QStringLiteral("bidding"));
    // Play: seat 0 landlord, a few rounds played, two cards selected, a chat bubble.
    Effects out;
    ASSERT_TRUE(driver.own().pressBid(3, out));
    driver.post(0, out);
    ASSERT_TRUE(driver.advanceUntil(
        [](const GameState& s) { return inPlay(s) && s.turnSeat == 0 && s.playCount[0] >= 2; }));
    sync();
    view.showChat(1, QStringLiteral("快点出牌吧 /T13(12:00:00)"));
    click(cardPoint(view.ownRow().count() - 1));
    compareWithReference(view, QStringLiteral("play"));
    // Result: the game played out, the result panel over the table.
    ASSERT_TRUE(driver.advanceUntil([](const GameState& s) { return s.gameOver; }));
    sync();
    const auto& result = driver.own().lastResult();
    ASSERT_TRUE(result.has_value());
    std::vector<std::pair<QString, QString>> rows;
    std::array<ScoreRow, 3> scores;
    const char* names[3] = {"阿明", "bob", "小红"};
    for (std::size_t i = 0; i < 3; ++i) {
        rows.push_back({QString::fromUtf8(names[i]), signedScore(result->scores[i])});
        scores[i] = {QString::fromUtf8(names[i]), result->scores[i], result->scores[i],
                     result->scores[i] * 10, result->scores[i] * 10};
    }
    view.showResult(rows);
    view.setScores(scores);
    mouse(QEvent::MouseMove, QPoint(500, 5), Qt::NoButton, Qt::NoButton);  // the score board
    compareWithReference(view, QStringLiteral("result"));
}

}  // namespace
}  // namespace velmora::lord

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
