/*
 * Shows a three-seat card table in one widget and turns clicks on it into game actions. It holds
 * nine TCardGroupGraphic rows: a hand, a played row and a bottom row for each view slot. viewSlot
 * maps seats to slots: the own seat to slot 0 at the bottom, the others to the right (1) and left
 * (2). Game input arrives through setGame, setSeat and related setters. These refresh the rows and
 * run applyControls, which derives button visibility and face-down rules from
 * computeControls(viewInput()). paintEvent composes a prebuilt background, the rows' cached
 * images, marks, clock, buttons and header. Mouse events go first to buttons, then to the own hand
 * row, whose dirty rectangles limit repaints. Timers drive the one-second countdowns, the
 * explosion frames and the two-second previous-action display.
 */
#include "view/LordTableView.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "rules/cards.h"
#include "view/LovelyChat.h"
#include "view/PictureStore.h"

namespace velmora::lord {

namespace {

// Colours of the Windows version are 0x00BBGGRR values.
const QColor kBackColour(0x01, 0x27, 0x36);     // 0x362701
const QColor kLordColour(0x00, 0xFF, 0xFF);     // 0xFFFF00
const QColor kOfflineColour(0x00, 0xFF, 0xFF);  // 0xFFFF00
// Pixels of the score header that stay visible while it is slid up: its top is placed at this
// value minus its height.
constexpr int kHeaderVisible = 17;
// Bubble lifetime in second ticks. Age starts at 1 and the bubble is dropped when it reaches 7.
constexpr int kBubbleSeconds = 7;

QFont songti(int points, bool bold = false) {
    QFont f(QStringLiteral("SimSun"));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// An action of "?" puts no cards in the played row; any other action string is shown as card
// codes.
std::string playedCards(const std::string& action) {
    return action == "?" ? std::string() : action;
}

}  // namespace

LordTableView::LordTableView(PictureStore& pictures, QWidget* parent)
    : QWidget(parent), m_pictures(pictures) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(songti(10));
    // All nine rows share the picture store and the rank comparer and start unselectable; only the
    // own hand is opened up below.
    for (auto* rows : {&m_hands, &m_played, &m_bottom})
        for (auto& row : *rows) {
            row.setPictures(&m_pictures);
            row.CanSelect = false;
            row.OnCompare = [](const TCardItem& a, const TCardItem& b) {
                return CompareByRank(a.code, b.code);
            };
        }
    m_hands[1].Vertical = m_hands[2].Vertical = true;
    TCardGroupGraphic& own = m_hands[0];
    own.CanSelect = true;
    own.CanMoveSelect = true;
    own.OnSelected = [this](TCardGroupGraphic&) { onOwnSelection(); };
    // A right click on the own hand plays the selection, but only while the play button is shown.
    own.OnRightFetch = [this](TCardGroupGraphic&) {
        if (m_controls.play) pressPlay();
    };

    m_number.setBitmapMask(m_pictures.picture(QStringLiteral("LANDHOLD_BITMAPNUMBER")));
    m_number.Decimal = 2;
    m_number.NumberSpace = 1;

    // Buttons are found later by name, and their vector order decides hit-testing and paint order.
    auto add = [this](const char* name, std::function<void()> action, bool single = false) {
        Button b;
        b.name = QString::fromLatin1(name);
        b.action = std::move(action);
        b.single = single;
        m_buttons.push_back(std::move(b));
    };
    // Invokes a callback only when it is set, so unbound actions do nothing.
    auto call = [](const auto& f, auto... args) {
        if (f) f(args...);
    };
    add("LANDHOLD_BITMAPREADY", [this, call] { call(actions.ready); });
    add("LANDHOLD_BITMAPONEPOINT", [this, call] {
        // The pressed flag feeds viewInput, so a bid button can be used once until setGame
        // receives a changed state.
        m_bidPressed = true;
        call(actions.bid, 1);
    });
    add("LANDHOLD_BITMAPTWOPOINT", [this, call] {
        m_bidPressed = true;
        call(actions.bid, 2);
    });
    add("LANDHOLD_BITMAPTHREEPOINT", [this, call] {
        m_bidPressed = true;
        call(actions.bid, 3);
    });
    add("LANDHOLD_BITMAPDONTDELAREB", [this, call] {
        m_bidPressed = true;
        call(actions.bid, 4);
    });
    add("LANDHOLD_BITMAPTURN", [this, call] {
        m_grabPressed = true;
        call(actions.grab, 2);
    });
    add("LANDHOLD_BITMAPNOTTURN", [this, call] {
        m_grabPressed = true;
        call(actions.grab, 1);
    });
    add("LANDHOLD_BITMAPTWODOUBLE", [this, call] {
        m_doublePressed = true;
        call(actions.dbl, 2);
    });
    add("LANDHOLD_BITMAPONEDOUBLE", [this, call] {
        m_doublePressed = true;
        call(actions.dbl, 1);
    });
    add("LANDHOLD_BITMAPPASS", [this, call] { call(actions.pass); });
    add("LANDHOLD_BITMAPAUTOSELECT", [this] { autoSelect(); });
    add("LANDHOLD_BITMAPFETCH", [this] { pressPlay(); });
    add("LANDHOLD_BITMAPSHOW", [this, call] { call(actions.showCards); });
    add("LANDHOLD_BITMAPSORT", [this] { toggleSort(); });
    add("LANDHOLD_BITMAPPRIOR", [this] { prior(); });
    add("LANDHOLD_BITMAPRESUME", [this] {
        m_showingPrevious = false;
        m_priorTimer.stop();
        refreshRows();
        applyControls();
    });
    add("LANDHOLD_BITMAPTRUSTEESHIP", [this, call] { call(actions.trustee, true); });
    add("LANDHOLD_BITMAPUNTRUSTEESHIP", [this, call] { call(actions.trustee, false); });
    add("LANDHOLD_BITMAPNoSelect", [this] { m_hands[0].selectCards({}); });
    // A second entry with the same name but marked single: button() skips single entries, so the
    // name still finds the side-column button. applyControls reaches this one as the last element.
    add(
        "LANDHOLD_BITMAPTRUSTEESHIP", [this, call] { call(actions.trustee, false); }, true);
    button(QStringLiteral("LANDHOLD_BITMAPSHOW")).tip = QStringLiteral("地主选择明牌时,输赢翻3倍");

