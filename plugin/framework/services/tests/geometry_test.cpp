/*
 * Tests pure layout rules. nineSlice maps picture parts to panel rectangles and stretches only the
 * centre row and column. The file also covers button state and picture choice, when a title drag
 * starts, PictureGrid hit-testing, splitting of the "@$"-separated events text, and
 * normaliseBroadcast.
 */
#include <gtest/gtest.h>

#include "plugin/framework/services/controlrules.h"
#include "plugin/framework/services/nineslice.h"
#include "plugin/framework/services/panelrules.h"

using namespace velmora::plugin;

// The centre column is 1 pixel wide, stretched to 100 − 4 − 5 = 91; the centre row stretches to 50
// − 3 − 4 = 43. The far parts then start at 95 and 46.
TEST(NineSlice, CornersKeepTheirSizeAndTheCentreStretches) {
    // 10 x 8 picture, centre (4, 3): left 4, right 5 columns; top 3, bottom 4 rows.
    const auto parts = nineSlice(QSize(10, 8), QSize(100, 50), 4, 3);
    const std::vector<SlicePart> expected = {
        {QRect(0, 0, 4, 3), QRect(0, 0, 4, 3)},   {QRect(4, 0, 1, 3), QRect(4, 0, 91, 3)},
        {QRect(5, 0, 5, 3), QRect(95, 0, 5, 3)},  {QRect(0, 3, 4, 1), QRect(0, 3, 4, 43)},
        {QRect(4, 3, 1, 1), QRect(4, 3, 91, 43)}, {QRect(5, 3, 5, 1), QRect(95, 3, 5, 43)},
        {QRect(0, 4, 4, 4), QRect(0, 46, 4, 4)},  {QRect(4, 4, 1, 4), QRect(4, 46, 91, 4)},
        {QRect(5, 4, 5, 4), QRect(95, 46, 5, 4)},
    };
    EXPECT_EQ(parts, expected);
}

// With centre (0, 0) only 4 parts remain, and the centre pixel stretches to 10 − 3 = 7. Centre 99
// clamps to 3. On a 6-pixel panel the 4-pixel far part sits at 6 − 4 = 2; an empty picture or
// panel gives nothing.
TEST(NineSlice, EdgeCases) {
    // Centre at the corner: no top or left band.
    auto parts = nineSlice(QSize(4, 4), QSize(10, 10), 0, 0);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], (SlicePart{QRect(0, 0, 1, 1), QRect(0, 0, 7, 7)}));
    // Out-of-range centre is clamped to the last row and column.
    parts = nineSlice(QSize(4, 4), QSize(10, 10), 99, 99);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3], (SlicePart{QRect(3, 3, 1, 1), QRect(3, 3, 7, 7)}));
    // A panel smaller than the fixed parts: no stretched band, far parts from the far edge.
    parts = nineSlice(QSize(10, 10), QSize(6, 6), 5, 5);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3], (SlicePart{QRect(6, 6, 4, 4), QRect(2, 2, 4, 4)}));
    EXPECT_TRUE(nineSlice(QSize(), QSize(10, 10), 0, 0).empty());
    EXPECT_TRUE(nineSlice(QSize(4, 4), QSize(0, 10), 0, 0).empty());
}

// Each state and choice is pinned by its argument pattern. A title drag starts only when the first
// value is below the second and the flag is false.
TEST(ControlRules, ButtonStatesAndPictureChoice) {
    EXPECT_EQ(buttonStateIndex(false, true, true), 3);
    EXPECT_EQ(buttonStateIndex(true, true, true), 2);
    EXPECT_EQ(buttonStateIndex(true, false, true), 1);
    EXPECT_EQ(buttonStateIndex(true, false, false), 0);
    using C = PictureChoice;
    EXPECT_EQ(pictureButtonChoice(false, false, false, true, true, true), C::Gray);
    EXPECT_EQ(pictureButtonChoice(false, false, false, true, true, false), C::Common);
    EXPECT_EQ(pictureButtonChoice(true, true, true, false, true, true), C::CommonShifted);
    EXPECT_EQ(pictureButtonChoice(true, true, true, true, true, true), C::Down);
    EXPECT_EQ(pictureButtonChoice(true, false, true, true, true, true), C::Move);
    EXPECT_EQ(pictureButtonChoice(true, false, true, true, false, true), C::Common);
    EXPECT_TRUE(titleDragStarts(0, 20, false));
    EXPECT_FALSE(titleDragStarts(20, 20, false));
    EXPECT_FALSE(titleDragStarts(5, 20, true));
    EXPECT_FALSE(titleDragStarts(0, 0, false));
}

// The pitch is 26 (cell 24 plus space 2), so the grid is 15 × 26 by 6 × 26. Point (26, 26) is row
// 1, column 1, index 16. Gaps, points outside, and index 88 with 88 pictures all give -1.
TEST(ControlRules, PictureGridHits) {
    PictureGrid g;
    g.cell = QSize(24, 24);
    g.space = 2;
    g.cols = 15;
    g.rows = 6;
    g.count = 88;
    EXPECT_EQ(g.size(), QSize(390, 156));
    EXPECT_EQ(g.indexAt(QPoint(0, 0)), 0);
    EXPECT_EQ(g.indexAt(QPoint(23, 23)), 0);
    EXPECT_EQ(g.indexAt(QPoint(24, 0)), -1);  // the gap
    EXPECT_EQ(g.indexAt(QPoint(26, 0)), 1);
    EXPECT_EQ(g.indexAt(QPoint(26, 26)), 16);
    EXPECT_EQ(g.indexAt(QPoint(13 * 26, 5 * 26)), -1);  // index 88: past the last picture
    EXPECT_EQ(g.indexAt(QPoint(12 * 26, 5 * 26)), 87);
    EXPECT_EQ(g.indexAt(QPoint(-1, 0)), -1);
    EXPECT_EQ(g.indexAt(QPoint(15 * 26, 0)), -1);
    EXPECT_EQ(g.cellRect(16), QRect(26, 26, 24, 24));
}

// Fields fill in order, so two fields leave the details caption and the address empty.
// normaliseBroadcast strips tags, turns "<br />" into a newline, and gives an empty text when only
// whitespace remains.
TEST(PanelRules, EventsTextAndBroadcast) {
    EventsText e = splitEventsText(QStringLiteral("memo@$cap@$details@$http://x/"));
    EXPECT_EQ(e.memo, QStringLiteral("memo"));
    EXPECT_EQ(e.caption, QStringLiteral("cap"));
    EXPECT_EQ(e.detailsCaption, QStringLiteral("details"));
    EXPECT_EQ(e.address, QStringLiteral("http://x/"));
    e = splitEventsText(QStringLiteral("only@$two"));
    EXPECT_EQ(e.caption, QStringLiteral("two"));
    EXPECT_EQ(e.detailsCaption, QString());
    EXPECT_EQ(e.address, QString());

    EXPECT_EQ(normaliseBroadcast(QStringLiteral("<b></b>")), QString());
    EXPECT_EQ(normaliseBroadcast(QStringLiteral(" <b> </b> ")), QString());
    EXPECT_EQ(normaliseBroadcast(QStringLiteral("<b>A</b><br />B")), QStringLiteral("A\nB"));
}
