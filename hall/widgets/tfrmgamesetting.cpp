/*
 * Builds the game settings dialog, moves values between its controls and sGameSetting, and saves
 * them on OK. LoadSetting fills the controls from sGameSetting. Button1Click reads them back,
 * writes the current player's settings file, posts the settings to the hall's save URL when one is
 * configured and ends with result 1; Cancel ends with 2. Both text boxes are guarded twice: a
 * validator refuses any text containing a disallowed character, and an event filter swallows key
 * presses whose text is not one allowed character.
 */
#include "hall/widgets/tfrmgamesetting.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

#include "hall/foundation/hallcontext.h"
#include "hall/foundation/web/httprequest.h"
#include "hall/shell/core/settingsmodel.h"
#include "hall/widgets/hallmessages.h"
#include "hall/widgets/skin.h"

namespace velmora::hall {
namespace {

// Refuses any text holding a character outside the box's set, whatever way it came in: typed,
// pasted, dropped or committed by an input method. The key filter below keeps the typed-key
// rules of the dialog (Backspace dropped too).
class CharSetValidator : public QValidator {
public:
    // `allowed` is called on every character of the text the line edit proposes.
    CharSetValidator(bool (*allowed)(QChar), QObject* parent)
        : QValidator(parent), m_allowed(allowed) {}
    // Never returns Intermediate, so one bad character rejects the whole proposed text: a paste of
    // "7a" is refused outright rather than trimmed to "7". Empty text is Acceptable, so a box can
    // still be cleared.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (!m_allowed(c)) return Invalid;
        return Acceptable;
    }

private:
    bool (*m_allowed)(QChar);
};

}  // namespace

TfrmGameSetting::TfrmGameSetting(QWidget* parent, const HallContext* context)
    : QDialog(parent), m_context(context ? *context : HallContext::instance()) {
    setObjectName(QStringLiteral("TfrmGameSetting"));
    setWindowTitle(QStringLiteral("游戏设置"));
    chkIP = new QCheckBox(QStringLiteral("不与IP相同的玩家进行游戏"), this);
    // The number box sits in the gap the caption leaves for it.
    chkLess = new QCheckBox(QStringLiteral("不同逃跑率超过        %的玩家进行游戏"), this);
    // A child of the check box rather than a layout item, placed at a fixed position in the
    // caption's blank space. The maximum length of 2 keeps the rate at 99 or below.
    edtLess = new QLineEdit(QStringLiteral("10"), chkLess);
    edtLess->setMaxLength(2);
    edtLess->setGeometry(112, 0, 30, 20);
    chkShowUser = new QCheckBox(QStringLiteral("显示用户进出信息"), this);
    chkPass = new QCheckBox(QStringLiteral("第一个坐下时，设置桌子密码为："), this);
    edtPass = new QLineEdit(this);
    edtPass->setMaxLength(8);
    // Each validator is parented to its box, so it is deleted with the box.
    edtLess->setValidator(new CharSetValidator(&FleeNumberCharAllowed, edtLess));
    edtPass->setValidator(new CharSetValidator(&DeskPasswordCharAllowed, edtPass));
    for (QLineEdit* edit : {edtLess, edtPass}) {
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        // The dialog filters each box's events, so eventFilter sees key presses before the box
        // does.
        edit->installEventFilter(this);
    }
    auto* invite = new QGroupBox(QStringLiteral("接受邀请："), this);
    rbtAllUser = new QRadioButton(QStringLiteral("所有用户"), invite);
    rbtFrient = new QRadioButton(QStringLiteral("只接受好友"), invite);
    rbtNoUser = new QRadioButton(QStringLiteral("不接受"), invite);
    rbtAllUser->setChecked(true);
    auto* inviteRow = new QHBoxLayout(invite);
    inviteRow->addWidget(rbtAllUser);
    inviteRow->addWidget(rbtFrient);
    inviteRow->addWidget(rbtNoUser);
    chkVideo = new QCheckBox(QStringLiteral("启用视频组件"), this);
    chkShowFlash = new QCheckBox(QStringLiteral("显示道具动画"), this);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkIP);
    chkLess->setMinimumHeight(22);
    layout->addWidget(chkLess);
    layout->addWidget(chkShowUser);
    auto* passRow = new QHBoxLayout;
    passRow->addWidget(chkPass);
    passRow->addWidget(edtPass);
    layout->addLayout(passRow);
    layout->addWidget(invite);
    layout->addWidget(chkVideo);
    layout->addWidget(chkShowFlash);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TfrmGameSetting::Button1Click);
    // Cancel ends with 2 rather than QDialog::Rejected (0); OK ends with 1.
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    ApplySkin(this);
}

bool TfrmGameSetting::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key press. Keys with no text pass through. A press whose text is
    // exactly one allowed character passes. Everything else is dropped, including Backspace, whose
    // text is a control character. For example, "7" in edtLess passes, while "a" is dropped.
    if (event->type() == QEvent::KeyPress && (watched == edtLess || watched == edtPass)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty()) return false;  // cursor keys, Delete
        const bool allowed = watched == edtLess ? FleeNumberCharAllowed(text.at(0))
                                                : DeskPasswordCharAllowed(text.at(0));
        return !(text.size() == 1 && allowed);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGameSetting::LoadSetting() {
    chkIP->setChecked(sGameSetting.sameip);
    chkLess->setChecked(sGameSetting.fleesetting);
    edtLess->setText(QString::number(sGameSetting.fleenumber));
    chkShowUser->setChecked(sGameSetting.showuserinout);
    chkPass->setChecked(sGameSetting.deskpassword);
    edtPass->setText(sGameSetting.password);
    rbtAllUser->setChecked(sGameSetting.invite == 0);
    rbtFrient->setChecked(sGameSetting.invite == 1);
    rbtNoUser->setChecked(sGameSetting.invite == 2);
    chkVideo->setChecked(sGameSetting.showvideo);
    chkShowFlash->setChecked(sGameSetting.showflash);
}

void TfrmGameSetting::Button1Click() {
    sGameSetting.sameip = chkIP->isChecked();
    sGameSetting.fleesetting = chkLess->isChecked();
    sGameSetting.fleenumber = FleeNumberFromText(edtLess->text());
    sGameSetting.showuserinout = chkShowUser->isChecked();
    sGameSetting.deskpassword = chkPass->isChecked();
    sGameSetting.password = edtPass->text();
    // No-user takes precedence over friends-only; when neither is checked the value is 0 (all
    // users).
    sGameSetting.invite = rbtNoUser->isChecked() ? 2 : rbtFrient->isChecked() ? 1 : 0;
    sGameSetting.showvideo = chkVideo->isChecked();
    sGameSetting.showflash = chkShowFlash->isChecked();
    const HallContext& context = m_context;
    // A failed local write only warns. The settings stay in sGameSetting, and the server post and
    // done(1) still go ahead.
    if (!WriteGameSetting(PlayerSettingPath(context.DocumentsPath, context.CurrentUser.UserID),
                          sGameSetting))
        ShowMessage(this, QStringLiteral("游戏设置未能保存到本机，本次登录内仍然有效。"),
                    kHintCaption, QMessageBox::Warning);
    const QString url = context.url(QStringLiteral("savesettingurl"));
    // Posted only when the hall context has a save URL; the request's outcome is not checked here.
    if (!url.isEmpty())
        HttpRequest(url, QStringLiteral("POST"), SaveSettingForm(context.Token, sGameSetting),
                    kDefaultRetries, kDefaultTimeoutMs);
    // Result 1 tells the caller to copy sGameSetting back.
    done(1);
}

}  // namespace velmora::hall
