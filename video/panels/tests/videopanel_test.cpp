// VideoPanel offscreen: the tool bar it shows, what its buttons do, snapshots, recording and
// playing a recording back, the level bar, pictures and the tool bar's show modes.
#include "video/panels/VideoPanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <thread>

#include "testsupport/waitfor.h"
#include "video/panels/PanelToolBar.h"
#include "video/panels/PhotoViewer.h"
#include "video/panels/PopOutWindow.h"
#include "video/panels/RecordingPlayer.h"
#include "video/panels/tests/widgetapp.h"
#include "video/record/avireader.h"
#include "video/record/mediafiles.h"

namespace velmora::video {
namespace {

using testsupport::waitFor;

// A solid picture in one colour, 176×144 unless a size is given.
QImage picture(QColor c, QSize size = {176, 144}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// An H.264 access unit in start-code form: a key unit is an SPS (0x67) followed by an IDR slice
// (0x65), and any other unit is a non-IDR slice (0x41). The tag follows the header, at byte 11 or
// byte 5, and 0x55 pads the unit to 200 bytes.
Bytes accessUnit(bool key, std::uint8_t tag) {
    Bytes au = key ? Bytes{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65} : Bytes{0, 0, 0, 1, 0x41};
    au.push_back(tag);
    au.resize(200, 0x55);
    return au;
}

// Turns each access unit into a picture whose colour is its tag.
class TagDecoder : public IFrameDecoder {
public:
    // Byte 4 tells the two kinds apart and picks where the tag sits; the tag becomes the red value
    // of a 32×24 picture.
    QImage decode(ByteSpan au, bool) override {
        const std::uint8_t tag = au[au[4] == 0x67 ? 11 : 5];
        return picture(QColor(tag, 0, 0), {32, 24});
    }
};

// m_app is declared first so the application exists before m_host and any panel, and is destroyed
// after them. Snapshots and recordings go to separate subfolders of a temporary folder.
class VideoPanelTest : public ::testing::Test {
protected:
    VideoPanelTest() {
        m_folders.setFolder(MediaKind::Snapshot, m_dir.path() + "/shots");
        m_folders.setFolder(MediaKind::Recording, m_dir.path() + "/records");
    }
    // Every panel has id 7, which is the first argument of its signals, and is a child of m_host.
    std::unique_ptr<VideoPanel> panel(bool remote, ToolBarStyle tools = {}, PanelStyle style = {}) {
        auto p = std::make_unique<VideoPanel>(7, remote, style, tools, &m_host);
        p->setTitle("bob");
        p->setMediaFolders(&m_folders);
        p->show();
        return p;
    }
    // Lists the file names in a subfolder, sorted by name, so tests can count and compare them.
    QStringList files(const char* sub) {
        return QDir(m_dir.path() + "/" + sub).entryList(QDir::Files, QDir::Name);
    }
    testing::WidgetAppFirst m_app;
    QTemporaryDir m_dir;
    MediaFolders m_folders;
    QWidget m_host;
};

// Mask 0x7F lacks the More bit. The remote panel gets no PlayRecording button and ignores that
// command.
TEST_F(VideoPanelTest, RemotePanelNeverOffersThePlayRecordingButton) {
    ToolBarStyle tools;
    tools.buttonMask = 0x7F;
    auto remote = panel(true, tools), local = panel(false, tools);
    EXPECT_EQ(remote->toolBar()->button(ToolCommand::PlayRecording), nullptr);
    ASSERT_NE(local->toolBar()->button(ToolCommand::PlayRecording), nullptr);
    EXPECT_EQ(local->toolBar()->button(ToolCommand::More), nullptr);
    EXPECT_EQ(local->size(), panelSize(PanelStyle{}));
    EXPECT_EQ(local->layoutRects().video.size(), QSize(176, 144));
    remote->runCommand(int(ToolCommand::PlayRecording));
    EXPECT_EQ(remote->recordingPlayer(), nullptr);
}

// The signal asks for the opposite of the shown state: {7, true} while video is off, then {7,
// false} once it runs. Commands 0 and 9 match no button and emit nothing, so the total stays 3.
TEST_F(VideoPanelTest, VideoAndVoiceButtonsAskTheSessionAndShowTheirState) {
    auto p = panel(true);
    QSignalSpy video(p.get(), &VideoPanel::videoRequested),
        voice(p.get(), &VideoPanel::voiceRequested);
    QToolButton* videoButton = p->toolBar()->button(ToolCommand::Video);
    EXPECT_EQ(videoButton->toolTip(), "打开视频");
    videoButton->click();
    ASSERT_EQ(video.size(), 1);
    EXPECT_EQ(video[0], (QVariantList{7, true}));
    p->setVideoRunning(true);
    EXPECT_EQ(videoButton->toolTip(), "屏蔽视频");
    videoButton->click();
    EXPECT_EQ(video[1], (QVariantList{7, false}));
    p->setAudioRunning(true);
    EXPECT_EQ(p->toolBar()->button(ToolCommand::Voice)->toolTip(), "屏蔽语音");
    p->runCommand(int(ToolCommand::Voice));
    EXPECT_EQ(voice[0], (QVariantList{7, false}));
    p->runCommand(0);
    p->runCommand(9);
    EXPECT_EQ(video.size() + voice.size(), 3);
}

// Popping out is refused while no video runs. Once popped out, the window shows each new frame,
// and both its close button and stopping the video put the panel back.
TEST_F(VideoPanelTest, PopOutOnlyWhileVideoRunsAndClosingPutsTheVideoBack) {
    auto p = panel(true);
    p->runCommand(int(ToolCommand::PopOut));
    EXPECT_EQ(p->popOutWindow(), nullptr);
    p->setVideoRunning(true);
    p->showFrame(picture(Qt::green));
    p->runCommand(int(ToolCommand::PopOut));
    ASSERT_TRUE(p->isPoppedOut());
    EXPECT_EQ(p->popOutWindow()->closeButton()->toolTip(), "关闭视频窗口");
    p->showFrame(picture(Qt::blue));
    EXPECT_EQ(p->popOutWindow()->shownFrame().pixelColor(0, 0), QColor(Qt::blue));
    p->popOutWindow()->closeButton()->click();
    EXPECT_FALSE(p->isPoppedOut());
    p->runCommand(int(ToolCommand::PopOut));
    EXPECT_TRUE(p->isPoppedOut());
    p->setVideoRunning(false);  // the camera closed: the window closes with it
    EXPECT_FALSE(p->isPoppedOut());
}

// The title contains path parts, yet each snapshot must land directly in the shots folder with a
// name starting "_.._evil_bob_".
TEST_F(VideoPanelTest, SnapshotsNeverOverwriteAndStayInTheirFolder) {
    auto p = panel(false);
    p->setTitle("../../evil/bob");
    p->runCommand(int(ToolCommand::Snapshot));
    EXPECT_TRUE(files("shots").isEmpty());  // no video, nothing to take
    p->setVideoRunning(true);
    p->showFrame(picture(Qt::red));
    QSignalSpy saved(p.get(), &VideoPanel::snapshotSaved);
    // Three snapshots in a row must give three separate files.
    for (int i = 0; i < 3; ++i) p->runCommand(int(ToolCommand::Snapshot));
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(files("shots").size(), 3);
    for (const auto& args : saved) {
        const QString path = args[0].toString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), m_dir.path() + "/shots");
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("_.._evil_bob_"));
        EXPECT_EQ(QImage(path).size(), QSize(176, 144));
    }
    // After a snapshot the viewer shows the latest photo under the unchanged title. askSaveAs is
    // replaced so no dialog opens, and deleting the photo removes its file, leaving two.
    PhotoViewer* viewer = p->photoViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "../../evil/bob 的照片");
    EXPECT_TRUE(viewer->hasPhoto());
    const QString copy = m_dir.path() + "/copy.jpg";
    viewer->askSaveAs = [&](const QString&) { return copy; };
    EXPECT_TRUE(viewer->saveAs());
    EXPECT_TRUE(QFile::exists(copy));
    const QString last = viewer->photoPath();
    viewer->deletePhoto();
    EXPECT_FALSE(QFile::exists(last));
    EXPECT_FALSE(viewer->hasPhoto());
    EXPECT_EQ(files("shots").size(), 2);
}

