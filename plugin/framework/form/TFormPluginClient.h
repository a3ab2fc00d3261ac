#pragma once
// TFormPluginClient: the plug-in's window. It owns the table session (TPluginShare50) and frames
// the game view: the game's widget on the left, the member list over the table chat on the
// right. The share reaches the two panels through its sinks; the panels reach the share through
// their hooks. Closing the window ends the session (after a confirmation while a game runs);
// the hall then releases the plug-in, which destroys this form.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "contract/PluginFrames.h"
#include "plugin/framework/form/memberwebpane.h"
#include "plugin/framework/pluginshare.h"
#include "plugin/framework/services/windowrules.h"

class QSplitter;
class QSystemTrayIcon;
class QToolButton;

namespace velmora::plugin {

class TPluginShare50;
class TPluginChat50;
class TPluginUser50;
class TPluginOption50;
class TPluginDialog50;
class MemberMenuView;
class BossKey;
class TableVideo;

class TFormPluginClient : public QWidget, public IPluginClientForm {
    Q_OBJECT
public:
    explicit TFormPluginClient(QWidget* parent = nullptr);
    ~TFormPluginClient() override;

    // --- IPluginClientForm ---
    IPluginShare* share() override;
    void setCaption(const QByteArray& captionGbk) override;
    void show() override;
    void bringToFront() override;
    std::uint64_t windowHandle() const override;

    TPluginShare50* share50() const { return m_share.get(); }
    TPluginChat50* chatPanel() const { return m_chat; }
    TPluginUser50* userPanel() const { return m_user; }
    TPluginOption50* optionPanel() const { return m_options; }
    QToolButton* optionButton() const { return m_optionButton; }
    QToolButton* topicButton() const { return m_topicButton; }
    QToolButton* screenButton() const { return m_screenButton; }
    QToolButton* inviteButton() const { return m_inviteButton; }
    QToolButton* exitButton() const { return m_exitButton; }
    TPluginDialog50* dialogPanel() const { return m_dialog; }

    // Topic: the next of the three table backgrounds, kept in the player's ini file.
    void nextTopic();
    // Invite: asks the hall to invite players to this table.
    void invite();
    // Screenshot: the window as a PNG in the screenshot folder (the desktop unless set) under a
    // name no earlier shot has; the path goes into the chat. Empty when it could not be saved.
    QString takeScreenshot();
    void setScreenshotFolder(const QString& folder) { m_screenshotFolder = folder; }

    // Boss key (Alt+W): hides the hall and this window behind a tray icon, and back.
    void pressBossKey();
    BossKey& bossKey() { return *m_bossKey; }

    // The three places of the video pictures (the player's, the next seat's, the one after),
    // 140 x 140, off-screen until the video control puts a member's panel there.
    QWidget* videoPlace(int index) const { return m_videoPlaces.at(std::size_t(index)); }
    TableVideo* tableVideo() const { return m_video.get(); }
    // Where the game view shows seat `seat`'s picture: the top left of a 140 x 140 place, in
    // the game widget's coordinates. Without one the places go to the game area's corners.
    void setVideoAnchor(std::function<QPoint(int seat)> anchor);
    // Told, by seat, which seats' places hold a picture whenever that changes (the game view
    // keeps its marks off the covered picture frames).
    void setVideoSeatsObserver(std::function<void(const std::array<bool, 3>& bySeat)> observer);

    // The options panel, filled from the player's ini file.
    void showOptions();

    // PopupUserMenu: the member menu for `memberId` at `globalPos`, its items by the player's
    // rights and the member's record; a click on an item arrives in memberMenuClicked.
    void popupMemberMenu(std::int64_t memberId, const QPoint& globalPos);
    void memberMenuClicked(int item);
    MemberMenuView* memberMenu() const { return m_menu; }

    // The game's view goes into the left part of the window (the form takes ownership).
    void setGameWidget(QWidget* widget);

    // The member web pane; null (the default) leaves the column without one.
    void setMemberWebPane(std::unique_ptr<IMemberWebPane> pane);
    // The pane from libvelmora-webpane.so in `folder` (ending in "/"). Only a desktop process
    // that set the web engine up before its QApplication (shared GL contexts) can run one; else,
    // or when the module is missing or refuses, the column stays without a pane and the log
    // says why once. The session's start does this with the plug-in's own folder.
    bool loadMemberWebPane(const QString& folder);
    IMemberWebPane* memberWebPane() const { return m_pane.get(); }
    // The selected member's page into the pane, unless it shows him already (`force`: anyway).
    void refreshMemberPane(bool force = false);

    // SendChat: a line the player typed, through the chat rules (duty, actions, cut, frame).
    void sendChat(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ChatSink;
    class MemberSink;

    void leaveTable();
    // OK of the options panel: the boxes into the player's ini file, then the share and the
    // game view read them again.
    void acceptOptions();
    // Frame 16: scores, gold and the win, loss and draw counts into the members, the summaries
    // into the chat.
    void applyResult(const contract::Scores& scores);
    void applySizeClass();
    // The share's Initialize is done: video for a seated player when the room has it.
    void sessionStarted();
    void placeVideoPictures();
    // The places that hold a picture at their seat's anchor, the others off-screen.
    void moveVideoPlaces(const std::array<bool, 3>& shown);
    QPoint videoAnchor(int place) const;
    void hideVideoPlaceOf(const contract::STRU_PLUGIN_USERINFO& member);
    void hideHallWindows();
    void showHallWindows();

    std::unique_ptr<TPluginShare50> m_share;
    QSplitter* m_split = nullptr;
    QWidget* m_column = nullptr;
    TPluginUser50* m_user = nullptr;
    TPluginChat50* m_chat = nullptr;
    TPluginOption50* m_options = nullptr;
    MemberMenuView* m_menu = nullptr;
    std::int64_t m_menuMember = 0;
    QToolButton* m_optionButton = nullptr;
    QToolButton* m_topicButton = nullptr;
    QToolButton* m_screenButton = nullptr;
    QToolButton* m_inviteButton = nullptr;
    QToolButton* m_exitButton = nullptr;
    TPluginDialog50* m_dialog = nullptr;
    QString m_screenshotFolder;
    std::unique_ptr<BossKey> m_bossKey;
    QSystemTrayIcon* m_tray = nullptr;
    std::vector<QPointer<QWidget>> m_hiddenByBossKey;
    std::array<QWidget*, 3> m_videoPlaces{};
    std::unique_ptr<TableVideo> m_video;
    std::function<QPoint(int seat)> m_videoAnchor;
    std::function<void(const std::array<bool, 3>&)> m_videoSeatsObserver;
    QPointer<QWidget> m_gameWidget;
    std::unique_ptr<ChatSink> m_chatSink;
    std::unique_ptr<MemberSink> m_memberSink;
    std::unique_ptr<IMemberWebPane> m_pane;
    MemberPaneState m_paneState;
    bool m_paneLoadTried = false;
    bool m_closeQuerying = false;  // the close confirmation is on the table
    int m_sizeClass = 0;
};

}  // namespace velmora::plugin
