/*
 * Builds the plug-in's table window. A horizontal splitter holds the game widget, added later,
 * next to a column with tool buttons, the member list, an optional web member pane and the chat.
 * The form owns a TPluginShare50 and wires it in both directions: ChatSink and MemberSink turn the
 * share's callbacks into panel calls, while hook structs and lambdas turn panel actions into share
 * requests. It also places three video picture widgets relative to the player's seat, runs a boss
 * key that hides and restores the application's windows, and turns a close into a confirmed leave
 * of the table.
 */
#include "TFormPluginClient.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLibrary>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/codepage/codepage.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/panels/MemberMenuView.h"
#include "plugin/framework/panels/PluginChat50.h"
#include "plugin/framework/panels/PluginDialog50.h"
#include "plugin/framework/panels/PluginOption50.h"
#include "plugin/framework/panels/PluginUser50.h"
#include "plugin/framework/services/chatcompose.h"
#include "plugin/framework/services/membermenu.h"
#include "plugin/framework/services/pluginoptions.h"
#include "plugin/framework/services/scorereport.h"
#include "plugin/framework/services/sizeclass.h"
#include "plugin/framework/services/tablelists.h"
#include "plugin/framework/services/tablerequests.h"
#include "plugin/framework/services/windowrules.h"
#include "plugin/framework/video/TableVideo.h"

namespace velmora::plugin {

// The share's chat lines into the chat panel (GBK to text here).
class TFormPluginClient::ChatSink : public IShareChatSink {
public:
    explicit ChatSink(TPluginChat50& panel) : m_panel(panel) {}
    void addChatLine(const QByteArray& text, std::int64_t sender) override {
        m_panel.addLine(platform::fromGbk(text), sender);
    }
    void addBroadcastLine(const QByteArray& text) override {
        m_panel.showBroadcast(platform::fromGbk(text));
    }
    // Two separate switches: off turns chatting off, and disabled greys out the whole panel.
    void setChatState(bool off, bool disabled) override {
        m_panel.setChatOff(off);
        m_panel.setEnabled(!disabled);
    }

private:
    TPluginChat50& m_panel;
};

// The share's member changes into the member panel: the panel keeps its own rows, so each
// change hands it the member's current record.
class TFormPluginClient::MemberSink : public IShareMemberSink {
public:
    MemberSink(TPluginShare50& share, TPluginUser50& panel, std::function<void()> afterChange)
        : m_share(share), m_panel(panel), m_afterChange(std::move(afterChange)) {}
    // Once the panel is updated, the callback given at construction runs; the form passes
    // placeVideoPictures.
    void membersChanged(Change change, std::int64_t id) override {
        show(change, id);
        if (m_afterChange) m_afterChange();
    }
    void setMatchState(bool hideUserInfo, bool off) override {
        // Stored rather than applied: popupMemberMenu reads it and shows no menu while it is true.
        menuOff = off;
        m_panel.setHideUserInfo(hideUserInfo);
    }

    bool menuOff = false;  // a match room has no member menu

private:
    void show(Change change, std::int64_t id) {
        // The own user's id, seat and player flag are pushed to the panel before each change is
        // shown.
        const auto* own = m_share.ownUserInfo();
        if (own) m_panel.setOwn(own->UserId, own->SeatIndex, own->IsPlayer != 0);
        const auto* m = m_share.findMember(id);
        // List and Lists reload every row. Enter and Seat need the member's record and do nothing
        // when the share cannot find the member. Leave needs only the id.
        switch (change) {
            case Change::List:
            case Change::Lists:
                return m_panel.onUserList(m_share.members());
            case Change::Enter:
                if (m) m_panel.onUserEnter(*m);
                return;
            case Change::Leave:
                return m_panel.onUserLeave(id);
            case Change::Seat:
                if (m) m_panel.onUserSeat(*m);
                return;
            // Any other change updates the member's row, or reloads the whole list when the id is
            // not found.
            default:
                if (m)
                    m_panel.updateMember(*m);
                else
                    m_panel.onUserList(m_share.members());
                return;
        }
    }

