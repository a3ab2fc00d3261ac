#pragma once
// The Landlord table as a widget: background, seats, card rows, buttons and marks by game state,
// card counts, score board, result panel, speech bubbles, explosion and clock, and play with
// the mouse. The game view of the plug-in embeds it: it hands it the game state after every
// change (`setGame`) and receives the player's actions through `LordTableActions`. The widget
// keeps no game rule of its own beyond what it shows (computeControls) and the press locks.

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/gamestate.h"
#include "rules/hints.h"
#include "view/CardControls40.h"
#include "view/NumberGraphic40.h"
#include "view/ScoreBoard.h"
#include "view/TableControls.h"

namespace velmora::lord {

class PictureStore;

// What the player asks for; the game view turns each into a LordGame press.
struct LordTableActions {
    std::function<void()> ready;
    std::function<void(int value)> bid;   // 1..3, 4 no bid
    std::function<void(int value)> grab;  // 2 grab, 1 no grab
    std::function<void(int value)> dbl;   // 2 double, 1 not
    std::function<void(const std::string& cards)> play;
    std::function<void()> pass;
    std::function<void()> showCards;
    std::function<void(bool on)> trustee;
    // A right click on a member's picture: the member context menu at a global position.
    std::function<void(int seat, QPoint globalPos)> memberMenu;
};

struct SeatMember {
    bool occupied = false;
    QString nickname;
    QString level;   // the level name of the member's score
    QImage picture;  // the member's picture, null until loaded
    // The member's picture file: loaded when the picture is null, tried again every 5 seconds
    // until it loads (it may still be downloading).
    QString pictureFile;
};

struct TableViewOptions {
    int backGroundType = 0;     // "BackGroundType" 0..2
    bool bigCard = false;       // "BigCard"
    bool backFetch = true;      // "BackFetch" (逆时针出牌)
    bool showExplode = true;    // "ShowExplode"
    bool noShowScores = false;  // "NoShowScores"
    bool noShowInfo = false;    // "NoShowInfo"
    bool hideUserInfo = false;  // the room hides identities
    bool goldRoom = true;       // the room's gold multiple is not 0
    QString scoreName = QStringLiteral("积分");
    QString goldName = QStringLiteral("金币");
};

class LordTableView : public QWidget {
    Q_OBJECT
public:
    explicit LordTableView(PictureStore& pictures, QWidget* parent = nullptr);
    ~LordTableView() override;

    LordTableActions actions;

    void setOptions(const TableViewOptions& options);
    const TableViewOptions& options() const { return m_options; }
    void setOwnSeat(int seat, bool isPlayer, bool watcherMayLook = false);
    // The top left of seat `seat`'s 140 x 140 video place (where its picture is drawn), in this
    // widget's coordinates.
    QPoint videoAnchor(int seat) const { return avatarAt(viewSlot(seat)); }
    // The seats whose picture frame a video picture covers: their marks (landlord, shown cards,
    // doubling, offline) are drawn beside the frame instead of on it, where they would be hidden.
    void setVideoSeats(const std::array<bool, 3>& covered);
    // Where the marks of the seat at `slot` are drawn: the frame's top left, or with a video
    // picture the top left of a 140 x 82 strip under the name (over the frame for the player's
    // own seat, which sits at the bottom).
    QPoint markOrigin(int slot) const;
    void setSeat(int seat, const SeatMember& member);
    // The one update operation: every state change ends with it.
    void setGame(const GameState& state, bool trustee, int clockDigits,
                 const std::array<bool, 3>& unsynced = {}, int readyCountdown = -1);
    void setScores(const std::array<ScoreRow, 3>& rows);
    // The result panel's rows (nickname, result text); shown while the game is over and the own
    // seat is not ready.
    void showResult(const std::vector<std::pair<QString, QString>>& rows);
    const std::vector<std::pair<QString, QString>>& resultRows() const { return m_result; }
    void gameAborted();
    void showChat(int seat, const QString& chatLine);
    void explode(int seat);
    void setRevealAll(bool on);
    void setChatFaces(std::vector<QImage> faces) { m_faces = std::move(faces); }

