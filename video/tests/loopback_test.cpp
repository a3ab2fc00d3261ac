// Two video controls, created by class id, meet through the stand-in video server on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "platform/com/cocreate.h"
#include "platform/com/comobject.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "server/video/videoserverhost.h"
#include "testsupport/videotokenlogins.h"
#include "video/control/Zephcast_TLB.h"

namespace velmora::zephcast {
namespace {

using com::HRESULT;
using com::S_OK;

// Points into the string's own buffer, so it is valid only while that QString lives; a temporary
// works only as an argument within the same full expression.
const char16_t* u16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

using TokenLogins = testsupport::VideoTokenLogins;

// Shared by texts and buffers; for a buffer only from and bytes are filled.
struct Received {
    std::int32_t from, to, secret;
    QString text;
    QByteArray bytes;
};

// The host's side of one control: the notify target and the event sink.
class Host : public QObject {
public:
    class Sink final : public com::ComObject<_DZephcastEvents> {
    public:
        explicit Sink(Host* host) : m_host(host) {}
        HRESULT OnTextMessage(int32_t from, int32_t to, int32_t secret, const char16_t* text,
                              int32_t) override {
            // Each text starts a new entry; OnTextMessageEx then fills the bytes of the newest
            // entry.
            m_host->texts.push_back({from, to, secret, QString::fromUtf16(text), {}});
            return S_OK;
        }
        HRESULT OnTextMessageEx(int32_t, int32_t, int32_t, const int32_t* buffer,
                                int32_t length) override {
            // Depends on OnTextMessage having already added an entry for the same message; back()
            // on an empty vector is undefined.
            m_host->texts.back().bytes = QByteArray(reinterpret_cast<const char*>(buffer), length);
            return S_OK;
        }
        HRESULT OnWhiteBoardOperate(int32_t, int32_t, int32_t, const int32_t*) override {
            return S_OK;
        }
        HRESULT OnWhiteBoardDraw(int32_t, int32_t, int32_t, int32_t, const int32_t*) override {
            return S_OK;
        }
        HRESULT OnTransBuffer(int32_t user, const int32_t* buffer, int32_t length) override {
            m_host->buffers.push_back(
                {user, 0, 0, {}, QByteArray(reinterpret_cast<const char*>(buffer), length)});
            return S_OK;
        }

    private:
        Host* m_host;
    };

    // Creates the control by class id, connects the sink, and passes this QObject as the notify
    // target. Notifications then arrive as VideoNotifyEvent in event().
    bool create() {
        if (com::CoCreateInstance(kZephcastClsid, nullptr, _DZephcast::kIid, control.put()) != S_OK)
            return false;
        sink = com::ComPtr<_DZephcastEvents>(new Sink(this));
        control->Advise(sink.get());
        QObject* self = this;
        control->SetMessageNotifyHandle(&self);
        return true;
    }
    // The plug-in's start-up.
    void start(quint16 port, std::int32_t user, std::int32_t room) {
        control->StartVideoClient(u"127.0.0.1", static_cast<int16_t>(port));
        const QString name = QString::number(user);
        // The user name is the decimal id, and the password is "t" followed by that id.
        control->RegisterUser(0, -1, u16(name), u16(QStringLiteral("t") + name), 0);
        control->EnterRoom(room, u"", 0);
    }
    bool saw(int message, std::int32_t w, std::int32_t l) const {
        for (const auto& n : notices)
            if (n[0] == message && n[1] == w && n[2] == l) return true;
        return false;
    }
    // Unlike saw(), counts repeats, which the restart test needs to tell a first entry from a
    // re-entry.
    int count(int message, std::int32_t w, std::int32_t l) const {
        int c = 0;
        for (const auto& n : notices) c += n[0] == message && n[1] == w && n[2] == l ? 1 : 0;
        return c;
    }
    ~Host() override {
        if (control) {
            // Releases the session first, then disconnects the sink.
            control->ReleaseSession();
            control->Advise(nullptr);
        }
    }

