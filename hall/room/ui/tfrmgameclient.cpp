/*
 * Implements the room window. It builds the title bar, the tables page, the member list and the
 * chat column, and serves as the room's IRoomClient, RoomView and PluginWindow on top of a
 * RoomSession. The constructor assembles the parts in a fixed order: plug-in host, web queue, hall
 * services, session, member model and tree, layout, then chat. Anything built after the session
 * reaches the room state through core(). The core calls back through the RoomView methods, and
 * buttons, links and menus call into core(). Messages for the player are queued and shown one at a
 * time from the event loop. The session is destroyed before the rest of the window.
 */
#include "hall/room/ui/tfrmgameclient.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include "contract/PluginFrames.h"
#include "hall/foundation/localsettings.h"
#include "hall/foundation/web/httprequest.h"
#include "hall/room/roomchat.h"
#include "hall/room/ui/membercard.h"
#include "hall/room/ui/memberprofiles.h"
#include "hall/room/ui/roomchatpanel.h"
#include "hall/room/ui/roommembermodel.h"
#include "hall/room/ui/roommembertree.h"
#include "hall/room/ui/tablespage.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/tfrmgamesetting.h"
#include "hall/widgets/web/tfrmiedialog.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {
namespace {

// Default transport for the web queue when the caller passes none; it hands every argument to
// HttpRequest unchanged.
QString defaultHttp(const QString& url, const QString& method, const QString& form, int retries,
                    int timeoutMs) {
    return HttpRequest(url, method, form, retries, timeoutMs);
}

// Width in pixels of the member list and chat column while the room shows tables; prepareRoomView
// releases this width when the tables are hidden.
constexpr int kRightPanelWidth = 360;

}  // namespace

// Removes the .bmp and .png files directly inside folder, not in subfolders, and returns how many
// went. An empty or missing folder returns 0. A file that cannot be removed is logged and left out
// of the count, so the result can be lower than the number of matches.
int DeletePlayerPictureFiles(const QString& folder) {
    if (folder.isEmpty()) return 0;
    QDir dir(folder);
    if (!dir.exists()) return 0;
    dir.setNameFilters({QStringLiteral("*.bmp"), QStringLiteral("*.png")});
    // Without QDir::CaseSensitive the filters match "*.PNG" too. A symbolic link is removed
    // itself, never what it points to.
    dir.setFilter(QDir::Files | QDir::Hidden);
    int deleted = 0;
    for (const QFileInfo& file : dir.entryInfoList()) {
        if (QFile::remove(file.absoluteFilePath()))
            ++deleted;
        else
            qWarning("room: cannot delete %s", qPrintable(file.absoluteFilePath()));
    }
    return deleted;
}

