// Two video controls, created by class id, exchange the test picture and the test tone through
// the stand-in video server: directly (peers found by probing) and relayed by the server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>

#include "platform/com/cocreate.h"
#include "platform/com/comobject.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "server/video/videoserverhost.h"
#include "testsupport/videotokenlogins.h"
#include "testsupport/waitfor.h"
#include "video/control/ZephcastMedia.h"
#include "video/control/Zephcast_TLB.h"
#include "video/media/h264units.h"

namespace velmora::zephcast {
namespace {

using com::HRESULT;
using com::S_OK;
using testsupport::waitFor;

// Reinterprets the QString's UTF-16 buffer as char16_t without copying, so the pointer is usable
// only while s is alive and unchanged. Callers pass it straight into one call within the same full
// expression.
const char16_t* u16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

using TokenLogins = testsupport::VideoTokenLogins;

// What one control's host sees of the media arriving from others.
class Observer final : public com::ComObject<IZephcastMediaObserver> {
public:
    // Each frame appends one entry to both vectors: whether the sender flagged it as a key frame,
    // and whether its bytes alone form a self-contained key frame. The test compares the two
    // vectors element by element, so every flagged frame must carry its parameter sets and no
    // unflagged frame may look self-contained.
    HRESULT OnVideoFrame(int32_t, const uint8_t* data, int32_t length, int32_t key) override {
        const video::ByteSpan bytes(data, std::size_t(length));
        keys.push_back(key != 0);
        selfContainedKeys.push_back(video::isSelfContainedKeyFrame(bytes));
        return S_OK;
    }
    // Counts every packet and separately the zero-length ones. The loopback test expects none of
    // the latter.
    HRESULT OnAudioPacket(int32_t, const uint8_t*, int32_t length) override {
        audioPackets += 1;
        audioEmpty += length == 0 ? 1 : 0;
        return S_OK;
    }
    // Keeps only the last sender and size, and a running count that the test polls until 30
    // pictures have been decoded.
    HRESULT OnDecodedVideo(int32_t user, int32_t width, int32_t height, int32_t,
                           const uint8_t*) override {
        decodedFrom = user;
        lastSize = {width, height};
        ++decoded;
        return S_OK;
    }
    // Samples accumulate across calls, so pcm holds the whole received stream in order. The rate
    // and channel count are overwritten each time, so the last packet's values win.
    HRESULT OnDecodedAudio(int32_t, const int16_t* samples, int32_t count, int32_t rate,
                           int32_t channels) override {
        pcm.insert(pcm.end(), samples, samples + count);
        pcmRate = rate;
        pcmChannels = channels;
        return S_OK;
    }

    // Both vectors grow in step, one entry per received frame.
    std::vector<bool> keys, selfContainedKeys;
    int audioPackets = 0, audioEmpty = 0, decoded = 0;
    int32_t decodedFrom = 0;
    std::pair<int, int> lastSize;
    std::vector<int16_t> pcm;
    int pcmRate = 0, pcmChannels = 0;
};

// Owns one control and its media interface, and records every notice the control posts to it as a
// Qt event.
class Host : public QObject {
public:
    // Returns false at the first step that does not return S_OK. The observer is installed before
    // any session starts, so it sees media from the first packet on.
    bool create() {
        if (com::CoCreateInstance(kZephcastClsid, nullptr, _DZephcast::kIid, control.put()) != S_OK)
            return false;
        if (control->QueryInterface(IZephcastMedia::kIid, reinterpret_cast<void**>(media.put())) !=
            S_OK)
            return false;
        observer = com::ComPtr<Observer>(new Observer);
        media->SetMediaObserver(observer.get());
        QObject* self = this;
        control->SetMessageNotifyHandle(&self);
        return true;
    }
    // Connects to the server on the loopback address, then registers a user named after the
    // decimal id with password "t" plus the id (user 10001 gets "10001" and "t10001"), then enters
    // the room with an empty password.
    void start(quint16 port, int32_t user, int32_t room) {
        control->StartVideoClient(u"127.0.0.1", static_cast<int16_t>(port));
        const QString name = QString::number(user);
        control->RegisterUser(0, -1, u16(name), u16(QStringLiteral("t") + name), 0);
        control->EnterRoom(room, u"", 0);
    }
    // Linear search over every notice received so far. Notices are never cleared, so once a match
    // exists this stays true.
    bool saw(int message, int32_t w, int32_t l) const {
        for (const auto& n : notices)
            if (n[0] == message && n[1] == w && n[2] == l) return true;
        return false;
    }
    // Skips all cleanup when create never produced a control.
    ~Host() override {
        if (!control) return;
        media->SetMediaObserver(nullptr);
        control->CloseUserPanel(-1);
        control->ReleaseSession();
    }

