// zephcast-probe: its command line, and probes meeting through the stand-in video server.
#include "zephcastprobe.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "server/video/videoserverhost.h"
#include "testsupport/videotokenlogins.h"

namespace velmora::zephcast {
namespace {

// Options may come in any order. The two media flags take no value, and every other option takes
// the next argument. The base line carries an empty password, which is accepted because only the
// presence of --password is checked. Each entry of bad fails for one reason, in order: no port, a
// port of 70000 or more, no --password, a room that is not a number, negative seconds, --say with
// no value, an unknown option, --record with no value, and --record with an empty value.
TEST(ProbeArguments, CommandLineIsCheckedWhole) {
    const QStringList base = {"--server", "127.0.0.1:18200", "--user", "10001", "--password",
                              "",         "--room",          "4201"};
    QString error;
    const auto ok =
        ParseProbeArguments(base + QStringList{"--say", "你好", "--seconds", "2.5"}, &error);
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(ok->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ok->port, 18200);
    EXPECT_EQ(ok->room, 4201);
    EXPECT_EQ(ok->say, QStringLiteral("你好"));
    EXPECT_DOUBLE_EQ(ok->seconds, 2.5);
    // Without --seconds the value stays at the default of 5 from ProbeOptions.
    EXPECT_DOUBLE_EQ(ParseProbeArguments(base, &error)->seconds, 5);
    // Flags placed before the required options still count, because the parser only walks the list
    // once.
    const auto media = ParseProbeArguments(
        QStringList{"--send-video"} + base + QStringList{"--send-audio", "--record", "a.avi"},
        &error);
    ASSERT_TRUE(media) << error.toStdString();
    EXPECT_TRUE(media->sendVideo);
    EXPECT_TRUE(media->sendAudio);
    EXPECT_EQ(media->record, QStringLiteral("a.avi"));
    // record is an optional, so it tests false when --record was not given.
    EXPECT_FALSE(ok->sendVideo || ok->sendAudio || ok->record);
    const QStringList bad[] = {
        {"--server", "127.0.0.1", "--user", "1", "--password", "", "--room", "1"},
        {"--server", "127.0.0.1:70000", "--user", "1", "--password", "", "--room", "1"},
        {"--server", "127.0.0.1:1", "--user", "1", "--room", "1"},
        {"--server", "127.0.0.1:1", "--user", "1", "--password", "", "--room", "x"},
        base + QStringList{"--seconds", "-1"},
        base + QStringList{"--say"},
        base + QStringList{"--loud", "1"},
        base + QStringList{"--record"},
        base + QStringList{"--record", ""},
    };
    // The failing command line is printed with the failure, so a broken entry can be told apart
    // from the others.
    for (const QStringList& args : bad)
        EXPECT_FALSE(ParseProbeArguments(args, &error)) << args.join(' ').toStdString();
}

// A user-at-room lParam of 1 becomes "user-enter" and 0 becomes "user-leave", with no lParam
// shown. A login line shows both values.
TEST(ProbeArguments, NotificationLinesNameTheEvent) {
    EXPECT_EQ(NotificationLine(kOnUserAtRoom, 10002, 1), QStringLiteral("user-enter 10002"));
    EXPECT_EQ(NotificationLine(kOnUserAtRoom, 10002, 0), QStringLiteral("user-leave 10002"));
    EXPECT_EQ(NotificationLine(kOnLoginSystem, 10001, 0), QStringLiteral("login 10001 0"));
}

using TokenLogins = testsupport::VideoTokenLogins;

// One QCoreApplication serves the whole process, and each test gets a fresh video server. Each
// probe runs as a child process whose XDG_CONFIG_HOME points into a temporary folder.
class ProbeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so both must outlive it; that is why
        // they are static.
        static int argc = 1;
        static char name[] = "zephcast_probe_tests";
        static char* argv[] = {name, nullptr};
        // SetUpTestSuite runs once for each suite, and the guard avoids a second application
        // object when one already exists.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        server::VideoHostConfig config;
        // Port 0 lets the server take a free port, which probe() reads back through port().
        config.port = 0;
        m_server = std::make_unique<server::VideoServerHost>(config, m_logins);
        QString error;
        ASSERT_TRUE(m_server->listen(&error)) << error.toStdString();
    }
    // Starts the zephcast-probe binary from VELMORA_BIN_DIR with --server and --room 4201 already
    // filled in. extra supplies the user, password and other options. testMedia sets
    // VELMORA_TEST_MEDIA=1 in the child's environment.
    std::unique_ptr<QProcess> probe(const QStringList& extra, bool testMedia = false) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        if (testMedia) env.insert(QStringLiteral("VELMORA_TEST_MEDIA"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->start(qEnvironmentVariable("VELMORA_BIN_DIR") + QStringLiteral("/zephcast-probe"),
                 QStringList{"--server", QStringLiteral("127.0.0.1:%1").arg(m_server->port()),
                             "--room", "4201"} +
                     extra);
        return p;
    }
    // qWaitFor keeps processing events while it polls, so the server keeps serving during the
    // wait. It returns false if the process still runs after 20 s.
    static bool finished(QProcess& p) {
        return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
    }
    // Reads what the child has written to stdout so far and splits it into lines, dropping empty
    // ones.
    static QStringList lines(QProcess& p) {
        return QString::fromUtf8(p.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    TokenLogins m_logins;
    std::unique_ptr<server::VideoServerHost> m_server;
};

// The first probe stays 4 s. The second joins once the first is counted in room 4201, sends its
// text, and leaves after 1 s. The first probe must see the entry, the text and the leaving, in
// that order.
TEST_F(ProbeRun, TwoProbesMeetAndOneSaysSomething) {
    auto first = probe({"--user", "10001", "--password", "t10001", "--seconds", "4"});
    // The second starts once the first is in the room.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server->core() && m_server->core()->roomMembers(4201) == 1; }, 10000));
    auto second =
        probe({"--user", "10002", "--password", "t10002", "--say", "你好 hello", "--seconds", "1"});
    ASSERT_TRUE(finished(*second));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    const QStringList secondLines = lines(*second);
    EXPECT_TRUE(secondLines.contains(QStringLiteral("login 10002 0")))
        << secondLines.join('|').toStdString();
    EXPECT_TRUE(secondLines.contains(QStringLiteral("enter-room 4201 0")));
    // The second probe's online notification carries the values 2 and 4201.
    EXPECT_TRUE(secondLines.contains(QStringLiteral("online 2 4201")));
    ASSERT_TRUE(finished(*first));
    EXPECT_EQ(first->exitCode(), 0);
    const QStringList firstLines = lines(*first);
    const qsizetype enter = firstLines.indexOf(QStringLiteral("user-enter 10002"));
    const qsizetype text = firstLines.indexOf(QStringLiteral("text 10002 你好 hello"));
    const qsizetype leave = firstLines.indexOf(QStringLiteral("user-leave 10002"));
    // indexOf gives -1 for a missing line. Checking enter >= 0 first, then strictly growing
    // positions, covers both absence and order.
    EXPECT_TRUE(enter >= 0 && text > enter && leave > text) << firstLines.join('|').toStdString();
}

// Frames and key frames of the video stream of an AVI file, as GStreamer's demuxer reads them.
struct AviCount {
    // Counted from the buffers leaving the identity element; these must match what the recorder
    // reported.
    int frames = 0, keys = 0;
    bool firstIsKey = false;
    // Empty when the file was demuxed to its end without a GStreamer error.
    std::string error;
};

// A buffer without the DELTA_UNIT flag counts as a key frame. The very first buffer decides
// firstIsKey.
GstPadProbeReturn countBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* count = static_cast<AviCount*>(data);
    const bool key =
        !GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_DELTA_UNIT);
    if (count->frames == 0) count->firstIsKey = key;
    ++count->frames;
    count->keys += key ? 1 : 0;
    return GST_PAD_PROBE_OK;
}

// Builds the pipeline filesrc → avidemux → first video stream → identity "tap" → fakesink.
// sync=false lets it run as fast as it can read. A buffer probe on tap's source pad counts the
// frames, and the function waits up to 20 s for end of stream or an error.
AviCount readAvi(const QString& path) {
    // gst_init may be called again on each use; later calls do nothing.
    gst_init(nullptr, nullptr);
    AviCount count;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        ("filesrc location=\"" + path.toStdString() +
         "\" ! avidemux name=d d.video_0 ! identity name=tap ! fakesink sync=false")
            .c_str(),
        &error);
    if (!pipeline) {
        count.error = error ? error->message : "no pipeline";
        return count;
    }
    GstElement* tap = gst_bin_get_by_name(GST_BIN(pipeline), "tap");
    GstPad* pad = gst_element_get_static_pad(tap, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &countBuffer, &count, nullptr);
    // The probe stays on the pad after these references are dropped, because the pipeline still
    // holds its elements.
    gst_object_unref(pad);
    gst_object_unref(tap);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A null message means the 20 s ran out before either end of stream or an error.
    if (!end)
        count.error = "no end of stream";
    else if (GST_MESSAGE_TYPE(end) == GST_MESSAGE_ERROR)
        count.error = "the file does not play";
    if (end) gst_message_unref(end);
    gst_object_unref(bus);
    // Going to NULL stops the streaming threads before the pipeline is freed. After that,
    // countBuffer no longer touches count.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return count;
}