    m_secondTimer.setInterval(1000);
    connect(&m_secondTimer, &QTimer::timeout, this, &LordTableView::tick);
    m_explodeTimer.setInterval(20);
    connect(&m_explodeTimer, &QTimer::timeout, this, &LordTableView::explodeTick);
    // The single-shot timer ends the previous-action display two seconds after prior().
    m_priorTimer.setSingleShot(true);
    m_priorTimer.setInterval(2000);
    connect(&m_priorTimer, &QTimer::timeout, this, [this] {
        m_showingPrevious = false;
        refreshRows();
        applyControls();
    });
    applyControls();
}

LordTableView::~LordTableView() = default;

// ---- input from the game view

void LordTableView::setOptions(const TableViewOptions& options) {
    m_options = options;
    buildBackground();
    relayout();
    applyControls();
}

void LordTableView::setOwnSeat(int seat, bool isPlayer, bool watcherMayLook) {
    m_ownSeat = std::clamp(seat, 0, 2);
    m_ownIsPlayer = isPlayer;
    m_watcherMayLook = watcherMayLook;
    refreshRows();
    applyControls();
}

void LordTableView::setSeat(int seat, const SeatMember& member) {
    if (seat < 0 || seat > 2) return;
    auto& m = m_members[std::size_t(seat)];
    // A member leaving an occupied seat opens the ready phase again.
    if (m.occupied && !member.occupied) m_readyOpen = true;
    m = member;
    // A picture file that cannot be read yet is retried after five second ticks.
    if (m.occupied && m.picture.isNull() && !m.pictureFile.isEmpty() && !loadPicture(seat)) {
        m_pictureRetry[std::size_t(seat)] = 5;
        m_secondTimer.start();
    }
    applyControls();
}

void LordTableView::setGame(const GameState& state, bool trustee, int clockDigits,
                            const std::array<bool, 3>& unsynced, int readyCountdown) {
    // Any difference in the state counts as the table's answer and clears the one-shot flags.
    if (!(state == m_state)) {
        // An answer of the table: the one-shot presses are free again.
        m_bidPressed = m_grabPressed = m_doublePressed = false;
    }
    if (state.playing && state.playPhase) m_readyOpen = false;
    // Only the transition into a voided deal starts the two-second redeal picture.
    if (state.dealVoided && !m_state.dealVoided) {
        m_redealSeconds = 2;
        m_secondTimer.start();
    }
    // A running game drops any pending result panel.
    if (!state.gameOver) m_resultPending = false;
    m_state = state;
    m_trustee = trustee;
    m_clockDigits = clockDigits;
    m_unsynced = unsynced;
    m_readyCountdown = readyCountdown;
    refreshRows();
    applyControls();
}

void LordTableView::setScores(const std::array<ScoreRow, 3>& rows) {
    // Scores appear only in the header, so only its rectangle is repainted.
    m_scores = rows;
    update(m_headerRect);
}

void LordTableView::showResult(const std::vector<std::pair<QString, QString>>& rows) {
    m_result = rows;
    m_resultPending = true;
    m_readyOpen = true;
    applyControls();
}

void LordTableView::gameAborted() {
    m_readyOpen = true;
    applyControls();
}

void LordTableView::showChat(int seat, const QString& chatLine) {
    if (seat < 0 || seat > 2 || m_options.noShowInfo) return;
    // Slot 2 uses the second dialog picture and the other slots the first. The bubble takes the
    // picture's size when one exists.
    const int slot = viewSlot(seat);
    TLovelyChat chat;
    chat.Picture = picture(slot == 2 ? QStringLiteral("LANDHOLD_BITMAPDIALOG2")
                                     : QStringLiteral("LANDHOLD_BITMAPDIALOG1"));
    if (!chat.Picture.isNull()) {
        chat.Width = chat.Picture.width();
        chat.Height = chat.Picture.height();
    }
    chat.Faces = m_faces;
    chat.Text << bubbleText(chatLine);
    m_bubbles[std::size_t(slot)] = chat.render();
    m_bubbleAge[std::size_t(slot)] = 1;
    m_secondTimer.start();
    update();
}

void LordTableView::explode(int seat) {
    if (seat < 0 || seat > 2 || !m_options.showExplode) return;
    // At least two explosion frames must exist. The counter starts at 1 and explodeTick advances
    // it, and paintSeat draws frames from index 2.
    if (m_pictures.frames(QStringLiteral("LANDHOLD_BITMAPEXPLODE")).size() < 2) return;
    m_explode[std::size_t(viewSlot(seat))] = 1;
    m_explodeTimer.start();
}

void LordTableView::setRevealAll(bool on) {
    m_revealAll = on;
    applyControls();
}

// ---- seats and geometry

int LordTableView::viewSlot(int seat) const {
    // The own seat always gets slot 0. backFetch decides which side the next seat takes. Example:
    // own seat 2 with backFetch false gives next = 0, so seat 0 goes to slot 2 and seat 1 to slot
    // 1.
    const int next = (m_ownSeat + 1) % 3;
    if (seat == m_ownSeat) return 0;
    const bool right = seat == next;
    return (right == m_options.backFetch) ? 1 : 2;
}

int LordTableView::seatAt(int slot) const {
    // Inverse of viewSlot by search; 0 is returned if no seat maps to the slot.
    for (int seat = 0; seat < 3; ++seat)
        if (viewSlot(seat) == slot) return seat;
    return 0;
}

void LordTableView::resizeEvent(QResizeEvent*) {
    buildBackground();
    relayout();
}

// The tile is copied once and the covered area doubled across, then down.
void LordTableView::buildBackground() {
    // The pixmap is at least 1x1 so that an unsized widget still has a valid background.
    m_background = QPixmap(size().expandedTo(QSize(1, 1)));
    m_background.fill(kBackColour);
    const QImage tile = picture(
        QStringLiteral("LANDHOLD_BackBitmap%1").arg(std::clamp(m_options.backGroundType, 0, 2)));
    QPainter p(&m_background);
    if (!tile.isNull()) {
        p.drawImage(0, 0, tile);
        int w = tile.width(), h = tile.height();
        // Each copy reuses the strip already filled, so the width doubles per step. A 100-wide
        // tile in a 700-wide window is copied at x = 100, 200 and 400, which covers 800. Rows are
        // then doubled downward over the full width.
        for (; w < width(); w *= 2) p.drawPixmap(w, 0, m_background, 0, 0, w, h);
        for (; h < height(); h *= 2) p.drawPixmap(0, h, m_background, 0, 0, width(), h);
    }
    const QImage logo = picture(QStringLiteral("LANDHOLD_BackBITMAPLOGO"));
    if (!logo.isNull())
        p.drawImage((width() - logo.width()) / 2, (height() - logo.height()) / 2, logo);
}

// An area fits five cards at the set's step plus 60 pixels. Slot 0 sits at least 50 above the own
// hand. Example: height 800 in set 1 gives markY = max(560, 340) = 560. The side areas sit 12
// pixels beside their hands, at least 40 below the hand's top.
QRect LordTableView::playedArea(int slot) const {
    const CardSetGeometry g = cardSetGeometry(m_set);
    const int w = 4 * g.step + g.width + 60, h = g.height + g.raise;
    const QRect own = m_hands[0].bounds();
    if (slot == 0) {
        const int markY = m_set == 2 ? height() - 200 : std::max(height() - 240, 340);
        const int y = std::min(markY - h / 2, own.top() - h - 50);
        return QRect((width() - w) / 2, y, w, h);
    }
    const QRect hand = m_hands[std::size_t(slot)].bounds();
    const int y = std::max(hand.top() + 40, height() / 2 - h - 40);
    return slot == 1 ? QRect(hand.left() - 12 - w, y, w, h) : QRect(hand.right() + 12, y, w, h);
}

void LordTableView::relayout() {
    // The card set must be set before any size is read, because row sizes depend on it.
    m_set = cardSetForWindow(width(), height(), m_options.bigCard);
    for (auto* rows : {&m_hands, &m_played, &m_bottom})
        for (auto& row : *rows) row.setCardSet(m_set);
    const CardSetGeometry g = cardSetGeometry(m_set);
    const QSize own = m_hands[0].size();
    // Hands are placed before the played areas because playedArea reads the hands' bounds.
    m_hands[0].setPosition({(width() - own.width()) / 2, height() - own.height() - 12});
    const int sideY = 110;
    m_hands[1].setPosition({width() - 150 - m_hands[1].size().width(), sideY});
    m_hands[2].setPosition({150, sideY});
    for (int slot = 0; slot < 3; ++slot) {
        const QRect area = playedArea(slot);
        const QSize s = m_played[std::size_t(slot)].size();
        const int x = slot == 1   ? area.right() - s.width()
                      : slot == 2 ? area.left()
                                  : area.center().x() - s.width() / 2;
        m_played[std::size_t(slot)].setPosition({x, area.top()});
    }
    const QImage fen = picture(QStringLiteral("LANDHOLD_BITMAPDeclareFenGround"));
    const int fenW = std::max(fen.width(), 3 * (g.width + 8));
    const int fenX = (width() - fenW) / 2;
    // The three bottom rows sit side by side under the visible header strip, centred within the
    // wider of the fen picture and their own width.
    for (int i = 0; i < 3; ++i)
        m_bottom[std::size_t(i)].setPosition(
            {fenX + (fenW - 3 * (g.width + 8)) / 2 + i * (g.width + 8), kHeaderVisible + 6});
    const QImage header =
        picture(m_options.goldRoom ? QStringLiteral("LANDHOLD_BITMAPStaticMoney")
                                   : QStringLiteral("LANDHOLD_BITMAPStaticScore"));
    const QSize hs = header.isNull() ? QSize(310, 80) : header.size();
    // The header is fully shown at the top, or slid up so only kHeaderVisible pixels remain.
    m_headerRect = QRect((width() - hs.width()) / 2,
                         m_headerShown ? 0 : kHeaderVisible - hs.height(), hs.width(), hs.height());
    // Buttons come last because their row is placed relative to the own hand's new bounds.
    layoutButtons();
    update();
}

void LordTableView::layoutButtons() {
    static const char* kActionRow[] = {
        "LANDHOLD_BITMAPREADY",      "LANDHOLD_BITMAPONEPOINT",    "LANDHOLD_BITMAPTWOPOINT",
        "LANDHOLD_BITMAPTHREEPOINT", "LANDHOLD_BITMAPDONTDELAREB", "LANDHOLD_BITMAPTURN",
        "LANDHOLD_BITMAPNOTTURN",    "LANDHOLD_BITMAPTWODOUBLE",   "LANDHOLD_BITMAPONEDOUBLE",
        "LANDHOLD_BITMAPPASS",       "LANDHOLD_BITMAPAUTOSELECT",  "LANDHOLD_BITMAPFETCH",
        "LANDHOLD_BITMAPSHOW"};
    static const char* kSideColumn[] = {"LANDHOLD_BITMAPSORT", "LANDHOLD_BITMAPPRIOR",
                                        "LANDHOLD_BITMAPRESUME", "LANDHOLD_BITMAPTRUSTEESHIP",
                                        "LANDHOLD_BITMAPUNTRUSTEESHIP"};
    // A button's normal-state image carries the suffix 1, while a single button has one unsuffixed
    // image. Without an image a button is 76x34.
    auto sizeOf = [this](const Button& b) {
        const QImage img = picture(b.single ? b.name : b.name + QLatin1Char('1'));
        return img.isNull() ? QSize(76, 34) : img.size();
    };
    const QRect own = m_hands[0].bounds();
    std::vector<Button*> row;
    int total = 0;
    for (const char* name : kActionRow) {
        Button& b = button(QString::fromLatin1(name));
        if (!b.visible) continue;
        row.push_back(&b);
        total += sizeOf(b).width() + 10;
    }
    // Each button adds its width plus a 10-pixel gap, so the +10 removes the trailing gap.
    // Example: two 76-wide buttons give total 172 and a row 162 wide starting at (width - 162) /
    // 2.
    int x = (width() - total + 10) / 2;
    const int y = own.top() - 48;
    for (Button* b : row) {
        b->rect = QRect(QPoint(x, y), sizeOf(*b));
        x += b->rect.width() + 10;
    }
    // The side column is stacked upward from the bottom-right corner, with 6 pixels between
    // buttons.
    int sideY = height() - 12;
    for (const char* name : kSideColumn) {
        Button& b = button(QString::fromLatin1(name));
        if (!b.visible) continue;
        const QSize s = sizeOf(b);
        sideY -= s.height() + 6;
        b.rect = QRect(QPoint(width() - s.width() - 10, sideY), s);
    }
    for (Button& b : m_buttons) {
        // The single banner is centred just above the action row, and the no-select button sits
        // right of the own hand.
        if (b.single) {
            const QSize s = sizeOf(b);
            b.rect = QRect(QPoint((width() - s.width()) / 2, own.top() - 48 - s.height() - 6), s);
        } else if (b.name == QLatin1String("LANDHOLD_BITMAPNoSelect")) {
            b.rect = QRect(QPoint(own.right() + 8, own.top()), sizeOf(b));
        }
    }
}

LordTableView::Button& LordTableView::button(const QString& name) {
    // Single entries are skipped, so a name shared with the banner finds the regular button. An
    // unknown name yields the last button.
    for (Button& b : m_buttons)
        if (b.name == name && !b.single) return b;
    return m_buttons.back();
}

QRect LordTableView::buttonRect(const QString& name) const {
    // Unlike button(), single entries are included here, and only visible buttons count.
    for (const Button& b : m_buttons)
        if (b.name == name && b.visible) return b.rect;
    return {};
}

bool LordTableView::buttonEnabled(const QString& name) const {
    for (const Button& b : m_buttons)
        if (b.name == name && b.visible) return b.enabled;
    return false;
}

QImage LordTableView::picture(const QString& name) const {
    return m_pictures.picture(name);
}

// ---- rows and controls

void LordTableView::refreshRows() {
    // Hands, played and bottom rows stay empty until cards are dealt, and they remain shown at
    // game over.
    const bool dealt = m_state.playing || m_state.gameOver;
    for (int slot = 0; slot < 3; ++slot) {
        const auto seat = std::size_t(seatAt(slot));
        auto& hand = m_hands[std::size_t(slot)];
        const std::string cards = dealt ? m_state.hands[seat] : std::string();
        // In grouped mode a hand that only lost cards keeps its arrangement. Each card still held
        // is struck once from the shown cards, so duplicates count. Example: shown "3345" with
        // state "345" leaves gone "3", removing the cards with that code.
        if (slot == 0 && m_grouped && !hand.cards().empty() && ContainsCards(hand.cards(), cards) &&
            cards.size() < hand.cards().size()) {
            // Grouped order is kept while cards only leave the hand.
            std::string gone = hand.cards();
            for (char c : cards) gone.erase(gone.find(c), 1);
            hand.removeCards(gone);
        } else if (hand.setCards(cards) && slot == 0 && m_grouped) {
            const std::string order = GroupOrder(cards);
            hand.OnCompare = [order](const TCardItem& a, const TCardItem& b) {
                return CompareGrouped(order, a.code, b.code);
            };
            hand.sortNow();
        }
        const std::string& action =
            m_showingPrevious ? m_state.previousAction[seat] : m_state.lastAction[seat];
        m_played[std::size_t(slot)].setCards(dealt ? playedCards(action) : std::string());
        m_bottom[std::size_t(slot)].setCards(dealt ? m_state.bottomCards[std::size_t(slot)]
                                                   : std::string());
    }
    // Row contents change row sizes, so positions are recomputed.
    relayout();
}

TableViewInput LordTableView::viewInput() const {
    TableViewInput in;
    // The input points at m_state, so it is only meaningful while this view and its state stay
    // unchanged.
    in.state = &m_state;
    in.ownSeat = m_ownSeat;
    in.ownIsPlayer = m_ownIsPlayer;
    in.watcherMayLook = m_watcherMayLook;
    for (int seat = 0; seat < 3; ++seat)
        in.occupied[std::size_t(seat)] = m_members[std::size_t(seat)].occupied;
    in.unsynced = m_unsynced;
    in.trustee = m_trustee;
    in.bidPressed = m_bidPressed;
    in.grabPressed = m_grabPressed;
    in.doublePressed = m_doublePressed;
    in.readyOpen = m_readyOpen;
    in.showingPrevious = m_showingPrevious;
    in.revealAll = m_revealAll;
    in.selection = m_hands[0].selectedCards();
    in.readyCountdown = m_readyCountdown;
    return in;
}

void LordTableView::applyControls() {
    m_controls = computeControls(viewInput());
    const TableControls& c = m_controls;

    const std::pair<const char*, bool> shown[] = {
        {"LANDHOLD_BITMAPREADY", c.ready},           {"LANDHOLD_BITMAPONEPOINT", c.bid1},
        {"LANDHOLD_BITMAPTWOPOINT", c.bid2},         {"LANDHOLD_BITMAPTHREEPOINT", c.bid3},
        {"LANDHOLD_BITMAPDONTDELAREB", c.noBid},     {"LANDHOLD_BITMAPTURN", c.grab},
        {"LANDHOLD_BITMAPNOTTURN", c.noGrab},        {"LANDHOLD_BITMAPTWODOUBLE", c.doubleUp},
        {"LANDHOLD_BITMAPONEDOUBLE", c.noDouble},    {"LANDHOLD_BITMAPPASS", c.pass},
        {"LANDHOLD_BITMAPAUTOSELECT", c.autoSelect}, {"LANDHOLD_BITMAPFETCH", c.play},
        {"LANDHOLD_BITMAPSHOW", c.showCards},        {"LANDHOLD_BITMAPSORT", c.sort},
        {"LANDHOLD_BITMAPPRIOR", c.prior},           {"LANDHOLD_BITMAPRESUME", c.resume},
        {"LANDHOLD_BITMAPTRUSTEESHIP", c.trustee},   {"LANDHOLD_BITMAPUNTRUSTEESHIP", c.untrustee},
    };
    // Visibility is set before layoutButtons, which skips invisible buttons when it places the
    // action row and side column.
    for (const auto& [name, visible] : shown) button(QString::fromLatin1(name)).visible = visible;
    Button& fetch = button(QStringLiteral("LANDHOLD_BITMAPFETCH"));
    fetch.enabled = c.playEnabled;
    fetch.tip = QString::fromStdString(c.playTip);
    m_buttons.back().visible = c.trusteeBanner;  // the banner is the last button

    // Face-down rules on every redraw.
    for (int slot = 0; slot < 3; ++slot) {
        const auto seat = std::size_t(seatAt(slot));
        // setAllFaceDown redraws only the rows whose items change, so repeating these rules on
        // every refresh is cheap.
        m_hands[std::size_t(slot)].setAllFaceDown(c.faceDown[seat] ? 1 : 0);
        m_bottom[std::size_t(slot)].setAllFaceDown(c.bottomFaceDown ? 1 : 0);
    }
    // Only a player in a running game whose own hand is face up may select cards.
    m_hands[0].CanSelect = m_ownIsPlayer && m_state.playing && !c.faceDown[std::size_t(m_ownSeat)];
    layoutButtons();
    update();
}

// A selection change only revalidates the play button: nothing else is repainted, so that a
// drag across the row repaints just the cards it touches.
void LordTableView::onOwnSelection() {
    TCardGroupGraphic& own = m_hands[0];
    if (const QRect dirty = own.takeDirty(); !dirty.isNull())
        update(dirty.translated(own.position()));
    // Recomputes the controls without reapplying them, then repaints the play button only when its
    // state or tip differs.
    m_controls = computeControls(viewInput());
    Button& fetch = button(QStringLiteral("LANDHOLD_BITMAPFETCH"));
    const QString tip = QString::fromStdString(m_controls.playTip);
    if (fetch.enabled != m_controls.playEnabled || fetch.tip != tip) {
        fetch.enabled = m_controls.playEnabled;
        fetch.tip = tip;
        update(fetch.rect);
    }
}

void LordTableView::pressPlay() {
    // The guard repeats the button's state, so right-click paths cannot play while play is hidden
    // or disabled.
    if (!m_controls.play || !m_controls.playEnabled) return;
    if (actions.play) actions.play(m_hands[0].selectedCards());
}

void LordTableView::autoSelect() {
    const auto own = std::size_t(m_ownSeat);
    // When the own seat leads, hints are built against an empty table.
    const std::string table = m_state.leadSeat == m_ownSeat ? std::string() : m_state.tableHand;
    const std::string key = m_state.hands[own] + "|" + table;
    // Hints are rebuilt only when the hand or the table changes; otherwise repeated presses step
    // through the cached list.
    if (key != m_hintHand) {
        m_hintHand = key;
        m_hints = BuildHints(m_state.hands[own], table);
        m_hintCounter = 1;
    }
    // With nothing playable, the hint button passes instead of selecting.
    if (m_hints.action() == HintAction::Pass) {
        if (actions.pass) actions.pass();
        return;
    }
    const int index = NextHint(m_hintCounter, m_hints.size());
    if (index >= 0) m_hands[0].selectCards(m_hints[index]);
}

void LordTableView::toggleSort() {
    m_grouped = !m_grouped;
    TCardGroupGraphic& own = m_hands[0];
    if (m_grouped) {
        // Grouping takes the current cards' order. Autosort is switched off while grouped, so
        // setCards only treats the exact same sequence as unchanged.
        const std::string order = GroupOrder(own.cards());
        own.OnCompare = [order](const TCardItem& a, const TCardItem& b) {
            return CompareGrouped(order, a.code, b.code);
        };
    } else {
        own.OnCompare = [](const TCardItem& a, const TCardItem& b) {
            return CompareByRank(a.code, b.code);
        };
    }
    own.setAutoSort(!m_grouped);
    own.sortNow();
    update();
}

void LordTableView::prior() {
    m_showingPrevious = true;
    // Restarting the timer on a repeated press extends the display by another two seconds.
    m_priorTimer.start();
    refreshRows();
    applyControls();
}

bool LordTableView::loadPicture(int seat) {
    SeatMember& m = m_members[std::size_t(seat)];
    QImage image(m.pictureFile);
    // On failure the caller keeps or starts the retry countdown.
    if (image.isNull()) return false;
    m.picture = image;
    m_pictureRetry[std::size_t(seat)] = 0;
    update();
    return true;
}

void LordTableView::tick() {
    bool pending = false;
    if (m_redealSeconds > 0) {
        // The redeal picture stays while seconds remain. Example: 2 becomes 1 (pending), then 0 on
        // the next tick, which hides it.
        pending = --m_redealSeconds > 0;
        update();
    }
    for (int seat = 0; seat < 3; ++seat) {
        int& retry = m_pictureRetry[std::size_t(seat)];
        if (retry <= 0) continue;
        const SeatMember& m = m_members[std::size_t(seat)];
        // Retries stop once the seat empties or a picture has arrived by another path.
        if (!m.occupied || !m.picture.isNull()) {
            retry = 0;
            continue;
        }
        // A failed reload waits another five ticks.
        if (--retry == 0 && !loadPicture(seat)) retry = 5;
        pending = pending || retry > 0;
    }
    for (int slot = 0; slot < 3; ++slot) {
        int& age = m_bubbleAge[std::size_t(slot)];
        if (age == 0) continue;
        if (++age >= kBubbleSeconds) {
            age = 0;
            m_bubbles[std::size_t(slot)] = QImage();
        } else {
            pending = true;
        }
    }
    // The timer runs only while some countdown, retry or bubble is active.
    if (!pending) m_secondTimer.stop();
    update();
}

void LordTableView::explodeTick() {
    const int n =
        static_cast<int>(m_pictures.frames(QStringLiteral("LANDHOLD_BITMAPEXPLODE")).size());
    bool running = false;
    for (int& counter : m_explode) {
        if (counter <= 0) continue;
        // Each counter climbs to the last frame index and then resets to 0. With 10 frames it runs
        // 1..9, and frames 2..9 are drawn.
        counter = counter >= n - 1 ? 0 : counter + 1;
        running = running || counter > 0;
    }
    if (!running) m_explodeTimer.stop();
    update();
}

// ---- painting

QImage LordTableView::markPicture(StatusMark mark) const {
    // StatusMark::None and any other value give a null image, which paintSeat skips.
    switch (mark) {
        case StatusMark::Pass:
            return picture(QStringLiteral("LANDHOLD_BITMAPDONTFO"));
        case StatusMark::NoBid:
            return picture(QStringLiteral("LANDHOLD_BITMAPDONTDELARE"));
        case StatusMark::BidOne:
            return picture(QStringLiteral("LANDHOLD_BITMAPONE"));
        case StatusMark::BidTwo:
            return picture(QStringLiteral("LANDHOLD_BITMAPTWO"));
        case StatusMark::Grab:
            return picture(QStringLiteral("LANDHOLD_BITMAPTURNLORD"));
        case StatusMark::NoGrab:
            return picture(QStringLiteral("LANDHOLD_BITMAPDONTTURNLORD"));
        case StatusMark::None:
            break;
    }
    return {};
}

void LordTableView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setClipRegion(event->region());
    // Painting order sets the stacking: background, card grounds, bottom rows, seats, labels,
    // clock, redeal picture, result, buttons, and the header last so it can slide over the rest.
    p.drawPixmap(event->rect(), m_background, event->rect());

