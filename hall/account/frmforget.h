/*
 * Declares the recovery dialog. It implements WizardSink privately, so only its own ForgetWizard
 * reaches the prompt and focus methods. The widget pointers are public, named after their
 * objectNames, set in the constructor and owned by the dialog's widget tree.
 */
#pragma once
// "忘记密码": the password recovery wizard's form. Thin: widgets in, ForgetWizard's state out.

#include <QDialog>
#include <functional>

#include "hall/account/forgetwizard.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace velmora::hall {

class TfrmForget : public QDialog, private WizardSink {
    Q_OBJECT
public:
    TfrmForget(AccountHttp http, const QString& forgetUrl, QWidget* owner = nullptr);
    ~TfrmForget() override;

    // Read-only access for callers that need the outcome, such as the new password.
    const ForgetWizard& wizard() const { return m_wizard; }
    void setPrompts(std::function<void(const QString&, MessageIcon)> show);

    QStackedWidget* pages = nullptr;  // Panel1, Panel2, Panel3
    QRadioButton *rbnLoginType1 = nullptr, *rbnLoginType2 = nullptr;
    QLabel* lblUserType = nullptr;
    QLineEdit* Username = nullptr;
    QComboBox* Question = nullptr;
    QLineEdit *CardID = nullptr, *Answer = nullptr, *NewPassword = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr;

    void reject() override;

private:
    void showMessage(const QString& text, MessageIcon icon) override;
    bool confirmOkCancel(const QString& text) override;
    void focusField(int field) override;

    void toModel();
    void fromModel();

    ForgetWizard m_wizard;
    // When set, showMessage calls this instead of opening a message box.
    std::function<void(const QString&, MessageIcon)> m_show;
};

}  // namespace velmora::hall
