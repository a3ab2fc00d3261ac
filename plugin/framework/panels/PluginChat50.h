#pragma once
// TPluginChat50: the table chat of the plug-in window: a broadcast memo over the history view,
// an input with its history list, and the emotion, screenshot, loudspeaker and say buttons.
//
// The share drives it with addLine(), showBroadcast(), setChatOff() and insertInput(); what
// the player sends goes out through the hooks (the share's SendChat and friends). Texts here
// are UTF-16; the share converts its GBK bytes at the boundary.

#include <QComboBox>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "plugin/framework/controls/LovelyButton.h"
#include "plugin/framework/controls/LovelyPanel.h"
#include "plugin/framework/controls/PictureView.h"
#include "plugin/framework/controls/PopupBox.h"
#include "plugin/framework/panels/ChatHistoryView.h"
#include "plugin/framework/services/chatline.h"
#include "plugin/framework/services/chatrules.h"
#include "plugin/framework/services/panelinterfaces.h"

namespace velmora::plugin {

class TPluginChat50 : public TLovelyPanel, public IPluginChatPanel {
    Q_OBJECT
public:
    // `clock` and `throttle` default to the steady clock and the process-wide throttle.
    explicit TPluginChat50(QWidget* parent = nullptr, const IClock* clock = nullptr,
                           ChatThrottle* throttle = nullptr);
    ~TPluginChat50() override;

    void setHooks(ChatPanelHooks hooks) override { m_hooks = std::move(hooks); }

    // --- Driven by the share ---
    void addLine(const QString& text, std::int64_t sender) override;
    void showBroadcast(const QString& text) override;
    void setChatOff(bool off) override;
    bool chatOff() const { return m_chatOff; }
    void insertInput(const QString& text, bool append) override;

    // --- Layout (the window sets these on resize) ---
    struct Spaces {
        int viewLeft = 5, viewTop = 2, viewRight = 7, viewBottom = 31;
        int inputLeft = 6, inputRight = 118, inputBottom = 4, inputHeight = 22;
        int shoutTop = 2, shoutLeft = 5, shoutRight = 4;
        int sayRight = 4, sayBottom = 4, shoutBtnRight = 48, shoutBtnBottom = 4;
        int screenRight = 72, screenBottom = 4, emotionRight = 96, emotionBottom = 4;
    };
    void setSpaces(const Spaces& s);
    const Spaces& spaces() const { return m_spaces; }
    void setViewColor(const QColor& c);
    void setFontColorType(int type) { m_fontColorType = type; }
    void setEmotionImages(const TImageList& images);

    // The say button and Enter.
    void send();
    // The emotion button: shows the picker above the input.
    void showEmotionPicker();

    // For the window and tests.
    ChatHistoryView* historyView() const { return m_view; }
    QTextEdit* broadcastMemo() const { return m_broadcast; }
    QComboBox* input() const { return m_input; }
    TLovelyButton* emotionButton() const { return m_emotionButton; }
    TLovelyButton* screenButton() const { return m_screenButton; }
    TLovelyButton* shoutButton() const { return m_shoutButton; }
    TLovelyButton* sayButton() const { return m_sayButton; }
    TPopupBox* emotionPicker() const { return m_pickerBox; }
    TPictureView* emotionView() const { return m_picker; }
    const ChatSendRule& sendRule() const { return *m_rule; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();
    void systemText(const QString& text);
    void refillHistory();

    ChatPanelHooks m_hooks;
    std::unique_ptr<IClock> m_ownClock;
    std::unique_ptr<ChatSendRule> m_rule;
    ChatHistoryView* m_view = nullptr;
    QTextEdit* m_broadcast = nullptr;
    QString m_broadcastText;
    QComboBox* m_input = nullptr;
    TLovelyButton* m_emotionButton = nullptr;
    TLovelyButton* m_screenButton = nullptr;
    TLovelyButton* m_shoutButton = nullptr;
    TLovelyButton* m_sayButton = nullptr;
    TPopupBox* m_pickerBox = nullptr;
    TPictureView* m_picker = nullptr;
    TImageList m_emotions;
    Spaces m_spaces;
    int m_viewTop = 2;
    bool m_chatOff = false;
    int m_fontColorType = 0;
};

}  // namespace velmora::plugin
