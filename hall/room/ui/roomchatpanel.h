#pragma once
// The room chat below the member list: the shout strip ("divspeak"), the chat lines
// ("divchat"), the formatting tool bar (shout, faces, bold, italic, underline, colour, font,
// size) and the input line with its send button. The rules live in RoomChat; this panel shows
// what it is told and hands clicks on.

#include <QWidget>
#include <functional>

#include "hall/room/chatblock.h"
#include "hall/room/roomchat.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;

namespace velmora::hall {

class RoomChatPanel : public QWidget, public RoomChatView {
    Q_OBJECT
public:
    explicit RoomChatPanel(QWidget* parent = nullptr);

    // The chat core the send button drives; `shoutDialog` opens the shout page, `webDialog`
    // shows a page in a modal dialog.
    void attach(RoomChat* chat, std::function<void()> shoutDialog,
                std::function<void(const QString& url, int width, int height)> webDialog);

    QTextBrowser* divspeak;
    QTextBrowser* divchat;
    QToolButton* tbnSpeak;
    QToolButton* tbnChatFace;
    QToolButton* tbnChatBold;
    QToolButton* tbnChatItalic;
    QToolButton* tbnChatUnderline;
    QToolButton* tbnChatColor;
    QComboBox* cmbChatFont;
    QComboBox* cmbChatSize;
    QLineEdit* txtChatText;
    QPushButton* btnSend;

    ChatFormat format() const { return m_format; }
    // A room was entered: the block starts with its welcome; the shouts are cleared.
    void startPage(const QString& welcome);
    void appendChat(const QString& html);
    // The shout strip: shown with `html`, hidden when it is blank.
    void setShouts(const QString& html);
    // The send button or Enter.
    void sendClick();
    // "[IMG=" name "/IMG]" at the caret (a face picked).
    void insertFace(const QString& name);
    void setColour(const QString& colour);

signals:
    // A colour was picked from the colour menu (the room then checks the player's gold).
    void colourPicked();

public:
    // RoomChatView
    void setSendEnabled(bool enabled) override;
    bool animationShowing() const override;
    void playAnimation(const QString& relativePath) override;
    void askYesNo(const QString& question, std::function<void()> onYes) override;
    void showWebDialog(const QString& url, int width, int height) override;

private:
    void buildToolBar(QWidget* bar);
    void applyInputStyle();

    RoomChat* m_chat = nullptr;
    std::function<void()> m_shoutDialog;
    std::function<void(const QString&, int, int)> m_webDialog;
    ChatFormat m_format;
    ChatBlock m_block;
};

}  // namespace velmora::hall
