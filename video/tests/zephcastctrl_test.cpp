// The control's methods through its interface, without a server: state checks, return codes,
// style records and the behaviour after ReleaseSession.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/com/cocreate.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "video/control/Zephcast_TLB.h"

namespace velmora::zephcast {
namespace {

using com::S_OK;

// Each test gets a fresh temporary config directory and a newly created control from the
// registered library; TearDown releases the session and drops the control before asking for unused
// libraries to be freed.
class Control : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication requires argc and argv to stay valid for its lifetime, so they are
        // static; the application is created once for all suites and never deleted.
        static int argc = 1;
        static char name[] = "video_control_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Set before the control exists, so configuration paths it resolves fall inside this
        // test's directory.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        // VELMORA_BIN_DIR must name the directory that holds the built library.
        ASSERT_TRUE(com::registerLibrary(qEnvironmentVariable("VELMORA_BIN_DIR") +
                                         QStringLiteral("/libzephcast.so"))
                        .ok());
        ASSERT_EQ(com::CoCreateInstance(kZephcastClsid, nullptr, _DZephcast::kIid, m_control.put()),
                  S_OK);
    }
    void TearDown() override {
        // ReleaseSession comes before the last reference goes; CoFreeUnusedLibraries then lets the
        // library unload, as checked in PendingNotificationsKeepTheLibraryLoaded.
        if (m_control) m_control->ReleaseSession();
        m_control.reset();
        com::CoFreeUnusedLibraries();
    }
    QTemporaryDir m_dir;
    com::ComPtr<_DZephcast> m_control;
};

