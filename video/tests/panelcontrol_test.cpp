// The control's panel windows in a widget program: two controls in one room through the
// stand-in video server, each showing panels inside a host window; the test picture reaches
// the other user's panel, both panels record into the recording folder, and panels go with
// CloseUserPanel and LeaveRoom. The panels are reached as QObjects by class name (the control
// carries its own copy of the panel code).
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "platform/com/cocreate.h"
#include "platform/com/comptr.h"
#include "platform/com/registerlibrary.h"
#include "server/video/videoserverhost.h"
#include "testsupport/tonepeak.h"
#include "testsupport/videotokenlogins.h"
#include "testsupport/waitfor.h"
#include "video/control/ZephcastMedia.h"
#include "video/control/Zephcast_TLB.h"
#include "video/record/avireader.h"

namespace velmora::zephcast {
namespace {

using com::S_OK;
using testsupport::waitFor;

const char16_t* u16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

using AnyLogin = testsupport::VideoAnyMemberLogins;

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
    // Recordings with the user's sound beside the video (off by default: one video stream).
    void recordSound(bool on) {
        com::ComPtr<IZephcastMedia> media;
        ASSERT_EQ(
            control->QueryInterface(IZephcastMedia::kIid, reinterpret_cast<void**>(media.put())),
            S_OK);
        media->SetRecordingSound(on ? 1 : 0);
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

// What GStreamer's demuxer reads from a recording: the video frames with their key flags and
// the sound as 16-bit samples.
struct Playback {
    int frames = 0, keys = 0;
    bool firstIsKey = false;
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    std::string error;
};

GstPadProbeReturn onVideoBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* out = static_cast<Playback*>(data);
    const bool key =
        !GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_DELTA_UNIT);
    if (out->frames++ == 0) out->firstIsKey = key;
    out->keys += key ? 1 : 0;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn onAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* out = static_cast<Playback*>(data);
    if (out->rate == 0) {
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            const GstStructure* st = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(st, "rate", &out->rate);
            gst_structure_get_int(st, "channels", &out->channels);
            gst_caps_unref(caps);
        }
    }
    GstMapInfo map;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* s = reinterpret_cast<const int16_t*>(map.data);
        out->samples.insert(out->samples.end(), s, s + map.size / 2);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void tapPad(GstElement* pipeline, const char* name, GstPadProbeCallback callback, void* data) {
    GstElement* tap = gst_bin_get_by_name(GST_BIN(pipeline), name);
    GstPad* pad = gst_element_get_static_pad(tap, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, data, nullptr);
    gst_object_unref(pad);
    gst_object_unref(tap);
}

Playback play(const QString& path) {
    gst_init(nullptr, nullptr);
    Playback out;
    GError* error = nullptr;
    // Sinks that do not wait to preroll: a file without a sound stream still plays to its end.
    GstElement* pipeline = gst_parse_launch(
        ("filesrc location=\"" + path.toStdString() +
         "\" ! avidemux name=d d.video_0 ! queue ! identity name=vtap ! fakesink async=false "
         "d.audio_0 ! queue ! audio/x-raw,format=S16LE ! identity name=atap ! fakesink "
         "async=false")
            .c_str(),
        &error);
    if (!pipeline) {
        out.error = error ? error->message : "no pipeline";
        if (error) g_error_free(error);
        return out;
    }
    tapPad(pipeline, "vtap", &onVideoBuffer, &out);
    tapPad(pipeline, "atap", &onAudioBuffer, &out);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!end)
        out.error = "no end of stream";
    else if (GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR)
        out.error = "the file does not play";
    if (end) gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return out;
}

using testsupport::peakFrequency;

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
        std::vector<video::AviIndexEntry> video;
        for (const auto& e : r.info().entries)
            if (e.stream == r.info().videoStream()) video.push_back(e);
        return video;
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
        video::AviReader r;
        ASSERT_TRUE(r.openFile(path.toStdString()));
        EXPECT_EQ(r.info().streams.size(), 1u) << "by default a recording is one video stream";
    }

    // A's recording player plays B's recording of her camera through the control's decoder.
    QMetaObject::invokeMethod(local, "runCommand", Q_ARG(int, 6));
    QWidget* player = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == "velmora::video::RecordingPlayer")
            player = w;
    ASSERT_NE(player, nullptr);
    player->setProperty("file", remotePath);
    bool playing = false;
    QMetaObject::invokeMethod(player, "play", Q_RETURN_ARG(bool, playing));
    ASSERT_TRUE(playing);
    EXPECT_TRUE(waitFor([&] { return player->property("framesShown").toInt() >= 10; }))
        << player->property("framesShown").toInt();
    player->close();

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