// One probe sends the test picture and tone, another records them for five seconds; GStreamer
// reads the file back with the frames and key frames the recording reported.
TEST_F(ProbeRun, FiveSecondRecordingReadsBackWithItsKeyFrames) {
    const QString file = m_dir.filePath(QStringLiteral("probe.avi"));
    // The sender stays 9 s, so it outlasts the 5 s recorder, which is only started once the sender
    // is in the room.
    auto sender = probe({"--user", "10001", "--password", "t10001", "--seconds", "9",
                         "--send-video", "--send-audio"},
                        true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server->core() && m_server->core()->roomMembers(4201) == 1; }, 10000));
    auto recorder = probe(
        {"--user", "10002", "--password", "t10002", "--seconds", "5", "--record", file}, true);
    ASSERT_TRUE(finished(*recorder));
    EXPECT_EQ(recorder->exitCode(), 0) << recorder->readAllStandardError().toStdString();
    const QStringList out = lines(*recorder);
    ASSERT_FALSE(out.isEmpty());
    // The last line is MediaSink::finish's "record FRAMES KEYS FILE". Splitting it into exactly
    // four parts works only while the file path has no space.
    const QStringList last = out.last().split(QLatin1Char(' '));
    ASSERT_EQ(last.size(), 4) << out.join('|').toStdString();
    ASSERT_EQ(last[0], QStringLiteral("record")) << out.join('|').toStdString();
    const int frames = last[1].toInt(), keys = last[2].toInt();
    EXPECT_EQ(last[3], file);
    // Five seconds at 15 frames per second, less the start-up (login, first key frame).
    EXPECT_GE(frames, 30) << out.join(QLatin1Char('|')).toStdString();
    EXPECT_LE(frames, 80);
    EXPECT_GE(keys, frames / 20);  // a key frame every 20 frames
    const AviCount read = readAvi(file);
    ASSERT_TRUE(read.error.empty()) << read.error;
    // The recorder counts only frames its writer accepted, so the count read back from the file
    // must equal it exactly.
    EXPECT_EQ(read.frames, frames);
    EXPECT_EQ(read.keys, keys);
    // Buffered frames always begin at a key frame, so the file must open with one.
    EXPECT_TRUE(read.firstIsKey);
    ASSERT_TRUE(finished(*sender));
    const QStringList sent = lines(*sender);
    // A camera lParam of 2 is the open state; the mic line reports that the sender holds a
    // microphone slot.
    EXPECT_TRUE(sent.contains(QStringLiteral("camera 10001 2"))) << sent.join('|').toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("mic 10001 1")));

    // A second run into the same file refuses to overwrite it.
    auto again =
        probe({"--user", "10002", "--password", "t10002", "--seconds", "1", "--record", file});
    // start() refuses an existing record file before any login. succeeded() therefore stays false
    // and the probe exits with 1.
    ASSERT_TRUE(finished(*again));
    EXPECT_EQ(again->exitCode(), 1);
}

// The server refuses the wrong token, so the login line carries 0 and 1. m_loggedIn only becomes
// true on lParam 0, so the exit code is 1.
TEST_F(ProbeRun, RefusedLoginExitsWithOne) {
    auto p = probe({"--user", "10001", "--password", "wrong", "--seconds", "1"});
    ASSERT_TRUE(finished(*p));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(lines(*p).contains(QStringLiteral("login 0 1")));
}

}  // namespace
}  // namespace velmora::zephcast
