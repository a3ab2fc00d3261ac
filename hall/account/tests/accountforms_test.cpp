// The two forms, offscreen, walked through one happy path each against a scripted service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>

#include "hall/account/facepicture.h"
#include "hall/account/frmforget.h"
#include "hall/account/frmregister.h"

namespace velmora::hall {
namespace {

// The application object is created on first call and kept for the whole run, because widgets
// cannot be built without one. The argument count and array are static because Qt requires them to
// stay valid for as long as the application object lives.
QApplication* app() {
    static int argc = 1;
    static char name[] = "accountui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return instance;
}

// The scripted service records each URL it is asked for and hands out the replies in order, then
// empty strings once they are used up. The returned function captures this Script, so the Script
// must outlive the form that uses it.
struct Script {
    QStringList replies;
    QStringList urls;
    AccountHttp http() {
        return [this](const QString& url, const QString&) {
            urls << url;
            return replies.isEmpty() ? QString() : replies.takeFirst();
        };
    }
};

// The registration dialog is walked through once: agreeing enables Next, the name box cuts long
// input, and the check reply 300 followed by the registration reply 300|10005 ends with the ID
// shown and the dialog accepted.
TEST(AccountForms, RegisterHappyPath) {
    app();
    Script script;
    script.replies = {QStringLiteral("300"), QStringLiteral("300|10005")};
    TfrmRegister form(script.http(), QStringLiteral("/nonexistent/"), QStringLiteral("http://s/c"),
                      QStringLiteral("http://s/r"));
    QStringList messages;
    // Every message is collected instead of being shown, and every OK/Cancel question is answered
    // OK, so the run never blocks on a modal box.
    form.setPrompts([&](const QString& text, MessageIcon) { messages << text; },
                    [](const QString&) { return true; });
    form.show();
    EXPECT_TRUE(form.rtfLicense->toPlainText().contains(QStringLiteral("用户服务协议")));
    EXPECT_FALSE(form.btnNext->isEnabled());
    form.chbAgree->setChecked(true);
    ASSERT_TRUE(form.btnNext->isEnabled());
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    ASSERT_EQ(form.pages->currentIndex(), 1);

    QTest::keyClicks(form.UserName, QStringLiteral("abcdefghijklmno"));
    // Fifteen typed letters keep fourteen, the same byte limit that CutToBytes applies with
    // kMaxUserNameBytes.
    EXPECT_EQ(form.UserName->text(), QStringLiteral("abcdefghijklmn"));
    form.UserName->setText(QStringLiteral("erin"));
    form.PassWord->setText(QStringLiteral("secret123"));
    form.RePasswd->setText(QStringLiteral("secret123"));
    form.NickName->setText(QStringLiteral("Erin"));
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    // On failure the collected messages are printed, which shows which account check stopped the
    // step.
    ASSERT_EQ(form.pages->currentIndex(), 2) << messages.join(QLatin1Char('|')).toStdString();

    // The picture folder given at construction does not exist, yet the face box still holds a
    // picture.
    EXPECT_FALSE(form.imgFace->pixmap().isNull());
    form.UserFace->setCurrentIndex(2);
    // The face is picked first and the sex second, so the sex change moves the face into the
    // women's range.
    form.Sex->setCurrentText(QStringLiteral("女"));
    EXPECT_EQ(form.UserFace->currentText(), QStringLiteral("头像10"));
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    // Next on the finished wizard accepts the dialog through the shared button wiring.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("注册成功，您的ID是“10005”,点击确定开始登录。")});
    EXPECT_EQ(form.wizard().account().userName, QStringLiteral("erin"));
    EXPECT_EQ(script.urls,
              (QStringList{QStringLiteral("http://s/c"), QStringLiteral("http://s/r")}));
}

// The recovery dialog is walked through once; any message shown fails the test, and the single
// reply carries the new password that step 3 displays.
TEST(AccountForms, ForgetHappyPath) {
    app();
    Script script;
    script.replies = {QStringLiteral("500|Ab3d9fGh")};
    TfrmForget form(script.http(), QStringLiteral("http://s/f"));
    form.setPrompts([](const QString& text, MessageIcon) { ADD_FAILURE() << text.toStdString(); });
    form.show();
    EXPECT_FALSE(form.btnNext->isEnabled());
    form.rbnLoginType2->setChecked(true);
    EXPECT_EQ(form.lblUserType->text(), QStringLiteral("用户ID："));
    QTest::keyClicks(form.Username, QStringLiteral("10005"));
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    ASSERT_EQ(form.pages->currentIndex(), 1);
    form.CardID->setText(QStringLiteral("110101"));
    form.Question->setCurrentIndex(1);
    form.Answer->setText(QStringLiteral("旺财"));
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    ASSERT_EQ(form.pages->currentIndex(), 2);
    EXPECT_EQ(form.NewPassword->text(), QStringLiteral("Ab3d9fGh"));
    EXPECT_EQ(form.btnNext->text(), QStringLiteral("完成"));
    EXPECT_FALSE(form.btnCancel->isEnabled());
    EXPECT_FALSE(form.btnBack->isEnabled());
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Drawn faces for numbers from different sex ranges differ, and a missing folder still yields a
// picture.
TEST(AccountForms, DrawnFacesDifferBySex) {
    app();
    const QImage man = DrawnFace(1), woman = DrawnFace(10), secret = DrawnFace(19);
    EXPECT_EQ(man.size(), QSize(kFacePictureSize, kFacePictureSize));
    EXPECT_NE(man, woman);
    EXPECT_NE(woman, secret);
    EXPECT_FALSE(FacePicture(QStringLiteral("/nonexistent/"), 30).isNull());
}

}  // namespace
}  // namespace velmora::hall
