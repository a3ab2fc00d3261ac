/*
 * Builds the room chat widgets and keeps the sending format in m_format, which the tool bar edits
 * and applyInputStyle mirrors on the input line. Chat lines accumulate in m_block, and divchat is
 * given the whole HTML again on every change. Sending goes through the RoomChat core passed to
 * attach, so until attach is called the send button does nothing. The RoomChatView calls that open
 * dialogs are posted to the event loop and dropped if the panel is gone by the time they run.
 */
#include "hall/room/ui/roomchatpanel.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "hall/foundation/hallcontext.h"
#include "hall/widgets/tfrmflashplayer.h"

namespace velmora::hall {
namespace {

const char16_t* const kFonts[] = {u"宋体",
                                  u"黑体",
                                  u"隶书",
                                  u"楷体_GB2312",
                                  u"仿宋_GB2312",
                                  u"幼圆",
                                  u"Arial",
                                  u"Courier New",
                                  u"Georgia",
                                  u"Times New",
                                  u"Verdana",
                                  u"Elephant",
                                  u"Times New Roman",
                                  u"impact",
                                  u"system",
                                  u"Latha",
                                  u"Tahoma",
                                  u"Webdings",
                                  u"Wingdings",
                                  u"Wingdings 2",
                                  u"Wingdings 3"};
// The font sizes offered; the panel starts on 12.
const char* const kSizes[] = {"8", "9", "10", "12", "14", "16", "18"};
const char* const kColours[] = {"#000000", "#808080", "#800000", "#ff0000", "#ff8000", "#808000",
                                "#008000", "#00a0a0", "#0000ff", "#000080", "#800080", "#ff00ff",
                                "#996633", "#339966", "#3366cc", "#cc3366"};

// A 16 by 16 pixmap filled with the colour and outlined by the painter's default pen. It is used
// both in the colour menu and on the colour button.
QIcon swatch(const QString& colour) {
    QPixmap p(16, 16);
    p.fill(QColor(colour));
    QPainter(&p).drawRect(0, 0, 15, 15);
    return QIcon(p);
}

}  // namespace

RoomChatPanel::RoomChatPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlRoomChat"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    divspeak = new QTextBrowser(this);
    divspeak->setObjectName(QStringLiteral("divspeak"));
    // Clicking a link does not replace the shown page.
    divspeak->setOpenLinks(false);
    divspeak->setMaximumHeight(48);
    divspeak->setStyleSheet(
        QStringLiteral("QTextBrowser { background: #fff8e0; border: 1px solid #e0c070; }"));
    // Stays hidden until setShouts receives non-blank HTML.
    divspeak->hide();
    divchat = new QTextBrowser(this);
    divchat->setObjectName(QStringLiteral("divchat"));
    divchat->setOpenLinks(false);
    // The page's keys: no context menu (right buttons are swallowed).
    divchat->setContextMenuPolicy(Qt::NoContextMenu);
    auto* bar = new QWidget(this);
    buildToolBar(bar);
    auto* input = new QHBoxLayout;
    txtChatText = new QLineEdit(this);
    txtChatText->setObjectName(QStringLiteral("txtChatText"));
    // Typed or inserted text is capped at the chat core's input limit.
    txtChatText->setMaxLength(RoomChat::kMaxInput);
    btnSend = new QPushButton(QStringLiteral("发送(&S)"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    input->addWidget(txtChatText, 1);
    input->addWidget(btnSend);
    layout->addWidget(divspeak);
    layout->addWidget(divchat, 1);
    layout->addWidget(bar);
    layout->addLayout(input);
    // The button and Enter share sendClick, which itself refuses to send while the button is
    // disabled.
    connect(btnSend, &QPushButton::clicked, this, &RoomChatPanel::sendClick);
    connect(txtChatText, &QLineEdit::returnPressed, this, &RoomChatPanel::sendClick);
}

void RoomChatPanel::buildToolBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    // Only bold, italic and underline are checkable; shout, face and colour act on a click or open
    // a menu.
    auto tool = [bar, row](const char* name, const QString& text, bool checkable) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(text);
        b->setCheckable(checkable);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    tbnSpeak = tool("tbnSpeak", QStringLiteral("喊话"), false);
    tbnChatFace = tool("tbnChatFace", QStringLiteral("表情"), false);
    tbnChatBold = tool("tbnChatBold", QStringLiteral("粗体"), true);
    tbnChatItalic = tool("tbnChatItalic", QStringLiteral("斜体"), true);
    tbnChatUnderline = tool("tbnChatUnderline", QStringLiteral("下划线"), true);
    tbnChatColor = tool("tbnChatColor", QStringLiteral("颜色"), false);
    cmbChatFont = new QComboBox(bar);
    cmbChatFont->setObjectName(QStringLiteral("cmbChatFont"));
    for (const char16_t* f : kFonts) cmbChatFont->addItem(QString::fromUtf16(f));
    cmbChatSize = new QComboBox(bar);
    cmbChatSize->setObjectName(QStringLiteral("cmbChatSize"));
    for (const char* s : kSizes) cmbChatSize->addItem(QLatin1String(s));
    // This is set before the size handler is connected below, so the starting choice does not pass
    // through that handler.
    cmbChatSize->setCurrentText(QStringLiteral("12"));
    row->addWidget(cmbChatFont, 1);
    row->addWidget(cmbChatSize);

    // The face picker: the pictures of desktop/chatface/ beside the program.
    auto* faces = new QMenu(tbnChatFace);
    // A missing folder gives an empty face menu. Faces are listed by file name, and each action
    // inserts its base name, so a.gif becomes [IMG=a/IMG].
    const QDir dir(HallContext::instance().AppPath + QStringLiteral("desktop/chatface"));
    for (const QFileInfo& f :
         dir.entryInfoList({QStringLiteral("*.gif")}, QDir::Files, QDir::Name)) {
        const QString name = f.completeBaseName();
        faces->addAction(QIcon(f.absoluteFilePath()), name, this,
                         [this, name] { insertFace(name); });
    }
    tbnChatFace->setMenu(faces);
    tbnChatFace->setPopupMode(QToolButton::InstantPopup);
    auto* colours = new QMenu(tbnChatColor);
    for (const char* c : kColours) {
        const QString colour = QLatin1String(c);
        // A pick sets the colour first and then emits colourPicked, so listeners already see the
        // new colour in format().
        colours->addAction(swatch(colour), colour, this, [this, colour] {
            setColour(colour);
            emit colourPicked();
        });
    }
    tbnChatColor->setMenu(colours);
    tbnChatColor->setPopupMode(QToolButton::InstantPopup);

    connect(tbnSpeak, &QToolButton::clicked, this, [this] {
        // Does nothing until attach supplies a shout dialog.
        if (m_shoutDialog) m_shoutDialog();
    });
    for (QToolButton* b : {tbnChatBold, tbnChatItalic, tbnChatUnderline})
        connect(b, &QToolButton::toggled, this, [this] {
            m_format.bold = tbnChatBold->isChecked();
            m_format.italic = tbnChatItalic->isChecked();
            m_format.underline = tbnChatUnderline->isChecked();
            applyInputStyle();
        });
    connect(cmbChatFont, &QComboBox::currentTextChanged, this, [this](const QString& f) {
        m_format.font = f;
        applyInputStyle();
    });
    connect(cmbChatSize, &QComboBox::currentTextChanged, this,
            [this](const QString& s) { m_format.size = s; });
}

void RoomChatPanel::applyInputStyle() {
    QFont f = txtChatText->font();
    f.setBold(m_format.bold);
    f.setItalic(m_format.italic);
    f.setUnderline(m_format.underline);
    f.setFamily(m_format.font);
    txtChatText->setFont(f);
    // The colour is applied by style sheet, since a QFont carries no colour.
    txtChatText->setStyleSheet(QStringLiteral("QLineEdit { color: %1; }").arg(m_format.colour));
}

void RoomChatPanel::attach(RoomChat* chat, std::function<void()> shoutDialog,
                           std::function<void(const QString&, int, int)> webDialog) {
    m_chat = chat;
    m_shoutDialog = std::move(shoutDialog);
    m_webDialog = std::move(webDialog);
}

void RoomChatPanel::startPage(const QString& welcome) {
    m_block.start(welcome);
    divchat->setHtml(m_block.html());
    setShouts(QString());
    // Every room starts with black text.
    setColour(QStringLiteral("#000000"));
}

void RoomChatPanel::appendChat(const QString& html) {
    m_block.append(html);
    divchat->setHtml(m_block.html());
    // setHtml replaces the whole document, so the view is moved to the bottom afterwards to show
    // the newest line.
    divchat->verticalScrollBar()->setValue(divchat->verticalScrollBar()->maximum());
}

void RoomChatPanel::setShouts(const QString& html) {
    divspeak->setHtml(html);
    divspeak->setVisible(!html.trimmed().isEmpty());
}

void RoomChatPanel::sendClick() {
    // Enter can fire while the button is disabled; this check makes Enter obey the same rule as
    // the button.
    if (!m_chat || !btnSend->isEnabled()) return;
    switch (m_chat->send(txtChatText->text(), m_format)) {
        case RoomChat::SendResult::Sent:
        case RoomChat::SendResult::Forbidden:
        case RoomChat::SendResult::Muted:
            // The input is cleared when the message was sent, forbidden or muted. Any other result
            // keeps the text so it can be edited and sent again.
            txtChatText->clear();
            break;
        default:
            break;
    }
    txtChatText->setFocus();
}

void RoomChatPanel::insertFace(const QString& name) {
    txtChatText->insert(QStringLiteral("[IMG=") + name + QStringLiteral("/IMG]"));
    // The caret moves to the end without selecting, and focus returns to the input so typing can
    // go on.
    txtChatText->end(false);
    txtChatText->setFocus();
}

void RoomChatPanel::setColour(const QString& colour) {
    // Only the last seven characters are kept, lower-cased: #FF8000 becomes #ff8000, and a longer
    // value such as clr#0000FF becomes #0000ff.
    m_format.colour = colour.right(7).toLower();
    tbnChatColor->setIcon(swatch(m_format.colour));
    applyInputStyle();
}

void RoomChatPanel::setSendEnabled(bool enabled) {
    btnSend->setEnabled(enabled);
}

bool RoomChatPanel::animationShowing() const {
    // An animation counts as showing while the player reports a current window.
    return TfrmFlashPlayer::current() != nullptr;
}

void RoomChatPanel::playAnimation(const QString& relativePath) {
    // The path is joined to the program folder as plain text.
    TfrmFlashPlayer::Play(HallContext::instance().AppPath + relativePath);
}

void RoomChatPanel::askYesNo(const QString& question, std::function<void()> onYes) {
    // Asked from the event loop: the core is never re-entered inside the packet's handler.
    QPointer<RoomChatPanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, question, onYes = std::move(onYes)] {
            // The panel may be destroyed before the queued call runs.
            if (!self) return;
            // The question box runs its own event loop, so self is checked again before onYes.
            if (QMessageBox::question(self->window(), QStringLiteral("提示"), question) ==
                    QMessageBox::Yes &&
                self)
                onYes();
        },
        Qt::QueuedConnection);
}

void RoomChatPanel::showWebDialog(const QString& url, int width, int height) {
    QPointer<RoomChatPanel> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, url, width, height] {
            // Queued like askYesNo; nothing happens if the panel is gone or attach gave no web
            // dialog.
            if (self && self->m_webDialog) self->m_webDialog(url, width, height);
        },
        Qt::QueuedConnection);
}

}  // namespace velmora::hall
