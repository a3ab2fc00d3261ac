// The control's panel windows in a widget program: two controls in one room through the
// stand-in video server, each showing panels inside a host window; the test picture reaches
// the other user's panel, both panels record into the recording folder, and panels go with
// CloseUserPanel and LeaveRoom. The panels are reached as QObjects by class name (the control
// carries its own copy of the panel code).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "platform/com/cocreate.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "server/video/videoserverhost.h"
#include "testsupport/waitfor.h"
#include "video/control/Zephcast_TLB.h"
#include "video/record/avireader.h"

namespace velmora::zephcast {
namespace {

using com::S_OK;
using testsupport::waitFor;

const char16_t* u16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

class AnyLogin : public server::VideoLoginCheck {
public:
    std::optional<server::VideoAccount> check(const std::string& name, const std::string&,
                                              const std::string&) override {
        const auto id = server::memberIdFromName(name);
        if (!id) return std::nullopt;
        return server::VideoAccount{*id};
    }
};

struct Host {
    com::ComPtr<_DZephcast> control;
    QWidget window;

    bool create() {
        window.resize(400, 300);
        window.show();
        return com::CoCreateInstance(kZephcastClsid, nullptr, _DZephcast::kIid, control.put()) ==
               S_OK;
    }
    void start(quint16 port, int32_t user, int32_t room) {
        control->StartVideoClient(u"127.0.0.1", static_cast<int16_t>(port));
        const QString name = QString::number(user);
        control->RegisterUser(0, -1, u16(name), u"", 0);
        control->EnterRoom(room, u"", 0);
    }
    void showPanel(int32_t user) {
        void* parent = &window;
        control->ShowUserPanelEx2(user, 1, 10, 10, 0, 0, 1, &parent);
    }
    QObject* panel(int32_t userId) const {
        for (QObject* o : window.children())
            if (QByteArray(o->metaObject()->className()) == "velmora::video::VideoPanel" &&
                o->property("userId").toInt() == userId)
                return o;
        return nullptr;
    }
    int32_t roomUsers() const {
        int16_t n = 0;
        control->GetRoomUserCount(&n);
        return n;
    }
    ~Host() {
        if (!control) return;
        control->CloseUserPanel(-1);
        control->ReleaseSession();
    }
};

constexpr int32_t kA = 10001, kB = 10002, kRoom = 4401;

class PanelControl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "video_panel_control_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        const auto outcome = com::registerLibrary(qEnvironmentVariable("VELMORA_BIN_DIR") +
                                                  QStringLiteral("/libzephcast.so"));
        ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
        server::VideoHostConfig config;
        config.port = 0;
        m_server = std::make_unique<server::VideoServerHost>(config, m_logins);
        QString error;
        ASSERT_TRUE(m_server->listen(&error)) << error.toStdString();
        ASSERT_TRUE(m_a.create());
        ASSERT_TRUE(m_b.create());
        for (Host* h : {&m_a, &m_b})
            h->control->SetRecordFileSavePath(u16(m_dir.path() + "/records"));
        m_a.start(m_server->port(), kA, kRoom);
        m_b.start(m_server->port(), kB, kRoom);
        ASSERT_TRUE(waitFor([&] { return m_a.roomUsers() == 2 && m_b.roomUsers() == 2; }));
    }

    std::vector<video::AviIndexEntry> recordedFrames(const QString& path) {
        video::AviReader r;
        EXPECT_TRUE(r.openFile(path.toStdString())) << path.toStdString();
        EXPECT_DOUBLE_EQ(r.info().framesPerSecond(), 15.0);  // the server's frame rate
        EXPECT_EQ(r.info().width, 320u);
        return r.info().entries;
    }

    QTemporaryDir m_dir;
    AnyLogin m_logins;
    std::unique_ptr<server::VideoServerHost> m_server;
    Host m_a, m_b;
};