TfrmGameClient::TfrmGameClient(QWidget* parent, RoomWebQueue::Http http, PluginHost* plugins,
                               HallContext* context)
    : QWidget(parent), m_context(context ? *context : HallContext::instance()) {
    // A host passed in is used as it is: m_host stays empty, so the attach call below is skipped
    // for it.
    if (plugins) {
        m_pluginHost = plugins;
    } else {
        PluginHostOptions options;
        // Deferred work of the host (releases, dialogs, registration) runs from the event loop;
        // a call posted to a window that is gone is dropped with it.
        options.post = [this](std::function<void()> task) {
            QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
        };
        options.download = [](const QString& url, const QString& file) {
            return DownloadFile(url, file);
        };
        // The window owns the host it builds; m_pluginHost points at whichever host is in use.
        m_host = std::make_unique<GamePluginHost>(std::move(options));
        m_pluginHost = m_host.get();
    }
    // The queue's hooks reach the core only when a request runs, after the session exists.
    RoomWebQueue::Hooks hooks;
    hooks.allMembers = [this] { return MembersInRoom(core().members()); };
    hooks.gameId = [this] { return core().thisroom().parent.id; };
    hooks.roomOpen = [this] { return core().thisroom().id != 0; };
    // Writes the reply into the member rows, redraws the list and the seats, then tells the core
    // which entries changed.
    hooks.profilesArrived = [this](const QString& reply, bool refreshList) {
        // The rows are written whatever the flag says; with it the plug-in's table list follows.
        const QList<int> updated = ApplyMemberProfiles(reply, core().members());
        m_model->refresh();
        m_tablesPage->syncTables();
        core().profilesApplied(updated);
        if (refreshList) LoadUserList();
    };
    // A profile lookup that fails is the web service's trouble, not the room connection's:
    // the rows stay as the broadcasts made them and the next lookup tries again. (Dropping a
    // healthy connection for it would only add a reconnect to the outage.)
    hooks.profilesFailed = [this] {
        qWarning("room: member profiles could not be fetched; the room stays connected");
        m_model->refresh();
    };
    // An empty Http falls back to defaultHttp. Parenting the queue to this window makes Qt delete
    // it with the window.
    m_web = new RoomWebQueue(http ? std::move(http) : RoomWebQueue::Http(defaultHttp),
                             std::move(hooks), this, &m_context);
    m_services = std::make_unique<RoomHallServices>(*m_web, &m_context);
    // The session must exist before anything below calls core(); the layout and the chat both do.
    m_session = std::make_unique<RoomSession>(static_cast<RoomView&>(*this), *m_services,
                                              *m_pluginHost, nullptr, &m_context);
    if (m_host) m_host->attach(core(), *this, *this);
    m_model = new RoomMemberModel(core().members(), this);
    m_tree = new RoomMemberTree(*m_model, core().members(), this, &m_context.CurrentUser);
    // Face number 7, for example, maps to AppPath + "face/7.png".
    m_tree->setFacePictures([this](int face) {
        return QIcon(m_context.AppPath + QStringLiteral("face/%1.png").arg(face));
    });
    // Queued so that the shout fetch never runs inside the service call that asked for it.
    m_services->onFetchShouts = [this] {
        QMetaObject::invokeMethod(this, &TfrmGameClient::GetSpeak, Qt::QueuedConnection);
    };
    // Runs before the chat is created, because RoomChat needs the chatPanel that buildLayout
    // makes.
    buildLayout();
    m_chat = std::make_unique<RoomChat>(core(), static_cast<RoomView&>(*this), *chatPanel,
                                        *m_pluginHost, m_chatClock);
    m_chat->install();
    connect(chatPanel, &RoomChatPanel::colourPicked, this, &TfrmGameClient::colourPicked);
    chatPanel->attach(
        m_chat.get(),
        [this] {
            // "喊话": the shout page in a dialog; the strip is fetched again when it closes.
            const HallContext& c = m_context;
            TfrmIEDialog dialog(
                this, [this] { GetSpeak(); }, this);
            dialog.setWindowTitle(QStringLiteral("喊话"));
            dialog.resize(400, 300);
            // For example, speakurl + "?token=" + Token + "&roomid=12" when the current room id is
            // 12.
            dialog.navigate(c.url(QStringLiteral("speakurl")) + QStringLiteral("?token=") +
                            c.Token + QStringLiteral("&roomid=") +
                            QString::number(currentRoomId()));
            dialog.exec();
        },
        [this](const QString& url, int width, int height) {
            TfrmIEDialog dialog(this, {}, this);
            dialog.resize(width, height);
            dialog.navigate(url);
            dialog.exec();
        });
}

// The room id is checked again after loadUserInfo, because the fetch and its hooks run first and
// the room may have closed in the meantime.
void TfrmGameClient::colourPicked() {
    // The player's profile is read again; a player whose gold fell below the room's minimum
    // leaves the room.
    if (currentRoomId() == 0) return;
    loadUserInfo({m_context.CurrentUser.UserID});
    // For example, with Gold 500 in a room whose roomgold is 1000, the player is told, any open
    // plug-in is closed, and the room closes.
    if (currentRoomId() == 0 || core().members().self().User.Gold >= core().thisroom().roomgold)
        return;
    showMessage(QStringLiteral("您的游戏币不足，不能进行游戏，请您转账或是充值后游戏！"));
    if (m_pluginHost->pluginOpen()) m_pluginHost->closePlugin();
    core().closeRoom();
}