    TPluginShare50& m_share;
    TPluginUser50& m_panel;
    std::function<void()> m_afterChange;
};

// The layout is built first, then the sinks and hooks that need the panels, then the share's
// callbacks, the video and the boss key.
TFormPluginClient::TFormPluginClient(QWidget* parent)
    : QWidget(parent), m_share(std::make_unique<TPluginShare50>()) {
    setAttribute(Qt::WA_DeleteOnClose, false);  // the hall's release deletes the form
    setMinimumSize(800, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(m_split);

    m_column = new QWidget(m_split);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    // Makes a flat tool button in the column, named so it can be looked up, and appends it to the
    // button row.
    const auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QToolButton(m_column);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        buttons->addWidget(b);
        return b;
    };
    m_optionButton = button("btnOption", QStringLiteral("选项"));
    m_topicButton = button("btnTopic", QStringLiteral("主题"));
    m_screenButton = button("btnScreen", QStringLiteral("截图"));
    m_inviteButton = button("btnInvite", QStringLiteral("邀请"));
    m_exitButton = button("btnExit", QStringLiteral("退出"));
    // The stretch keeps the buttons packed at the left.
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_user = new TPluginUser50(m_column);
    m_chat = new TPluginChat50(m_column);
    // The member list and the chat split the column height 2:3; setMemberWebPane later inserts a
    // pane between them with factor 2.
    column->addWidget(m_user, 2);
    column->addWidget(m_chat, 3);
    m_split->addWidget(m_column);

    m_user->setWindowColumns();
    // Selecting another member sends the web pane to that member's page.
    connect(m_user, &TPluginUser50::selectChange, this, [this] { refreshMemberPane(); });

    m_chatSink = std::make_unique<ChatSink>(*m_chat);
    m_memberSink =
        std::make_unique<MemberSink>(*m_share, *m_user, [this] { placeVideoPictures(); });
    // The share holds plain pointers to the sinks; the destructor clears them before the form's
    // members go.
    m_share->setChatPanel(m_chatSink.get());
    m_share->setUserPanel(m_memberSink.get());

    // The chat panel reaches the share only through these hooks. Text is converted to GBK on the
    // way in and from GBK on the way out.
    ChatPanelHooks chat;
    chat.sendLine = [this](const QString& text) { sendChat(text); };
    chat.requestShout = [this] { m_share->RequestShout(); };
    chat.takeScreenshot = [this] { takeScreenshot(); };
    chat.silenced = [this] { return m_share->isSilenced(m_share->ownUserId()); };
    chat.systemText = [this](const QString& text) {
        m_share->AddSystemLine(false, platform::toGbk(text));
    };
    chat.sender = [this](std::int64_t id) {
        return ChatSenderInfo{platform::fromGbk(m_share->displayName(id)), m_share->isAdmin(id)};
    };
    m_chat->setHooks(std::move(chat));

    UserPanelHooks user;
    user.insertChatInput = [this](const QString& text, bool append) {
        m_chat->insertInput(text, append);
    };
    user.anySeatUnsynced = [this] { return m_share->anySeatUnsynced(); };
    user.popupUserMenu = [this](std::int64_t id) { popupMemberMenu(id, QCursor::pos()); };
    // Only answer 1 is sent to the share as consent; any other value is sent as refusal.
    user.sendWatchAnswer = [this](int answer, std::int64_t onlooker) {
        m_share->SendWatchAnswer(answer == 1, onlooker);
    };
    m_user->setHooks(std::move(user));

    m_share->onGameResult = [this](const contract::Scores& scores) {
        applyResult(scores);
        // A forced refresh reloads the page even though the same member is still selected.
        refreshMemberPane(true);  // the member's totals on his page changed
    };

    m_menu = new MemberMenuView(this);
    connect(m_menu, &MemberMenuView::itemClicked, this,
            [this](int item) { memberMenuClicked(item); });
    // A chosen menu action is sent as a chat line unless the own user is silenced.
    connect(m_menu, &MemberMenuView::actionChosen, this, [this](const QString& text) {
        if (!m_share->isSilenced(m_share->ownUserId())) sendChat(text);
    });
    // The share consults the same process-wide mute table that the member menu's mute item
    // toggles.
    m_share->isMuted = [](std::int64_t id) { return MuteTable::processWide().isMuted(id); };

    m_options = new TPluginOption50(this);
    m_options->hide();
    connect(m_optionButton, &QToolButton::clicked, this, [this] { showOptions(); });
    // configOption refills the dialog from the user's ini file, if the share has one.
    connect(m_options, &TPluginOption50::configOption, this, [this] {
        if (const platform::IniFile* ini = m_share->userIni()) m_options->loadFrom(*ini);
    });
    connect(m_options, &TPluginOption50::acceptOption, this, [this] { acceptOptions(); });

    connect(m_topicButton, &QToolButton::clicked, this, [this] { nextTopic(); });
    connect(m_screenButton, &QToolButton::clicked, this, [this] { takeScreenshot(); });
    connect(m_inviteButton, &QToolButton::clicked, this, [this] { invite(); });
    connect(m_exitButton, &QToolButton::clicked, this, [this] { close(); });

    // The table's questions (expel, kicks); the share shows them after the frame it handles.
    m_dialog = new TPluginDialog50(this);
    m_dialog->setObjectName(QStringLiteral("PluginDialog501"));
    m_share->setDialogPanel(m_dialog);

    // Each video place starts 140x140, hidden far off-screen; moveVideoPlaces moves and shows the
    // ones in use.
    for (std::size_t i = 0; i < m_videoPlaces.size(); ++i) {
        auto* place = new QWidget(this);
        place->setObjectName(QStringLiteral("PanelVideo%1").arg(i));
        place->resize(140, 140);
        place->move(-1000, -1000);
        place->hide();
        m_videoPlaces[i] = place;
    }
    TableVideo::Host video;
    // The video host gets place widgets by index 0 to 2; any other index gets nullptr.
    video.placeWidget = [this](int place) -> void* {
        return place >= 0 && place < 3 ? m_videoPlaces[std::size_t(place)] : nullptr;
    };
    video.placesChanged = [this](const std::array<bool, 3>& shown) { moveVideoPlaces(shown); };
    m_video = std::make_unique<TableVideo>(*m_share, std::move(video));
    // When the session starts, the video starts and the web pane is loaded.
    m_share->onInitialize = [this] { sessionStarted(); };
    // A player who leaves frees his video place.
    m_share->onDeleteUser = [this](const contract::STRU_PLUGIN_USERINFO& m) {
        hideVideoPlaceOf(m);
    };

    BossKey::Ports boss;
    boss.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    boss.hideWindows = [this] {
        hideHallWindows();
        hide();
    };
    boss.showWindows = [this] {
        showHallWindows();
        QWidget::show();
    };
    // The tray icon is created on first use and reused afterwards. It takes the window icon, or a
    // standard computer icon when the window has none.
    boss.showTrayIcon = [this] {
        if (!m_tray) {
            QIcon icon = windowIcon();
            if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
            m_tray = new QSystemTrayIcon(icon, this);
            m_tray->setToolTip(QStringLiteral("游戏"));
            connect(m_tray, &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        // Only a plain click (Trigger) on the tray icon reaches the boss key.
                        if (reason == QSystemTrayIcon::Trigger) m_bossKey->trayClicked();
                    });
        }
        m_tray->show();
    };
    boss.hideTrayIcon = [this] {
        if (m_tray) m_tray->hide();
    };
    boss.setWindowVisible = [this](bool visible) { m_share->setWindowVisible(visible); };
    boss.log = [](const QString& line) { qInfo("plug-in window: %s", qPrintable(line)); };
    m_bossKey = std::make_unique<BossKey>(std::move(boss));
    // ApplicationShortcut makes Alt+W work from any window of the application, not only from this
    // form.
    auto* bossShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_W), this);
    bossShortcut->setContext(Qt::ApplicationShortcut);
    connect(bossShortcut, &QShortcut::activated, this, [this] { pressBossKey(); });

    resize(1180, 780);
}