// A speaks with the test tone while her camera runs: the recording of her own panel holds what
// her microphone captured, B's recording of her panel what B decoded; both play back with
// GStreamer as a video stream from a key frame and a 16 kHz mono sound stream peaking at 440 Hz.
TEST_F(PanelControl, PanelRecordingsHoldTheUsersSound) {
    m_a.recordSound(true);
    m_b.recordSound(true);
    m_a.showPanel(-1);
    m_b.showPanel(kA);
    QObject* local = m_a.panel(kA);
    QObject* remote = m_b.panel(kA);
    ASSERT_TRUE(local && remote);
    m_a.control->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
    m_a.control->UserSpeakControl(-1, 1);  // asks for a microphone slot
    ASSERT_TRUE(waitFor([&] {
        return remote->property("videoRunning").toBool() &&
               remote->property("audioRunning").toBool() &&
               local->property("videoRunning").toBool() && local->property("audioRunning").toBool();
    }));
    for (QObject* p : {local, remote}) QMetaObject::invokeMethod(p, "runCommand", Q_ARG(int, 7));
    const QString localPath = local->property("recordingPath").toString();
    const QString remotePath = remote->property("recordingPath").toString();
    // Two seconds of sound (16000 samples a second, 2 bytes each) in both files.
    auto soundBytes = [](const QString& path) {
        video::AviReader r;
        std::uint64_t n = 0;
        if (r.openFile(path.toStdString()))
            for (const auto& e : r.info().entries)
                if (e.stream != r.info().videoStream()) n += e.size;
        return n;
    };
    ASSERT_TRUE(
        waitFor([&] { return soundBytes(localPath) >= 64000 && soundBytes(remotePath) >= 64000; }));
    for (QObject* p : {local, remote}) QMetaObject::invokeMethod(p, "runCommand", Q_ARG(int, 7));

    for (const QString& path : {localPath, remotePath}) {
        SCOPED_TRACE(path.toStdString());
        video::AviReader r;
        ASSERT_TRUE(r.openFile(path.toStdString()));
        ASSERT_EQ(r.info().streams.size(), 2u);
        const video::AviStreamInfo& auds = r.info().streams[1];
        EXPECT_EQ(auds.formatTag, 1);  // PCM
        EXPECT_EQ(auds.samplesPerSecond, 16000u);
        EXPECT_EQ(auds.channels, 1);

        const Playback played = play(path);
        ASSERT_EQ(played.error, "");
        EXPECT_TRUE(played.firstIsKey);
        EXPECT_GE(played.keys, 1);
        EXPECT_EQ(std::size_t(played.frames), recordedFrames(path).size());
        EXPECT_EQ(played.rate, 16000);
        EXPECT_EQ(played.channels, 1);
        // Every sample written is played; the tone's peak is where it was sent.
        EXPECT_EQ(played.samples.size() * 2, soundBytes(path));
        ASSERT_GE(played.samples.size(), 32000u);
        const std::vector<int16_t> steady(played.samples.begin() + 4000,
                                          played.samples.begin() + 32000);
        EXPECT_EQ(peakFrequency(steady, 16000), 440);
    }
}

QWidget* topLevel(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (QByteArray(w->metaObject()->className()) == className) return w;
    return nullptr;
}

QPushButton* button(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// "画质调节" in A's settings applies a smaller capture size to her running camera: B decodes
// the new size.
TEST_F(PanelControl, QualityDialogAppliesToTheRunningCamera) {
    m_a.showPanel(-1);
    m_b.showPanel(kA);
    QObject* remote = m_b.panel(kA);
    ASSERT_TRUE(remote);
    m_a.control->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([&] { return remote->property("frameSize").toSize() == QSize(320, 240); }));
    ASSERT_EQ(m_a.control->ShowSettingPanel(), S_OK);
    QWidget* settings = topLevel("velmora::video::SettingPanel");
    ASSERT_TRUE(settings);
    QPushButton* quality = button(settings, QStringLiteral("画质调节"));
    ASSERT_TRUE(quality);
    quality->click();
    QWidget* dialog = topLevel("velmora::video::VideoQualityDialog");
    ASSERT_TRUE(dialog && dialog->isVisible());
    const auto lists = dialog->findChildren<QComboBox*>();
    ASSERT_EQ(lists.size(), 2);
    lists[0]->setCurrentIndex(1);  // 160×120
    button(dialog, QStringLiteral("确定"))->click();
    EXPECT_TRUE(waitFor([&] { return remote->property("frameSize").toSize() == QSize(160, 120); }))
        << remote->property("frameSize").toSize().width();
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
