// The recovery wizard's rules against a scripted service.
#include "hall/account/forgetwizard.h"

#include <gtest/gtest.h>

#include "hall/account/tests/wizardfakes.h"

namespace velmora::hall::test {
namespace {

// The URL is only compared against recorded requests; the fake service never connects anywhere.
const QString kForgetUrl = QStringLiteral("http://svc/user/forget.php");

// A failed ASSERT inside toStep2 only returns from the helper, so a test using it keeps running
// with whatever step the wizard reached.
struct ForgetFixture : ::testing::Test {
    void toStep2() {
        wizard.form().userName = QStringLiteral("erin");
        wizard.next();
        ASSERT_EQ(wizard.step(), 2);
        wizard.form().cardId = QStringLiteral("110101");
        wizard.form().question = 1;
        wizard.form().answer = QStringLiteral("旺财");
    }
    FakeService service;
    FakeSink sink;
    // Members are built in declaration order, so service and sink already exist when the wizard
    // takes their function and reference.
    ForgetWizard wizard{service.http(), sink, kForgetUrl};
};

// Next is shown disabled while the name is empty, but calling next() anyway gives the prompt with
// no icon and leaves the wizard on step 1.
TEST_F(ForgetFixture, StepOneNeedsANameOrId) {
    EXPECT_FALSE(wizard.nextEnabled());
    EXPECT_FALSE(wizard.backEnabled());
    EXPECT_EQ(wizard.userTypeLabel(), QStringLiteral("用户名："));
    wizard.form().byUserId = true;
    EXPECT_EQ(wizard.userTypeLabel(), QStringLiteral("用户ID："));
    wizard.next();
    EXPECT_EQ(sink.messages, QStringList{QStringLiteral("请输入用户名或是用户ID。")});
    EXPECT_EQ(sink.icons, QList<MessageIcon>{MessageIcon::None});
    EXPECT_EQ(wizard.step(), 1);
    wizard.form().userName = QStringLiteral("10005");
    EXPECT_TRUE(wizard.nextEnabled());
    wizard.next();
    EXPECT_EQ(wizard.step(), 2);
    EXPECT_TRUE(wizard.backEnabled());
    wizard.back();
    EXPECT_EQ(wizard.step(), 1);
}

TEST_F(ForgetFixture, StepTwoChecksInOrder) {
    struct Case {
        QString card;
        int question;
        QString answer;
        QString message;
        ForgetField focus;
    };
    // Each case fills every field before the one that fails, so the table also proves the order:
    // card ID, then question (index 0 is the placeholder), then answer.
    const Case cases[] = {
        {"", 0, "", "请输入您的证件号码。", ForgetField::CardID},
        {"110101", 0, "", "请选择您忘记密码的问题。", ForgetField::Question},
        {"110101", 2, "", "请输入您忘记密码的答案。", ForgetField::Answer},
    };
    toStep2();
    for (const Case& c : cases) {
        wizard.form().cardId = c.card;
        wizard.form().question = c.question;
        wizard.form().answer = c.answer;
        sink.messages.clear();
        sink.focus.clear();
        wizard.next();
        EXPECT_EQ(sink.messages, QStringList{c.message});
        EXPECT_EQ(sink.focus, QList<int>{int(c.focus)});
        EXPECT_EQ(wizard.step(), 2);
    }
    // None of the failing checks reaches the service.
    EXPECT_TRUE(service.requests.isEmpty());
}

// Each case uses a fresh service, sink and wizard, so no reply or message carries over. An empty
// reply means no connection. Any reply other than 500 followed by a password is treated as wrong
// details, including a bare 500. Both 500|… and 500x… yield the same password, so these cases do
// not depend on which character follows the code.
TEST_F(ForgetFixture, RecoveryReplies) {
    struct Case {
        QString reply;
        int step;
        QString message;
        QString password;
    };
    const Case cases[] = {
        {"", 2, "不能找回密码，请检查是下您是否联网。", ""},
        {"501", 2, "您输入的验证信息有误！", ""},
        {"ok", 2, "您输入的验证信息有误！", ""},
        {"500", 2, "您输入的验证信息有误！", ""},  // a success without a password
        {"500xAb3d9fGh", 3, "", "Ab3d9fGh"},
    };
    for (const Case& c : cases) {
        FakeService s;
        FakeSink k;
        ForgetWizard w(s.http(), k, kForgetUrl);
        w.form().userName = QStringLiteral("erin");
        w.next();
        w.form().cardId = QStringLiteral("110101");
        w.form().question = 1;
        w.form().answer = QStringLiteral("旺财");
        s.replies = {c.reply};
        w.next();
        EXPECT_EQ(w.step(), c.step) << c.reply.toStdString();
        EXPECT_EQ(k.last(), c.message) << c.reply.toStdString();
        EXPECT_EQ(w.newPassword(), c.password) << c.reply.toStdString();
    }
}

// The body fields are decoded with FieldOf. Question index 1 is sent as its text, and looking up
// by user ID ends the body with logintype=1. On step 3 Back does nothing, and Next finishes
// without a second request.
TEST_F(ForgetFixture, TheLastStepShowsThePasswordAndOnlyFinishes) {
    toStep2();
    wizard.form().byUserId = true;
    service.replies = {QStringLiteral("500|Ab3d9fGh")};
    wizard.next();
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests[0].first, kForgetUrl);
    const QString body = service.requests[0].second;
    EXPECT_EQ(FieldOf(body, "username"), QStringLiteral("erin"));
    EXPECT_EQ(FieldOf(body, "cardid"), QStringLiteral("110101"));
    EXPECT_EQ(FieldOf(body, "question"), QStringLiteral("我的宠物名字？"));
    EXPECT_EQ(FieldOf(body, "answer"), QStringLiteral("旺财"));
    EXPECT_TRUE(body.endsWith(QStringLiteral("&logintype=1")));

    EXPECT_EQ(wizard.step(), 3);
    EXPECT_EQ(wizard.newPassword(), QStringLiteral("Ab3d9fGh"));
    EXPECT_EQ(wizard.nextCaption(), QStringLiteral("完成"));
    EXPECT_FALSE(wizard.backEnabled());
    EXPECT_FALSE(wizard.cancelEnabled());
    wizard.back();
    EXPECT_EQ(wizard.step(), 3);
    wizard.next();
    EXPECT_TRUE(wizard.finished());
    EXPECT_EQ(service.requests.size(), 1);
}

}  // namespace
}  // namespace velmora::hall::test