// Record is refused without video. The 320×240 frame gives the file its width. A non-key unit
// before any key frame is rejected and not counted.
TEST_F(VideoPanelTest, RecordingWritesFromTheFirstKeyFrameAndOffersACopy) {
    auto p = panel(false);
    p->setRecordingFrameRate(0);  // the server's invalid rate: the file says 8
    p->runCommand(int(ToolCommand::Record));
    EXPECT_FALSE(p->isRecording());  // no video
    p->setVideoRunning(true);
    p->showFrame(picture(Qt::red, {320, 240}));
    p->runCommand(int(ToolCommand::Record));
    ASSERT_TRUE(p->isRecording());
    EXPECT_TRUE(p->recordingLabelShown());
    EXPECT_FALSE(p->recorder().addVideo(accessUnit(false, 1), false));
    // Thirty units come from another thread, with a key frame every tenth (0, 10, 20). Because the
    // first is a key frame, all thirty are written.
    std::thread capture([&] {
        for (std::uint8_t i = 0; i < 30; ++i)
            p->recorder().addVideo(accessUnit(i % 10 == 0, i), i % 10 == 0);
    });
    capture.join();
    QString proposed;
    const QString copy = m_dir.path() + "/mine.avi";
    // When recording stops, this callback gets the recording's path and returns where the copy
    // goes; both files are then checked.
    p->askSaveRecording = [&](const QString& path) {
        proposed = path;
        return copy;
    };
    const QString path = p->recordingPath();
    p->runCommand(int(ToolCommand::Record));
    EXPECT_FALSE(p->isRecording());
    EXPECT_FALSE(p->recordingLabelShown());
    EXPECT_EQ(proposed, path);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("bob_"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), m_dir.path() + "/records");
    for (const QString& f : {path, copy}) {
        AviReader r;
        ASSERT_TRUE(r.openFile(f.toStdString()));
        EXPECT_EQ(r.info().totalFrames, 30u);
        EXPECT_EQ(r.info().width, 320u);
        EXPECT_DOUBLE_EQ(r.info().framesPerSecond(), 8.0);
        EXPECT_TRUE(r.info().entries[0].keyFrame);
        EXPECT_FALSE(r.info().entries[1].keyFrame);
    }
}

