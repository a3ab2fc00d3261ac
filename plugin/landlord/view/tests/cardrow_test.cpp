// The card row: geometry by card set, hit tests, the selection rules, partial redraws and tints.

#include <gtest/gtest.h>

#include <QPainter>

#include "view/CardControls40.h"
#include "view/PictureStore.h"

namespace velmora::lord {
namespace {

// Twenty cards: the seed-7 hand of seat 0 and three more.
constexpr const char* kTwenty = "tsuPSYnmiBgGvbHOewpM";

QString pictureFolder() {
    return QString::fromLocal8Bit(qgetenv("VELMORA_SOURCE_DIR")) +
           QStringLiteral("/assets/games/landlord");
}

TEST(CardRowGeometry, SizesBySetAndOrientation) {
    struct Case {
        int set;
        int cards;
        bool vertical;
        QSize size;
    };
    const Case cases[] = {
        {1, 20, false, {356, 112}},  // 19 × 15 + 71, 96 + 16
        {1, 0, false, {71, 112}},    // an empty row keeps one card's size
        {1, 1, true, {87, 96}},
        {1, 17, true, {87, 16 * 15 + 96}},
        {2, 20, false, {19 * 12 + 55, 74 + 14}},
        {3, 20, false, {19 * 19 + 97, 131 + 20}},
        {4, 20, false, {19 * 18 + 87, 115 + 18}},
        {0, 3, false, {2 * 14 + 22, 30 + 8}},
    };
    for (const Case& c : cases) {
        TCardGroupGraphic row;
        row.Vertical = c.vertical;
        row.setCardSet(c.set);
        row.setCards(std::string(kTwenty).substr(0, std::size_t(c.cards)));
        EXPECT_EQ(row.size(), c.size) << "set " << c.set << " cards " << c.cards;
    }
}

TEST(CardRowGeometry, SetForWindowSize) {
    struct Case {
        int w, h;
        bool big;
        int set;
    };
    const Case cases[] = {
        {1251, 901, false, 3}, {1250, 901, false, 1}, {1251, 900, false, 1},
        {954, 800, false, 2},  {955, 700, false, 2},  {955, 701, false, 1},
        {955, 701, true, 4},   {1300, 1000, true, 3}, {800, 600, true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardSetForWindow(c.w, c.h, c.big), c.set) << c.w << "x" << c.h << " " << c.big;
}

TEST(CardRowGeometry, PictureNames) {
    EXPECT_EQ(cardFaceName(0, 1), "SA");
    EXPECT_EQ(cardFaceName(9, 1), "S10");
    EXPECT_EQ(cardFaceName(13 + 12, 2), "HK2");
    EXPECT_EQ(cardFaceName(26 + 10, 3), "CJ3");
    EXPECT_EQ(cardFaceName(39 + 11, 4), "DQ4");
    EXPECT_EQ(cardFaceName(52, 1), "GL");
    EXPECT_EQ(cardFaceName(53, 3), "GH3");
    EXPECT_EQ(cardFaceName(54, 1), "");
    EXPECT_EQ(cardBackName(0, 1), "B0");
    EXPECT_EQ(cardBackName(1, 2), "B12");
    // Every name of every set the game uses is a picture we ship.
    PictureStore store(pictureFolder());
    for (int set = 1; set <= 4; ++set) {
        const QSize expect(cardSetGeometry(set).width, cardSetGeometry(set).height);
        for (int i = 0; i < 54; ++i) {
            const QImage& img = store.picture(QString::fromStdString(cardFaceName(i, set)));
            ASSERT_FALSE(img.isNull()) << cardFaceName(i, set);
            EXPECT_EQ(img.size(), expect) << cardFaceName(i, set);
        }
        EXPECT_EQ(store.picture(QString::fromStdString(cardBackName(0, set))).size(), expect);
    }
}

TEST(CardRowGeometry, HitTestTopmostFirst) {
    TCardGroupGraphic row;
    row.setCards("ABC");  // set 1: cards at x 0, 15, 30; unselected at y 16
    struct Case {
        QPoint p;
        int card;
    };
    const Case cases[] = {
        {{5, 50}, 0},   {{14, 50}, 0},   {{15, 50}, 1}, {{40, 50}, 2},
        {{100, 50}, 2}, {{101, 50}, -1}, {{5, 10}, -1},  // above an unselected card
        {{5, 111}, 0},  {{5, 112}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(row.hitTest(c.p), c.card) << c.p.x() << "," << c.p.y();
    // A raised card is hit in its raised rectangle; below it the next card down shows.
    row.selectCards("B");
    EXPECT_EQ(row.hitTest({20, 5}), 1);
    EXPECT_EQ(row.hitTest({20, 100}), 0);  // below the raised card: the card under it
    TCardGroupGraphic column;
    column.Vertical = true;
    column.setCards("ABC");
    EXPECT_EQ(column.hitTest({5, 20}), 1);
    EXPECT_EQ(column.hitTest({80, 20}), -1);
}

struct Recorder {
    int selected = 0;
    int fetch = 0;
    void attach(TCardGroupGraphic& row) {
        row.OnSelected = [this](TCardGroupGraphic&) { ++selected; };
        row.OnRightFetch = [this](TCardGroupGraphic&) { ++fetch; };
    }
};

QPoint centreOf(const TCardGroupGraphic& row, int i) {
    return QPoint(row.cardRect(i).left() + 5, row.cardRect(i).center().y());
}

TEST(CardRowSelection, ClickToggleDoubleClickAndRightFetch) {
    TCardGroupGraphic row;
    row.setAutoSort(false);
    row.setCards("ABCDE");
    Recorder rec;
    rec.attach(row);
    row.mousePress(centreOf(row, 1), false, 1000);
    EXPECT_EQ(row.selectedCards(), "B");
    row.mouseRelease();
    // The second press of a double click on the same card leaves it as it is.
    row.mousePress(centreOf(row, 1), false, 1200);
    EXPECT_EQ(row.selectedCards(), "B");
    // A later press toggles again.
    row.mousePress(centreOf(row, 1), false, 3000);
    EXPECT_EQ(row.selectedCards(), "");
    EXPECT_EQ(rec.selected, 2);
    row.mousePress(centreOf(row, 3), true, 4000);
    EXPECT_EQ(rec.fetch, 1);
    EXPECT_EQ(row.selectedCards(), "");
    // Outside every card nothing happens.
    row.mousePress({500, 50}, false, 5000);
    EXPECT_EQ(rec.selected, 2);
}

TEST(CardRowSelection, DragSelectsAndDeselects) {
    TCardGroupGraphic row;
    row.setAutoSort(false);
    row.CanMoveSelect = true;
    row.setCards(kTwenty);
    Recorder rec;
    rec.attach(row);
    // Drag from card 2 to card 6: cards 2..6 selected.
    row.mousePress(centreOf(row, 2), false, 0);
    for (int i = 3; i <= 6; ++i) row.mouseMove(centreOf(row, i), true);
    row.mouseRelease();
    EXPECT_EQ(row.selectedCards(), std::string(kTwenty).substr(2, 5));
    // A drag that starts on a selected card deselects what it crosses.
    row.mousePress(centreOf(row, 4), false, 10000);
    row.mouseMove(centreOf(row, 5), true);
    row.mouseMove(centreOf(row, 6), true);
    row.mouseMove(centreOf(row, 7), true);  // unselected already: stays unselected
    row.mouseRelease();
    EXPECT_EQ(row.selectedCards(), std::string(kTwenty).substr(2, 2));
    // Moving without the button, or on a row without drag selection, selects nothing.
    row.mouseMove(centreOf(row, 10), false);
    TCardGroupGraphic plain;
    plain.setAutoSort(false);
    plain.setCards("ABCD");
    plain.mousePress(centreOf(plain, 0), false, 0);
    plain.mouseMove(centreOf(plain, 2), true);
    EXPECT_EQ(plain.selectedCards(), "A");
}

TEST(CardRowSelection, SingleSelectedAndNotSelectable) {
    TCardGroupGraphic row;
    row.setAutoSort(false);
    row.SingleSelected = true;
    row.setCards("ABCD");
    row.mousePress(centreOf(row, 0), false, 0);
    row.mousePress(centreOf(row, 2), false, 5000);
    EXPECT_EQ(row.selectedCards(), "C");
    TCardGroupGraphic fixed;
    fixed.CanSelect = false;
    Recorder rec;
    rec.attach(fixed);
    fixed.setCards("ABCD");
    fixed.mousePress(centreOf(fixed, 1), false, 0);
    fixed.mousePress(centreOf(fixed, 1), true, 5000);
    EXPECT_EQ(fixed.selectedCards(), "");
    EXPECT_EQ(rec.fetch, 1);  // a right press still reports
}

TEST(CardRowContent, SameCardsKeepSelectionAndImage) {
    PictureStore store(pictureFolder());
    TCardGroupGraphic row;
    row.setPictures(&store);
    row.setAutoSort(false);
    row.setCards("ABCD");
    row.selectCards("BC");
    row.image();
    const int full = row.fullRedraws();
    EXPECT_FALSE(row.setCards("ABCD"));
    EXPECT_EQ(row.selectedCards(), "BC");
    row.image();
    EXPECT_EQ(row.fullRedraws(), full);
    EXPECT_TRUE(row.setCards("ABCE"));
    EXPECT_EQ(row.selectedCards(), "");
    // A sorted row given its cards in another order keeps them and their selection.
    TCardGroupGraphic sorted;
    sorted.OnCompare = [](const TCardItem& a, const TCardItem& b) {
        return a.cardIndex - b.cardIndex;
    };
    sorted.setCards("DBCA");
    sorted.selectCards("B");
    EXPECT_FALSE(sorted.setCards("CADB"));
    EXPECT_EQ(sorted.cards(), "ABCD");
    EXPECT_EQ(sorted.selectedCards(), "B");
    EXPECT_TRUE(sorted.setCards("CAD"));
    // Codes that are no card are dropped.
    row.setCards("A#B");
    EXPECT_EQ(row.cards(), "AB");
    row.removeCards("A");
    EXPECT_EQ(row.cards(), "B");
}

TEST(CardRowContent, SortWithComparer) {
    TCardGroupGraphic row;
    row.OnCompare = [](const TCardItem& a, const TCardItem& b) {
        return b.cardIndex - a.cardIndex;
    };
    row.setCards("ABC");
    EXPECT_EQ(row.cards(), "CBA");
    row.setAutoSort(false);
    row.setCards("ABD");
    EXPECT_EQ(row.cards(), "ABD");
    row.sortNow();
    EXPECT_EQ(row.cards(), "DBA");
}

TEST(CardRowDrawing, PartialRedrawMatchesFullRebuild) {
    PictureStore store(pictureFolder());
    for (int set : {1, 3}) {
        for (bool vertical : {false, true}) {
            TCardGroupGraphic row;
            row.setPictures(&store);
            row.Vertical = vertical;
            row.setCardSet(set);
            row.setAutoSort(false);
            row.setCards(kTwenty);
            row.image();
            row.takeDirty();
            for (int i : {7, 8, 9, 12}) row.mousePress(centreOf(row, i), false, i * 10000);
            const QRect dirty = row.takeDirty();
            EXPECT_EQ(row.fullRedraws(), 1);
            EXPECT_EQ(row.partialRedraws(), 4);
            EXPECT_LT(dirty.width() * dirty.height(), row.size().width() * row.size().height());
            const QImage partial = row.image().copy();
            TCardGroupGraphic fresh;
            fresh.setPictures(&store);
            fresh.Vertical = vertical;
            fresh.setCardSet(set);
            fresh.setAutoSort(false);
            fresh.setCards(kTwenty);
            fresh.selectCards(row.selectedCards());
            EXPECT_EQ(partial, fresh.image()) << "set " << set << " vertical " << vertical;
        }
    }
}

TEST(CardRowDrawing, TintVeilsEveryOtherPixel) {
    PictureStore store(pictureFolder());
    TCardGroupGraphic row;
    row.setPictures(&store);
    row.setAutoSort(false);
    row.setCards("A");
    const QImage plain = row.image().copy();
    row.highlightCards("A");
    const QImage tinted = row.image().copy();
    // Inside the card, pixels of one parity are veiled in blue, the others are untouched.
    const QPoint a(30, 60), b(31, 60);
    const QRgb pa = plain.pixel(a), ta = tinted.pixel(a);
    EXPECT_EQ(qBlue(ta), (qBlue(pa) * 160 + 255 * 95) / 255);
    EXPECT_EQ(qRed(ta), qRed(pa) * 160 / 255);
    EXPECT_EQ(plain.pixel(b), tinted.pixel(b));
    // The transparent surroundings stay transparent.
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);
    row.highlightCards("");
    EXPECT_EQ(row.image(), plain);
    // Releasing a drag clears every tint.
    row.highlightCards("A");
    row.mouseRelease();
    EXPECT_EQ(row.items()[0].tint, kNoTint);
}

TEST(CardRowDrawing, FaceDownShowsTheBack) {
    PictureStore store(pictureFolder());
    TCardGroupGraphic row;
    row.setPictures(&store);
    row.setCards("A");
    row.setAllFaceDown(1);
    const QImage back = store.picture(QStringLiteral("B0"));
    EXPECT_EQ(row.image().copy(0, 16, 71, 96), back);
}

}  // namespace
}  // namespace velmora::lord
