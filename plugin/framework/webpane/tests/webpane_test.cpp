// The member web pane module in a real plug-in window (offscreen, web engine set up before the
// application as the hall does): the form loads libvelmora-webpane.so from the plug-in folder,
// the pane shows the selected member's page under the home address, follows links that stay
// there and hands every other one to the hall as frame 21, new-window links included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/form/TFormPluginClient.h"
#include "plugin/framework/panels/PluginUser50.h"
#include "plugin/framework/tests/sharefixture.h"
#include "testsupport/waitfor.h"

using namespace velmora;
using namespace velmora::plugin;
using velmora::plugin::test::makeMember;
using velmora::plugin::test::TargetHall;
using velmora::testsupport::waitFor;

namespace {

QApplication& webApp() {
    static int argc = 1;
    static char name[] = "plugin_webpane_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// The member page shows its query as the title, so the test sees which member it shows.
constexpr char kMemberPage[] = R"(<html><head><script>document.title = location.search;</script>
</head><body><a id="out" href="http://bank.invalid/pay?x=1">bank</a>
<a id="in" href="member.html?userid=777">next</a>
<a id="blank" target="_blank" href="http://shop.invalid/">shop</a></body></html>)";

class WebPaneTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kOwn = 500;
    void SetUp() override {
        webApp();
        QFile page(dir.filePath(QStringLiteral("member.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(kMemberPage);
        page.close();
        home = QUrl::fromLocalFile(dir.filePath(QStringLiteral("member.html"))).toString() + '?';

        form = std::make_unique<TFormPluginClient>();
        hall = com::ComPtr<TargetHall>(new TargetHall);
        form->share()->setHallInterface(hall.get());
        SessionParams p;
        p.cookie = 5;
        p.ownUserId = kOwn;
        p.homeUrl = home.toUtf8();
        p.dataDir = (dir.path() + QStringLiteral("/data/")).toLocal8Bit();
        form->share()->initialize(p);
        form->share()->prepCommand(
            contract::buildUserList(std::vector<contract::STRU_PLUGIN_USERINFO>{
                makeMember(kOwn, "me", 0, true), makeMember(501, "bob", 1, true)}));
        form->resize(1100, 760);
        form->show();
    }
    void TearDown() override { form->share50()->Finalize(); }

    bool select(std::int64_t id) {
        QTreeView* view = form->userPanel()->view();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            view->setCurrentIndex(view->model()->index(row, 0));
            if (form->userPanel()->selectedUserId() == id) return true;
        }
        return false;
    }
    QWebEngineView* webView() const {
        return form->memberWebPane()
                   ? qobject_cast<QWebEngineView*>(form->memberWebPane()->widget())
                   : nullptr;
    }
    void click(const char* anchor) {
        webView()->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(anchor)));
    }
    std::vector<QByteArray> bankFrames() const {
        std::vector<QByteArray> out;
        for (const auto& s : hall->sent)
            if (!s.frame.isEmpty() && quint8(s.frame[0]) == 21)
                out.push_back(s.frame.mid(1).left(s.frame.indexOf('\0', 1) - 1));
        return out;
    }

    QTemporaryDir dir;
    QString home;
    std::unique_ptr<TFormPluginClient> form;
    com::ComPtr<TargetHall> hall;
};

TEST_F(WebPaneTest, WithoutTheModuleTheColumnHasNoPane) {
    EXPECT_FALSE(form->loadMemberWebPane(dir.path() + QStringLiteral("/nowhere/")));
    EXPECT_EQ(form->memberWebPane(), nullptr);
}

TEST_F(WebPaneTest, ShowsTheSelectedMemberAndHandsForeignLinksToTheHall) {
    const QString games = qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/games/");
    ASSERT_TRUE(form->loadMemberWebPane(games));
    ASSERT_NE(webView(), nullptr);
    EXPECT_TRUE(webView()->isVisibleTo(form.get()));

    ASSERT_TRUE(select(501));
    ASSERT_TRUE(waitFor([&] { return webView()->title() == QStringLiteral("?userid=501"); }));

    hall->sent.clear();
    click("out");
    ASSERT_TRUE(waitFor([&] { return !bankFrames().empty(); }));
    EXPECT_EQ(bankFrames().front(), QByteArray("http://bank.invalid/pay?x=1"));
    EXPECT_EQ(webView()->url().query(), QStringLiteral("userid=501"));

    // A link under the home address is followed in the pane and not sent.
    click("in");
    ASSERT_TRUE(waitFor([&] { return webView()->title() == QStringLiteral("?userid=777"); }));
    EXPECT_EQ(bankFrames().size(), 1u);

    // A link that asks for a new window opens none: it goes to the hall too.
    click("blank");
    ASSERT_TRUE(waitFor([&] { return bankFrames().size() == 2; }));
    EXPECT_EQ(bankFrames().back(), QByteArray("http://shop.invalid/"));
    EXPECT_EQ(webView()->url().query(), QStringLiteral("userid=777"));
}

}  // namespace
