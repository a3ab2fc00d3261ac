// Our AVI files in another reader: GStreamer's AVI demuxer takes a recording written from real
// H.264 access units and decodes every frame. Skipped where GStreamer's tools are missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "video/record/avireader.h"
#include "video/record/videorecorder.h"

namespace velmora::video {
namespace {

bool gst(const QStringList& args) {
    QProcess p;
    // Running quietly, success needs a normal exit with code 0 within 60 seconds. A timeout or a
    // crash counts as failure.
    p.start(QStringLiteral("gst-launch-1.0"), QStringList{"-q"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(AviInterop, GStreamerDemuxesAndDecodesEveryRecordedFrame) {
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 not installed";
    QTemporaryDir dir;
    // Encoded access units and decoded frames go to separate folders, so each can be counted on
    // its own.
    QDir().mkpath(dir.path() + "/au");
    QDir().mkpath(dir.path() + "/out");
    // Twenty coded frames, one file per access unit, a key frame every ten.
    ASSERT_TRUE(gst({"videotestsrc", "num-buffers=20", "!",
                     "video/x-raw,width=176,height=144,framerate=15/1", "!", "x264enc",
                     "key-int-max=10", "tune=zerolatency", "!", "h264parse", "config-interval=-1",
                     "!", "video/x-h264,stream-format=byte-stream,alignment=au", "!",
                     "multifilesink", "location=" + dir.path() + "/au/%03d.h264"}))
        << "no H.264 encoder";
    // multifilesink writes one file per buffer, numbered %03d, so sorting by name gives stream
    // order.
    const QStringList units = QDir(dir.path() + "/au").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(units.size(), 20);

    const std::string avi = (dir.path() + "/rec.avi").toStdString();
    VideoRecorder rec;
    ASSERT_TRUE(rec.start(avi, {176, 144, 15}, std::nullopt));
    int keys = 0;
    for (const QString& name : units) {
        QFile f(dir.path() + "/au/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        const ByteSpan au(reinterpret_cast<const std::uint8_t*>(b.data()), std::size_t(b.size()));
        // The key flag comes from the access unit's content, not its position. With key-int-max=10
        // over 20 frames, two IDR frames are expected.
        const bool key = h264HasIdr(au);
        keys += key;
        ASSERT_TRUE(rec.addVideo(au, key)) << name.toStdString();
    }
    EXPECT_EQ(keys, 2);
    // complete is required, so the file must be finished with its index and final sizes.
    ASSERT_TRUE(rec.stop().complete);

    // The recording is decoded to GRAY8 raw frames, and multifilesink writes one file for each
    // decoded frame.
    ASSERT_TRUE(gst({"filesrc", "location=" + QString::fromStdString(avi), "!", "avidemux", "!",
                     "h264parse", "!", "avdec_h264", "!", "videoconvert", "!",
                     "video/x-raw,format=GRAY8,width=176,height=144", "!", "multifilesink",
                     "location=" + dir.path() + "/out/%03d.raw"}));
    // Twenty outputs mean every recorded frame was demuxed and decoded.
    EXPECT_EQ(QDir(dir.path() + "/out").entryList(QDir::Files).size(), 20);
}

}  // namespace
}  // namespace velmora::video
