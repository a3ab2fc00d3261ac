/*
 * Lays out, draws and edits a row of playing cards that a host widget paints on its own canvas.
 * Cards arrive as one-character codes through setCards and become TCardItem entries. Each card is
 * drawn into one cached image using the geometry and picture names of the current card set. A
 * change either marks the whole image stale, so the next image() call rebuilds it, or repaints
 * only the cards around one position through redrawAround. Both paths grow a dirty rectangle that
 * the host collects with takeDirty to repaint just that part. Mouse calls in row coordinates
 * toggle the selection, with drag-selection and a double-click rule.
 */
#include "view/CardControls40.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "rules/cards.h"
#include "view/PictureStore.h"

namespace velmora::lord {

// Sizes per set, as {step, width, height, raise}. Any set other than 0, 2, 3 and 4 gets the set-1
// sizes, which are also the struct's defaults.
CardSetGeometry cardSetGeometry(int set) {
    switch (set) {
        case 0:
            return {14, 22, 30, 8};
        case 2:
            return {12, 55, 74, 14};
        case 3:
            return {19, 97, 131, 20};
        case 4:
            return {18, 87, 115, 18};
        default:
            return {15, 71, 96, 16};
    }
}

// Large windows get set 3, narrow or short ones get set 2, and the rest get 4 or 1 by the option.
// For example, 1300x950 gives 3; 900x800 gives 2 because the width is under 955; 1000x800 gives 4
// with bigCard and 1 without.
int cardSetForWindow(int width, int height, bool bigCard) {
    if (width > 1250 && height > 900) return 3;
    if (width < 955 || height <= 700) return 2;
    return bigCard ? 4 : 1;
}

// Indexes 0..51 run through the suits in kSuits order, thirteen ranks each, and 52 and 53 are the
// jokers. Index 14 gives suit 14/13 = 1 and rank 14%13 = 1, so "H2", or "H23" in set 3. Set-1
// names carry no set digit. An index outside 0..53 yields an empty name, which then gets no digit
// either.
std::string cardFaceName(int cardIndex, int set) {
    static constexpr const char* kRanks[13] = {"A", "2", "3",  "4", "5", "6", "7",
                                               "8", "9", "10", "J", "Q", "K"};
    static constexpr char kSuits[4] = {'S', 'H', 'C', 'D'};
    std::string name;
    if (cardIndex == 52)
        name = "GL";
    else if (cardIndex == 53)
        name = "GH";
    else if (cardIndex >= 0 && cardIndex < 52)
        name = std::string(1, kSuits[cardIndex / 13]) + kRanks[cardIndex % 13];
    if (!name.empty() && set != 1) name += std::to_string(set);
    return name;
}

// Backs follow the same suffix rule: style 0 is "B0" in set 1 and "B02" in set 2.
std::string cardBackName(int style, int set) {
    return set == 1 ? "B" + std::to_string(style)
                    : "B" + std::to_string(style) + std::to_string(set);
}

void TCardGroupGraphic::setPictures(PictureStore* pictures) {
    // Every card's picture may change, so the whole image is rebuilt.
    m_pictures = pictures;
    invalidate();
}

void TCardGroupGraphic::setCardSet(int set) {
    // The same set returns early and keeps the cached image. A new geometry changes every card's
    // size and position.
    if (set == m_set) return;
    m_set = set;
    m_geo = cardSetGeometry(set);
    invalidate();
}

void TCardGroupGraphic::setFaceDownStyle(int style) {
    // Only items created later by setCards take this style; existing items keep theirs.
    m_newFaceDown = style;
}

void TCardGroupGraphic::setAllFaceDown(int style) {
    m_newFaceDown = style;
    // The image is invalidated only when some item really changed, so calling this on every
    // control refresh costs no redraw.
    bool changed = false;
    for (auto& item : m_items) {
        if (item.faceDown != style) {
            item.faceDown = style;
            changed = true;
        }
    }
    if (changed) invalidate();
}

void TCardGroupGraphic::sortNow() {
    // Without a comparer nothing moves and nothing is redrawn. stable_sort keeps cards that
    // compare equal in their current order.
    if (!OnCompare) return;
    std::stable_sort(
        m_items.begin(), m_items.end(),
        [this](const TCardItem& a, const TCardItem& b) { return OnCompare(a, b) < 0; });
    invalidate();
}

bool TCardGroupGraphic::setCards(std::string_view codes) {
    // The same cards in another order are the same content: a sorted row never shows the
    // order it was given, and the game hands its state's order on every update.
    std::string wanted;
    // Characters that are not card codes are dropped, both here and when items are built below.
    for (char c : codes)
        if (CardIndex(c) >= 0) wanted += c;
    std::string have = cards();
    std::sort(wanted.begin(), wanted.end());
    std::sort(have.begin(), have.end());
    // With autoSort the content counts as unchanged in any order; without it only the exact same
    // sequence does. An unchanged row returns before the clear, so its selection and tints
    // survive.
    if (wanted == have && (m_autoSort || codes == cards())) return false;
    m_items.clear();
    for (char c : codes) {
        const int index = CardIndex(c);
        if (index < 0) continue;
        TCardItem item;
        item.cardIndex = index;
        item.suit = SuitIndex(c);
        item.rank = RankNumber(c);
        item.faceDown = m_newFaceDown;
        item.code = c;
        m_items.push_back(item);
    }
    // Old positions no longer name the same cards, so the pressed and touched indexes are
    // forgotten and the next press cannot count as a double click.
    m_lastPressed = m_lastTouched = -1;
    if (m_autoSort && OnCompare)
        sortNow();
    else
        invalidate();
    return true;
}

std::string TCardGroupGraphic::cards() const {
    std::string out;
    for (const auto& item : m_items) out += item.code;
    return out;
}

std::string TCardGroupGraphic::selectedCards() const {
    std::string out;
    for (const auto& item : m_items)
        if (item.selected) out += item.code;
    return out;
}

void TCardGroupGraphic::selectCards(std::string_view codes) {
    // setSelected repaints only the cards whose state actually changes, and an empty string clears
    // the whole selection. OnSelected fires even when nothing changed.
    for (int i = 0; i < count(); ++i)
        setSelected(i, codes.find(m_items[std::size_t(i)].code) != std::string_view::npos);
    if (OnSelected) OnSelected(*this);
}

void TCardGroupGraphic::removeCards(std::string_view codes) {
    const auto before = m_items.size();
    // Every item whose code occurs anywhere in the string is removed, so a code given once removes
    // all copies of it.
    std::erase_if(m_items, [codes](const TCardItem& item) {
        return codes.find(item.code) != std::string_view::npos;
    });
    if (m_items.size() != before) {
        m_lastPressed = m_lastTouched = -1;
        invalidate();
    }
}

void TCardGroupGraphic::clear() {
    if (m_items.empty()) return;
    m_items.clear();
    m_lastPressed = m_lastTouched = -1;
    invalidate();
}

void TCardGroupGraphic::highlightCards(std::string_view codes) {
    for (int i = 0; i < count(); ++i) {
        auto& item = m_items[std::size_t(i)];
        // An empty string never matches, so it clears every tint.
        const QRgb tint = !codes.empty() && codes.find(item.code) != std::string_view::npos
                              ? kHighlightTint
                              : kNoTint;
        if (item.tint != tint) {
            item.tint = tint;
            // While the image is stale, the next image() call redraws everything anyway.
            if (!m_stale) redrawAround(i);
        }
    }
}

QSize TCardGroupGraphic::size() const {
    // An empty row is still sized as one card. Example in set 1, horizontal, with 17 cards: 16*15
    // + 71 = 311 wide and 96 + 16 = 112 high.
    const int n = std::max(count(), 1);
    const int along = (n - 1) * m_geo.step;
    return Vertical ? QSize(m_geo.width + m_geo.raise, along + m_geo.height)
                    : QSize(along + m_geo.width, m_geo.height + m_geo.raise);
}

QRect TCardGroupGraphic::cardRect(int i) const {
    // An index outside the items is laid out as unselected. A selected card sits at offset 0
    // across the row and an unselected one at raise, so selection lifts a card by raise pixels,
    // sideways for a vertical row.
    const bool sel = i >= 0 && i < count() && m_items[std::size_t(i)].selected;
    if (Vertical) return QRect(sel ? m_geo.raise : 0, i * m_geo.step, m_geo.width, m_geo.height);
    return QRect(i * m_geo.step, sel ? 0 : m_geo.raise, m_geo.width, m_geo.height);
}

int TCardGroupGraphic::hitTest(QPoint p) const {
    // The search starts from the last card because later cards are drawn over earlier ones, so the
    // visible card wins where they overlap.
    for (int i = count() - 1; i >= 0; --i)
        if (cardRect(i).contains(p)) return i;
    return -1;
}

void TCardGroupGraphic::mousePress(QPoint p, bool right, std::int64_t timeMs) {
    const int i = hitTest(p);
    if (i < 0) return;
    // OnCardMouseDown fires for either button before any selection rule is applied.
    if (OnCardMouseDown) OnCardMouseDown(*this, i, m_items[std::size_t(i)]);
    if (right) {
        if (OnRightFetch) OnRightFetch(*this);
        return;
    }
    if (!CanSelect) return;
    // The second press of a double click does not undo the first one.
    if (i == m_lastPressed && timeMs - m_lastPressTime <= DoubleClickMs) {
        // The reset lets a third quick press on the same card toggle it again.
        m_lastPressed = -1;
        return;
    }
    m_lastPressed = i;
    m_lastPressTime = timeMs;
    auto& item = m_items[std::size_t(i)];
    // In single-select mode, selecting a card first deselects all the others; deselecting a card
    // leaves them alone.
    if (SingleSelected && !item.selected)
        for (int k = 0; k < count(); ++k)
            if (k != i) setSelected(k, false);
    setSelected(i, !item.selected);
    // The state the pressed card ended in is painted onto every card the drag then touches.
    m_dragState = item.selected;
    m_dragging = CanMoveSelect;
    m_lastTouched = i;
    if (OnSelected) OnSelected(*this);
}

void TCardGroupGraphic::mouseMove(QPoint p, bool leftHeld) {
    if (!leftHeld || !m_dragging || !CanSelect) return;
    const int i = hitTest(p);
    // m_lastTouched keeps a drag that stays inside one card from applying its state again on each
    // move.
    if (i < 0 || i == m_lastTouched) return;
    m_lastTouched = i;
    if (m_items[std::size_t(i)].selected == m_dragState) return;
    setSelected(i, m_dragState);
    if (OnSelected) OnSelected(*this);
}

void TCardGroupGraphic::mouseRelease() {
    m_dragging = false;
    m_lastTouched = -1;
    // Highlights set during the press are cleared when the button goes up.
    highlightCards({});
}

void TCardGroupGraphic::setSelected(int i, bool on) {
    // There is no bounds check, so i must be a valid position.
    auto& item = m_items[std::size_t(i)];
    if (item.selected == on) return;
    item.selected = on;
    if (!m_stale) redrawAround(i);
}

void TCardGroupGraphic::invalidate() {
    m_stale = true;
    // The whole row becomes dirty because the rebuild redraws everything.
    m_dirty = QRect(QPoint(0, 0), size());
}

int TCardGroupGraphic::neighbourCount() const {
    // A card overlaps its followers by width / step columns. In set 1 a 71-wide card at step 15
    // reaches into the next 4.7 columns, so 5 are needed on each side. A vertical row overlaps by
    // height (96 / 15 = 6.4), so it needs two more. Set 3, 97 wide at step 19, needs 6.
    return (m_set == 3 ? 6 : 5) + (Vertical ? 2 : 0);
}

const QImage& TCardGroupGraphic::image() {
    // The cached image is reused unless it is stale or the row's size has changed since it was
    // built.
    if (!m_stale && m_image.size() == size()) return m_image;
    m_image = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    QPainter p(&m_image);
    for (int i = 0; i < count(); ++i) drawCard(p, i);
    m_stale = false;
    m_dirty = m_image.rect();
    ++m_fullRedraws;
    return m_image;
}

QRect TCardGroupGraphic::takeDirty() {
    const QRect r = m_dirty;
    m_dirty = QRect();
    return r;
}

// Only the changed card's column (both raises) is cleared, and the cards that can overlap it
// are drawn again in order, clipped to that column.
void TCardGroupGraphic::redrawAround(int i) {
    // Without an image of the current size there is nothing to patch, so this falls back to a full
    // rebuild.
    if (m_image.isNull() || m_image.size() != size()) {
        invalidate();
        return;
    }
    const QRect column = Vertical ? QRect(0, i * m_geo.step, size().width(), m_geo.height)
                                  : QRect(i * m_geo.step, 0, m_geo.width, size().height());
    QPainter p(&m_image);
    p.setClipRect(column);
    // Source mode makes the fill erase the column to transparency instead of blending onto the old
    // pixels.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(column, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int n = neighbourCount();
    // Drawing from lower to higher index reproduces the full draw's stacking inside the column.
    for (int k = std::max(0, i - n); k <= std::min(count() - 1, i + n); ++k) drawCard(p, k);
    m_dirty = m_dirty.united(column);
    ++m_partialRedraws;
}

QImage TCardGroupGraphic::cardPicture(const TCardItem& item) const {
    if (!m_pictures) return {};
    // faceDown stores the back style plus one. Without a store the result is a null image, which
    // sends drawCard to its fallback.
    const std::string name = item.faceDown != 0 ? cardBackName(item.faceDown - 1, m_set)
                                                : cardFaceName(item.cardIndex, m_set);
    return m_pictures->picture(QString::fromStdString(name));
}

void TCardGroupGraphic::drawCard(QPainter& p, int i) {
    const auto& item = m_items[std::size_t(i)];
    const QRect r = cardRect(i);
    QImage pic = cardPicture(item);
    if (pic.isNull()) {
        // Without pictures the row still shows where its cards are.
        p.fillRect(r, item.faceDown ? QColor(40, 80, 160) : QColor(250, 250, 245));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (item.tint == kNoTint) return;
        // A card-coloured image stands in so that the tint step below can veil it.
        pic = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
        pic.fill(QColor(250, 250, 245));
    }
    if (item.tint != kNoTint) {
        // A checkerboard veil of the tint colour, the card keeping 160/255 of its colour.
        pic = pic.convertToFormat(QImage::Format_ARGB32);
        const int tr = qRed(item.tint), tg = qGreen(item.tint), tb = qBlue(item.tint);
        for (int y = 0; y < pic.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(pic.scanLine(y));
            // The starting column alternates with row parity, so every other pixel is tinted in a
            // checkerboard. Transparent pixels are skipped, keeping the card's corners clear.
            // Example: a channel of 200 under a tint channel of 0 becomes 200*160/255 = 125.
            for (int x = (y & 1); x < pic.width(); x += 2) {
                const QRgb c = line[x];
                if (qAlpha(c) == 0) continue;
                line[x] = qRgba((qRed(c) * 160 + tr * 95) / 255, (qGreen(c) * 160 + tg * 95) / 255,
                                (qBlue(c) * 160 + tb * 95) / 255, qAlpha(c));
            }
        }
    }
    p.drawImage(r.topLeft(), pic);
}

}  // namespace velmora::lord
