/*
 * Checks the login path in pieces: RememberedAccounts keeps recent accounts in a RegistryStore
 * key, newest first, and LoginModel picks one and decides which password hash goes out. LoginForm
 * builds the request body, ParseLoginReply turns the server's XML reply into a LoginResult, and
 * LoginTicket lets a reply be dropped once its attempt was cancelled. The account tests each get a
 * fresh temporary registry file, so saves never leak from one test into the next. Each save is
 * handed the list that load returned, and that is how the order and the skipping of repeats are
 * checked.
 */
#include "hall/shell/core/loginmodel.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "hall/foundation/localsettings.h"
#include "hall/shell/tests/writefailure.h"
#include "protocol/publicfunc.h"

using namespace velmora::hall;
using namespace velmora::protocol;
using velmora::platform::RegistryStore;

namespace {

// Members are built in declaration order: the temporary directory must exist before store takes a
// path inside it, and store must exist before accounts, which is built on it.
class AccountsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RegistryStore store{dir.path() + QStringLiteral("/registry.json")};
    RememberedAccounts accounts{store};

    // Reduces load() to the user names in the order returned, so a single comparison checks both
    // the order and that no account is repeated.
    QStringList users() {
        QStringList names;
        for (const RememberedAccount& a : accounts.load()) names << a.user;
        return names;
    }
};

// Fixed hashes give the tests known values to compare loaded passwords against.
const QString kHashA = Md5Hex(QStringLiteral("secretA"));
const QString kHashB = Md5Hex(QStringLiteral("secretB"));

}  // namespace

TEST_F(AccountsTest, TheLastLoginComesFirstAndItsOldPlaceIsSkipped) {
    // Saving against an empty previous list starts the key with a single entry.
    ASSERT_TRUE(accounts.save({QStringLiteral("alice"), kHashA, kLoginTypeUserName}, {}));
    ASSERT_TRUE(
        accounts.save({QStringLiteral("10002"), kHashB, kLoginTypeUserId}, accounts.load()));
    ASSERT_TRUE(
        accounts.save({QStringLiteral("carol"), QString(), kLoginTypeUserName}, accounts.load()));
    // Each save put its new account first, so the list reads from newest to oldest.
    EXPECT_EQ(users(), (QStringList{"carol", "10002", "alice"}));
    // alice logs in again: entry 0, and the entry she had is not written a second time.
    ASSERT_TRUE(
        accounts.save({QStringLiteral("alice"), kHashA, kLoginTypeUserName}, accounts.load()));
    EXPECT_EQ(users(), (QStringList{"alice", "carol", "10002"}));
    const QList<RememberedAccount> loaded = accounts.load();
    EXPECT_EQ(loaded[0].pass, kHashA);
    EXPECT_EQ(loaded[1].pass, QString());
    EXPECT_EQ(loaded[2].type, kLoginTypeUserId);
    // Only the values of the three accounts are left in the key.
    EXPECT_EQ(store.valueNames(kRegistryUserKey).size(), 9);
    EXPECT_EQ(store.readString(kRegistryUserKey, QStringLiteral("user0")), QStringLiteral("alice"));
}

// A save must fail as a whole: the two earlier entries survive in their order and with their
// hashes.
TEST_F(AccountsTest, AFailedRewriteKeepsTheRememberedAccounts) {
    ASSERT_TRUE(accounts.save({QStringLiteral("alice"), kHashA, kLoginTypeUserName}, {}));
    ASSERT_TRUE(
        accounts.save({QStringLiteral("bob"), kHashB, kLoginTypeUserName}, accounts.load()));
    {
        // While failing is in scope the save is expected to fail; the braces end that scope before
        // the reads below.
        FileWritesFail failing;
        EXPECT_FALSE(accounts.save({QStringLiteral("carol"), QString(), kLoginTypeUserName},
                                   accounts.load()));
    }
    // bob, saved last, is still first, and carol never appears.
    EXPECT_EQ(users(), (QStringList{"bob", "alice"}));
    EXPECT_EQ(accounts.load()[1].pass, kHashA);
}

