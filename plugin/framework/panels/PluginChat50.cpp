/*
 * Builds and drives the chat panel: a history view, a broadcast strip shown above it on demand, an
 * editable combo box as input listing past sent lines, and four picture buttons. Every send goes
 * through ChatSendRule, which turns the input text and the silenced state into one verdict: send,
 * clear history, refuse or do nothing. Outside actions (sending, sender names, system text,
 * screenshots, shouts) go through the m_hooks callbacks, and each one is checked before it is
 * called. Child geometry is recomputed from m_spaces and m_viewTop on every resize, spaces change
 * or broadcast change.
 */
#include "plugin/framework/panels/PluginChat50.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>

#include "plugin/framework/panels/PluginPictures.h"
#include "plugin/framework/services/emotions.h"
#include "plugin/framework/services/panelrules.h"

namespace velmora::plugin {

TPluginChat50::TPluginChat50(QWidget* parent, const IClock* clock, ChatThrottle* throttle)
    : TLovelyPanel(parent) {
    // Without a given clock a SteadyClock is owned here, because the rule receives the clock by
    // reference. Without a given throttle the process-wide one is shared.
    if (!clock) {
        m_ownClock = std::make_unique<SteadyClock>();
        clock = m_ownClock.get();
    }
    m_rule =
        std::make_unique<ChatSendRule>(*clock, throttle ? *throttle : ChatThrottle::processWide());
    resize(300, 350);
    setPicture(pluginPicture(QStringLiteral("chatback.png")));
    setCenter(16, 16);

    m_view = new ChatHistoryView(this);
    m_broadcast = new QTextEdit(this);
    m_broadcast->setReadOnly(true);
    m_broadcast->setFrameShape(QFrame::NoFrame);
    m_broadcast->setStyleSheet(QStringLiteral("QTextEdit { background: #%1; color: #%2; }")
                                   .arg(colourToRgb(6800778), 6, 16, QLatin1Char('0'))
                                   .arg(colourToRgb(102), 6, 16, QLatin1Char('0')));
    m_broadcast->hide();

    m_input = new QComboBox(this);
    m_input->setEditable(true);
    // With no completer and NoInsert, the item list holds only the send history that refillHistory
    // loads; typed text is never added to it.
    m_input->setCompleter(nullptr);
    m_input->setMaxVisibleItems(6);
    m_input->setInsertPolicy(QComboBox::NoInsert);
    m_input->lineEdit()->setMaxLength(kInputMaxChars);
    // Enter is taken here: the combo box would hand an unhandled Enter to its line edit a
    // second time.
    m_input->lineEdit()->installEventFilter(this);

    auto button = [this](const QString& picture, QSize cell, const QString& hint) {
        auto* b = new TLovelyButton(this);
        b->setImages(pluginImages(picture, cell));
        b->setToolTip(hint);
        return b;
    };
    m_emotionButton =
        button(QStringLiteral("btn_emotion.png"), QSize(22, 22), QStringLiteral("表情"));
    m_screenButton =
        button(QStringLiteral("btn_screen.png"), QSize(22, 22), QStringLiteral("截图"));
    m_shoutButton = button(QStringLiteral("btn_shout.png"), QSize(22, 22), QStringLiteral("喇叭"));
    m_sayButton = button(QStringLiteral("btn_say.png"), QSize(40, 22), QStringLiteral("发送"));
    connect(m_emotionButton, &TLovelyButton::clicked, this, &TPluginChat50::showEmotionPicker);
    connect(m_screenButton, &TLovelyButton::clicked, this, [this] {
        if (m_hooks.takeScreenshot) m_hooks.takeScreenshot();
    });
    connect(m_shoutButton, &TLovelyButton::clicked, this, [this] {
        if (m_hooks.requestShout) m_hooks.requestShout();
    });
    connect(m_sayButton, &TLovelyButton::clicked, this, &TPluginChat50::send);
    setEmotionImages(plugin::emotionImages());
    layoutChildren();
}

TPluginChat50::~TPluginChat50() = default;

void TPluginChat50::setEmotionImages(const TImageList& images) {
    m_emotions = images;
    m_view->setEmotionImages(images);
}

void TPluginChat50::setSpaces(const Spaces& s) {
    m_spaces = s;
    // While a broadcast is shown, the view's top stays below the strip. The new viewTop is used
    // once the strip is hidden.
    m_viewTop = m_broadcast->isVisible() ? m_viewTop : s.viewTop;
    layoutChildren();
}

void TPluginChat50::setViewColor(const QColor& c) {
    m_view->setStyleSheet(QStringLiteral("QTextBrowser { background: %1; }").arg(c.name()));
}

bool TPluginChat50::eventFilter(QObject* watched, QEvent* event) {
    // Enter is consumed even while chat is off, so it never reaches the line edit.
    if (watched == m_input->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!m_chatOff) send();
            return true;
        }
    }
    return TLovelyPanel::eventFilter(watched, event);
}