    // Card areas.
    const QImage ground = picture(m_set == 2   ? QStringLiteral("LANDHOLD_BITMAPBackCardGround2")
                                  : m_set == 1 ? QStringLiteral("LANDHOLD_BITMAPBackCardGround")
                                               : QStringLiteral("LANDHOLD_BITMAPBackCardGround3"));
    const QRect own = m_hands[0].bounds();
    // The ground spans at least the own hand's width plus 20, and extends 6 pixels above and below
    // it.
    if (!ground.isNull())
        p.drawImage(QRect(QPoint(own.center().x() - std::max(ground.width(), own.width() + 20) / 2,
                                 own.top() - 6),
                          QSize(std::max(ground.width(), own.width() + 20), own.height() + 12)),
                    ground);
    const QImage fen = picture(QStringLiteral("LANDHOLD_BITMAPDeclareFenGround"));
    const QRect bottomRow = m_bottom[0].bounds().united(m_bottom[2].bounds());
    if (!fen.isNull())
        p.drawImage(QRect(bottomRow.center().x() - fen.width() / 2, bottomRow.top() - 4,
                          fen.width(), bottomRow.height() + 8),
                    fen);
    for (auto& row : m_bottom)
        if (row.count() > 0 && event->rect().intersects(row.bounds()))
            p.drawImage(row.position(), row.image());