// Reads the current background type from the user ini, writes the next one and lets the share
// reread its options. Without an ini nothing happens.
void TFormPluginClient::nextTopic() {
    platform::IniFile* ini = m_share->userIni();
    if (!ini) return;
    const int next = nextBackgroundType(readPluginOptions(*ini).backGroundType);
    if (!writeBackgroundType(*ini, next))
        qWarning("plug-in window: the topic cannot be written to %s", qPrintable(ini->path()));
    // Runs even after a failed write, so the share keeps whatever the file holds.
    m_share->ReadOptions();
}

// Asks the hall, identified by the session cookie, for an invitation. A missing hall is ignored,
// and a failed call is only logged.
void TFormPluginClient::invite() {
    contract::IHallInterfaceReq* hall = m_share->hall();
    if (hall && com::failed(hall->onAskUserInvite(m_share->session().cookie, 0, 0)))
        qWarning("plug-in window: the hall refused the invitation");
}

// Saves a PNG of the whole form and returns its path, or an empty string on failure. The folder
// falls back from the configured folder to the desktop and then to the home folder.
QString TFormPluginClient::takeScreenshot() {
    QString folder = m_screenshotFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    if (!QDir().mkpath(folder)) {
        qWarning("plug-in window: no screenshot folder %s", qPrintable(folder));
        return {};
    }
    const QImage image = grab().toImage();
    const QDateTime now = QDateTime::currentDateTime();
    // Each attempt asks screenshotFileName for another name for the same moment. The loop moves to
    // the next name only when the file already exists; any other open failure ends it.
    for (int attempt = 0; attempt < kScreenshotAttempts; ++attempt) {
        const QString path = QDir(folder).filePath(screenshotFileName(now, attempt));
        // Created only when no file has the name: a shot never replaces another.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path)) continue;
            break;
        }
        // A failed save removes the partly written file, so no broken shot is left behind.
        if (!image.save(&file, "PNG")) {
            file.remove();
            break;
        }
        file.close();
        m_chat->addLine(screenshotSavedLine(path), ChatKind::kNotice);
        return path;
    }
    qWarning("plug-in window: the screenshot could not be saved in %s", qPrintable(folder));
    return {};
}