TEST_F(VideoPanelTest, RecordingTakesSoundOnlyInItsOwnFormatAfterTheKeyFrame) {
    auto p = panel(true);
    // The sound format set before Record is the one the file keeps; the later 8 kHz stereo setting
    // does not change it.
    p->setRecordingSound(AviAudioFormat::pcm(16000, 1, 16));
    p->setVideoRunning(true);
    p->showFrame(picture(Qt::red, {320, 240}));
    p->runCommand(int(ToolCommand::Record));
    ASSERT_TRUE(p->isRecording());
    // Formats the sound may come in after a change of the server's settings: the running file
    // keeps the one it was started with.
    p->setRecordingSound(AviAudioFormat::pcm(8000, 2, 16));
    const std::vector<std::int16_t> pcm(320, 1000);                        // 20 ms at 16 kHz mono
    EXPECT_FALSE(p->addRecordingSound(pcm.data(), pcm.size(), 16000, 1));  // before the key frame
    ASSERT_TRUE(p->recorder().addVideo(accessUnit(true, 1), true));
    struct Case {
        std::size_t count;
        int rate, channels;
        bool taken;
    };
    // Only sound matching 16 kHz mono with a non-zero count is taken, so 320 + 160 samples = 960
    // bytes. Wrong rate or channels, and zero count, rate or channels, are refused.
    const Case cases[] = {{320, 16000, 1, true}, {320, 8000, 1, false}, {320, 16000, 2, false},
                          {0, 16000, 1, false},  {320, 0, 1, false},    {320, 16000, 0, false},
                          {160, 16000, 1, true}};
    std::size_t bytes = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(p->addRecordingSound(pcm.data(), c.count, c.rate, c.channels), c.taken)
            << c.count << " " << c.rate << " " << c.channels;
        if (c.taken) bytes += c.count * 2;
    }
    const QString path = p->recordingPath();
    // An empty answer means no copy; the file itself stays.
    p->askSaveRecording = [](const QString&) { return QString(); };
    p->runCommand(int(ToolCommand::Record));
    EXPECT_FALSE(p->addRecordingSound(pcm.data(), pcm.size(), 16000, 1));  // stopped
    AviReader r;
    ASSERT_TRUE(r.openFile(path.toStdString()));
    ASSERT_EQ(r.info().streams.size(), 2u);
    EXPECT_EQ(r.info().streams[1].samplesPerSecond, 16000u);
    EXPECT_EQ(r.info().streams[1].channels, 1);
    EXPECT_EQ(r.info().streams[1].length, bytes / 2);  // samples
    std::size_t written = 0;
    for (const auto& e : r.info().entries)
        if (e.stream == 1) written += e.size;
    EXPECT_EQ(written, bytes);
}