    for (int slot = 0; slot < 3; ++slot) paintSeat(p, slot);

    // Base and multiplier.
    if (m_controls.baseLabels) {
        p.setFont(songti(11, true));
        p.setPen(Qt::white);
        const int x = m_hands[2].bounds().left();
        p.drawText(x, 40, QStringLiteral("底分: %1").arg(m_controls.base));
        p.drawText(x, 62, QStringLiteral("倍数: %1").arg(m_controls.multiplier));
    }
    paintClock(p);
    if (m_redealSeconds > 0) {
        const QImage redeal = picture(QStringLiteral("LANDHOLD_BITMAPRestart"));
        p.drawImage((width() - redeal.width()) / 2, (height() - redeal.height()) / 2, redeal);
    }
    // The result panel stays until the own seat marks ready.
    if (m_resultPending && m_state.gameOver && !m_options.noShowScores &&
        !m_state.readyFlags[std::size_t(m_ownSeat)])
        paintResult(p);

    for (const Button& b : m_buttons) {
        if (!b.visible || !event->rect().intersects(b.rect)) continue;
        // The image suffix picks the state: 1 normal, 2 pressed, 3 hovered, 4 disabled. A single
        // button always draws its one image.
        int state = 1;
        if (!b.enabled)
            state = 4;
        else if (&b == m_pressedButton)
            state = 2;
        else if (&b == m_hoverButton)
            state = 3;
        const QImage img = picture(b.single ? b.name : b.name + QString::number(state));
        p.drawImage(b.rect.topLeft(), img);
    }
    paintHeader(p);
}