void TFormPluginClient::pressBossKey() {
    m_bossKey->press();
}

// Hides each visible top-level window except this form and popups. They are kept as QPointers, so
// a window deleted in the meantime is skipped when they are shown again.
void TFormPluginClient::hideHallWindows() {
    m_hiddenByBossKey.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || w->windowType() == Qt::Popup) continue;
        m_hiddenByBossKey.emplace_back(w);
        w->hide();
    }
}

void TFormPluginClient::showHallWindows() {
    for (const QPointer<QWidget>& w : m_hiddenByBossKey)
        if (w) w->show();
    m_hiddenByBossKey.clear();
}

void TFormPluginClient::sessionStarted() {
    placeVideoPictures();  // video starts once the player's seat is known
    // The load is tried only once per form, whether it succeeds or not.
    if (!m_pane && !m_paneLoadTried) loadMemberWebPane(m_share->identity().pluginDir);
    refreshMemberPane();
}

// Loads a module from the plug-in folder and takes a pane from it. It returns false and leaves the
// pane empty when the process has no desktop application with shared GL contexts, the module does
// not load, its symbols or ABI number do not match, or it makes no pane.
bool TFormPluginClient::loadMemberWebPane(const QString& folder) {
    m_paneLoadTried = true;
    // The web engine must be set up before the application exists (shared GL contexts); a
    // process that did not (the bots, a host without widgets) would abort in it.
    const bool desktop = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (!desktop || !QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        qInfo("plug-in window: no web engine in this process; the member pane stays empty");
        return false;
    }
    // Never unloaded: the web engine's threads outlive any one window.
    QLibrary module(folder + QLatin1String(kMemberWebPaneModule));
    if (!module.load()) {
        qInfo("plug-in window: the member pane stays empty: %s", qPrintable(module.errorString()));
        return false;
    }
    // Both symbols must resolve and the module's ABI number must match before create is called.
    auto abi = reinterpret_cast<MemberWebPaneAbiFn>(module.resolve(kMemberWebPaneAbiSymbol));
    auto create =
        reinterpret_cast<MemberWebPaneCreateFn>(module.resolve(kMemberWebPaneCreateSymbol));
    if (!abi || !create || abi() != kMemberWebPaneAbi) {
        qWarning("plug-in window: %s is not a member pane of this version; the pane stays empty",
                 qPrintable(module.fileName()));
        return false;
    }
    std::unique_ptr<IMemberWebPane> pane(create());
    if (!pane || !pane->widget()) {
        qWarning("plug-in window: the member pane module made no pane");
        return false;
    }
    setMemberWebPane(std::move(pane));
    return true;
}