// Entries at kSearched or above, and empty slots with UserID 0, get no card. The top-left point is
// clamped so the card fits inside the window; a window narrower than the card gives a bound of 0,
// which puts the card at the left edge.
void TfrmGameClient::showMemberCard(int entry, const QPoint& topLeft) {
    if (entry < 0 || entry >= RoomMembers::kSearched) return;
    const STRU_ROOMUSER& m = core().members().at(entry);
    if (m.User.UserID == 0) return;
    const HallContext& c = m_context;
    const QString url = c.url(QStringLiteral("userfaceurl")) + QStringLiteral("?token=") + c.Token +
                        QStringLiteral("&gid=") + QString::number(core().thisroom().parent.id) +
                        QStringLiteral("&roomid=") + QString::number(currentRoomId()) +
                        QStringLiteral("&temp=mouse&userid=") + QString::number(m.User.UserID);
    const QPoint inside(qBound(0, topLeft.x(), qMax(0, width() - MemberCardPanel::kWidth)),
                        qBound(0, topLeft.y(), qMax(0, height() - MemberCardPanel::kHeight)));
    pnlCard->open(url, inside, CardGameStatus(m));
}

// The player card of a seated member, from a right click on the seat's picture: at the click,
// 270 to the left of it near the right edge, 230 above it near the bottom, else 20 below it.
void TfrmGameClient::seatCard(int table, int seat, const QPoint& pagePoint) {
    // An empty seat has user id 0 and gives entry -1. Members whose status is 2 or lower get no
    // card either.
    const qint64 id = m_tablesPage->client().tables.seat(table, seat).userId;
    const int entry = id != 0 ? core().members().find(id) : -1;
    if (entry < 0 || core().members().at(entry).status <= 2) return;
    // The page fills the tables widget (no margins): its points are the widget's.
    const QPoint at = m_tablesPage->mapTo(this, pagePoint);
    constexpr int kNearEdge = 270;
    // Worked example: in a window 1000 by 700, a click at (800, 300) is 200 from the right edge,
    // so x = 530; it is 400 from the bottom, so y = 320.
    const int x = width() - at.x() < kNearEdge ? at.x() - 270 : at.x();
    const int y = height() - at.y() < kNearEdge ? at.y() - 230 : at.y() + 20;
    showMemberCard(entry, QPoint(x, y));
}

// Sends the current table list to the plug-in host.
void TfrmGameClient::LoadUserList() {
    m_pluginHost->sendTableListToPlugin();
}

// Returns at once when no room is open, when a fetch is already running, or when no getspeakurl is
// configured.
void TfrmGameClient::GetSpeak() {
    if (currentRoomId() == 0 || m_fetchingShouts) return;
    const HallContext& c = m_context;
    const QString url = c.url(QStringLiteral("getspeakurl"));
    if (url.isEmpty()) return;
    m_fetchingShouts = true;  // the request spins the event loop: one at a time
    QPointer<TfrmGameClient> self(this);
    const QString reply =
        HttpRequest(url + QStringLiteral("?roomid=") + QString::number(currentRoomId()) +
                        QStringLiteral("&gameid=") + QString::number(core().thisroom().gid),
                    QStringLiteral("get"), QString(), 2, 60000);
    // If the window was deleted while the request spun the event loop, no member may be touched.
    if (!self) return;
    m_fetchingShouts = false;
    // A failed fetch leaves the previous shouts.
    if (reply.isEmpty() && !chatPanel->divspeak->toHtml().isEmpty()) return;
    // The reply is trimmed and Base64-decoded as text. Decoding fails on anything else, and the
    // panel then keeps what it had.
    const auto html = protocol::TryBase64DecodeText(reply.trimmed());
    if (!html) {
        qWarning("room: the shouts are not Base64; the previous ones stay");
        return;
    }
    chatPanel->setShouts(*html);
    // The plug-in gets the shout frame only while it is open.
    if (m_pluginHost->pluginOpen())
        m_pluginHost->sendFrame(contract::buildShout(c.CurrentUser.UserID, ShoutForPlugin(*html)));
}

TfrmGameClient::~TfrmGameClient() {
    // The session's core refers to this window as its host: it goes first.
    m_session.reset();
}

