/*
 * Declares the registration dialog. It implements WizardSink privately, so only its own
 * RegisterWizard reaches the prompt, confirm and focus methods. wizard() gives read-only access to
 * the step, the finished flag and the created account, which RunRegisterDialog reads. The widget
 * pointers are public and named after their objectNames.
 */
#pragma once
// "注册新用户": the registration wizard's form. Thin: widgets in, RegisterWizard's state out.

#include <QDialog>
#include <functional>

#include "hall/account/registerwizard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextBrowser;

namespace velmora::hall {

class TfrmRegister : public QDialog, private WizardSink {
    Q_OBJECT
public:
    TfrmRegister(AccountHttp http, const QString& appPath, const QString& checkUserUrl,
                 const QString& registerUrl, QWidget* owner = nullptr);
    ~TfrmRegister() override;

    const RegisterWizard& wizard() const { return m_wizard; }

    // Message boxes by default; tests answer them instead.
    void setPrompts(std::function<void(const QString&, MessageIcon)> show,
                    std::function<bool(const QString&)> confirm);

    // Components by their names.
    QStackedWidget* pages = nullptr;  // Panel1, Panel2, Panel3
    QTextBrowser* rtfLicense = nullptr;
    QCheckBox* chbAgree = nullptr;
    QLineEdit *UserName = nullptr, *PassWord = nullptr, *RePasswd = nullptr, *NickName = nullptr;
    QLineEdit *TrueName = nullptr, *CardID = nullptr, *Answer = nullptr, *Phone = nullptr;
    QComboBox *Sex = nullptr, *UserFace = nullptr, *Question = nullptr;
    QLabel* imgFace = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr;

    void reject() override;

private:
    void showMessage(const QString& text, MessageIcon icon) override;
    bool confirmOkCancel(const QString& text) override;
    void focusField(int field) override;

    void buildLicensePage(const QString& appPath);
    void toModel();
    void fromModel();
    // Keeps the user name within kMaxUserNameBytes, measured in GBK.
    void onUserNameEdited(const QString& text);
    void showFace();

    RegisterWizard m_wizard;
    // The folder searched for license.html and face pictures; file names are appended to it
    // directly.
    QString m_appPath;
    // When set, showMessage calls this instead of a message box.
    std::function<void(const QString&, MessageIcon)> m_show;
    // When set, confirmOkCancel uses this answer instead of a dialog.
    std::function<bool(const QString&)> m_confirm;
};

}  // namespace velmora::hall