void TPluginChat50::resizeEvent(QResizeEvent* event) {
    TLovelyPanel::resizeEvent(event);
    layoutChildren();
}

void TPluginChat50::layoutChildren() {
    const Spaces& s = m_spaces;
    const int w = width(), h = height();
    // Sizes are clamped at zero, so a panel smaller than its margins gives empty geometry, not
    // negative geometry.
    m_view->setGeometry(s.viewLeft, m_viewTop, std::max(0, w - s.viewLeft - s.viewRight),
                        std::max(0, h - m_viewTop - s.viewBottom));
    m_input->setGeometry(s.inputLeft, h - s.inputBottom - s.inputHeight,
                         std::max(0, w - s.inputLeft - s.inputRight), s.inputHeight);
    // Buttons keep their own size and are anchored by their right and bottom margins.
    auto place = [w, h](TLovelyButton* b, int right, int bottom) {
        b->move(w - right - b->width(), h - bottom - b->height());
    };
    place(m_sayButton, s.sayRight, s.sayBottom);
    place(m_shoutButton, s.shoutBtnRight, s.shoutBtnBottom);
    place(m_screenButton, s.screenRight, s.screenBottom);
    place(m_emotionButton, s.emotionRight, s.emotionBottom);
    if (m_broadcast->isVisible())
        m_broadcast->setFixedWidth(std::max(0, w - s.shoutLeft - s.shoutRight));
}

void TPluginChat50::addLine(const QString& text, std::int64_t sender) {
    // Kinds 3 to 5 and every value outside 0..11 are shown as members' lines.
    const bool kind = sender >= 0 && sender <= 11 && (sender < 3 || sender > 5);
    ChatSenderInfo info;
    if (!kind) {
        if (m_hooks.sender) info = m_hooks.sender(sender);
        if (info.displayName.isEmpty()) info.displayName = QStringLiteral("<%1>").arg(sender);
    }
    const ChatLineStyle style = styleChatLine(text, sender, m_fontColorType, info);
    m_view->appendLine(style.text, style.colour);
}

void TPluginChat50::showBroadcast(const QString& text) {
    const QString shown = normaliseBroadcast(text);
    if (shown.isEmpty()) {
        m_broadcastText.clear();
        m_broadcast->clear();
        m_broadcast->hide();
        m_viewTop = m_spaces.viewTop;
        layoutChildren();
        return;
    }
    // Repeating the text already on show does nothing, which avoids a relayout.
    if (shown == m_broadcastText && m_broadcast->isVisible()) return;
    m_broadcastText = shown;
    m_broadcast->setPlainText(shown);
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    // Height is one text line per newline plus one, times the font height, plus 5, capped by the
    // room between shoutTop and viewBottom less 20, and never negative. For example, 2 lines at a
    // font height of 14 give 33 when that fits.
    const int memoHeight =
        std::max(0, std::min(height() - m_spaces.shoutTop - m_spaces.viewBottom - 20,
                             lines * fontMetrics().height() + 5));
    m_broadcast->setGeometry(m_spaces.shoutLeft, m_spaces.shoutTop,
                             std::max(0, width() - m_spaces.shoutLeft - m_spaces.shoutRight),
                             memoHeight);
    m_broadcast->show();
    m_broadcast->raise();
    // The history view starts one pixel below the strip.
    m_viewTop = memoHeight + m_spaces.shoutTop + 1;
    layoutChildren();
}

