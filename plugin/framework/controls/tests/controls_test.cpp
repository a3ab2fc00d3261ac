/*
 * Exercises the plug-in's custom controls in a real widget application. Each test builds one
 * control, drives it with synthetic mouse, enter, leave, focus or fake-timer events, and then
 * checks the pixels it paints, its position, its state or the signals recorded by QSignalSpy. The
 * strip helper builds image strips whose cells differ only in their red channel, so redAt can tell
 * which cell a control painted. Each test calls widgetApp first, because no widget may exist
 * before the QApplication.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "plugin/framework/controls/LovelyButton.h"
#include "plugin/framework/controls/LovelyMenu.h"
#include "plugin/framework/controls/LovelyPanel.h"
#include "plugin/framework/controls/LovelyTextBtn.h"
#include "plugin/framework/controls/PictureButton.h"
#include "plugin/framework/controls/PictureView.h"
#include "plugin/framework/controls/PopupBox.h"
#include "plugin/framework/controls/tests/widgetapp.h"
#include "plugin/framework/services/tests/fakes.h"

using namespace velmora::plugin;
using velmora::plugin::testing::FakeSecondTimer;
using velmora::plugin::testing::widgetApp;

namespace {
// A strip of `n` cells, cell i filled with colour (i*40, 0, 0).
TImageList strip(int n, QSize cell = QSize(10, 10)) {
    // RGB32 has no alpha channel, so grabbed pixels compare exactly with qRgb values. The strip is
    // n cells wide and one cell high.
    QImage img(cell.width() * n, cell.height(), QImage::Format_RGB32);
    for (int i = 0; i < n; ++i) {
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                img.setPixel(i * cell.width() + x, y, qRgb(i * 40, 0, 0));
    }
    return TImageList(QPixmap::fromImage(img), cell);
}

int redAt(QWidget& w, QPoint p) {
    // Grabs the widget's current rendering and returns the red channel at p, which names the strip
    // cell painted there.
    return qRed(w.grab().toImage().pixel(p));
}
}  // namespace

// The 3x3 picture is a nine-patch with centre (1,1). Corner pixels are copied to the corners, the
// centre pixel fills the middle, and edge pixels stretch along the sides.
TEST(LovelyPanel, BackgroundKeepsCornersAndStretchesTheCentre) {
    widgetApp();
    // 3x3 picture: each pixel a different colour; centre (1,1).
    QImage pic(3, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pic.setPixel(x, y, qRgb(x * 100, y * 100, 7));
    TLovelyPanel panel;
    panel.resize(40, 30);
    panel.setCenter(1, 1);
    panel.setPicture(QPixmap::fromImage(pic));
    const QImage bg = panel.background().toImage();
    ASSERT_EQ(bg.size(), QSize(40, 30));
    // Pixel (0,0) of the 40x30 panel comes from picture pixel (0,0), so red and green are both 0.
    EXPECT_EQ(bg.pixel(0, 0), qRgb(0, 0, 7));
    EXPECT_EQ(bg.pixel(39, 29), qRgb(200, 200, 7));
    EXPECT_EQ(bg.pixel(20, 15), qRgb(100, 100, 7));
    // The right edge at mid height comes from picture pixel (2,1): red 200, green 100.
    EXPECT_EQ(bg.pixel(39, 15), qRgb(200, 100, 7));
    // Resizing rebuilds the background; the bottom-right corner still comes from picture pixel
    // (2,2).
    panel.resize(60, 60);
    EXPECT_EQ(panel.background().toImage().pixel(59, 59), qRgb(200, 200, 7));
}

// execute shows the panel and returns at once. The injected fake timer stands in for the
// one-second tick that counts the life down.
TEST(LovelyPanel, ExecuteIsAsynchronousWithLifeCount) {
    widgetApp();
    QWidget parent;
    parent.resize(200, 200);
    auto* panel = new TLovelyPanel(&parent);
    auto timer = std::make_unique<FakeSecondTimer>();
    FakeSecondTimer* t = timer.get();
    panel->setSecondTimer(std::move(timer));
    parent.show();
    QSignalSpy finished(panel, &TLovelyPanel::finished);

    panel->setLifeCount(5);
    ASSERT_TRUE(panel->execute());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->execute());  // busy
    // Four ticks of a life of 5 leave 1. The fifth tick ends the run with result 0, hides the
    // panel and stops the timer.
    for (int i = 0; i < 4; ++i) t->fire();
    EXPECT_EQ(panel->remainingLife(), 1);
    EXPECT_EQ(finished.count(), 0);
    t->fire();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(t->active());

    // A life count of 0 starts no countdown, so the timer stays off. Only setModalResult ends the
    // run, and its value becomes the finished argument.
    panel->setLifeCount(0);
    ASSERT_TRUE(panel->execute());
    EXPECT_FALSE(t->active());
    panel->setModalResult(2);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).toInt(), 2);
    panel->setModalResult(1);  // not running: nothing
    EXPECT_EQ(finished.count(), 2);

    // A hidden panel's life drops to 0 at the next tick.
    panel->setLifeCount(30);
    ASSERT_TRUE(panel->execute());
    panel->hide();
    t->fire();
    ASSERT_EQ(finished.count(), 3);
    EXPECT_EQ(finished.at(2).at(0).toInt(), 0);
}

// setTitle(20, ...) makes the top 20 pixels the drag band. A press at y = 5 followed by a move of
// (20,20) shifts the panel from (50,50) to (70,70).
TEST(LovelyPanel, TitleBandDragsUnlessLocked) {
    widgetApp();
    QWidget parent;
    parent.resize(300, 300);
    auto* panel = new TLovelyPanel(&parent);
    panel->setGeometry(50, 50, 100, 100);
    panel->setTitle(20, 0, 0);
    parent.show();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(panel, QPoint(30, 25));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(panel->pos(), QPoint(70, 70));
    // Below the band nothing moves; a locked panel does not move.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 40));
    QTest::mouseMove(panel, QPoint(30, 60));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(30, 60));
    EXPECT_EQ(panel->pos(), QPoint(70, 70));
    // Once locked, the panel stays in place even when dragged inside the band.
    panel->setLockedPoint(true);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(panel, QPoint(30, 25));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(panel->pos(), QPoint(70, 70));
}

// With start index 2, the button shows image 2 when normal, 3 when hovered, 4 when pressed and 5
// when disabled, so red values 80, 120, 160 and 200 identify the states.
TEST(LovelyButton, DrawsTheImageOfItsState) {
    widgetApp();
    TLovelyButton button;
    button.setImages(strip(6));
    button.setStartIndex(2);
    button.show();
    QSignalSpy clicked(&button, &TLovelyButton::clicked);
    // The button takes the size of one strip cell.
    EXPECT_EQ(button.size(), QSize(10, 10));
    EXPECT_EQ(redAt(button, QPoint(5, 5)), 80);  // image 2: normal
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(redAt(button, QPoint(5, 5)), 120);  // hovered
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(redAt(button, QPoint(5, 5)), 160);  // pressed
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // stateIndex counts from the start index, so 0 is the normal image.
    EXPECT_EQ(button.stateIndex(), 0);
    button.setEnabled(false);
    EXPECT_EQ(redAt(button, QPoint(5, 5)), 200);  // StartIndex + 3
    // A disabled button emits no clicked.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    // A release outside the button is no click.
    button.setEnabled(true);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(clicked.count(), 1);
}

// Binding an action routes clicks to QAction::triggered, and the button follows the action's
// enabled state; disabled is state index 3.
TEST(LovelyButton, ActionAndTextButton) {
    widgetApp();
    QAction action(QStringLiteral("go"));
    QSignalSpy triggered(&action, &QAction::triggered);
    TLovelyTextBtn button;
    button.setImages(strip(4, QSize(40, 20)));
    button.setCaption(QStringLiteral("确定"));
    button.setAction(&action);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(triggered.count(), 1);
    action.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.stateIndex(), 3);
}

// With no pressed picture, pressing draws the normal picture moved by the (2,3) offset. Pixel
// (1,1) is therefore uncovered, while (5,5) is still red.
TEST(PictureButton, PressedWithoutDownPictureShiftsTheNormalOne) {
    widgetApp();
    QPixmap comm(10, 10);
    comm.fill(Qt::red);
    QPixmap gray(10, 10);
    gray.fill(Qt::gray);
    TPictureButton button;
    button.setCommPicture(comm);
    button.setOffset(2, 3);
    button.show();
    QSignalSpy clicked(&button, &TPictureButton::clicked);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.choice(), PictureChoice::CommonShifted);
    EXPECT_EQ(button.pictureOrigin(), QPoint(2, 3));
    const QImage img = button.grab().toImage();
    EXPECT_NE(img.pixel(1, 1), QColor(Qt::red).rgb());
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::red).rgb());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    // Release puts the picture back at the origin.
    EXPECT_EQ(button.pictureOrigin(), QPoint(0, 0));
    // A disabled button with no gray picture falls back to Common. Once a gray picture is set,
    // Gray is chosen and painted.
    button.setEnabled(false);
    EXPECT_EQ(button.choice(), PictureChoice::Common);
    button.setGrayPicture(gray);
    EXPECT_EQ(button.choice(), PictureChoice::Gray);
    EXPECT_EQ(button.grab().toImage().pixel(5, 5), QColor(Qt::gray).rgb());
}

// The grid has 24x24 cells, a gap of 2, 5 columns and 4 rows, giving 5*26 = 130 by 4*26 = 104.
// Twenty images from start index 2 fill only 18 cells.
TEST(PictureView, HoverSelectsAndClickReports) {
    widgetApp();
    TPictureView view;
    view.setImages(strip(20, QSize(24, 24)));
    view.setStartIndex(2);
    view.setGrid(QSize(24, 24), 2, 5, 4);
    view.setHintProvider([](int i) { return QString::number(i); });
    EXPECT_EQ(view.size(), QSize(130, 104));
    EXPECT_EQ(view.grid().count, 18);
    view.show();
    QSignalSpy hovered(&view, &TPictureView::hovered);
    QSignalSpy clicked(&view, &TPictureView::clicked);
    // (30,30) lies in column 1, row 1, which is index 1*5 + 1 = 6.
    QTest::mouseMove(&view, QPoint(30, 30));
    EXPECT_EQ(view.selected(), 6);
    ASSERT_EQ(hovered.count(), 1);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 6);
    // x = 25 falls in the 2-pixel gap after column 0, so it hits no cell.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(25, 30));  // the gap
    EXPECT_EQ(clicked.count(), 1);
    // (83,83) lies in column 3, row 3, index 18, which is past the 18 filled cells, so no click is
    // reported.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(3 * 26 + 5, 3 * 26 + 5));  // index 18
    EXPECT_EQ(clicked.count(), 1);
}

// popup shows the box at a point and watches a control. When that control loses focus or the
// window is deactivated, the box hides, stops watching and emits closed.
TEST(PopupBox, HidesWhenTheWatchedControlLosesFocus) {
    widgetApp();
    QWidget window;
    window.resize(300, 200);
    auto* input = new QWidget(&window);
    input->setFocusPolicy(Qt::StrongFocus);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* box = new TPopupBox(&window);
    box->resize(50, 50);
    window.show();
    window.activateWindow();
    input->setFocus();
    QSignalSpy closed(box, &TPopupBox::closed);
    ASSERT_TRUE(box->popup(QPoint(10, 10), input));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->pos(), QPoint(10, 10));
    EXPECT_FALSE(box->popup(QPoint(20, 20), input));  // already watching
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(input, &out);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->watching());
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(box->popup(QPoint(20, 20), input));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    EXPECT_FALSE(box->isVisible());
}

// apply writes the style fields into the menu's style sheet: colours as #rrggbb, spacings in px,
// and showBorder false as "border: none".
TEST(LovelyMenu, StyleCarriesColoursSpacesAndBorder) {
    widgetApp();
    TLovelyMenu look;
    look.selectColor = QColor(0x11, 0x22, 0x33);
    look.spaceLeft = 12;
    look.showBorder = false;
    QMenu menu;
    look.apply(&menu);
    EXPECT_TRUE(menu.styleSheet().contains(QStringLiteral("#112233")));
    EXPECT_TRUE(menu.styleSheet().contains(QStringLiteral("12px;")));
    EXPECT_TRUE(menu.styleSheet().contains(QStringLiteral("border: none")));
}