QPoint LordTableView::avatarAt(int slot) const {
    // The avatar boxes are 140 pixels wide: own at the bottom left, slot 1 at the top right, slot
    // 2 at the top left.
    return slot == 0   ? QPoint(2, height() - 180)
           : slot == 1 ? QPoint(width() - 142, 60)
                       : QPoint(2, 60);
}

void LordTableView::setVideoSeats(const std::array<bool, 3>& covered) {
    if (covered == m_videoSeats) return;
    m_videoSeats = covered;
    update();
}

QPoint LordTableView::markOrigin(int slot) const {
    const QPoint avatar = avatarAt(slot);
    // A seat shown with video keeps its marks clear of the frame: above the own avatar, below the
    // side ones.
    if (!m_videoSeats[std::size_t(seatAt(slot))]) return avatar;
    return slot == 0 ? avatar + QPoint(0, -84) : avatar + QPoint(0, 180);
}

void LordTableView::paintSeat(QPainter& p, int slot) {
    const int seat = seatAt(slot);
    const auto s = std::size_t(seat);
    const SeatMember& m = m_members[s];
    const QRect played = playedArea(slot);
    // Avatar: video place and picture.
    const QPoint avatar = avatarAt(slot);
    if (m.occupied) {
        p.drawImage(avatar, picture(QStringLiteral("LANDHOLD_BITMAPVideo")));
        if (!m.picture.isNull()) {
            const QImage face = m.picture.scaledToHeight(100, Qt::SmoothTransformation);
            p.drawImage(avatar + QPoint((140 - face.width()) / 2, 20), face);
        }
        // With hideUserInfo, other seats' nicknames show as asterisks.
        const bool hidden = m_options.hideUserInfo && seat != m_ownSeat;
        p.setFont(songti(10, true));
        p.setPen(m_controls.lordColour[s] ? kLordColour : QColor(Qt::white));
        p.drawText(QRect(avatar + QPoint(0, 142), QSize(140, 18)), Qt::AlignCenter,
                   hidden ? QStringLiteral("****") : m.nickname);
        if (!m.level.isEmpty())
            p.drawText(QRect(avatar + QPoint(30, 160), QSize(80, 18)), Qt::AlignCenter,
                       QStringLiteral("[%1]").arg(m.level));
    } else if (m_state.playing) {
        p.setFont(songti(10, true));
        p.setPen(kOfflineColour);
        p.drawText(QRect(avatar + QPoint(0, 142), QSize(140, 18)), Qt::AlignCenter,
                   QStringLiteral("掉线中..."));
    }
    if (m_videoSeats[s]) {
        // The frame holds a video picture: the marks go in a strip beside it.
        // The landlord's row (48 high) next to the frame, the other marks' row (34) beyond it.
        const QPoint at = markOrigin(slot);
        const int lordRow = slot == 0 ? 34 : 0, otherRow = slot == 0 ? 0 : 48;
        if (m_controls.shownMark && m_controls.landlordMark == seat)
            p.drawImage(at + QPoint(0, lordRow + 7), picture(QStringLiteral("LANDHOLD_LordShow")));
        if (m_controls.landlordMark == seat)
            p.drawImage(at + QPoint(92, lordRow), picture(QStringLiteral("LANDHOLD_LordImage")));
        if (m_controls.doubleMark[s])
            p.drawImage(at + QPoint(0, otherRow),
                        picture(QStringLiteral("LANDHOLD_BITMAPTWODOUBLE")));
        if (m_controls.offlineMark[s])
            p.drawImage(at + QPoint(68, otherRow),
                        picture(QStringLiteral("LANDHOLD_BITMAPOFFLINEING")));
    } else {
        if (m_controls.landlordMark == seat)
            p.drawImage(avatar + QPoint(96, -4), picture(QStringLiteral("LANDHOLD_LordImage")));
        if (m_controls.shownMark && m_controls.landlordMark == seat)
            p.drawImage(avatar + QPoint(0, -4), picture(QStringLiteral("LANDHOLD_LordShow")));
        if (m_controls.doubleMark[s])
            p.drawImage(avatar + QPoint(0, 110),
                        picture(QStringLiteral("LANDHOLD_BITMAPTWODOUBLE")));
        if (m_controls.offlineMark[s])
            p.drawImage(avatar + QPoint(30, 50),
                        picture(QStringLiteral("LANDHOLD_BITMAPOFFLINEING")));
    }

    auto& hand = m_hands[std::size_t(slot)];
    if (hand.count() > 0) p.drawImage(hand.position(), hand.image());
    auto& row = m_played[std::size_t(slot)];
    if (row.count() > 0) p.drawImage(row.position(), row.image());

    // Marks in the played area.
    const QImage ready = picture(QStringLiteral("LANDHOLD_BITMAPSTART"));
    if (m_controls.readyMark[s])
        p.drawImage(played.center() - QPoint(ready.width() / 2, ready.height() / 2), ready);
    const QImage mark = markPicture(m_controls.status[s]);
    if (!mark.isNull())
        p.drawImage(played.center() - QPoint(mark.width() / 2, mark.height() / 2), mark);

    // Card count beside a face-down hand.
    if (m_controls.cardCount[s] >= 0 && slot != 0) {
        QFont f(QStringLiteral("Microsoft Sans Serif"));
        f.setPointSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::red);
        const QRect hb = hand.bounds();
        const QRect box = slot == 1 ? QRect(hb.left() - 44, hb.top(), 40, 30)
                                    : QRect(hb.right() + 4, hb.top(), 40, 30);
        p.drawText(box, Qt::AlignCenter, QString::number(m_controls.cardCount[s]));
    }
    // Speech bubble and explosion.
    const QImage& bubble = m_bubbles[std::size_t(slot)];
    if (!bubble.isNull()) {
        // The own bubble sits above the avatar; the side bubbles sit under the avatar boxes at the
        // window edges.
        const QPoint at = slot == 0   ? avatar + QPoint(0, -bubble.height())
                          : slot == 1 ? QPoint(width() - bubble.width() - 2, avatar.y() + 182)
                                      : QPoint(2, avatar.y() + 182);
        p.drawImage(at, bubble);
    }
    const int frame = m_explode[std::size_t(slot)];
    const auto& frames = m_pictures.frames(QStringLiteral("LANDHOLD_BITMAPEXPLODE"));
    // Counter value 1 is a one-tick delay, so drawing starts at frame 2.
    if (frame >= 2 && frame < static_cast<int>(frames.size()))
        p.drawImage(played.center() - QPoint(55, 65), frames[std::size_t(frame)]);
}