    com::ComPtr<_DZephcast> control;
    com::ComPtr<IZephcastMedia> media;
    com::ComPtr<Observer> observer;
    // Each entry holds the message, wParam and lParam, in arrival order.
    std::vector<std::array<int32_t, 3>> notices;

protected:
    // Notice events are stored and consumed. Any other event goes to the QObject default handling.
    bool event(QEvent* e) override {
        if (const auto* n = VideoNotifyEvent::from(e)) {
            notices.push_back({n->message(), n->wParam(), n->lParam()});
            return true;
        }
        return QObject::event(e);
    }
};

// User ids for the two hosts and the room both of them enter.
constexpr int32_t kA = 10001, kB = 10002, kRoom = 4301;

// Goertzel recurrence: it returns the squared magnitude of the signal's component at frequency f.
// For f = 440 and rate = 16000, c = 2·cos(0.1728) ≈ 1.970.
double power(const std::vector<int16_t>& s, double f, int rate) {
    const double c = 2 * std::cos(2 * M_PI * f / rate);
    double s1 = 0, s2 = 0;
    for (int16_t x : s) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Scans 100 to 2000 Hz in 10 Hz steps (191 candidates) and keeps the first frequency with the
// highest power, so ties go to the lower frequency. An empty input gives power 0 everywhere and
// returns 100.
int peakFrequency(const std::vector<int16_t>& s, int rate) {
    int best = 0;
    double bestPower = -1;
    for (int f = 100; f <= 2000; f += 10)
        if (const double p = power(s, f, rate); p > bestPower) {
            bestPower = p;
            best = f;
        }
    return best;
}

// Parameter: true for the relayed path (the server switches probing off).
class MediaLoopback : public ::testing::TestWithParam<bool> {
protected:
    // QCoreApplication keeps a reference to argc, so argc and argv are static to outlive it. The
    // application is created once per process and never deleted.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "video_media_loopback_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    // Points XDG_CONFIG_HOME at the temporary directory so configuration written during the test
    // stays there. The test fails unless VELMORA_TEST_MEDIA is "1". Port 0 lets the server pick a
    // free port, which is then read back through port(). The waits enforce order: A must see
    // itself counted (1) before B starts, B must see 2, and A must see B enter before any panel is
    // shown.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
        ASSERT_EQ(qgetenv("VELMORA_TEST_MEDIA"), "1");
        const QString library =
            qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/libzephcast.so");
        const auto outcome = com::registerLibrary(library);
        ASSERT_TRUE(outcome.ok()) << outcome.message.toStdString();
        server::VideoHostConfig config;
        config.port = 0;
        config.core.probingOff = GetParam();
        m_server = std::make_unique<server::VideoServerHost>(config, m_logins);
        QString error;
        ASSERT_TRUE(m_server->listen(&error)) << error.toStdString();
        ASSERT_TRUE(m_a.create());
        ASSERT_TRUE(m_b.create());
        m_a.start(m_server->port(), kA, kRoom);
        ASSERT_TRUE(waitFor([&] { return m_a.saw(kOnReceiveOnlineUser, 1, kRoom); }));
        m_b.start(m_server->port(), kB, kRoom);
        ASSERT_TRUE(waitFor([&] { return m_b.saw(kOnReceiveOnlineUser, 2, kRoom); }));
        ASSERT_TRUE(waitFor([&] { return m_a.saw(kOnUserAtRoom, kB, 1); }));
        // B shows A's panel, which opens A's video and voice.
        m_b.control->ShowUserPanelEx2(kA, 1, 0, 0, 176, 144, 1, nullptr);
        // A shows the own panel; the camera state reaches B once A's panel exists there.
        m_a.control->ShowUserPanel(-1, 1, 0, 0, 176, 144);
    }

    // Members are destroyed in reverse order: both hosts release their sessions while the server
    // still runs, and the server goes before the logins it was given.
    QTemporaryDir m_dir;
    TokenLogins m_logins;
    std::unique_ptr<server::VideoServerHost> m_server;
    Host m_a, m_b;
};

// Before the camera is opened, the state is 1; after UserCameraControl it is 2.
TEST_P(MediaLoopback, TestPictureIsDecodedAtItsSizeAndFrameRate) {
    int16_t state = -1;
    m_a.control->GetCameraState(-1, &state);
    EXPECT_EQ(state, 1);  // the test picture counts as a camera
    m_a.control->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
    m_a.control->GetCameraState(-1, &state);
    EXPECT_EQ(state, 2);
    ASSERT_TRUE(waitFor([&] { return m_a.saw(kOnCameraState, kA, 2); }));
    ASSERT_TRUE(waitFor([&] { return m_b.observer->decoded >= 30; }));
    ZephcastVideoInfo info;
    m_b.media->GetVideoInfo(kA, &info);
    // The decoded size is 320×240 even though the panels were shown at 176×144, so the panel size
    // does not set the stream's size.
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.frameRateNum, 15);
    EXPECT_EQ(info.frameRateDen, 1);
    EXPECT_GE(info.frames, 30);
    EXPECT_EQ(m_b.observer->decodedFrom, kA);
    EXPECT_EQ(m_b.observer->lastSize, std::make_pair(320, 240));
    // What arrived: key frames, each with its parameter sets (frames sent before A learnt
    // that B opened its video went to nobody).
    const Observer& o = *m_b.observer.get();
    // At least one key frame has arrived, and the flags match the bytes frame by frame.
    EXPECT_GE(std::count(o.keys.begin(), o.keys.end(), true), 1);
    EXPECT_EQ(o.keys, o.selfContainedKeys);
    m_a.media->GetVideoInfo(-1, &info);
    EXPECT_EQ(info.width, 320);
    EXPECT_GE(info.frames, 30);