// Replaces the pane and resets its navigation state; a null pane only clears it.
void TFormPluginClient::setMemberWebPane(std::unique_ptr<IMemberWebPane> pane) {
    m_pane = std::move(pane);
    m_paneState = {};
    if (!m_pane) return;
    // Returns true to let the pane follow a link that memberPaneKeepsLink accepts for the
    // session's home address.
    m_pane->beforeNavigate = [this](const QString& link) {
        const QString home = platform::fromGbk(m_share->session().homeUrl);
        if (memberPaneKeepsLink(home, link)) return true;
        // A link away from the member pages goes to the hall (frame 21), which opens it; one
        // too long for the frame is logged and dropped by the share.
        m_share->SendBankRequest(platform::toGbk(link));
        return false;
    };
    QWidget* w = m_pane->widget();
    w->setParent(m_column);
    // The column is wider than the Windows version's 229 pixels: the page takes its width.
    w->setMinimumWidth(0);
    auto* column = static_cast<QVBoxLayout*>(m_column->layout());
    // Inserted directly below the member list with stretch 2.
    column->insertWidget(column->indexOf(m_user) + 1, w, 2);
    w->show();
    // Forced, so the new pane loads the selected member's page at once.
    refreshMemberPane(true);
}

// m_paneState.next decides whether the selected member needs a navigation and returns no id when
// nothing is to be loaded. force makes it navigate even to the member already shown.
void TFormPluginClient::refreshMemberPane(bool force) {
    if (!m_pane) return;
    if (force) m_paneState.forceRefresh();
    const auto id = m_paneState.next(m_user->selectedUserId());
    if (!id) return;
    m_pane->navigate(memberPageAddress(platform::fromGbk(m_share->session().homeUrl), *id));
}

// Starts the video on first use, then lets it place its pictures.
void TFormPluginClient::placeVideoPictures() {
    if (!m_video->running()) m_video->start();
    m_video->place();
}

void TFormPluginClient::setVideoAnchor(std::function<QPoint(int seat)> anchor) {
    m_videoAnchor = std::move(anchor);
    moveVideoPlaces(m_video->shown());
}

// Place 0 is the own seat and places 1 and 2 are the seats after it. With own seat 2, place 1 is
// seat (2+1)%3 = 0 and place 2 is seat 1. The game's anchor is in game coordinates and is mapped
// into the form.
QPoint TFormPluginClient::videoAnchor(int place) const {
    const int ownSeat = m_share->ownSeat();
    const int seat = (ownSeat + place) % 3;
    QWidget* game = m_gameWidget;
    if (game && m_videoAnchor) return game->mapTo(this, m_videoAnchor(seat));
    // No anchor from the game: the player's picture at the bottom left of the game area, the
    // next seat's at the top right, the one after at the top left.
    const QRect area = game ? QRect(game->mapTo(this, QPoint(0, 0)), game->size()) : rect();
    const int size = TableVideo::kPanelSize;
    switch (place) {
        case 0:
            return {area.left() + 2, area.bottom() - size - 40};
        case 1:
            return {area.right() - size - 2, area.top() + 60};
        default:
            return {area.left() + 2, area.top() + 60};
    }
}

void TFormPluginClient::setVideoSeatsObserver(
    std::function<void(const std::array<bool, 3>& bySeat)> observer) {
    m_videoSeatsObserver = std::move(observer);
    moveVideoPlaces(m_video->shown());
}

// The observer receives the shown flags by seat. With own seat 1, place 0 goes to seat 1, place 1
// to seat 2 and place 2 to seat 0. With an own seat outside 0 to 2 it receives all false.
void TFormPluginClient::moveVideoPlaces(const std::array<bool, 3>& shown) {
    if (m_videoSeatsObserver) {
        std::array<bool, 3> bySeat{};
        const int ownSeat = m_share->ownSeat();
        if (ownSeat >= 0 && ownSeat < 3)
            for (int place = 0; place < 3; ++place)
                bySeat[std::size_t((ownSeat + place) % 3)] = shown[std::size_t(place)];
        m_videoSeatsObserver(bySeat);
    }
    for (std::size_t i = 0; i < m_videoPlaces.size(); ++i) {
        QWidget* place = m_videoPlaces[i];
        if (!shown[i]) {
            place->move(-1000, -1000);
            place->hide();
            continue;
        }
        place->move(videoAnchor(int(i)));
        place->show();
        place->raise();
    }
}

