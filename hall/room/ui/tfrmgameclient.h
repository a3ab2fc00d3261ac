#pragma once
// The room window: title bar, splash, the tables panel, the right-hand panel with the member
// list and the chat, the exit, join and settings buttons. It owns the room session (socket,
// timers, GameClientCore) with the hall's services and the plug-in host, is the session's
// RoomView, and the shell's IRoomClient. The main
// window creates one and reuses it for every room; it is hidden, never destroyed, on leaving.
// The game plug-in of the player's table runs in GamePluginHost, which this window owns and
// serves as its PluginWindow (dialogs, the home page, the player's profile).

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "hall/room/pluginhost.h"
#include "hall/room/roomsession.h"
#include "hall/room/tablelist.h"
#include "hall/room/ui/roomhallservices.h"
#include "hall/room/ui/roomwebqueue.h"
#include "hall/widgets/hallseams.h"

class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeView;

namespace velmora::hall {

class MemberCardPanel;
class RoomChat;
class RoomChatPanel;
class RoomMemberModel;
class RoomMemberTree;
class TablesPage;

class TfrmGameClient : public QWidget, public RoomView, public IRoomClient, public PluginWindow {
    Q_OBJECT
public:
    // `http` replaces the web client (tests); empty: HttpRequest. `plugins` replaces the plug-in
    // host (not owned; tools); null: the window's own GamePluginHost. `context` is the hall this
    // room belongs to: its token, scramble key, player and addresses (not owned; it outlives the
    // window); null: the process-wide HallContext, as the program has it. Tests give each of
    // two windows its own to run two halls in one process.
    explicit TfrmGameClient(QWidget* parent = nullptr, RoomWebQueue::Http http = {},
                            PluginHost* plugins = nullptr, HallContext* context = nullptr);
    ~TfrmGameClient() override;

    QLabel* lblTitle;         // "  category->game->room"
    QPushButton* btnJoin;     // "加入"
    QPushButton* btnSetting;  // "设置"
    QPushButton* btnExit;     // "退出房间"
    QWidget* pnlDesk;         // the tables panel; the tables page goes in here
    QWidget* pnlRight;        // member list above, chat below
    QTreeView* ltvUserList;   // the members under their groups
    QWidget* pnlChat;
    RoomChatPanel* chatPanel;  // shouts, chat lines, tool bar and input
    QTextBrowser* webChat;     // the chat lines of chatPanel
    MemberCardPanel* pnlCard;  // the member card, floating over the window
    QWidget* pnlSplash;
    QLabel* lblSplash;

    RoomSession& session() { return *m_session; }
    GameClientCore& core() { return m_session->core(); }
    RoomMemberModel& memberModel() { return *m_model; }
    RoomMemberTree& memberTree() { return *m_tree; }
    RoomChat& chat() { return *m_chat; }
    // Fetches the shout strip now (getspeakurl), from the event loop.
    void GetSpeak();
    // The people at the player's table to the plug-in when their number changed (frames 9, 24).
    void LoadUserList();
    // A chat colour was picked: the profile is fetched again and the room's minimum gold checked.
    void colourPicked();
    // The member card of entry `entry` at `topLeft` (this window's coordinates).
    void showMemberCard(int entry, const QPoint& topLeft);
    // The member card of the member seated at `seat` of `table`, from a right click on the
    // seat's picture at `pagePoint` of the tables page.
    void seatCard(int table, int seat, const QPoint& pagePoint);
    RoomWebQueue& web() { return *m_web; }
    TablesPage& tablesPage() { return *m_tablesPage; }

    RoomHallServices& services() { return *m_services; }
    HallContext& context() const { return m_context; }
    // The window's own plug-in host (null when another host was given).
    GamePluginHost* pluginHost() { return m_host.get(); }

    // The settings button: TfrmGameSetting over a copy of thisGameSetting; OK keeps the copy.
    void btnSettingClick();
    // Fetches and applies profiles now (empty: every member); the list follows.
    void loadUserInfo(const QList<qint64>& ids);

    // IRoomClient
    bool bInGaming() const override;
    void DeletePluginClient() override;
    void btnExitClick() override;
    bool SendRoomCommand(const QString& line) override;
    void LoadUserInfo(qint64 userId) override;
    qint32 currentRoomId() const override;
    void LoadDesktop(const STRU_GAMEROOM& room) override;

    // RoomView
    void setCaptions(const QString& windowCaption, const QString& titleBar) override;
    void setSplashText(const QString& text) override;
    void setSplashVisible(bool visible) override;
    void setRoomEnabled(bool enabled) override;
    void prepareRoomView() override;
    void showMessage(const QString& text) override;
    void hideRoomWindow() override;
    void reloadTablesPage() override;
    void clearMemberList() override;
    void refreshMemberList() override;
    void refreshMemberStatus() override;
    void appendChat(const QString& html) override;

    // PluginWindow
    void showWebDialog(const QString& caption, const QString& url, int width, int height) override;
    void openHomePage(const QString& url) override;
    void refreshOwnProfile() override;
    void askLeaveSharedAddress(std::function<void()> leave) override;

signals:
    // The plug-in asked for an address in the hall's home page.
    void homePageRequested(const QString& url);
    // The room window was hidden (room left or closed): the main window hides its game tab.
    void roomWindowHidden();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void placeSplash();
    void applyColumnWidths();
    void showNextMessage();

    HallContext& m_context;
    RoomWebQueue* m_web = nullptr;
    std::unique_ptr<RoomHallServices> m_services;
    std::unique_ptr<GamePluginHost> m_host;  // declared before the session, which refers to it
    PluginHost* m_pluginHost = nullptr;
    std::unique_ptr<RoomSession> m_session;
    RoomMemberModel* m_model = nullptr;
    TablesPage* m_tablesPage = nullptr;  // in pnlDesk
    RoomMemberTree* m_tree = nullptr;
    SystemRoomClock m_chatClock;
    std::unique_ptr<RoomChat> m_chat;
    bool m_fetchingShouts = false;
    QStringList m_messages;  // shown one at a time from the event loop
    bool m_showingMessage = false;
};

// Deletes the "*.bmp" and "*.png" files (any letter case) directly in `folder`, nothing else:
// no sub-folders, no other kinds. Returns how many were deleted.
int DeletePlayerPictureFiles(const QString& folder);

}  // namespace velmora::hall