void LordTableView::paintClock(QPainter& p) {
    if (!m_controls.clock) return;
    const QImage clock = picture(QStringLiteral("LANDHOLD_BITMAPCLOCK"));
    // Without a clock picture a 50x56 face is assumed, centred in the window unless a seat owns
    // the clock.
    const QSize cs = clock.isNull() ? QSize(50, 56) : clock.size();
    QPoint at((width() - cs.width()) / 2, (height() - cs.height()) / 2);
    if (m_controls.clockSeat >= 0) {
        const int slot = viewSlot(m_controls.clockSeat);
        const QRect hand = m_hands[std::size_t(slot)].bounds();
        if (slot == 0)
            at = QPoint((width() - cs.width()) / 2, hand.top() - 145);
        else if (slot == 1)
            at = QPoint(hand.left() - cs.width() - 8, hand.bottom() - cs.height());
        else
            at = QPoint(hand.right() + 8, hand.bottom() - cs.height());
    }
    p.drawImage(at, clock);
    // Before play, a running ready countdown replaces the clock digits.
    m_number.Number = m_readyCountdown >= 0 && !m_state.playing ? m_readyCountdown : m_clockDigits;
    const QImage digits = m_number.render();
    // The digits sit at (12, 25) on the clock face.
    p.drawImage(at + QPoint(12, 25) - QPoint(std::max(0, digits.width() - 26) / 2, 0), digits);
}

