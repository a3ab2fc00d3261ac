#pragma once
// "播放录像": plays a recording of ours. "浏览" chooses the file, "播放" plays it, "关闭窗口"
// stops and hides. The file is read with AviReader and its frames go, at the file's frame rate,
// through a frame decoder the media side provides (the one remote panels use); the decoded
// pictures are painted here. From the first "播放" until the window closes the panel is busy
// (`busyChanged`), as the Windows version's panel is while its player window is open.

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>

#include "video/protocol/videobytes.h"

class QLabel;
class QPushButton;

namespace velmora::video {

class AviReader;

// Decodes H.264 access units to pictures (a null picture while the decoder has none yet).
class IFrameDecoder {
public:
    virtual ~IFrameDecoder() = default;
    virtual QImage decode(ByteSpan accessUnit, bool keyFrame) = 0;
};

class RecordingPlayer : public QDialog {
    Q_OBJECT
    // For hosts and tests that see the player only as a QObject (the control's own copy).
    Q_PROPERTY(QString file READ file WRITE setFile)
    Q_PROPERTY(int framesShown READ framesShown)
public:
    explicit RecordingPlayer(std::function<std::unique_ptr<IFrameDecoder>()> decoders,
                             QWidget* parent = nullptr);
    ~RecordingPlayer() override;

    void setFile(const QString& path);
    QString file() const { return m_path; }
    // "播放": false (with the reason shown) when the file cannot be read or nothing decodes.
    Q_INVOKABLE bool play();
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }
    int framesShown() const { return m_shown; }
    QImage picture() const { return m_picture; }
    QString status() const;

    std::function<QString()> askOpenFile;  // "浏览"; replaced in tests

signals:
    void busyChanged(bool busy);
    void finished();

protected:
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void nextFrame();

    std::function<std::unique_ptr<IFrameDecoder>()> m_decoders;
    std::unique_ptr<IFrameDecoder> m_decoder;
    std::unique_ptr<AviReader> m_reader;
    std::vector<std::size_t> m_frames;  // video entries of the index
    std::size_t m_next = 0;
    int m_shown = 0;
    bool m_busy = false;
    QString m_path;
    QImage m_picture;
    QTimer m_timer;
    QLabel* m_status;
    QPushButton* m_play;
};

}  // namespace velmora::video