    com::ComPtr<_DZephcast> control;
    com::ComPtr<_DZephcastEvents> sink;
    std::vector<std::array<std::int32_t, 3>> notices;
    std::vector<Received> texts, buffers;

protected:
    bool event(QEvent* e) override {
        if (const auto* n = VideoNotifyEvent::from(e)) {
            notices.push_back({n->message(), n->wParam(), n->lParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// Both users share one room id.
constexpr std::int32_t kA = 10001, kB = 10002, kRoom = 4201;

class Loopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "video_loopback_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        // Set once for the whole suite, before any control exists.
        qputenv("VELMORA_ZEPHCAST_LINK_MS", "100");
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Each test gets its own empty configuration directory before the library is registered.
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        const QString library =
            qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/libzephcast.so");
        const auto outcome = com::registerLibrary(library);
        ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
        startServer(0);
        ASSERT_TRUE(m_a.create());
        ASSERT_TRUE(m_b.create());
    }
    // Port 0 picks a free port; the restart test passes the old port back to reuse it.
    void startServer(quint16 port) {
        server::VideoHostConfig config;
        config.port = port;
        m_server = std::make_unique<server::VideoServerHost>(config, m_logins);
        QString error;
        ASSERT_TRUE(m_server->listen(&error)) << error.toStdString();
    }
    // A joins first and B second; the expected wParam of kOnReceiveOnlineUser is 1 for A and 2 for
    // B. The last wait makes sure A has seen B enter.
    void meet() {
        m_a.start(m_server->port(), kA, kRoom);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_a.saw(kOnReceiveOnlineUser, 1, kRoom); }, 5000));
        m_b.start(m_server->port(), kB, kRoom);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_b.saw(kOnReceiveOnlineUser, 2, kRoom); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_a.saw(kOnUserAtRoom, kB, 1); }, 5000));
    }

    QTemporaryDir m_dir;
    TokenLogins m_logins;
    std::unique_ptr<server::VideoServerHost> m_server;
    Host m_a, m_b;
};

TEST_F(Loopback, TwoControlsMeetAndExchangeTextAndData) {
    meet();
    int16_t count = 0;
    m_a.control->GetRoomUserCount(&count);
    EXPECT_EQ(count, 2);
    char16_t name[40];
    m_a.control->GetUserNameByUserID(kB, name, 40);
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("10002"));

    const QString chinese = QStringLiteral("你好，世界");
    const QString long1000(1000, QLatin1Char('x'));
    m_a.control->SendTextMessage(-1, 0, u"hello", 5);
    // Five characters are sent as ten bytes, checked below through the length of the raw bytes.
    m_a.control->SendTextMessage(kB, 1, u16(chinese), 10);  // ten GBK bytes
    // 1003 characters with a length of 1200; the receiver gets only the first 1000.
    m_a.control->SendTextMessage(-1, 0, u16(long1000 + QStringLiteral("yyy")), 1200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_b.texts.size() == 3; }, 5000));
    EXPECT_EQ(m_b.texts[0].text, QStringLiteral("hello"));
    EXPECT_EQ(m_b.texts[0].from, kA);
    EXPECT_EQ(m_b.texts[1].text, chinese);
    EXPECT_EQ(m_b.texts[1].bytes.size(), 10);
    EXPECT_EQ(m_b.texts[1].secret, 1);
    EXPECT_EQ(m_b.texts[1].to, kB);
    EXPECT_EQ(m_b.texts[2].text, long1000);  // cut to 1000 bytes
    // The sender receives none of its own texts, not even the room-wide ones sent to -1.
    EXPECT_TRUE(m_a.texts.empty());

    QByteArray data(1000, '\0');
    // Each byte is its index times 7, truncated to a char, so any shift or corruption shows.
    for (int i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    m_b.control->TransBuffer(kA, reinterpret_cast<const int32_t*>(data.constData()), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_a.buffers.size() == 1; }, 5000));
    EXPECT_EQ(m_a.buffers[0].from, kB);
    EXPECT_EQ(m_a.buffers[0].bytes, data);
}

TEST_F(Loopback, PanelsAreCreatedHiddenOrShown) {
    meet();
    int32_t state = -1;
    m_a.control->GetUserPanelState(kB, &state);
    EXPECT_EQ(state, 0);
    // A second argument of 0 creates the panel hidden (state 2); 1 shows it (state 1); closing
    // brings it back to 0.
    m_a.control->ShowUserPanelEx2(kB, 0, 0, 0, 140, 140, 1, nullptr);
    m_a.control->GetUserPanelState(kB, &state);
    EXPECT_EQ(state, 2);
    m_a.control->ShowUserPanelEx2(kB, 1, 0, 0, 140, 140, 1, nullptr);
    m_a.control->GetUserPanelState(kB, &state);
    EXPECT_EQ(state, 1);
    m_a.control->ShowUserPanel(77, 1, 0, 0, 140, 140);  // not in the room: ignored
    m_a.control->GetUserPanelState(77, &state);
    EXPECT_EQ(state, 0);
    m_a.control->CloseUserPanel(kB);
    m_a.control->GetUserPanelState(kB, &state);
    EXPECT_EQ(state, 0);
}

TEST_F(Loopback, PrivateChatRequestAnswerAndExit) {
    meet();
    int32_t result = -1;
    m_a.control->PrivateChatRequest(kB, &result);
    // The request returns 0, and B sees kOnPrivateRequest with A and request id 1, which B then
    // echoes to accept.
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_b.saw(kOnPrivateRequest, kA, 1); }, 5000));
    m_b.control->PrivateChatEcho(kA, 1, 1, &result);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_a.saw(kOnPrivateEcho, kB, 0); }, 5000));
    int32_t mode = 0;
    // After the accept, both sides report chat mode 1.
    m_a.control->GetUserChatMode(-1, &mode);
    EXPECT_EQ(mode, 1);
    m_b.control->GetUserChatMode(-1, &mode);
    EXPECT_EQ(mode, 1);
    m_a.control->PrivateChatExit(kB, &result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_b.saw(kOnPrivateExit, kA, 0); }, 5000));
}