    // Closing the camera stops the pictures; B's decoder goes with A's panel.
    m_a.control->UserCameraControl(-1, 0, nullptr, 0, 0, 0, 0);
    // Camera state 1 means available but closed again.
    ASSERT_TRUE(waitFor([&] { return m_a.saw(kOnCameraState, kA, 1); }));
    m_b.control->CloseUserPanel(kA);
    m_b.media->GetVideoInfo(kA, &info);
    // Once A's panel is closed on B, B reports no frames for A.
    EXPECT_EQ(info.frames, 0);
}

TEST_P(MediaLoopback, ToneArrivesWithItsPeakAt440Hz) {
    // The mic-state notice for A with 1 shows that a slot was granted.
    m_a.control->UserSpeakControl(-1, 1);  // asks for a microphone slot
    ASSERT_TRUE(waitFor([&] { return m_a.saw(kOnMicStateChange, kA, 1); }));
    // 24000 samples at 16000 Hz mono is 1.5 s of received tone.
    ASSERT_TRUE(waitFor([&] { return m_b.observer->pcm.size() >= 24000; }));
    const Observer& o = *m_b.observer.get();
    EXPECT_EQ(o.pcmRate, 16000);
    EXPECT_EQ(o.pcmChannels, 1);
    EXPECT_EQ(o.audioEmpty, 0);
    // Skips the first 4000 samples (0.25 s) and analyses the next 20000 (1.25 s).
    const std::vector<int16_t> steady(o.pcm.begin() + 4000, o.pcm.begin() + 24000);
    EXPECT_EQ(peakFrequency(steady, 16000), 440);
    int32_t level = 0;
    m_b.media->GetSoundLevel(kA, &level);
    // The first read after packets have arrived must show a level above 10.
    EXPECT_GT(level, 10);
    m_b.media->GetSoundLevel(kA, &level);  // read once: back to 0 until the next packet
    EXPECT_LT(level, 60);
}

// false runs the direct path and true the relayed one. The names become the suffixes Direct and
// Relayed on each test name.
INSTANTIATE_TEST_SUITE_P(Paths, MediaLoopback, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? std::string("Relayed") : std::string("Direct");
                         });

}  // namespace
}  // namespace velmora::zephcast