TEST_F(AccountsTest, LoadOrdersByNumberAndSkipsRepeats) {
    // Written straight into the key, bypassing save: numbers out of order, names in mixed case,
    // one user under two numbers and one value whose suffix is not a number.
    store.writeStrings(kRegistryUserKey, {{"user3", "dave"},
                                          {"type3", "username"},
                                          {"USER0", "bob"},
                                          {"Pass0", kHashB},
                                          {"user1", "bob"},
                                          {"userx", "eve"}});
    const QList<RememberedAccount> loaded = accounts.load();
    // Four user values but three entries: bob appears under user0 and user1 and is kept once, at
    // the lower number.
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[0].user, QStringLiteral("bob"));
    EXPECT_EQ(loaded[0].pass, kHashB);  // names compared without regard to case
    EXPECT_EQ(loaded[1].user, QStringLiteral("dave"));
    // eve's value name has no number, and she comes after every numbered entry.
    EXPECT_EQ(loaded[2].user, QStringLiteral("eve"));
}

// A remembered account with a stored hash turns savePassword on and shows the placeholder instead
// of the hash; an account with an empty hash gets an empty box and no save.
TEST(LoginModel, TheRememberedHashIsSentUntilThePasswordIsEdited) {
    LoginModel model;
    model.setAccounts({{QStringLiteral("10002"), kHashB, kLoginTypeUserId},
                       {QStringLiteral("carol"), QString(), kLoginTypeUserName}});
    LoginModel::Selection s = model.select(0);
    EXPECT_TRUE(s.byUserId);
    EXPECT_TRUE(s.savePassword);
    EXPECT_EQ(s.passwordText, kPasswordPlaceholder);
    // The dialog puts the placeholder into the box without telling the model: the remembered
    // hash stays. Any edit replaces it with the hash of what is typed.
    EXPECT_EQ(model.loginPass(), kHashB);
    // The edit is hashed as typed, whatever it looks like.
    model.passwordChanged(QStringLiteral("******"));
    EXPECT_EQ(model.loginPass(), Md5Hex(QStringLiteral("******")));

    // Selecting another account resets the password state to that account's own hash, here empty,
    // so only the typed text decides what is sent.
    s = model.select(1);
    EXPECT_FALSE(s.byUserId);
    EXPECT_FALSE(s.savePassword);
    EXPECT_TRUE(s.passwordText.isEmpty());
    model.passwordChanged(QStringLiteral("velmora"));
    EXPECT_EQ(model.loginPass(), Md5Hex(QStringLiteral("velmora")));
}

// Covers two selections that leave the same text in the box: select(1) alone must switch the hash
// to the second account's, because no change arrives from the box.
TEST(LoginModel, OneEditAfterChoosingASecondRememberedAccountSendsTheEdit) {
    LoginModel model;
    model.setAccounts(
        {{QStringLiteral("10002"), kHashB, kLoginTypeUserId},
         {QStringLiteral("carol"), Md5Hex(QStringLiteral("carol1")), kLoginTypeUserName}});
    // The box shows the placeholder for the first account; choosing the second leaves the same
    // text there, so the box reports no change of its own.
    model.select(0);
    EXPECT_EQ(model.select(1).passwordText, kPasswordPlaceholder);
    EXPECT_EQ(model.loginPass(), Md5Hex(QStringLiteral("carol1")));
    // The first real edit after that must replace the remembered hash.
    model.passwordChanged(QStringLiteral("********x"));
    EXPECT_EQ(model.loginPass(), Md5Hex(QStringLiteral("********x")));
}