// The body places the tables on the left, where they take all spare width, and the fixed right
// column on the right, split 3:2 between the member list and the chat. The card panel and the
// splash are children of the window outside every layout, so they are placed by hand.
void TfrmGameClient::buildLayout() {
    setObjectName(QStringLiteral("TfrmGameClient"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    auto* titleBar = new QHBoxLayout;
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    btnJoin = new QPushButton(QStringLiteral("加入"), this);
    btnJoin->setObjectName(QStringLiteral("btnJoin"));
    btnSetting = new QPushButton(QStringLiteral("设置"), this);
    btnSetting->setObjectName(QStringLiteral("btnSetting"));
    btnExit = new QPushButton(QStringLiteral("退出房间"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    titleBar->addWidget(lblTitle, 1);
    titleBar->addWidget(btnJoin);
    titleBar->addWidget(btnSetting);
    titleBar->addWidget(btnExit);
    outer->addLayout(titleBar);

    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    pnlDesk = new QWidget(this);
    pnlDesk->setObjectName(QStringLiteral("pnlDesk"));
    pnlDesk->setLayout(new QVBoxLayout);
    pnlDesk->layout()->setContentsMargins(0, 0, 0, 0);
    // The tables page is built from core(), so this method needs the session to exist already.
    m_tablesPage = new TablesPage(core(), *this, *m_services, *m_pluginHost, pnlDesk);
    pnlDesk->layout()->addWidget(m_tablesPage);
    connect(m_tablesPage, &TablesPage::seatCardRequested, this,
            [this](int table, int seat, const QPoint& at) { seatCard(table, seat, at); });
    pnlRight = new QWidget(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    auto* right = new QVBoxLayout(pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    ltvUserList = new QTreeView(pnlRight);
    ltvUserList->setObjectName(QStringLiteral("ltvUserList"));
    ltvUserList->setModel(m_tree);
    ltvUserList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ltvUserList->setSelectionMode(QAbstractItemView::SingleSelection);
    ltvUserList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ltvUserList->setRootIsDecorated(false);
    ltvUserList->setIndentation(0);
    ltvUserList->setItemsExpandable(false);
    ltvUserList->setIconSize(QSize(16, 16));
    ltvUserList->header()->setSectionsClickable(true);
    connect(ltvUserList->header(), &QHeaderView::sectionClicked, m_tree,
            &RoomMemberTree::clickColumn);
    // Every reset of the member model applies the widths again, so a gold column switched on or
    // off gets its width.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmGameClient::applyColumnWidths);
    ltvUserList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ltvUserList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A negative entry means the click hit no member row, and no card opens.
        const int entry = m_tree->entryAt(ltvUserList->indexAt(at));
        if (entry < 0) return;
        const QPoint y = ltvUserList->viewport()->mapTo(this, at);
        // The card opens 30 pixels left of the list's left edge, at the height of the click;
        // showMemberCard then clamps it into the window.
        showMemberCard(entry, QPoint(ltvUserList->mapTo(this, QPoint(0, 0)).x() - 30, y.y()));
    });
    // Group rows span the list and stay open.
    connect(m_tree, &QAbstractItemModel::modelReset, this, [this] {
        for (int g = 0; g < m_tree->rowCount(); ++g)
            ltvUserList->setFirstColumnSpanned(g, QModelIndex(), true);
        ltvUserList->expandAll();
    });
    pnlChat = new QWidget(pnlRight);
    pnlChat->setObjectName(QStringLiteral("pnlChat"));
    auto* chat = new QVBoxLayout(pnlChat);
    chat->setContentsMargins(0, 0, 0, 0);
    chatPanel = new RoomChatPanel(pnlChat);
    webChat = chatPanel->divchat;
    chat->addWidget(chatPanel);
    right->addWidget(ltvUserList, 3);
    right->addWidget(pnlChat, 2);
    body->addWidget(pnlDesk, 1);
    body->addWidget(pnlRight);
    outer->addLayout(body, 1);
    pnlRight->setFixedWidth(kRightPanelWidth);

    pnlCard = new MemberCardPanel(this);
    // Returns true when the window handled the link. An Other link returns false, so the card
    // panel deals with it.
    pnlCard->onLink = [this](const QString& link) {
        const CardLink l = ParseCardLink(link);
        switch (l.kind) {
            case CardLink::Kind::Invite:
                m_chat->invite(l.userId);
                return true;
            case CardLink::Kind::AddFriend:
                m_chat->addFriend(l.userId);
                return true;
            case CardLink::Kind::Dialog:
                chatPanel->showWebDialog(l.target, l.width, l.height);
                return true;
            case CardLink::Kind::Other:
                break;
        }
        return false;
    };

    pnlSplash = new QWidget(this);
    pnlSplash->setObjectName(QStringLiteral("pnlSplash"));
    pnlSplash->setAutoFillBackground(true);
    pnlSplash->setStyleSheet(
        QStringLiteral("#pnlSplash { border: 1px solid #7f9db9; background: #ffffff; }"));
    auto* splash = new QVBoxLayout(pnlSplash);
    lblSplash = new QLabel(pnlSplash);
    lblSplash->setAlignment(Qt::AlignCenter);
    splash->addWidget(lblSplash);
    // The splash has a fixed size of 305 by 41; placeSplash centres it.
    pnlSplash->resize(305, 41);
    pnlSplash->hide();

    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    connect(btnJoin, &QPushButton::clicked, this,
            [this] { m_tablesPage->client().seating.joinClick(); });
    connect(btnSetting, &QPushButton::clicked, this, [this] { btnSettingClick(); });
    // Sets the initial widths, before any model reset has happened.
    applyColumnWidths();
}

void TfrmGameClient::applyColumnWidths() {
    for (int c = 0; c < m_model->columnCount(); ++c)
        ltvUserList->setColumnWidth(c, m_model->columnWidth(c));
}

void TfrmGameClient::placeSplash() {
    // Centring example: a window of 800 by 600 puts the panel at (247, 279), because integer
    // division drops the halves.
    pnlSplash->move((width() - pnlSplash->width()) / 2, (height() - pnlSplash->height()) / 2);
    // Raised so the splash sits above the layout widgets, which were created before it.
    pnlSplash->raise();
}

void TfrmGameClient::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSplash();
}

// Closing the window closes any open room first. The close is always accepted.
void TfrmGameClient::closeEvent(QCloseEvent* event) {
    if (currentRoomId() != 0) core().closeRoom();
    event->accept();
}

void TfrmGameClient::btnSettingClick() {
    TfrmGameSetting dialog(this, &m_context);
    dialog.sGameSetting = core().thisGameSetting();
    dialog.LoadSetting();
    // Only a dialog result of 1 (Accepted) writes the edited setting back to the core.
    if (dialog.exec() == 1) core().setGameSetting(dialog.sGameSetting);
}

// The false flag means the plug-in's table list is not resent when the profiles arrive. runNow
// starts the queued request immediately.
void TfrmGameClient::loadUserInfo(const QList<qint64>& ids) {
    m_web->fetchProfiles(ids, false);
    m_web->runNow();
}

// --- IRoomClient

bool TfrmGameClient::bInGaming() const {
    return m_session->core().bInGaming;
}

void TfrmGameClient::DeletePluginClient() {
    m_pluginHost->closePlugin();
}

void TfrmGameClient::btnExitClick() {
    core().requestExit();
}

// Example: "1203|abc" sends command 1203 with body "abc", and "5|" sends an empty body. A line
// without a bar, a line starting with a bar, or a non-numeric command is refused. The call is
// refused as well when no room is open, the core is not connected, or bQuit is set.
bool TfrmGameClient::SendRoomCommand(const QString& line) {
    if (currentRoomId() == 0 || !core().connected() || core().bQuit()) return false;
    // "command|body", as the hall's pages ask for it.
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    bool ok = false;
    const qint32 command = line.left(bar).toInt(&ok);
    if (bar <= 0 || !ok) {
        qWarning("room: command line without a command number refused: %s",
                 qPrintable(line.left(40)));
        return false;
    }
    core().SendData(command, line.mid(bar + 1));
    return true;
}

void TfrmGameClient::LoadUserInfo(qint64 userId) {
    // Ids of zero or below are ignored.
    if (userId > 0) loadUserInfo({userId});
}

qint32 TfrmGameClient::currentRoomId() const {
    return m_session->core().thisroom().id;
}

void TfrmGameClient::LoadDesktop(const STRU_GAMEROOM& room) {
    // The window is shown before the core loads the room.
    show();
    core().LoadDesktop(room);
}

// --- RoomView

void TfrmGameClient::setCaptions(const QString& windowCaption, const QString& titleBar) {
    setWindowTitle(windowCaption);
    lblTitle->setText(titleBar);
}

void TfrmGameClient::setSplashText(const QString& text) {
    lblSplash->setText(text);
}

void TfrmGameClient::setSplashVisible(bool visible) {
    pnlSplash->setVisible(visible);
    if (visible) placeSplash();
}

void TfrmGameClient::setRoomEnabled(bool enabled) {
    pnlDesk->setEnabled(enabled);
    pnlRight->setEnabled(enabled);
    btnJoin->setEnabled(enabled);
}

void TfrmGameClient::prepareRoomView() {
    const STRU_GAMEROOM& room = core().thisroom();
    // The gold column appears only when goldmultiple is at least 1. The widths are then applied
    // again for the new columns.
    m_model->setGoldColumn(room.goldmultiple >= 1);
    applyColumnWidths();
    chatPanel->startPage(room.welcome);
    if (m_chat) m_chat->reset();
    ltvUserList->setVisible(room.showuserinfo);
    // Without tables the right-hand panel takes the whole window.
    pnlDesk->setVisible(room.showdesk);
    // The tables page is reloaded only when the room shows its tables.
    if (room.showdesk) m_tablesPage->reload();
    // When the tables come back, the right column returns to its fixed width.
    if (room.showdesk)
        pnlRight->setFixedWidth(kRightPanelWidth);
    else {
        pnlRight->setMinimumWidth(0);
        pnlRight->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TfrmGameClient::showMessage(const QString& text) {
    // Shown from the event loop, not inside the handler that asked: a modal box runs its own
    // event loop, and the core must not be re-entered halfway through a packet.
    m_messages.append(text);
    // Every message queues one call. A call that finds a loop already showing messages returns,
    // and that loop shows its text.
    QMetaObject::invokeMethod(this, &TfrmGameClient::showNextMessage, Qt::QueuedConnection);
}

// While a hint box is open, messages queued in its event loop are appended and picked up by this
// while loop. If the window is deleted during a box, the method returns without touching any
// member.
void TfrmGameClient::showNextMessage() {
    if (m_showingMessage) return;  // the running loop below shows it
    m_showingMessage = true;
    QPointer<TfrmGameClient> self(this);
    while (!m_messages.isEmpty()) {
        // A hidden window cannot own the box, so its parent does.
        ShowHint(isVisible() ? this : parentWidget(), m_messages.takeFirst());
        if (!self) return;
    }
    m_showingMessage = false;
}

void TfrmGameClient::hideRoomWindow() {
    hide();
    // Listeners are told only after the window is hidden.
    emit roomWindowHidden();
}

void TfrmGameClient::reloadTablesPage() {
    m_tablesPage->reload();
}

void TfrmGameClient::clearMemberList() {
    m_model->clear();
}

void TfrmGameClient::refreshMemberList() {
    m_model->refresh();
    // The seats are synced after the list so they show the same member rows.
    m_tablesPage->syncTables();
}

void TfrmGameClient::refreshMemberStatus() {
    m_model->refreshStatus();
    m_tablesPage->syncTables();
}

void TfrmGameClient::appendChat(const QString& html) {
    chatPanel->appendChat(html);
}

// --- PluginWindow

void TfrmGameClient::showWebDialog(const QString& caption, const QString& url, int width,
                                   int height) {
    // Owned by the room window: the plug-in's form has no window of its own here yet.
    TfrmIEDialog dialog(this, {}, this);
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    // Width and height are each clamped to 1..4096; for example, 0 by 5000 becomes 1 by 4096.
    dialog.resize(qBound(1, width, 4096), qBound(1, height, 4096));
    dialog.navigate(url);
    dialog.exec();
}

void TfrmGameClient::openHomePage(const QString& url) {
    emit homePageRequested(url);
}

void TfrmGameClient::refreshOwnProfile() {
    // Uses the same fetch as loadUserInfo, so the plug-in's table list is not resent.
    loadUserInfo({m_context.CurrentUser.UserID});
}

void TfrmGameClient::askLeaveSharedAddress(std::function<void()> leave) {
    // The leave callback is handed to the chat panel together with the question.
    chatPanel->askYesNo(QStringLiteral("当前桌有人使用同一IP，您要退出游戏吗？"), std::move(leave));
}

}  // namespace velmora::hall