void TPluginChat50::setChatOff(bool off) {
    m_chatOff = off;
    // The screenshot button is left as it is. Enter is blocked by the m_chatOff check in
    // eventFilter.
    m_emotionButton->setEnabled(!off);
    m_shoutButton->setEnabled(!off);
    m_sayButton->setEnabled(!off);
}

void TPluginChat50::insertInput(const QString& text, bool append) {
    QLineEdit* edit = m_input->lineEdit();
    // Without append, the whole input is selected first, so insert replaces it.
    if (!append) edit->selectAll();
    edit->insert(text);
    if (m_input->isVisible()) m_input->setFocus();
}

void TPluginChat50::systemText(const QString& text) {
    if (m_hooks.systemText)
        m_hooks.systemText(text);
    else
        addLine(text, 8);
}

void TPluginChat50::send() {
    // A missing silenced hook counts as not silenced.
    const bool silenced = m_hooks.silenced && m_hooks.silenced();
    const ChatSendDecision d = m_rule->decide(m_input->currentText(), silenced);
    switch (d.verdict) {
        case ChatSendVerdict::Nothing:
            return;
        case ChatSendVerdict::ClearHistory:
            m_view->clear();
            m_input->setEditText(QString());
            return;
        case ChatSendVerdict::Silenced:
            systemText(kSilencedText);
            return;
        case ChatSendVerdict::Duplicate:
            systemText(kDuplicateText);
            return;
        case ChatSendVerdict::Send:
            break;
    }
    if (m_hooks.sendLine) m_hooks.sendLine(d.text);
    // The rule records the sent text, and the combo's list is then reloaded from the rule's
    // history.
    m_rule->sent(d.text);
    refillHistory();
    m_input->setEditText(QString());
}

void TPluginChat50::refillHistory() {
    // Signals are blocked so that clearing and refilling does not emit index or text changes.
    // Index -1 leaves no entry selected.
    m_input->blockSignals(true);
    m_input->clear();
    m_input->addItems(m_rule->history().entries());
    m_input->setCurrentIndex(-1);
    m_input->blockSignals(false);
}

void TPluginChat50::showEmotionPicker() {
    // Nothing happens without emotion images. The picker box is built on first use and reused
    // afterwards.
    if (m_emotions.isNull()) return;
    if (!m_picker) {
        m_pickerBox = new TPopupBox(window());
        m_picker = new TPictureView(m_pickerBox);
        m_picker->setImages(m_emotions);
        m_picker->setGrid(m_emotions.cellSize(), 2, 15, 6);
        m_picker->setHintProvider(&emotionHintName);
        m_picker->move(1, 1);
        m_pickerBox->resize(m_picker->size() + QSize(2, 2));
        connect(m_picker, &TPictureView::clicked, this, [this](int index) {
            m_input->lineEdit()->insert(emotionCode(index));
            m_pickerBox->close();
            m_input->setFocus();
        });
    }
    m_input->setFocus();
    // Just above the input, its right edge at the history view's right edge.
    const QPoint viewRight = m_view->geometry().topRight();
    const QPoint anchor = mapTo(window(), QPoint(viewRight.x() + 1, m_input->y()));
    m_pickerBox->popup(QPoint(std::max(0, anchor.x() - m_pickerBox->width()),
                              std::max(0, anchor.y() - m_pickerBox->height())),
                       m_input);
}

}  // namespace velmora::plugin