void LordTableView::paintHeader(QPainter& p) {
    const QImage header =
        picture(m_options.goldRoom ? QStringLiteral("LANDHOLD_BITMAPStaticMoney")
                                   : QStringLiteral("LANDHOLD_BITMAPStaticScore"));
    p.save();
    p.translate(m_headerRect.topLeft());
    p.drawImage(0, 0, header);
    p.setFont(songti(10, true));
    p.setPen(kLordColour);
    const auto head = scoreBoardHeader(m_options.scoreName, m_options.goldName);
    // Five column titles come from the score and gold names.
    for (int i = 0; i < 5; ++i)
        p.drawText(kBoardHeaderX[std::size_t(i)], 6 + 12, head[std::size_t(i)]);
    p.setFont(songti(9));
    p.setPen(Qt::white);
    for (int seat = 0; seat < 3; ++seat) {
        if (!m_members[std::size_t(seat)].occupied) continue;
        // Empty seats get no score row, and a row without a nickname borrows the seat member's.
        ScoreRow row = m_scores[std::size_t(seat)];
        if (row.nickname.isEmpty()) row.nickname = m_members[std::size_t(seat)].nickname;
        const auto texts = scoreBoardTexts(row);
        for (int i = 0; i < 5; ++i)
            p.drawText(kBoardRowX[std::size_t(i)], boardRowY(seat) + 12, texts[std::size_t(i)]);
    }
    p.restore();
}

