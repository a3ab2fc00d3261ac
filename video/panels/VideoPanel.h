#pragma once
// One user's video panel: a child widget of the host's window that shows the user's decoded
// video, or a picture while there is none, under a title, over a sound level bar, with a
// PanelToolBar. The media side feeds it: `showFrame` (decoded pictures, on the UI thread),
// `setLevel` (any thread), `recorder()` (coded frames and packets, any thread), and the
// running states. The panel asks for media through `videoRequested`/`voiceRequested`; it owns
// its recording (AVI), its snapshots, the pop-out window, the photo viewer and the recording
// player.

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "video/panels/panelstyle.h"
#include "video/record/videorecorder.h"

class QLabel;
class QGraphicsOpacityEffect;

namespace velmora::video {

class PanelToolBar;
class PopOutWindow;
class PhotoViewer;
class RecordingPlayer;
class MediaFolders;
class IFrameDecoder;

struct FortuneMenuItem {
    QString text, tip;  // each kept to 49 bytes
    int tag = 0;
    int imageIndex = -1;
};

class VideoPanel : public QWidget {
    Q_OBJECT
    // For hosts and tests that see the panel only as a QObject (the control's own copy).
    Q_PROPERTY(int userId READ userId CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(bool videoRunning READ videoRunning)
    Q_PROPERTY(bool audioRunning READ audioRunning)
    Q_PROPERTY(bool recording READ isRecording)
    Q_PROPERTY(QString recordingPath READ recordingPath)
    Q_PROPERTY(QSize frameSize READ frameSize)
    Q_PROPERTY(int pictureMode READ pictureMode)
public:
    VideoPanel(int userId, bool remote, const PanelStyle& style, const ToolBarStyle& toolStyle,
               QWidget* parent = nullptr);
    ~VideoPanel() override;

    int userId() const { return m_userId; }
    bool isRemote() const { return m_remote; }
    const PanelLayout& layoutRects() const { return m_layout; }

    void setTitle(const QString& title);
    QString title() const { return m_title; }

    // 0 default picture, 1 user picture, 2 web address; shown while no video is shown.
    enum PictureMode { DefaultPicture = 0, UserPicture = 1, WebPage = 2 };
    bool setUserPicture(const QString& path);
    int pictureMode() const { return m_pictureMode; }
    QString webAddress() const { return m_webAddress; }

    void setFortuneImages(const QList<QPixmap>& images) { m_fortuneImages = images; }
    void resetFortuneMenu() { m_fortune.clear(); }
    void appendFortuneMenuItem(const FortuneMenuItem& item);
    const QList<FortuneMenuItem>& fortuneMenu() const { return m_fortune; }

    // Media state, as the media side reports it.
    void setVideoRunning(bool running);
    bool videoRunning() const { return m_videoRunning; }
    void setAudioRunning(bool running);
    bool audioRunning() const { return m_audioRunning; }
    void showFrame(const QImage& frame);
    QImage currentFrame() const { return m_frame; }
    QSize frameSize() const { return m_frame.size(); }
    // The sound level 0..100 (about); any thread. The bar takes it every 300 ms and clears it.
    void setLevel(int level) { m_level.store(level, std::memory_order_relaxed); }
    int shownLevel() const { return m_shownLevel; }

    // Recording: the frame rate written into the file (the server's, with its fall-back).
    void setRecordingFrameRate(int fps) { m_recordFps = fps; }
    // The sound of recordings started from now on: 16-bit PCM in this format (none: video
    // only). Host's thread, as is addRecordingSound; sound in another format than the running
    // recording's is left out (it would play at the wrong speed).
    void setRecordingSound(const std::optional<AviAudioFormat>& format) { m_recordSound = format; }
    bool addRecordingSound(const std::int16_t* samples, std::size_t count, int rate, int channels);
    VideoRecorder& recorder() { return m_recorder; }
    bool isRecording() const { return m_recorder.isRecording(); }
    QString recordingPath() const { return m_recordingPath; }
    void setMediaFolders(const MediaFolders* folders) { m_folders = folders; }
    void setFrameDecoderFactory(std::function<std::unique_ptr<IFrameDecoder>()> factory);

    bool isBusy() const { return m_busy; }
    bool isPoppedOut() const;
    PanelToolBar* toolBar() const { return m_toolBar; }
    bool toolBarShown() const;
    PhotoViewer* photoViewer() const;
    RecordingPlayer* recordingPlayer() const;
    PopOutWindow* popOutWindow() const;
    bool recordingLabelShown() const;

    // What a tool-bar button does (commands 1..8); others are ignored.
    Q_INVOKABLE void runCommand(int command);

    // Asked after a recording stops: where to copy it (empty: keep it only in its folder).
    std::function<QString(const QString& proposed)> askSaveRecording;
    std::function<QString(const QString& proposed)> askSaveSnapshot;

signals:
    void videoRequested(int userId, bool open);
    void voiceRequested(int userId, bool open);
    void fortuneMenuCommand(int userId, int tag);
    void moreButton(int userId, QPoint globalPos);
    void snapshotSaved(const QString& path);
    void recordingStarted(const QString& path);
    void recordingFinished(const QString& path);
    void busyChanged(bool busy);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void relayout();
    void applyToolBarPresence();
    void takeSnapshot();
    void toggleRecording();
    bool startRecording();
    void stopRecording();
    void popOut();
    void openPlayer();
    void setBusy(bool busy);
    void showGiftMenu();
    void paintFrame(QPainter& p);
    void paintPicture(QPainter& p, const QRect& area);

    int m_userId;
    bool m_remote;
    PanelStyle m_style;
    ToolBarStyle m_toolStyle;
    PanelLayout m_layout;
    QString m_title;
    int m_pictureMode = DefaultPicture;
    QPixmap m_defaultPicture, m_userPicture;
    QString m_webAddress;
    QList<QPixmap> m_fortuneImages;
    QList<FortuneMenuItem> m_fortune;

    bool m_videoRunning = false, m_audioRunning = false;
    QImage m_frame;
    std::atomic<int> m_level{0};
    int m_shownLevel = 0;
    QTimer m_levelTimer;

    PanelToolBar* m_toolBar = nullptr;
    QGraphicsOpacityEffect* m_toolOpacity = nullptr;
    ToolBarPresence m_presence;
    FadeRamp m_fade;
    QTimer m_hoverTimer, m_fadeTimer;
    bool m_cursorInside = false;

    VideoRecorder m_recorder;
    QString m_recordingPath;
    int m_recordFps = 15;
    std::optional<AviAudioFormat> m_recordSound, m_activeSound;  // to come / the running file's
    QLabel* m_recordLabel = nullptr;
    QTimer m_blinkTimer;
    const MediaFolders* m_folders = nullptr;
    std::unique_ptr<MediaFolders> m_ownFolders;
    std::function<std::unique_ptr<IFrameDecoder>()> m_decoderFactory;

    bool m_busy = false, m_videoBeforeBusy = false, m_voiceBeforeBusy = false;
    QPointer<PopOutWindow> m_popOut;
    QPointer<PhotoViewer> m_viewer;
    QPointer<RecordingPlayer> m_player;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

}  // namespace velmora::video
