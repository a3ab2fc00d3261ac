/*
 * Runs password recovery. Step 1 takes a user name or ID. Step 2 takes the card number, question
 * and answer and posts them to the recovery URL. Step 3 shows the new password, and Next then
 * finishes. Messages and focus go through the WizardSink, and ReentryGuard on m_busy turns a
 * nested next() into a no-op.
 */
#include "hall/account/forgetwizard.h"

#include "hall/foundation/web/reentryguard.h"

namespace velmora::hall {

const QString ForgetWizard::kRecoveredNotice = QStringLiteral(
    "您的密码已经找回，请使用新密码登录，此时原密码仍然可以使用，如果使用新密码登录之后，原密码将不"
    "能再使用了。");
const QString ForgetWizard::kDoneCaption = QStringLiteral("完成");

ForgetWizard::ForgetWizard(AccountHttp http, WizardSink& sink, QString forgetUrl)
    : m_http(std::move(http)), m_sink(sink), m_forgetUrl(std::move(forgetUrl)) {}

QString ForgetWizard::nextCaption() const {
    // Only the last page labels the button "完成".
    return m_step == 3 ? kDoneCaption : kNextCaption;
}

QString ForgetWizard::userTypeLabel() const {
    return m_form.byUserId ? QStringLiteral("用户ID：") : QStringLiteral("用户名：");
}

void ForgetWizard::message(const QString& text, ForgetField focus) {
    m_sink.showMessage(text, MessageIcon::None);
    m_sink.focusField(int(focus));
}

// A question index outside the list falls back to the placeholder entry. logintype 1 means the
// first field holds a user ID, 0 a user name.
QString ForgetWizard::forgetBody() const {
    const QStringList& questions = SecurityQuestions();
    return QStringLiteral("username=") + EncodeField(m_form.userName) + QStringLiteral("&cardid=") +
           EncodeField(m_form.cardId) + QStringLiteral("&question=") +
           EncodeField(questions.value(m_form.question, questions.first())) +
           QStringLiteral("&answer=") + EncodeField(m_form.answer) +
           (m_form.byUserId ? QStringLiteral("&logintype=1") : QStringLiteral("&logintype=0"));
}

void ForgetWizard::next() {
    ReentryGuard guard(m_busy);
    // Returns at once for a nested call, after close, or once finished.
    if (!guard.entered() || m_closed || m_finished) return;
    switch (m_step) {
        case 1:
            if (m_form.userName.isEmpty())
                message(QStringLiteral("请输入用户名或是用户ID。"), ForgetField::UserName);
            else
                m_step = 2;
            break;
        case 2:
            if (m_form.cardId.isEmpty())
                message(QStringLiteral("请输入您的证件号码。"), ForgetField::CardID);
            else if (m_form.question <= 0 || m_form.question >= SecurityQuestions().size())
                message(QStringLiteral("请选择您忘记密码的问题。"), ForgetField::Question);
            else if (m_form.answer.isEmpty())
                message(QStringLiteral("请输入您忘记密码的答案。"), ForgetField::Answer);
            else
                request();
            break;
        case 3:
            m_finished = true;
            break;
    }
}

void ForgetWizard::request() {
    const QString reply = m_http(m_forgetUrl, forgetBody());
    // The dialog may have been closed while the request ran; the reply is then dropped.
    if (m_closed) return;
    if (reply.isEmpty()) {
        m_sink.showMessage(QStringLiteral("不能找回密码，请检查是下您是否联网。"),
                           MessageIcon::None);
    } else if (!reply.startsWith(QLatin1String("500")) || reply.mid(4).trimmed().isEmpty()) {
        // A success without a password would leave the player nothing to log in with.
        m_sink.showMessage(QStringLiteral("您输入的验证信息有误！"), MessageIcon::None);
    } else {
        m_newPassword = reply.mid(4).trimmed();
        m_step = 3;
    }
}

void ForgetWizard::back() {
    // Back works only from step 2, so step 3 has no way back.
    if (m_busy || m_closed || m_step != 2) return;
    m_step = 1;
}

}  // namespace velmora::hall
