#pragma once
// The card row: a windowless control that the table view positions and paints on its own
// canvas. It keeps its items (`TCardGroupData`), lays them out by card set, draws them into an
// off-screen image, finds the card under the mouse and applies the selection rules. Qt Gui only.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::lord {

class PictureStore;

// Geometry of one card set (0..4).
struct CardSetGeometry {
    int step = 15;
    int width = 71;
    int height = 96;
    int raise = 16;
};
CardSetGeometry cardSetGeometry(int set);

// The set the plug-in window uses for its size (client width and height) and the own option
// "BigCard".
int cardSetForWindow(int width, int height, bool bigCard);

// Picture names of a card (by its index 0..53) and of a back, for a set.
std::string cardFaceName(int cardIndex, int set);
std::string cardBackName(int style, int set);

inline constexpr QRgb kNoTint = 0x20000000u;
// The highlight 0xFF0000 of the Windows version, a Windows colour value (blue in the high byte).
inline constexpr QRgb kHighlightTint = 0xFF0000FFu;

struct TCardItem {
    int cardIndex = 0;  // 0..53
    int suit = 0;       // 0..3, 4 for the jokers
    int rank = 1;       // 1 = ace .. 13 = king, 14 small joker, 15 big joker
    int faceDown = 0;   // 0 face up, otherwise back style + 1
    QRgb tint = kNoTint;
    bool selected = false;
    char code = 0;
};

// Card comparer: positive when `a` must be placed behind `b`.
using TCardCompareEvent = std::function<int(const TCardItem& a, const TCardItem& b)>;

class TCardGroupGraphic {
public:
    TCardGroupGraphic() = default;

    // Events.
    std::function<void(TCardGroupGraphic&)> OnSelected;
    std::function<void(TCardGroupGraphic&)> OnRightFetch;
    std::function<void(TCardGroupGraphic&, int position, const TCardItem&)> OnCardMouseDown;
    TCardCompareEvent OnCompare;

    // Properties.
    bool Vertical = false;
    bool CanSelect = true;
    bool CanMoveSelect = false;
    bool SingleSelected = false;
    int DoubleClickMs = 400;

    void setPictures(PictureStore* pictures);
    void setCardSet(int set);
    int cardSet() const { return m_set; }
    const CardSetGeometry& geometry() const { return m_geo; }
    // Face-down style of items added from now on (0 = face up).
    void setFaceDownStyle(int style);
    // Applies the style to every item (the face-down rules run on every redraw).
    void setAllFaceDown(int style);
    void setAutoSort(bool on) { m_autoSort = on; }
    void sortNow();

    // Cards as codes. Setting the content it already has (in any order while it sorts itself)
    // changes nothing (no redraw, the selection kept); answers whether it changed.
    bool setCards(std::string_view codes);
    std::string cards() const;
    std::string selectedCards() const;
    // Selects exactly the cards of the string; fires OnSelected.
    void selectCards(std::string_view codes);
    void removeCards(std::string_view codes);
    void clear();
    // Tints the cards of the string with the highlight colour; an empty string clears all tints.
    void highlightCards(std::string_view codes);
    int count() const { return static_cast<int>(m_items.size()); }
    const std::vector<TCardItem>& items() const { return m_items; }

    // Placement on the parent's canvas.
    void setPosition(QPoint topLeft) { m_pos = topLeft; }
    QPoint position() const { return m_pos; }
    QSize size() const;
    QRect bounds() const { return QRect(m_pos, size()); }
    // Rectangle of card i in row coordinates at its current raise.
    QRect cardRect(int i) const;
    // The topmost card under a point in row coordinates, -1 for none.
    int hitTest(QPoint p) const;

    // Mouse input in row coordinates; `timeMs` is the event time (for the double-click rule).
    void mousePress(QPoint p, bool right, std::int64_t timeMs);
    void mouseMove(QPoint p, bool leftHeld);
    void mouseRelease();
    bool dragging() const { return m_dragging; }

    // The off-screen image, rebuilt when stale; painting copies it.
    const QImage& image();
    // Row-coordinate rectangles redrawn since the last call (for partial repaints), or the
    // whole row after a full rebuild.
    QRect takeDirty();
    // Cards around a changed card that a partial redraw repaints, on each side.
    int neighbourCount() const;
    int fullRedraws() const { return m_fullRedraws; }
    int partialRedraws() const { return m_partialRedraws; }

private:
    void setSelected(int i, bool on);
    void invalidate();
    void redrawAround(int i);
    void drawCard(class QPainter& p, int i);
    QImage cardPicture(const TCardItem& item) const;

    std::vector<TCardItem> m_items;
    PictureStore* m_pictures = nullptr;
    int m_set = 1;
    CardSetGeometry m_geo = cardSetGeometry(1);
    int m_newFaceDown = 0;
    bool m_autoSort = true;
    QPoint m_pos;

    QImage m_image;
    bool m_stale = true;
    QRect m_dirty;
    int m_fullRedraws = 0;
    int m_partialRedraws = 0;

    bool m_dragging = false;
    bool m_dragState = false;
    int m_lastTouched = -1;
    int m_lastPressed = -1;
    std::int64_t m_lastPressTime = 0;
};

}  // namespace velmora::lord
