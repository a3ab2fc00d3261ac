/*
 * Plays an AVI file in a dialog. play opens the file with AviReader and keeps the index positions
 * of the video stream's entries. A QTimer then calls nextFrame once per frame interval, and each
 * call reads, decodes and repaints one picture. The reader and decoder exist only while the timer
 * runs. busyChanged(true) follows the first successful play, and busyChanged(false) follows the
 * hiding of the dialog.
 */
#include "video/panels/RecordingPlayer.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "video/panels/panelstyle.h"
#include "video/record/avireader.h"

namespace velmora::video {

namespace {
constexpr int kVideoTop = 0;
}

RecordingPlayer::RecordingPlayer(std::function<std::unique_ptr<IFrameDecoder>()> decoders,
                                 QWidget* parent)
    : QDialog(parent),
      m_decoders(std::move(decoders)),
      m_status(new QLabel(this)),
      m_play(new QPushButton(QStringLiteral("播放"), this)) {
    setWindowTitle(QStringLiteral("播放录像"));
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    auto* close = new QPushButton(QStringLiteral("关闭窗口"), this);
    connect(m_play, &QPushButton::clicked, this, [this] { play(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // askOpenFile is read at click time, so a replacement assigned after construction is the
        // one used.
        const QString f = askOpenFile ? askOpenFile() : QString();
        if (!f.isEmpty()) setFile(f);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    askOpenFile = [this] {
        QFileDialog d(this, {}, m_path, QStringLiteral("AVI Files (*.avi);;All Files (*.*)"));
        d.setDefaultSuffix(QStringLiteral("AVI"));
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    for (QPushButton* b : {m_play, browse, close}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(kVideoArea.height() * 2);
    layout->addLayout(buttons);
    resize(kVideoArea.width() * 2 + 24, kVideoArea.height() * 2 + 50);
    connect(&m_timer, &QTimer::timeout, this, &RecordingPlayer::nextFrame);
}

RecordingPlayer::~RecordingPlayer() = default;

QString RecordingPlayer::status() const {
    return m_status->text();
}

void RecordingPlayer::setFile(const QString& path) {
    stop();
    m_path = path;
    m_status->setText(QFileInfo(path).fileName());
}

bool RecordingPlayer::play() {
    stop();
    auto reader = std::make_unique<AviReader>();
    std::string error;
    // An empty path shows "未选择文件" without opening anything; otherwise the reader's error text
    // becomes the status.
    if (m_path.isEmpty() || !reader->openFile(m_path.toStdString(), &error)) {
        m_status->setText(m_path.isEmpty() ? QStringLiteral("未选择文件")
                                           : QString::fromStdString(error));
        return false;
    }
    const int video = reader->info().videoStream();
    std::vector<std::size_t> frames;
    for (std::size_t i = 0; i < reader->info().entries.size(); ++i)
        if (reader->info().entries[i].stream == video) frames.push_back(i);
    m_decoder = m_decoders ? m_decoders() : nullptr;
    // A missing factory, a factory returning null, no video stream, or no entries for that stream
    // all end here. The status blames decoding only when no decoder exists.
    if (video < 0 || frames.empty() || !m_decoder) {
        m_status->setText(!m_decoder ? QStringLiteral("无法解码") : QStringLiteral("没有视频"));
        m_decoder.reset();
        return false;
    }
    m_reader = std::move(reader);
    m_frames = std::move(frames);
    m_next = 0;
    m_shown = 0;
    const double fps = m_reader->info().framesPerSecond();
    // Interval in milliseconds: 15 fps gives int(66.67) = 66. A rate below 1 or above 100 falls
    // back to 8 fps, which is 125 ms.
    m_timer.start(int(1000.0 / (fps >= 1 && fps <= 100 ? fps : 8)));
    m_status->setText(QFileInfo(m_path).fileName());
    if (!m_busy) {
        m_busy = true;
        emit busyChanged(true);
    }
    nextFrame();
    return true;
}

void RecordingPlayer::stop() {
    // With the timer idle nothing is held, because a finished playback already passed through here
    // while the timer still ran.
    if (!m_timer.isActive()) return;
    m_timer.stop();
    m_decoder.reset();
    m_reader.reset();
}

void RecordingPlayer::nextFrame() {
    // This check fires one call past the last frame: with 3 frames, the fourth call stops and
    // emits finished.
    if (m_next >= m_frames.size()) {
        stop();
        emit finished();
        return;
    }
    // m_next advances even when an entry cannot be read or decodes to nothing, so bad frames are
    // skipped rather than retried. m_shown counts only the pictures kept.
    const AviIndexEntry& e = m_reader->info().entries[m_frames[m_next++]];
    if (const auto au = m_reader->read(e)) {
        const QImage img = m_decoder->decode(*au, e.keyFrame);
        if (!img.isNull()) {
            m_picture = img;
            ++m_shown;
            update();
        }
    }
}

void RecordingPlayer::hideEvent(QHideEvent*) {
    stop();
    if (m_busy) {
        m_busy = false;
        emit busyChanged(false);
    }
}

void RecordingPlayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // At the size set in the constructor, this area is twice the video area wide and 12 pixels
    // short of twice its height.
    const QRect area(12, 12 + kVideoTop, width() - 24, height() - 62);
    p.fillRect(area, Qt::black);
    if (!m_picture.isNull()) {
        QSize s = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(area.center() - QPoint(s.width() / 2, s.height() / 2), s), m_picture);
    }
}

}  // namespace velmora::video