// Only a player at place 1 or 2 frees a picture; onlookers and the own place 0 are left alone.
void TFormPluginClient::hideVideoPlaceOf(const contract::STRU_PLUGIN_USERINFO& member) {
    if (member.IsPlayer == 0) return;
    const int place = videoPlaceForSeat(m_share->ownSeat(), member.SeatIndex);
    if (place != 1 && place != 2) return;
    m_video->placeLeft(place);
    moveVideoPlaces(m_video->shown());
}

// Collects everything buildMemberMenu needs into one context. Nothing is shown for an unknown
// member or while the member sink has the menu switched off.
void TFormPluginClient::popupMemberMenu(std::int64_t memberId, const QPoint& globalPos) {
    const contract::STRU_PLUGIN_USERINFO* m = m_share->findMember(memberId);
    if (!m || m_memberSink->menuOff) return;
    MemberMenuContext c;
    c.memberId = memberId;
    c.ownId = m_share->ownUserId();
    c.ownRights = m_share->ownRights();
    c.namesHidden = m_share->namesHidden();
    c.chatEnabled = !m_chat->chatOff();
    c.displayName = platform::fromGbk(m_share->displayName(memberId));
    c.gold = m->Gold;
    c.score = m->Score;
    c.wins = m->WinCount;
    c.losses = m->LossCount;
    c.draws = m->DrawCount;
    c.flees = m->FleeCount;
    c.netDelay = m->NetDelay;
    c.onlooker = m->IsPlayer == 0;
    // For an onlooker, watchedName is the player in the seat he watches; if several members match,
    // the last one wins.
    if (c.onlooker)
        for (const auto& other : m_share->members())
            if (other.IsPlayer && other.SeatIndex == m->SeatIndex)
                c.watchedName = platform::fromGbk(m_share->displayName(other.UserId));
    c.muted = MuteTable::processWide().isMuted(memberId);
    c.silenced = m_share->isSilenced(memberId);
    // Remembered so that memberMenuClicked acts on this member, whatever the selection is by then.
    m_menuMember = memberId;
    m_menu->update(buildMemberMenu(c));
    m_menu->popup(globalPos);
}

void TFormPluginClient::memberMenuClicked(int item) {
    const std::int64_t id = m_menuMember;
    // Does nothing when no menu has been opened or the member has left since.
    if (id == 0 || !m_share->findMember(id)) return;
    const MenuClickEffect e = memberMenuClick(item, m_share->isAdmin(id));
    contract::IHallInterfaceReq* hall = m_share->hall();
    const std::int64_t cookie = m_share->session().cookie;
    switch (e.kind) {
        case MenuClick::ShowUserInfo:
            if (hall && com::failed(hall->onDisplayUserInfo(cookie, id)))
                qWarning("plug-in window: the hall did not show member %lld", (long long)id);
            return;
        case MenuClick::AddFriend:
            if (hall && com::failed(hall->onAddFriend(cookie, id)))
                qWarning("plug-in window: the hall did not add member %lld", (long long)id);
            return;
        // Muting only toggles the local process table and reports it as a system line; no frame is
        // sent.
        case MenuClick::ToggleMute: {
            MuteTable& table = MuteTable::processWide();
            const bool nowMuted = !table.isMuted(id);
            if (nowMuted)
                table.mute(id);
            else
                table.unmute(id);
            m_share->AddSystemLine(
                false, platform::toGbk(
                           muteToggleText(platform::fromGbk(m_share->displayName(id)), nowMuted)));
            return;
        }
        case MenuClick::AdminRefused:
            m_share->AddSystemLine(false, platform::toGbk(e.text));
            return;
        case MenuClick::Kick:
            return m_share->KickUser(e.kickKind, id);
        case MenuClick::Expel:
            return m_share->ExpelUser(id);
        case MenuClick::None:
            return;
    }
}

void TFormPluginClient::showOptions() {
    m_options->showOptions();
}