TEST_F(PanelControl, TestPictureReachesTheOtherUsersPanelAndBothPanelsRecord) {
    m_a.showPanel(-1);
    m_b.showPanel(kA);
    QObject* local = m_a.panel(kA);
    QObject* remote = m_b.panel(kA);
    ASSERT_TRUE(local && remote);
    EXPECT_EQ(remote->property("title").toString(), "10001");
    m_b.control->SetUserPanelTitle(kA, u"甲");
    EXPECT_EQ(remote->property("title").toString(), "甲");
    int32_t state = 0;
    m_b.control->GetUserPanelState(kA, &state);
    EXPECT_EQ(state, 1);

    m_a.control->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return remote->property("frameSize").toSize() == QSize(320, 240); }))
        << remote->property("frameSize").toSize().width();
    EXPECT_TRUE(remote->property("videoRunning").toBool());
    ASSERT_TRUE(waitFor([&] { return local->property("videoRunning").toBool(); }));

    // Record on both sides for a while; both files start at a key frame.
    for (QObject* p : {local, remote}) QMetaObject::invokeMethod(p, "runCommand", Q_ARG(int, 7));
    ASSERT_TRUE(local->property("recording").toBool());
    ASSERT_TRUE(remote->property("recording").toBool());
    const QString localPath = local->property("recordingPath").toString();
    const QString remotePath = remote->property("recordingPath").toString();
    EXPECT_NE(localPath, remotePath);
    EXPECT_TRUE(localPath.startsWith(m_dir.path() + "/records/"));
    ASSERT_TRUE(waitFor([&] {
        video::AviReader r;
        return r.openFile(remotePath.toStdString()) && r.info().entries.size() >= 25;
    }));
    for (QObject* p : {local, remote}) QMetaObject::invokeMethod(p, "runCommand", Q_ARG(int, 7));
    for (const QString& path : {localPath, remotePath}) {
        const auto frames = recordedFrames(path);
        ASSERT_GE(frames.size(), 25u) << path.toStdString();
        EXPECT_TRUE(frames.front().keyFrame) << path.toStdString();
    }

    // The video button of B's panel closes A's video there, and opens it again.
    QMetaObject::invokeMethod(remote, "runCommand", Q_ARG(int, 1));
    EXPECT_FALSE(remote->property("videoRunning").toBool());
    QMetaObject::invokeMethod(remote, "runCommand", Q_ARG(int, 1));
    ASSERT_TRUE(waitFor([&] { return remote->property("videoRunning").toBool(); }));
    // A closes the camera: B's panel shows its picture again.
    m_a.control->UserCameraControl(-1, 0, nullptr, 0, 0, 0, 0);
    EXPECT_FALSE(local->property("videoRunning").toBool());
    EXPECT_TRUE(waitFor([&] { return !remote->property("videoRunning").toBool(); }));
}

TEST_F(PanelControl, PanelsGoWithCloseUserPanelAndLeaveRoom) {
    m_b.showPanel(kA);
    // Made hidden without a window first, then shown in the host's window: it moves there.
    m_b.control->ShowUserPanel(-1, 0, 0, 0, 176, 144);
    EXPECT_EQ(m_b.panel(kB), nullptr);
    m_b.showPanel(-1);
    ASSERT_TRUE(m_b.panel(kA) && m_b.panel(kB));
    m_b.control->CloseUserPanel(kA);
    EXPECT_EQ(m_b.panel(kA), nullptr);
    int32_t state = -1;
    m_b.control->GetUserPanelState(kA, &state);
    EXPECT_EQ(state, 0);
    m_b.showPanel(kA);
    ASSERT_NE(m_b.panel(kA), nullptr);
    // Pictures and the gift strip through the control.
    m_b.control->SetUserPicture(kA, u"HTTP://example.invalid/face");
    EXPECT_EQ(m_b.panel(kA)->property("pictureMode").toInt(), 2);
    int16_t result = 1;
    m_b.control->SetFortuneImage(u"", &result);
    EXPECT_EQ(result, 0);
    m_b.control->SetFortuneImage(u16(m_dir.path() + "/missing.bmp"), &result);
    EXPECT_EQ(result, -1);
    m_b.control->LeaveRoom(-1);
    EXPECT_EQ(m_b.panel(kA), nullptr);
    EXPECT_EQ(m_b.panel(kB), nullptr);
    // The About box is modal: closed from the event loop it runs.
    QTimer closer;
    QString aboutTitle;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            aboutTitle = w->windowTitle();
            w->close();
        }
    });
    closer.start(20);
    EXPECT_EQ(m_a.control->AboutBox(), S_OK);
    EXPECT_EQ(aboutTitle, "关于 Zephcast");
    closer.stop();
    // A user who is not in the room gets no panel.
    m_a.showPanel(424242);
    EXPECT_EQ(m_a.panel(424242), nullptr);
}

}  // namespace
}  // namespace velmora::zephcast