    TCardGroupGraphic& ownRow() { return m_hands[0]; }
    const TableControls& controls() const { return m_controls; }
    int cardSet() const { return m_set; }
    // Where a button is drawn (for tests and the screenshots), empty when hidden; whether it
    // takes a click. Invokable by name, so that a tool in the hall's process can press them.
    Q_INVOKABLE QRect buttonRect(const QString& name) const;
    Q_INVOKABLE bool buttonEnabled(const QString& name) const;
    Q_INVOKABLE QRect ownRowRect() const { return m_hands[0].bounds(); }
    bool headerShown() const { return m_headerShown; }
    bool showingPrevious() const { return m_showingPrevious; }
    int explosionFrame(int seat) const { return m_explode[std::size_t(viewSlot(seat))]; }
    bool redealShown() const { return m_redealSeconds > 0; }
    bool bubbleShown(int seat) const { return !m_bubbles[std::size_t(viewSlot(seat))].isNull(); }
    bool seatPictureLoaded(int seat) const {
        return !m_members[std::size_t(seat)].picture.isNull();
    }
    // One second of the view's own timer (bubbles, the redeal mark, picture reloads).
    void secondTick() { tick(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Button {
        QString name;  // picture name without the state digit
        std::function<void()> action;
        QRect rect;
        bool visible = false;
        bool enabled = true;
        bool single = false;  // one picture, no states
        QString tip;
    };

    // Slots on screen: 0 own (bottom), 1 right, 2 left.
    int viewSlot(int seat) const;
    int seatAt(int slot) const;
    void relayout();
    void buildBackground();
    void refreshRows();
    TableViewInput viewInput() const;
    void applyControls();
    void layoutButtons();
    void paintSeat(QPainter& p, int slot);
    void paintHeader(QPainter& p);
    void paintResult(QPainter& p);
    void paintClock(QPainter& p);
    Button* buttonAt(QPoint pos);
    Button& button(const QString& name);
    void pressPlay();
    void autoSelect();
    void toggleSort();
    void prior();
    void onOwnSelection();
    void tick();
    bool loadPicture(int seat);
    void explodeTick();
    QImage picture(const QString& name) const;
    QImage markPicture(StatusMark mark) const;
    QRect playedArea(int slot) const;
    QPoint avatarAt(int slot) const;

    PictureStore& m_pictures;
    TableViewOptions m_options;
    int m_ownSeat = 0;
    bool m_ownIsPlayer = false;
    bool m_watcherMayLook = false;
    std::array<SeatMember, 3> m_members;  // by seat
    std::array<bool, 3> m_videoSeats{};   // by seat
    GameState m_state;
    bool m_trustee = false;
    int m_clockDigits = 0;
    int m_readyCountdown = -1;
    std::array<bool, 3> m_unsynced{};
    bool m_revealAll = false;
    TableControls m_controls;

    bool m_bidPressed = false, m_grabPressed = false, m_doublePressed = false;
    bool m_readyOpen = true;
    bool m_showingPrevious = false;
    bool m_grouped = false;
    HintList m_hints;
    int m_hintCounter = 0;
    std::string m_hintHand;

    int m_set = 1;
    // Rows by screen slot.
    std::array<TCardGroupGraphic, 3> m_hands;
    std::array<TCardGroupGraphic, 3> m_played;
    std::array<TCardGroupGraphic, 3> m_bottom;
    std::vector<Button> m_buttons;
    Button* m_pressedButton = nullptr;
    Button* m_hoverButton = nullptr;
    bool m_rowPressed = false;

    QPixmap m_background;
    TNumberGraphic m_number;
    std::array<ScoreRow, 3> m_scores;
    bool m_headerShown = false;
    QRect m_headerRect;
    std::vector<std::pair<QString, QString>> m_result;
    bool m_resultPending = false;

    int m_redealSeconds = 0;
    std::array<int, 3> m_pictureRetry{};  // seconds until the next picture load, by seat
    std::array<QImage, 3> m_bubbles;      // by slot
    std::array<int, 3> m_bubbleAge{};
    std::vector<QImage> m_faces;
    std::array<int, 3> m_explode{};  // frame counters by slot
    QTimer m_secondTimer;
    QTimer m_explodeTimer;
    QTimer m_priorTimer;
};

}  // namespace velmora::lord