TEST_F(Control, StyleRecordsAreTakenOnlyWithinTheirSize) {
    int16_t ok = -1;
    // The leading value is checked as the record's size: 37 is refused with ok set to 0 while the
    // call still returns S_OK, and 28 is accepted.
    const int32_t tooLong[9] = {37, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(m_control->SetVideoFrameStyle(tooLong, &ok), S_OK);
    EXPECT_EQ(ok, 0);
    const int32_t seven[9] = {28, 0x112233, 0x445566, 0x778899, 0, 1, 0, 0, 0};
    m_control->SetVideoFrameStyle(seven, &ok);
    EXPECT_EQ(ok, 1);
    // A null record is refused through ok; a null ok pointer gives E_POINTER instead.
    m_control->SetVideoFrameStyle(nullptr, &ok);
    EXPECT_EQ(ok, 0);
    // The toolbar record accepts 28 as well and refuses 69.
    const int32_t toolbar[7] = {28, 9895665, 70, 100, 0xFFFF, 5, 0};
    m_control->SetVideoToolBarStyle(toolbar, &ok);
    EXPECT_EQ(ok, 1);
    const int32_t toolbarTooLong[1] = {69};
    m_control->SetVideoToolBarStyle(toolbarTooLong, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(m_control->SetVideoFrameStyle(seven, nullptr), com::E_POINTER);
}

TEST_F(Control, QueriesBeforeAnyLinkAnswerTheirDefaults) {
    int16_t s = -1;
    int32_t l = -1;
    m_control->GetSendVideoState(&s);
    EXPECT_EQ(s, 0);
    m_control->GetRoomUserCount(&s);
    EXPECT_EQ(s, 1);
    m_control->GetSpeakState(-1, &s);
    EXPECT_EQ(s, 0);
    m_control->PrepaGetUserList();
    m_control->FetchNextUserID(&l);
    EXPECT_EQ(l, -1);
    m_control->FetchNextWaitQueueUserID(&l);
    EXPECT_EQ(l, -1);
    m_control->PrivateChatRequest(5, &l);
    EXPECT_EQ(l, 3);  // not in a room
    m_control->PrivateChatEcho(5, 1, 1, &l);
    EXPECT_EQ(l, 3);
    m_control->GetUserPanelState(-1, &l);
    EXPECT_EQ(l, 0);  // panels need a link
    m_control->ShowUserPanel(-1, 0, 0, 0, 140, 140);
    m_control->GetUserPanelState(-1, &l);
    EXPECT_EQ(l, 0);
    // Prefilled so the check proves the method wrote an empty string.
    char16_t name[8] = u"xxxxxxx";
    m_control->GetUserNameByUserID(77, name, 8);
    EXPECT_EQ(name[0], 0);
    // Methods that need the link, a login or a room do nothing and still succeed.
    EXPECT_EQ(m_control->SendTextMessage(-1, 0, u"hi", 2), S_OK);
    EXPECT_EQ(m_control->UserSpeakControl(-1, 1), S_OK);
    EXPECT_EQ(m_control->ChangeChatMode(1), S_OK);
    m_control->GetUserChatMode(-1, &l);
    EXPECT_EQ(l, 0);
}

TEST_F(Control, AfterReleaseEveryMethodIsSafe) {
    ASSERT_EQ(m_control->ReleaseSession(), S_OK);
    int16_t s = -1;
    int32_t l = 0;
    // Both calls succeed yet change nothing: the room count stays 1 and FetchNextUserID gives -1.
    EXPECT_EQ(m_control->StartVideoClient(u"127.0.0.1", 1), S_OK);
    EXPECT_EQ(m_control->EnterRoom(1, u"", 0), S_OK);
    m_control->GetRoomUserCount(&s);
    EXPECT_EQ(s, 1);
    m_control->FetchNextUserID(&l);
    EXPECT_EQ(l, -1);
    m_control->PrivateChatExit(1, &l);
    EXPECT_EQ(l, 2);  // no session
    m_control->GetCameraState(-1, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(m_control->ReleaseSession(), S_OK);
}

TEST_F(Control, SnapshotFolderIsCreatedWhenMissing) {
    const QString folder = m_dir.path() + QStringLiteral("/shots/a");
    EXPECT_EQ(m_control->SetSnapShotSavePath(reinterpret_cast<const char16_t*>(folder.utf16())),
              S_OK);
    EXPECT_TRUE(QDir(folder).exists());
}

// Receives the notifications of a control.
class Target : public QObject {
public:
    std::vector<int> messages;

protected:
    // VideoNotifyEvent::from gives null for other events, which go on to QObject::event;
    // recognised ones are consumed by returning true.
    bool event(QEvent* e) override {
        if (const auto* n = VideoNotifyEvent::from(e)) {
            messages.push_back(n->message());
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(Control, NotificationsAreQueuedAndATargetThatIsGoneGetsNothing) {
    Target target;
    QObject* handle = &target;
    // The handle is passed as the address of a QObject* variable.
    m_control->SetMessageNotifyHandle(&handle);
    // Not a dotted IPv4 address: the connection fails at once and says so.
    m_control->StartVideoClient(u"video.example", 18200);
    EXPECT_TRUE(target.messages.empty());  // queued, not delivered inside the call
    // qWaitFor runs the event loop for up to 2000 ms until the posted notification arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.messages.empty(); }, 2000));
    EXPECT_EQ(target.messages.front(), kOnConnect);

    auto gone = std::make_unique<Target>();
    QObject* goneHandle = gone.get();
    m_control->SetMessageNotifyHandle(&goneHandle);
    // The target is destroyed while still registered with the control.
    gone.reset();
    // A start discards the failed link, the next one fails again and notifies.
    m_control->StartVideoClient(u"video.example", 18200);
    m_control->StartVideoClient(u"video.example", 18200);
    QCoreApplication::processEvents();  // nothing to deliver, and nothing to crash on
    QObject* none = nullptr;
    m_control->SetMessageNotifyHandle(&none);
    m_control->StartVideoClient(u"video.example", 18200);
    m_control->StartVideoClient(u"video.example", 18200);
    QCoreApplication::processEvents();
    // Only the first notification reached target: the ones aimed at the destroyed object or at no
    // handle were dropped.
    EXPECT_EQ(target.messages.size(), 1u);
    m_control->SetMessageNotifyHandle(&handle);
    // With the handle restored, the pair of starts adds exactly one more notification.
    m_control->StartVideoClient(u"video.example", 18200);
    m_control->StartVideoClient(u"video.example", 18200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.messages.size() == 2; }, 2000));
}

TEST_F(Control, PendingNotificationsKeepTheLibraryLoaded) {
    const QString library =
        qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/libzephcast.so");
    Target target;
    QObject* handle = &target;
    m_control->SetMessageNotifyHandle(&handle);
    m_control->StartVideoClient(u"video.example", 18200);  // posts OnConnect(0)
    // Control and library references are dropped while OnConnect is still queued.
    m_control->ReleaseSession();
    m_control.reset();
    com::CoFreeUnusedLibraries();
    EXPECT_TRUE(com::isLibraryLoaded(QFileInfo(library).absoluteFilePath()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.messages.empty(); }, 2000));
    // Once the notification is delivered nothing holds the library, and this call unloads it.
    com::CoFreeUnusedLibraries();
    EXPECT_FALSE(com::isLibraryLoaded(QFileInfo(library).absoluteFilePath()));
}

TEST_F(Control, CallLogLinesAreAppendedWhileTheLogIsOn) {
    // The log sits beside the test executable, outside the temporary directory, so the checks use
    // contains() rather than exact content.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Zephcast.log");
    m_control->ActiveCallLog(1);
    // Logged while the log is on; 4343, sent after switching it off, must not appear.
    m_control->UnRegisterUser(4242);
    m_control->ActiveCallLog(0);
    m_control->UnRegisterUser(4343);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Lines are tab-separated and end in CRLF.
    EXPECT_TRUE(text.contains("\tInvoke\tUnRegisterUser(userid=4242)\r\n"));
    EXPECT_FALSE(text.contains("UnRegisterUser(userid=4343)"));
    // The switch itself leaves a line naming ActiveCallLog.
    EXPECT_TRUE(text.contains("Zephcast ActiveCallLog"));
}

}  // namespace
}  // namespace velmora::zephcast