// Writes six units of 176×144 at 25 frames per second. The first is a key frame, and the tags run
// from 10 to 15.
TEST_F(VideoPanelTest, PlayingARecordingMakesThePanelBusyAndRestoresItsMedia) {
    const std::string file = (m_dir.path() + "/play.avi").toStdString();
    {
        VideoRecorder rec;
        ASSERT_TRUE(rec.start(file, {176, 144, 25}, std::nullopt));
        for (std::uint8_t i = 0; i < 6; ++i) rec.addVideo(accessUnit(i == 0, 10 + i), i == 0);
        rec.stop();
    }
    auto p = panel(false);
    p->setFrameDecoderFactory([] { return std::make_unique<TagDecoder>(); });
    p->setVideoRunning(true);
    p->setAudioRunning(true);
    QSignalSpy video(p.get(), &VideoPanel::videoRequested),
        voice(p.get(), &VideoPanel::voiceRequested);
    p->runCommand(int(ToolCommand::PlayRecording));
    RecordingPlayer* player = p->recordingPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->windowTitle(), "播放录像");
    player->setFile(QString::fromStdString(file));
    QSignalSpy finished(player, &RecordingPlayer::finished);
    // While playing, the panel is busy: it asks the session to stop video and voice, and it
    // ignores tool commands. Once the window is hidden, it asks for both again, since both were
    // running before.
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(p->isBusy());
    EXPECT_EQ(video[0], (QVariantList{7, false}));
    EXPECT_EQ(voice[0], (QVariantList{7, false}));
    p->runCommand(int(ToolCommand::Video));  // nothing while busy
    EXPECT_EQ(video.size(), 1);
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }));
    EXPECT_EQ(player->framesShown(), 6);
    // The last frame shown carries tag 15, so its red value is 15.
    EXPECT_EQ(player->picture().pixelColor(0, 0), QColor(15, 0, 0));
    EXPECT_TRUE(p->isBusy());  // until the player's window closes
    p->runCommand(int(ToolCommand::Voice));
    EXPECT_EQ(voice.size(), 1);
    player->hide();
    EXPECT_FALSE(p->isBusy());
    EXPECT_EQ(video[1], (QVariantList{7, true}));
    EXPECT_EQ(voice[1], (QVariantList{7, true}));
}

// A file holding only a bare header fails to play, leaves the panel free, and leaves a status
// message.
TEST_F(VideoPanelTest, PlayerRefusesFilesItCannotRead) {
    auto p = panel(false);
    p->runCommand(int(ToolCommand::PlayRecording));
    RecordingPlayer* player = p->recordingPlayer();
    QFile junk(m_dir.path() + "/junk.avi");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("RIFF....AVI LIST");
    junk.close();
    player->setFile(junk.fileName());
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(p->isBusy());
    EXPECT_FALSE(player->status().isEmpty());
}

// A level set from another thread shows up on the panel and then falls back to 0 by itself.
// Stopping audio clears it at once.
TEST_F(VideoPanelTest, LevelBarTakesTheLevelFromAnyThreadAndClearsIt) {
    auto p = panel(true);
    p->setAudioRunning(true);
    std::thread sound([&] { p->setLevel(64); });
    sound.join();
    ASSERT_TRUE(waitFor([&] { return p->shownLevel() == 64; }));
    ASSERT_TRUE(waitFor([&] { return p->shownLevel() == 0; }));
    p->setLevel(30);
    p->setAudioRunning(false);
    EXPECT_EQ(p->shownLevel(), 0);
}

TEST_F(VideoPanelTest, UserPictureModes) {
    auto p = panel(true);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    const QString jpg = m_dir.path() + "/face.JPG", bmp = m_dir.path() + "/face.bmp";
    ASSERT_TRUE(img.save(jpg, "JPG"));
    ASSERT_TRUE(img.save(bmp, "BMP"));
    EXPECT_TRUE(p->setUserPicture("HTTP://example.invalid/me"));
    EXPECT_EQ(p->pictureMode(), VideoPanel::WebPage);
    EXPECT_TRUE(p->setUserPicture(jpg));
    EXPECT_EQ(p->pictureMode(), VideoPanel::UserPicture);
    EXPECT_FALSE(p->setUserPicture(m_dir.path() + "/missing.jpg"));
    EXPECT_EQ(p->pictureMode(), VideoPanel::UserPicture);
    EXPECT_TRUE(p->setUserPicture(bmp));
    EXPECT_EQ(p->pictureMode(), VideoPanel::UserPicture);
    EXPECT_FALSE(p->grab().isNull());
}