TEST_F(Loopback, ServerRestartIsFollowedByAutomaticReentry) {
    meet();
    const quint16 port = m_server->port();
    // Destroying the server drops both links; both controls must report kOnLinkClose before the
    // restart.
    m_server.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_a.saw(kOnLinkClose, 0, 0) && m_b.saw(kOnLinkClose, 0, 0); }, 5000));
    startServer(port);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A count of two kOnEnterRoom means the initial entry plus the automatic re-entry.
            return m_a.count(kOnEnterRoom, kRoom, 0) == 2 && m_b.count(kOnEnterRoom, kRoom, 0) == 2;
        },
        10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A sees B enter a second time, or B, who joined after A and never saw A enter before,
            // sees A once after the restart.
            return m_a.count(kOnUserAtRoom, kB, 1) == 2 || m_b.count(kOnUserAtRoom, kA, 1) == 1;
        },
        5000));
    m_b.control->SendTextMessage(kA, 0, u"again", 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_a.texts.empty(); }, 5000));
    EXPECT_EQ(m_a.texts[0].text, QStringLiteral("again"));
}

TEST_F(Loopback, ServerSurvivesScriptedBadPackets) {
    meet();
    QTcpSocket raw;
    // A bare socket speaks to the server directly, next to the two controls.
    raw.connectToHost(QHostAddress::LocalHost, m_server->port());
    ASSERT_TRUE(raw.waitForConnected(3000));
    QByteArray junk("\xEE\x01\x02\x03\xFF\xFF\x01\x09\x09\x00\x08", 11);  // garbage, false starts
    junk += QByteArray("\x01\x03\x01\x11\x00", 5) +
            QByteArray(17, '\xFF');                 // text before any handshake
    junk += QByteArray("\x01\x01\x01\x00\x00", 5);  // then a real hello
    raw.write(junk);
    // The server must skip the leading junk and the early text, and reply to the real hello with
    // the challenge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw.bytesAvailable() >= 11; }, 5000));
    const QByteArray reply = raw.readAll();
    EXPECT_EQ(reply.left(5), QByteArray("\x01\x01\x02\x06\x00", 5));  // the challenge
    // A wrong answer ends the connection; the two controls are untouched.
    raw.write(QByteArray("\x01\x01\x03\x04\x00\x00\x00\x00\x00", 9));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return raw.state() == QAbstractSocket::UnconnectedState; }, 5000));
    // The controls still exchange text after the bad connection has ended.
    m_a.control->SendTextMessage(kB, 0, u"still here", 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_b.texts.empty(); }, 5000));
}

TEST_F(Loopback, ControlSurvivesAServerThatSendsGarbage) {
    QTcpServer fake;
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    QObject::connect(&fake, &QTcpServer::newConnection,
                     [&] { peer = fake.nextPendingConnection(); });
    // The control connects to a plain TCP server, so the test scripts every byte it receives.
    m_a.start(fake.serverPort(), kA, kRoom);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer != nullptr && peer->bytesAvailable() >= 5; }, 5000));
    EXPECT_EQ(peer->readAll(), QByteArray("\x01\x01\x01\x00\x00", 5));
    QByteArray script("\x00\x01\x02\x02\x00\x04", 6);  // garbage and a false start
    script +=
        QByteArray("\x01\x01\x04\x05\x00", 5) + QByteArray(5, 0);  // 1/4 with a wrong size: dropped
    script += QByteArray("\x01\x02\x07\x00\x00", 5);               // user entered, empty: dropped
    script +=
        QByteArray("\x01\x01\x02\x06\x00\x00\x00\x2A\x00\x00\x00", 11);  // the challenge, split:
    // The cut at 20 bytes falls one byte before the end of the empty user-entered packet. The
    // framer must keep that partial packet across reads, and the challenge then arrives whole in
    // the second write.
    peer->write(script.left(20));
    peer->flush();
    // Lets the first part drain before the second is written, so the two parts tend to arrive as
    // separate reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesToWrite() == 0; }, 1000));
    peer->write(script.mid(20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 9; }, 5000));
    const QByteArray answer = peer->readAll();
    ASSERT_EQ(answer.size(), 9);
    EXPECT_EQ(answer.left(5), QByteArray("\x01\x01\x03\x04\x00", 5));
    // After this reply the control reports kOnConnect with 1 and then sends its login, at least 69
    // bytes.
    peer->write(QByteArray("\x01\x01\x04\x02\x00\x00\x00", 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_a.saw(kOnConnect, 1, 0); }, 5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return peer->bytesAvailable() >= 5 + 64; }, 5000));  // the login
}

}  // namespace
}  // namespace velmora::zephcast