void LordTableView::paintResult(QPainter& p) {
    const QImage bg = picture(QStringLiteral("LANDHOLD_BITMAPLordWin"));
    const QSize s = bg.isNull() ? QSize(330, 130) : bg.size();
    p.save();
    p.translate((width() - s.width()) / 2, (height() - s.height()) / 2 - 40);
    p.drawImage(0, 0, bg);
    p.setFont(songti(11, true));
    p.setPen(Qt::black);
    // drawText takes a baseline, so adding the ascent places text tops at the given y.
    const int ascent = QFontMetrics(p.font()).ascent();
    p.drawText(42, 33 + ascent, QStringLiteral("昵  称"));
    p.drawText(151, 33 + ascent, m_options.scoreName);
    if (m_options.goldRoom) p.drawText(239, 33 + ascent, m_options.goldName);
    // At most three result rows are drawn, 22 pixels apart.
    for (std::size_t i = 0; i < m_result.size() && i < 3; ++i) {
        const int y = 55 + 22 * int(i) + ascent;
        p.drawText(18, y, resultNickname(m_result[i].first));
        p.drawText(148, y, m_result[i].second);
    }
    p.restore();
}

// ---- mouse

LordTableView::Button* LordTableView::buttonAt(QPoint pos) {
    // The first visible match in vector order wins where buttons overlap.
    for (Button& b : m_buttons)
        if (b.visible && b.rect.contains(pos)) return &b;
    return nullptr;
}

void LordTableView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const bool right = event->button() == Qt::RightButton;
    // A left press on a disabled button is swallowed, while a right press on a button falls
    // through to the row and table checks.
    if (Button* b = buttonAt(pos); b && !right) {
        if (b->enabled) {
            m_pressedButton = b;
            update(b->rect);
        }
        return;
    }
    TCardGroupGraphic& own = m_hands[0];
    // Only a press that hits a card counts for the row, and only a left press arms dragging.
    if (own.bounds().contains(pos) && own.hitTest(pos - own.position()) >= 0) {
        m_rowPressed = !right;
        own.mousePress(pos - own.position(), right, static_cast<std::int64_t>(event->timestamp()));
        const QRect dirty = own.takeDirty();
        if (!dirty.isNull()) update(dirty.translated(own.position()));
        return;
    }
    if (right) {
        for (int slot = 0; slot < 3; ++slot) {
            const int seat = seatAt(slot);
            const SeatMember& m = m_members[std::size_t(seat)];
            // A right click on an occupied avatar box opens the member menu instead of playing.
            if (m.occupied && QRect(avatarAt(slot), QSize(140, 140)).contains(pos)) {
                if (actions.memberMenu) actions.memberMenu(seat, mapToGlobal(pos));
                return;
            }
        }
        // A right click on the table's labels and pictures plays the selection in the own turn.
        if (m_controls.play) pressPlay();
    }
}

void LordTableView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    TCardGroupGraphic& own = m_hands[0];
    // While the row is pressed, moves feed the drag and nothing else reacts.
    if (m_rowPressed && (event->buttons() & Qt::LeftButton)) {
        own.mouseMove(pos - own.position(), true);
        const QRect dirty = own.takeDirty();
        if (!dirty.isNull()) update(dirty.translated(own.position()));
        return;
    }
    Button* hover = buttonAt(pos);
    if (hover != m_hoverButton) {
        if (m_hoverButton) update(m_hoverButton->rect);
        m_hoverButton = hover;
        if (hover) update(hover->rect);
    }
    // The header slides in when the mouse is over it near the top, out on any other movement.
    const bool overHeader = m_headerRect.contains(pos) && pos.y() < 200;
    if (overHeader != m_headerShown) {
        const QRect old = m_headerRect;
        m_headerShown = overHeader;
        m_headerRect.moveTop(overHeader ? 0 : kHeaderVisible - m_headerRect.height());
        update(old.united(m_headerRect));
    }
    Button& noSelect = button(QStringLiteral("LANDHOLD_BITMAPNoSelect"));
    // It stays while the mouse goes from the hand onto it.
    const bool hint =
        (own.bounds().contains(pos) || (noSelect.visible && noSelect.rect.contains(pos))) &&
        own.selectedCards().size() > 4;
    if (hint != noSelect.visible) {
        noSelect.visible = hint;
        update(noSelect.rect);
    }
}

void LordTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_pressedButton) {
        Button* b = m_pressedButton;
        m_pressedButton = nullptr;
        update(b->rect);
        // The action fires only if the release is still over the pressed button and that button is
        // still usable. applyControls follows because actions change flags the controls depend on.
        if (b->rect.contains(pos) && b->visible && b->enabled && b->action) {
            b->action();
            applyControls();
        }
        return;
    }
    if (m_rowPressed) {
        m_rowPressed = false;
        m_hands[0].mouseRelease();
        // The whole row is repainted because mouseRelease clears all tints.
        update(m_hands[0].bounds());
    }
}

void LordTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on a button is handled as a press, so quick repeated clicks still work.
    // Elsewhere a left double click clears the selection.
    if (buttonAt(event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton && !m_hands[0].selectedCards().empty())
        m_hands[0].selectCards({});
}

void LordTableView::leaveEvent(QEvent*) {
    // The hover highlight is removed when the mouse leaves the widget.
    if (m_hoverButton) update(m_hoverButton->rect);
    m_hoverButton = nullptr;
}

bool LordTableView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const Button* b = buttonAt(help->pos());
        // Tips are shown only for buttons that have one; any other tooltip request hides the tip.
        if (b && !b->tip.isEmpty())
            QToolTip::showText(help->globalPos(), b->tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace velmora::lord