// Lays the dialog's values over the options read from the ini, writes them, has the share reread
// them, then re-runs the video layout. Without an ini nothing happens.
void TFormPluginClient::acceptOptions() {
    platform::IniFile* ini = m_share->userIni();
    if (!ini) return;
    const PluginOptions options = m_options->options(readPluginOptions(*ini));
    if (!writePluginOptions(*ini, options))
        qWarning("plug-in window: the options cannot be written to %s", qPrintable(ini->path()));
    m_share->ReadOptions();
    // The game view may have moved its seats (play direction): the pictures follow.
    m_video->layoutChanged();
    placeVideoPictures();
    moveVideoPlaces(m_video->shown());
}

// Builds the result lines in GBK from the room's multiples and names. When applyGameResult did not
// apply the result, neither the chat nor the member list changes.
void TFormPluginClient::applyResult(const contract::Scores& scores) {
    const contract::RoomSettings& room = m_share->roomSettings();
    ResultContext c;
    c.ownId = m_share->ownUserId();
    c.namesHidden = m_share->namesHidden();
    c.pointMultiple = room.pointMultiple;
    c.goldMultiple = room.goldMultiple;
    c.scoreName = platform::toGbk(QStringLiteral("积分"));
    c.goldName = platform::toGbk(QStringLiteral("金币"));
    const ResultOutcome r = applyGameResult(scores, m_share->members(), c);
    if (!r.applied) return;
    for (const QByteArray& line : r.chatLines)
        m_chat->addLine(platform::fromGbk(line), ChatKind::kResult);
    m_user->onUserList(m_share->members());
}

TFormPluginClient::~TFormPluginClient() {
    // The game view (a derived window's) is gone: nothing is told about the places any more.
    m_videoSeatsObserver = nullptr;
    m_videoAnchor = nullptr;
    m_video.reset();  // leaves the video room before the share goes
    // Without these, the share could still call the sinks and dialog that go with this form.
    m_share->setChatPanel(nullptr);
    m_share->setUserPanel(nullptr);
    m_share->setDialogPanel(nullptr);
    m_share->onInitialize = nullptr;
    m_share->onDeleteUser = nullptr;
    m_share->onGameResult = nullptr;
    m_share->isMuted = nullptr;
    showHallWindows();  // never leave the hall hidden behind a closed table
}

IPluginShare* TFormPluginClient::share() {
    return m_share.get();
}

void TFormPluginClient::setCaption(const QByteArray& captionGbk) {
    setWindowTitle(platform::fromGbk(captionGbk));
}

// The share is told the window is visible before it is shown.
void TFormPluginClient::show() {
    m_share->setWindowVisible(true);
    QWidget::show();
}

// Restores a minimized window first, so the raise and activation reach a normal window.
void TFormPluginClient::bringToFront() {
    if (isMinimized()) showNormal();
    QWidget::show();
    raise();
    activateWindow();
}

// winId is not const because it may create the native window.
std::uint64_t TFormPluginClient::windowHandle() const {
    return std::uint64_t(const_cast<TFormPluginClient*>(this)->winId());
}

// The game goes into splitter slot 0 and takes all extra width, while the column starts at 300
// pixels.
void TFormPluginClient::setGameWidget(QWidget* widget) {
    m_gameWidget = widget;
    widget->installEventFilter(this);  // its size moves the video anchors
    m_split->insertWidget(0, widget);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setSizes({width() - 300, 300});
}

// composeChat turns the typed line into a list of effects: frames to send, lines to show, lines
// for the share and text for the game view. They run in the order returned.
void TFormPluginClient::sendChat(const QString& text) {
    ChatSendContext c;
    c.ownId = m_share->ownUserId();
    c.ownRights = m_share->ownRights();
    c.expelled = m_share->expelled();
    if (const auto* own = m_share->ownUserInfo())
        c.ownNickName = platform::toGbk(platform::readGbkZ(own->NickName, sizeof own->NickName));
    c.dutyList = m_share->dutyList();
    // Looks the word up in the game ini's Action section; without a game ini the template is
    // empty.
    c.actionTemplate = [this](const QByteArray& word) {
        platform::IniFile* ini = m_share->gameIni();
        return ini ? platform::toGbk(
                         ini->readString(QStringLiteral("Action"), platform::fromGbk(word)))
                   : QByteArray();
    };
    c.displayName = [this](std::int64_t id) { return m_share->displayName(id); };
    for (const ChatEffect& e : composeChat(platform::toGbk(text), c)) {
        switch (e.kind) {
            case ChatEffect::SendFrame:
                m_share->sendFrame(e.bytes);
                break;
            case ChatEffect::ShowLine:
                m_chat->addLine(platform::fromGbk(e.bytes), e.sender);
                break;
            case ChatEffect::AddChatLine:
                m_share->AddChatLine(e.bytes, e.sender);
                break;
            case ChatEffect::FireChatText:
                if (m_share->pluginClient()) m_share->pluginClient()->OnChatText(e.bytes, e.sender);
                break;
        }
    }
}