// The fourth argument picks the logintype value: false gives username, true gives userid.
TEST(LoginForm, AccountIsBase64ThenPercentEncoded) {
    // "贝贝" in GBK is B1 B4 B1 B4: Base64 "sbSxtA==", whose "=" are percent-encoded.
    EXPECT_EQ(LoginForm(QStringLiteral("贝贝"), kHashA, QStringLiteral("T"), false),
              QStringLiteral("username=sbSxtA%3D%3D&password=") + kHashA +
                  QStringLiteral("&token=T&logintype=username"));
    EXPECT_TRUE(LoginForm(QStringLiteral("10001"), kHashA, QStringLiteral("T"), true)
                    .endsWith(QStringLiteral("&logintype=userid")));
}

// One reply text with the ok flag and message ParseLoginReply must return for it; success expects
// an empty message.
struct ReplyCase {
    const char* reply;
    bool ok;
    const char* message;
};

class LoginReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(LoginReplyTest, ErridDecides) {
    const ReplyCase& c = GetParam();
    // The second argument is the hash the result carries; only the success test checks it.
    const LoginResult r = ParseLoginReply(QString::fromUtf8(c.reply), kHashA);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
}

// Only a complete reply with errid 200 succeeds. Empty, non-XML and unclosed replies share one
// message, a reply without errid shares the message of 401, and 405 and 406 each have their own.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginReplyTest,
    ::testing::Values(ReplyCase{"", false, "登录失败，请检查你的用户名密码是否正确!"},
                      ReplyCase{"not xml at all", false, "登录失败，请检查你的用户名密码是否正确!"},
                      ReplyCase{"<login><errid>200</errid>", false,
                                "登录失败，请检查你的用户名密码是否正确!"},
                      ReplyCase{"<login><errid>405</errid></login>", false,
                                "登录失败，您的账号正在使用中，请稍后再试。"},
                      ReplyCase{"<login><errid>406</errid></login>", false,
                                "登录失败，您的账号被管理员锁定，请与管理员联系后再试。"},
                      ReplyCase{"<login><errid>401</errid></login>", false,
                                "登录失败，请检查你的用户名密码是否正确。"},
                      ReplyCase{"<login><id>MQ==</id></login>", false,
                                "登录失败，请检查你的用户名密码是否正确。"},
                      ReplyCase{"<login><errid>200</errid></login>", true, ""}));

// Numeric fields fall back instead of failing the login: a missing face gives 1, a non-numeric
// vipid gives 0, and a negative money value is kept.
TEST(LoginReply, SuccessFillsThePlayer) {
    // Base64 of the GBK bytes: "贝贝" sbSxtA==, "10002" MTAwMDI=, "37" Mzc=, "-5" LTU=.
    const LoginResult r = ParseLoginReply(
        QStringLiteral("<?xml version=\"1.0\"?><login><errid>200</errid><id>MTAwMDI=</id>"
                       "<username>sbSxtA==</username><money>LTU=</money><level>Mzc=</level>"
                       "<vipid>eA==</vipid><show>sbSxtA==</show></login>"),
        kHashA);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.user.UserID, 10002);
    EXPECT_EQ(r.user.UserName, QStringLiteral("贝贝"));
    EXPECT_EQ(r.user.FaceNum, 1);  // face missing
    EXPECT_EQ(r.user.Gold, -5);
    EXPECT_EQ(r.user.Level, 37);
    EXPECT_EQ(r.user.VIPLevel, 0);  // "x" is not a number
    EXPECT_EQ(r.user.Usershow, QStringLiteral("贝贝"));
    // Password comes from the second argument, since the reply holds none.
    EXPECT_EQ(r.user.Password, kHashA);
}

// Each begin issues a new ticket that replaces the previous one, and cancel invalidates the
// current one without issuing another, so a late reply to the first attempt is ignored even after
// a second begin.
TEST(LoginTicket, AReplyAfterCancelIsNotCurrent) {
    LoginTicket ticket;
    const quint64 first = ticket.begin();
    EXPECT_TRUE(ticket.isCurrent(first));
    ticket.cancel();
    EXPECT_FALSE(ticket.isCurrent(first));
    const quint64 second = ticket.begin();
    EXPECT_TRUE(ticket.isCurrent(second));
    EXPECT_FALSE(ticket.isCurrent(first));
}
