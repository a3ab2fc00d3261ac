/*
 * Builds the recovery dialog as three stacked pages, one per wizard step, and serves as the
 * wizard's WizardSink. toModel copies widget values into ForgetWizard's form. fromModel copies the
 * step, captions, enabled states and recovered password back into the widgets. setPrompts lets a
 * caller replace the message box.
 */
#include "hall/account/frmforget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "hall/account/wizardbuttons.h"

namespace velmora::hall {

TfrmForget::TfrmForget(AccountHttp http, const QString& forgetUrl, QWidget* owner)
    : QDialog(owner), m_wizard(std::move(http), *this, forgetUrl) {
    setObjectName(QStringLiteral("frmForget"));
    setWindowTitle(QStringLiteral("忘记密码"));
    resize(460, 260);
    pages = new QStackedWidget(this);

    auto* panel1 = new QWidget(pages);
    panel1->setObjectName(QStringLiteral("Panel1"));
    rbnLoginType1 = new QRadioButton(QStringLiteral("用户名"), panel1);
    rbnLoginType2 = new QRadioButton(QStringLiteral("用户ID"), panel1);
    rbnLoginType1->setObjectName(QStringLiteral("rbnLoginType1"));
    rbnLoginType2->setObjectName(QStringLiteral("rbnLoginType2"));
    // Starts on "by name", so the label first reads "用户名：".
    rbnLoginType1->setChecked(true);
    lblUserType = new QLabel(panel1);
    lblUserType->setObjectName(QStringLiteral("lblUserType"));
    Username = new QLineEdit(panel1);
    Username->setObjectName(QStringLiteral("Username"));
    auto* radios = new QHBoxLayout;
    radios->addWidget(rbnLoginType1);
    radios->addWidget(rbnLoginType2);
    radios->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(lblUserType);
    row->addWidget(Username, 1);
    auto* layout1 = new QVBoxLayout(panel1);
    layout1->addLayout(radios);
    layout1->addLayout(row);
    layout1->addStretch(1);
    pages->addWidget(panel1);

    auto* panel2 = new QWidget(pages);
    panel2->setObjectName(QStringLiteral("Panel2"));
    Question = new QComboBox(panel2);
    Question->setObjectName(QStringLiteral("Question"));
    // Filled from the list the wizard indexes, so currentIndex is the wizard's question number.
    Question->addItems(SecurityQuestions());
    CardID = new QLineEdit(panel2);
    CardID->setObjectName(QStringLiteral("CardID"));
    Answer = new QLineEdit(panel2);
    Answer->setObjectName(QStringLiteral("Answer"));
    auto* form2 = new QFormLayout(panel2);
    form2->addRow(QStringLiteral("密码问题："), Question);
    form2->addRow(QStringLiteral("证件号码："), CardID);
    form2->addRow(QStringLiteral("答案："), Answer);
    pages->addWidget(panel2);

    auto* panel3 = new QWidget(pages);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto* notice = new QLabel(ForgetWizard::kRecoveredNotice, panel3);
    notice->setWordWrap(true);
    NewPassword = new QLineEdit(panel3);
    NewPassword->setObjectName(QStringLiteral("NewPassword"));
    // Read-only, so the recovered password can be copied but not altered.
    NewPassword->setReadOnly(true);
    auto* layout3 = new QVBoxLayout(panel3);
    layout3->addWidget(notice);
    layout3->addWidget(NewPassword);
    layout3->addStretch(1);
    pages->addWidget(panel3);

    BuildWizardLayout(this, pages, &btnBack, &btnNext, &btnCancel);

    // Radio and name changes refresh at once, so the label and the Next state follow the input.
    auto refresh = [this] {
        toModel();
        fromModel();
    };
    // Only the first radio is connected. The two are auto-exclusive in one parent, so switching
    // either one toggles it.
    connect(rbnLoginType1, &QRadioButton::toggled, this, refresh);
    connect(Username, &QLineEdit::textChanged, this, refresh);
    // The two callbacks copy widgets into the form and the wizard state back into the widgets
    // around the button handling.
    ConnectWizardButtons(
        this, m_wizard, btnBack, btnNext, btnCancel, [this] { toModel(); },
        [this] { fromModel(); });
    // Shows page 1 with its first captions and button states.
    fromModel();
}

TfrmForget::~TfrmForget() = default;

void TfrmForget::setPrompts(std::function<void(const QString&, MessageIcon)> show) {
    m_show = std::move(show);
}

void TfrmForget::showMessage(const QString& text, MessageIcon) {
    // The icon is ignored, so recovery messages are shown without one.
    if (m_show) return m_show(text, MessageIcon::None);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("提示"), text, QMessageBox::Ok, this);
    box.exec();
}

bool TfrmForget::confirmOkCancel(const QString&) {
    // No recovery step asks for confirmation, so this answers yes.
    return true;
}  // the recovery asks nothing

void TfrmForget::focusField(int field) {
    // The index is the int the wizard passes for a ForgetField, so this order has to match that
    // enum. Other values are ignored.
    QWidget* const widgets[] = {Username, Question, CardID, Answer};
    if (field >= 0 && field < int(std::size(widgets))) widgets[field]->setFocus();
}

void TfrmForget::reject() {
    // Cancel is disabled once the password was recovered; closing the window then finishes.
    m_wizard.cancel();
    QDialog::reject();
}

void TfrmForget::toModel() {
    ForgetForm& f = m_wizard.form();
    f.byUserId = rbnLoginType2->isChecked();
    f.userName = Username->text();
    f.question = Question->currentIndex();
    f.cardId = CardID->text();
    f.answer = Answer->text();
}

void TfrmForget::fromModel() {
    // Steps count from 1 and pages from 0.
    pages->setCurrentIndex(m_wizard.step() - 1);
    lblUserType->setText(m_wizard.userTypeLabel());
    btnNext->setText(m_wizard.nextCaption());
    btnNext->setEnabled(m_wizard.nextEnabled());
    btnBack->setEnabled(m_wizard.backEnabled());
    btnCancel->setEnabled(m_wizard.cancelEnabled());
    NewPassword->setText(m_wizard.newPassword());
}

}  // namespace velmora::hall