void TFormPluginClient::closeEvent(QCloseEvent* event) {
    // The window stays until the hall releases the plug-in; closing asks to leave the table.
    event->ignore();
    // Once the share is finalized, a close does nothing more.
    if (m_share->finalized()) return;
    TCustomPluginClient* view = m_share->pluginClient();
    if (!view) return leaveTable();  // no game to protect
    // A question already on the table (the close confirmation itself, a kick, a vote) refuses
    // the close; the player answers it first.
    if (m_closeQuerying || m_dialog->busy()) return;
    const auto* own = m_share->ownUserInfo();
    CloseContext c;
    c.onlooker = own && own->IsPlayer == 0;
    c.canQuitAnytime = view->CanQuitAnytime();
    c.playing = m_share->playing();
    const MatchSettings& match = m_share->matchSettings();
    c.matchRoom = match.matchRoom();
    // Only a player of the match has rounds to play: mayLeaveMatch is also true for a player
    // outside the table, who would otherwise leave a running game unasked.
    c.matchAllowsLeaving =
        match.contains(m_share->ownUserId()) && match.mayLeaveMatch(m_share->ownUserId());
    c.roundsPlayed = match.roundsPlayed(m_share->ownUserId());
    c.roundsRequired = match.requiredRounds();
    c.scoreName = match.scoreName();
    c.goldName = match.goldName();
    // decideClose either allows leaving at once or supplies the warning text for the question.
    const CloseDecision d = decideClose(c);
    if (d.finalizeNow) return leaveTable();
    // The table's own dialog, answered as an event: nothing waits here. The 10 s running out
    // answers "no answer", which keeps the player at the table.
    DialogRequest r;
    r.title = QStringLiteral("警告");
    r.text = d.text;
    r.mode = DialogMode::Question;
    r.lifeCount = 10;
    // The answer comes later, and the share may have finalized in the meantime, so leaveTable runs
    // only if it has not.
    r.onAnswer = [this](const DialogAnswer& a) {
        m_closeQuerying = false;
        if (dialogAccepted(a.result) && !m_share->finalized()) leaveTable();
    };
    // open's result marks whether a question is pending; if it fails, the next close asks again.
    m_closeQuerying = m_dialog->open(std::move(r));
}

// Hides the window, stops the video, tells the share the window is hidden, then finalizes the
// share.
void TFormPluginClient::leaveTable() {
    hide();
    m_video->stop();
    m_share->setWindowVisible(false);
    m_share->Finalize();
}

void TFormPluginClient::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applySizeClass();
    // Without a game widget the places are anchored to the form's own rectangle, so they move on
    // each resize; with a game widget, eventFilter moves them instead.
    if (!m_gameWidget) moveVideoPlaces(m_video->shown());
}

bool TFormPluginClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_gameWidget &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        moveVideoPlaces(m_video->shown());
    return QWidget::eventFilter(watched, event);
}

// The column changes only when the size class changes. Small gives 240, large 340, anything else
// 290, each allowed 40 either way; for example, small gives 200 to 280 pixels.
void TFormPluginClient::applySizeClass() {
    const int cls = sizeClassFor(width(), height());
    if (cls == m_sizeClass) return;
    m_sizeClass = cls;
    // The right column narrows on a small window and widens on a large one.
    const int columnWidth = cls == kSizeClassSmall ? 240 : cls == kSizeClassLarge ? 340 : 290;
    m_column->setMinimumWidth(columnWidth - 40);
    m_column->setMaximumWidth(columnWidth + 40);
}

}  // namespace velmora::plugin