// The always-mode bar is not up at once and appears only after waiting. With a 100 ms fade, the
// hover bar follows enter and leave. Never mode ignores enter, but a docked style shows its bar
// anyway, placed at the layout's tool-bar rectangle.
TEST_F(VideoPanelTest, ToolBarShowModes) {
    ToolBarStyle always, never, hover;
    always.showMode = 1;
    never.showMode = 3;
    hover.showMode = 0;
    hover.fadeMs = 100;  // what the plug-in passes: no wait, one fade step
    auto a = panel(true, always), n = panel(true, never), h = panel(true, hover);
    EXPECT_FALSE(a->toolBarShown());
    ASSERT_TRUE(waitFor([&] { return a->toolBarShown(); }));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(h.get(), &enter);
    ASSERT_TRUE(waitFor([&] { return h->toolBarShown(); }));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(h.get(), &leave);
    ASSERT_TRUE(waitFor([&] { return !h->toolBarShown(); }));
    QApplication::sendEvent(n.get(), &enter);
    EXPECT_FALSE(n->toolBarShown());

    PanelStyle docked;
    docked.frameKind = 2;
    docked.skin = 6;
    auto d = panel(true, never, docked);
    EXPECT_TRUE(d->toolBarShown());
    EXPECT_EQ(d->toolBar()->geometry(), d->layoutRects().toolBar);
}

// More emits moreButton with the panel id. The 60-character item text, 180 bytes in UTF-8, must be
// cut to at most 49 bytes.
TEST_F(VideoPanelTest, MoreButtonAndGiftMenuItems) {
    auto p = panel(true);
    QSignalSpy more(p.get(), &VideoPanel::moreButton);
    p->runCommand(int(ToolCommand::More));
    ASSERT_EQ(more.size(), 1);
    EXPECT_EQ(more[0][0].toInt(), 7);
    p->appendFortuneMenuItem({QString(60, QChar(0x82B1)), "tip", 3, 0});
    ASSERT_EQ(p->fortuneMenu().size(), 1);
    EXPECT_LE(p->fortuneMenu()[0].text.toUtf8().size(), 49);
    p->resetFortuneMenu();
    EXPECT_TRUE(p->fortuneMenu().isEmpty());
}

// Refusing the copy keeps the recording as the only file in records. Replacing the shots folder
// with a file makes saving fail, so no signal fires and no viewer opens.
TEST_F(VideoPanelTest, CancelledCopyKeepsTheRecordingAndAFailedSnapshotShowsNoViewer) {
    auto p = panel(false);
    p->setVideoRunning(true);
    p->showFrame(picture(Qt::red));
    p->askSaveRecording = [](const QString&) { return QString(); };
    p->runCommand(int(ToolCommand::Record));
    ASSERT_TRUE(p->recorder().addVideo(accessUnit(true, 1), true));
    const QString path = p->recordingPath();
    p->runCommand(int(ToolCommand::Record));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(files("records"), QStringList{QFileInfo(path).fileName()});

    // The snapshot folder became a file: nothing is saved, no viewer opens.
    ASSERT_TRUE(QDir(m_dir.path() + "/shots").removeRecursively());
    QFile blocker(m_dir.path() + "/shots");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    QSignalSpy saved(p.get(), &VideoPanel::snapshotSaved);
    p->runCommand(int(ToolCommand::Snapshot));
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(p->photoViewer(), nullptr);
}

// m_host is given room and shown so the panels can move inside it. The mouse moves (40, 20) from
// the press, so the draggable panel goes from (10, 10) to (50, 30), while the fixed one stays put.
TEST_F(VideoPanelTest, ADraggablePanelFollowsTheLeftButton) {
    PanelStyle draggable;
    draggable.draggable = true;
    auto d = panel(true, {}, draggable), fixed = panel(true);
    m_host.resize(600, 400);
    m_host.show();
    for (VideoPanel* p : {d.get(), fixed.get()}) {
        p->move(10, 10);
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(50, 50));
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 70), p->mapToGlobal(QPointF(90, 70)),
                         Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(p, &move);
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(90, 70));
    }
    EXPECT_EQ(d->pos(), QPoint(50, 30));
    EXPECT_EQ(fixed->pos(), QPoint(10, 10));
}

}  // namespace
}  // namespace velmora::video
