/*
 * Runs one user's panel: it paints the live frame, or a picture while there is none, plus the
 * title and the sound level bar, and turns tool-bar commands into signals or local actions. Media
 * state arrives through setVideoRunning, setAudioRunning, showFrame and setLevel. Requests go out
 * as videoRequested and voiceRequested and take effect only when the host reports the new state
 * back. Four QTimers drive the hover poll, the tool-bar fade, the level bar and the blinking
 * recording label. The snapshot viewer, pop-out window and recording player are created on first
 * use.
 */
#include "video/panels/VideoPanel.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include "video/panels/PanelToolBar.h"
#include "video/panels/PhotoViewer.h"
#include "video/panels/PopOutWindow.h"
#include "video/panels/RecordingPlayer.h"
#include "video/panels/panelskin.h"
#include "video/record/mediafiles.h"

namespace velmora::video {

namespace {
constexpr std::uint32_t kRecordingColour = 3202616;  // green behind "… 录像中..."

// Drops trailing characters until the UTF-8 form fits in the given bytes. For example, 20 Chinese
// characters take 60 bytes, and chopping to a 49-byte limit stops at 16 characters, 48 bytes.
QString cutUtf8(const QString& text, int bytes) {
    QString t = text;
    while (t.toUtf8().size() > bytes) t.chop(1);
    return t;
}
}  // namespace

VideoPanel::VideoPanel(int userId, bool remote, const PanelStyle& style,
                       const ToolBarStyle& toolStyle, QWidget* parent)
    : QWidget(parent),
      m_userId(userId),
      m_remote(remote),
      m_style(style),
      m_toolStyle(toolStyle),
      m_presence(toolStyle.showMode, toolStyle.fadeMs),
      m_fade(toolBarAlpha(toolStyle.opacity), toolStyle.fadeMs) {
    // paintEvent fills the whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_defaultPicture = defaultPicture(kVideoArea);

    m_toolBar = new PanelToolBar(toolStyle, remote, this);
    connect(m_toolBar, &PanelToolBar::command, this, &VideoPanel::runCommand);
    m_recordLabel = new QLabel(this);
    m_recordLabel->setAlignment(Qt::AlignCenter);
    QFont labelFont(QStringLiteral("新宋体"));
    labelFont.setPixelSize(12);
    m_recordLabel->setFont(labelFont);
    m_recordLabel->hide();

    resize(panelSize(style));
    relayout();
    // A docked tool bar is always shown, in its docked colour. An undocked one starts fully
    // transparent and hidden, and presence tracking begins one second after construction.
    if (m_layout.docked) {
        m_toolBar->setColour(m_layout.dockedColour);
        m_toolBar->show();
    } else {
        m_toolOpacity = new QGraphicsOpacityEffect(m_toolBar);
        m_toolOpacity->setOpacity(0);
        m_toolBar->setGraphicsEffect(m_toolOpacity);
        m_toolBar->hide();
        QTimer::singleShot(1000, this, [this] {
            m_presence.start();
            if (m_presence.tracksHover()) m_hoverTimer.start();
            applyToolBarPresence();
        });
    }
    m_hoverTimer.setInterval(100);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        m_presence.hoverTick(m_cursorInside);
        applyToolBarPresence();
    });
    m_fadeTimer.setInterval(100);
    connect(&m_fadeTimer, &QTimer::timeout, this, [this] {
        // Each tick moves the alpha one step, and the timer stops once step reports no further
        // change. A fully transparent bar is hidden so it takes no mouse input.
        if (!m_fade.step()) m_fadeTimer.stop();
        m_toolOpacity->setOpacity(m_fade.alpha() / 255.0);
        m_toolBar->setVisible(m_fade.alpha() > 0);
    });
    m_levelTimer.setInterval(300);
    connect(&m_levelTimer, &QTimer::timeout, this, [this] {
        // exchange reads the level and zeroes it in one atomic step, so a value stored by another
        // thread between the read and the reset is not lost. Clamping shows 130 as 100 and -5 as
        // 0.
        m_shownLevel = std::clamp(m_level.exchange(0, std::memory_order_relaxed), 0, 100);
        update(m_layout.level);
    });
    m_blinkTimer.setInterval(500);
    connect(&m_blinkTimer, &QTimer::timeout, this,
            [this] { m_recordLabel->setVisible(!m_recordLabel->isVisible()); });
}

VideoPanel::~VideoPanel() {
    // The recording is stopped before its owner goes away. The pop-out window and player are
    // created without a parent, so they are deleted here; a QPointer to a window already destroyed
    // is null, and deleting it does nothing.
    m_recorder.stop();
    delete m_popOut;
    delete m_viewer;
    delete m_player;
}

void VideoPanel::setFrameDecoderFactory(std::function<std::unique_ptr<IFrameDecoder>()> f) {
    m_decoderFactory = std::move(f);
}

PhotoViewer* VideoPanel::photoViewer() const {
    return m_viewer;
}
RecordingPlayer* VideoPanel::recordingPlayer() const {
    return m_player;
}
PopOutWindow* VideoPanel::popOutWindow() const {
    return m_popOut;
}

bool VideoPanel::isPoppedOut() const {
    // A closed pop-out window is only hidden, so visibility, not existence, decides where frames
    // go.
    return m_popOut && m_popOut->isVisible();
}
bool VideoPanel::toolBarShown() const {
    // isVisibleTo answers relative to the panel, so the result holds even while the panel itself
    // is hidden.
    return m_toolBar->isVisibleTo(this);
}
bool VideoPanel::recordingLabelShown() const {
    // The label alternates between visible and hidden, so the blink timer is the steady sign that
    // it is in use.
    return m_blinkTimer.isActive();
}

void VideoPanel::setTitle(const QString& title) {
    m_title = title;
    if (!isRecording()) m_recordLabel->setText(title);
    update(m_layout.title);
}

bool VideoPanel::setUserPicture(const QString& path) {
    const QString lower = path.toLower();
    if (lower.startsWith(QLatin1String("http://"))) {
        m_webAddress = path;
        m_pictureMode = WebPage;
    } else if (lower.contains(QLatin1String(".bmp"))) {
        QImage img(path, "BMP");
        if (img.isNull()) return false;
        // The colour of the first stored pixel (bottom left in a bitmap file) is transparent.
        QPixmap pm = QPixmap::fromImage(img);
        // Every pixel of that colour becomes transparent, not only the corner pixel.
        pm.setMask(pm.createMaskFromColor(img.pixelColor(0, img.height() - 1)));
        m_userPicture = pm;
        m_pictureMode = UserPicture;
    } else if (lower.contains(QLatin1String(".jpg")) || lower.contains(QLatin1String(".jpeg"))) {
        QImage img(path, "JPG");
        if (img.isNull()) return false;
        m_userPicture = QPixmap::fromImage(img);
        m_pictureMode = UserPicture;
    } else {
        QImage img(path);
        if (img.isNull()) return false;
        m_defaultPicture = QPixmap::fromImage(img);
        m_pictureMode = DefaultPicture;
    }
    update();
    return true;
}

void VideoPanel::appendFortuneMenuItem(const FortuneMenuItem& item) {
    FortuneMenuItem kept = item;
    kept.text = cutUtf8(item.text, 49);
    kept.tip = cutUtf8(item.tip, 49);
    m_fortune.append(kept);
}

void VideoPanel::setVideoRunning(bool running) {
    if (m_videoRunning == running) return;
    m_videoRunning = running;
    if (!running) {
        if (m_popOut) m_popOut->hide();
        if (isRecording()) stopRecording();
        m_frame = QImage();
    }
    m_toolBar->setOn(ToolCommand::Video, running);
    m_presence.videoRunning(running);
    // Only for show mode 2 on an undocked bar is hover polling restarted or stopped here, after
    // the presence object learns the new video state.
    if (m_toolStyle.showMode == 2 && !m_layout.docked) {
        if (m_presence.tracksHover())
            m_hoverTimer.start();
        else
            m_hoverTimer.stop();
        applyToolBarPresence();
    }
    update();
}

void VideoPanel::setAudioRunning(bool running) {
    // Unlike setVideoRunning, this runs even when the state is unchanged. Stopping clears both the
    // pending and the shown level, so the bar empties at once.
    m_audioRunning = running;
    m_toolBar->setOn(ToolCommand::Voice, running);
    if (running) {
        m_levelTimer.start();
    } else {
        m_levelTimer.stop();
        m_level.store(0);
        m_shownLevel = 0;
        update(m_layout.level);
    }
}

void VideoPanel::showFrame(const QImage& frame) {
    // Frames arriving after the video stopped are dropped, so they cannot bring back a cleared
    // picture.
    if (!m_videoRunning || frame.isNull()) return;
    m_frame = frame;
    // While popped out, only the pop-out window is repainted. The panel still keeps m_frame for
    // snapshots and for when the window closes.
    if (isPoppedOut())
        m_popOut->showFrame(frame);
    else
        update(m_layout.video);
}

void VideoPanel::runCommand(int command) {
    switch (ToolCommand(command)) {
        case ToolCommand::Video:
            // This only asks for the opposite of the current state; m_videoRunning changes when
            // the host calls setVideoRunning. Both requests are suppressed while the recording
            // player keeps the panel busy.
            if (!m_busy) emit videoRequested(m_userId, !m_videoRunning);
            break;
        case ToolCommand::Voice:
            if (!m_busy) emit voiceRequested(m_userId, !m_audioRunning);
            break;
        case ToolCommand::PopOut:
            popOut();
            break;
        case ToolCommand::Gift:
            showGiftMenu();
            break;
        case ToolCommand::Snapshot:
            takeSnapshot();
            break;
        case ToolCommand::PlayRecording:
            openPlayer();
            break;
        case ToolCommand::Record:
            toggleRecording();
            break;
        case ToolCommand::More:
            emit moreButton(m_userId, m_toolBar->buttonBottomLeft(ToolCommand::More));
            break;
        default:
            break;
    }
}

void VideoPanel::popOut() {
    if (!m_videoRunning || isPoppedOut()) return;
    if (!m_popOut) {
        m_popOut = new PopOutWindow();
        // Closing the window repaints the panel, so the live frame returns to it.
        connect(m_popOut, &PopOutWindow::closed, this, [this] { update(); });
    }
    m_popOut->setWindowTitle(m_title);
    m_popOut->show();
    m_popOut->showFrame(m_frame);
    update();
}

void VideoPanel::showGiftMenu() {
    QMenu menu(this);
    for (const FortuneMenuItem& item : m_fortune) {
        QAction* a = menu.addAction(item.text);
        a->setToolTip(item.tip);
        a->setData(item.tag);
        if (item.imageIndex >= 0 && item.imageIndex < m_fortuneImages.size())
            a->setIcon(m_fortuneImages[item.imageIndex]);
    }
    menu.setToolTipsVisible(true);
    if (QAction* chosen = menu.exec(m_toolBar->buttonBottomLeft(ToolCommand::Gift)))
        emit fortuneMenuCommand(m_userId, chosen->data().toInt());
}

void VideoPanel::takeSnapshot() {
    if (m_frame.isNull()) return;
    // Without host folders, the panel uses a MediaFolders of its own, kept in m_ownFolders so the
    // reference stays valid.
    const MediaFolders& folders =
        m_folders ? *m_folders : *(m_ownFolders = std::make_unique<MediaFolders>());
    const QString base = snapshotBaseName(m_title, QDate::currentDate(),
                                          int(QRandomGenerator::global()->bounded(100)));
    // JPEG has no alpha channel, so the frame is written as 24-bit RGB.
    const QImage frame = m_frame.convertToFormat(QImage::Format_RGB888);
    const auto path = createUniqueFile(
        folders.folder(MediaKind::Snapshot), base, QStringLiteral("jpg"), [&](const QString& p) {
            QFile f(p);
            // NewOnly makes open fail on an existing name. Reporting Exists instead of Failed lets
            // createUniqueFile try another name.
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return f.exists() ? CreateResult::Exists : CreateResult::Failed;
            QImageWriter writer(&f, "jpg");
            if (writer.write(frame)) return CreateResult::Created;
            // A failed write removes the partial file, so no broken snapshot is left behind.
            f.close();
            f.remove();
            return CreateResult::Failed;
        });
    if (!path) return;
    if (!m_viewer) {
        m_viewer = new PhotoViewer();
        // The hook is consulted on each save, so an askSaveSnapshot set later still applies;
        // without it, PhotoViewer asks through its own dialog.
        m_viewer->askSaveAs = [this](const QString& proposed) {
            return askSaveSnapshot ? askSaveSnapshot(proposed) : PhotoViewer::askFileName(proposed);
        };
    }
    m_viewer->showPhoto(*path, m_title);
    emit snapshotSaved(*path);
}

void VideoPanel::toggleRecording() {
    if (isRecording())
        stopRecording();
    else if (m_videoRunning)
        startRecording();
}

bool VideoPanel::startRecording() {
    const MediaFolders& folders =
        m_folders ? *m_folders : *(m_ownFolders = std::make_unique<MediaFolders>());
    // Before the first frame the file takes the video area's size; after that it takes the current
    // frame's size.
    const QSize size = m_frame.isNull() ? kVideoArea : m_frame.size();
    const AviVideoFormat format{size.width(), size.height(), m_recordFps};
    const QString base = recordingBaseName(m_title, QDateTime::currentDateTime(),
                                           int(QRandomGenerator::global()->bounded(100)));
    const auto path = createUniqueFile(
        folders.folder(MediaKind::Recording), base, QStringLiteral("avi"), [&](const QString& p) {
            bool exists = false;
            if (m_recorder.start(p.toStdString(), format, m_recordSound, nullptr, &exists))
                return CreateResult::Created;
            return exists ? CreateResult::Exists : CreateResult::Failed;
        });
    if (!path) return false;
    m_recordingPath = *path;
    // The sound format is fixed for this file. A later setRecordingSound affects only the next
    // recording, and addRecordingSound checks incoming sound against this copy.
    m_activeSound = m_recordSound;
    // Panels whose layout has no title area show no recording label.
    if (!m_layout.title.isEmpty()) {
        m_recordLabel->setText(QStringLiteral("%1 录像中...").arg(m_title));
        m_recordLabel->setStyleSheet(
            QStringLiteral("background:%1;color:%2")
                .arg(windowsColour(kRecordingColour).name(),
                     windowsColour(m_remote ? m_style.remoteTitleColour : m_style.localTitleColour)
                         .name()));
        m_recordLabel->show();
        m_blinkTimer.start();
    }
    emit recordingStarted(*path);
    return true;
}

bool VideoPanel::addRecordingSound(const std::int16_t* samples, std::size_t count, int rate,
                                   int channels) {
    // Sound is taken only while a recording with sound runs, and only in its exact format. count
    // is the total over all channels, so stereo needs an even count: 1024 passes and 1023 is
    // refused. The bytes written are count × 2.
    if (!m_activeSound || !samples || count == 0 || rate <= 0 ||
        std::uint32_t(rate) != m_activeSound->samplesPerSecond ||
        channels != m_activeSound->channels || m_activeSound->bitsPerSample != 16 ||
        count % std::size_t(channels) != 0)
        return false;
    return m_recorder.addAudio(
        ByteSpan(reinterpret_cast<const std::uint8_t*>(samples), count * sizeof(std::int16_t)));
}

void VideoPanel::stopRecording() {
    const VideoRecorder::Summary s = m_recorder.stop();
    m_activeSound.reset();
    m_blinkTimer.stop();
    m_recordLabel->hide();
    m_recordLabel->setStyleSheet({});
    m_recordLabel->setText(m_title);
    // State was reset above even for this case. An empty path means no file came out, so nothing
    // is announced or offered for copying.
    if (s.path.empty()) return;
    const QString path = QString::fromStdString(s.path);
    emit recordingFinished(path);
    // The file stays where it was recorded; a copy goes where the user asks.
    auto copyTo = [path](const QString& target) {
        if (target.isEmpty() || target == path) return;
        // QFile::copy does not overwrite an existing file, so the target is removed first.
        QFile::remove(target);  // the dialog asked before overwriting
        QFile::copy(path, target);
    };
    // A host hook answers synchronously and replaces the dialog.
    if (askSaveRecording) {
        copyTo(askSaveRecording(path));
        return;
    }
    // Not blocking: the capture and the session go on while the user chooses.
    auto* dialog =
        new QFileDialog(this, {}, path, QStringLiteral("录像文件(*.avi);;所有文件(*.*)"));
    // The dialog deletes itself once closed, and fileSelected fires only on acceptance. copyTo
    // holds the path by value, so it outlives this call.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("avi"));
    connect(dialog, &QFileDialog::fileSelected, this, copyTo);
    dialog->open();
}

void VideoPanel::openPlayer() {
    if (m_remote) return;
    if (!m_player) {
        // The decoder factory is copied at creation, so a factory set afterwards does not reach a
        // player that already exists.
        m_player = new RecordingPlayer(m_decoderFactory);
        connect(m_player, &RecordingPlayer::busyChanged, this, &VideoPanel::setBusy);
    }
    m_player->show();
    m_player->raise();
}

void VideoPanel::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy) {
        // Example: with video on and voice off, becoming busy asks to close video only. Becoming
        // idle later asks to reopen video only, whatever the states are by then.
        m_videoBeforeBusy = m_videoRunning;
        m_voiceBeforeBusy = m_audioRunning;
        if (m_videoRunning) emit videoRequested(m_userId, false);
        if (m_audioRunning) emit voiceRequested(m_userId, false);
    } else {
        if (m_videoBeforeBusy) emit videoRequested(m_userId, true);
        if (m_voiceBeforeBusy) emit voiceRequested(m_userId, true);
    }
    emit busyChanged(busy);
}

void VideoPanel::applyToolBarPresence() {
    if (m_layout.docked) return;
    const bool hover = m_presence.tracksHover() && m_presence.shown();
    const PanelLayout l = panelLayout(m_style, size(), hover);
    m_toolBar->setGeometry(l.toolBar);
    m_fade.target(m_presence.shown());
    // When the ramp moves, the first step is applied now and the timer carries the rest, one step
    // every 100 ms.
    if (m_fade.step()) {
        m_toolOpacity->setOpacity(m_fade.alpha() / 255.0);
        m_toolBar->setVisible(m_fade.alpha() > 0);
        m_fadeTimer.start();
    }
}

void VideoPanel::relayout() {
    m_layout = panelLayout(m_style, size());
    m_toolBar->setGeometry(m_layout.toolBar);
    m_recordLabel->setGeometry(m_layout.title);
}

void VideoPanel::resizeEvent(QResizeEvent*) {
    relayout();
    if (!m_layout.docked) applyToolBarPresence();
}

void VideoPanel::enterEvent(QEnterEvent*) {
    m_cursorInside = true;
}
// Moving onto the tool bar (a child) does not leave the panel: Qt keeps the parent entered.
void VideoPanel::leaveEvent(QEvent*) {
    m_cursorInside = false;
}

void VideoPanel::mousePressEvent(QMouseEvent* e) {
    // Dragging needs a parent, because move places the panel in its parent's coordinates.
    if (m_style.draggable && e->button() == Qt::LeftButton && parentWidget()) {
        m_dragging = true;
        // The offset is the cursor's screen position minus the panel's position. Moving to the
        // cursor minus that offset shifts the panel by exactly the distance the cursor travelled.
        m_dragFrom = e->globalPosition().toPoint() - pos();
    }
}
void VideoPanel::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging) move(e->globalPosition().toPoint() - m_dragFrom);
}
void VideoPanel::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
}

void VideoPanel::paintPicture(QPainter& p, const QRect& area) {
    if (m_pictureMode == WebPage) {
        p.setPen(Qt::white);
        p.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere,
                   m_webAddress);
        return;
    }
    const QPixmap& pm = m_pictureMode == UserPicture ? m_userPicture : m_defaultPicture;
    if (pm.isNull()) return;
    QSize s = pm.size();
    // Pictures are only shrunk to fit, keeping their aspect ratio, and never enlarged; then they
    // are centred.
    if (s.width() > area.width() || s.height() > area.height())
        s.scale(area.size(), Qt::KeepAspectRatio);
    p.drawPixmap(
        QRect(QPoint(0, 0), s).translated(area.center() - QPoint(s.width() / 2, s.height() / 2)),
        pm);
}

void VideoPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), windowsColour(m_style.background));
    if (m_style.frameKind != 0) paintSkinFrame(p, rect(), m_layout, m_style);
    p.fillRect(m_layout.video, Qt::black);
    if (m_videoRunning && !m_frame.isNull() && !isPoppedOut())
        p.drawImage(m_layout.video, m_frame);
    else
        paintPicture(p, m_layout.video);
    if (!m_layout.title.isEmpty() && !m_title.isEmpty()) {
        QFont f(QStringLiteral("新宋体"));
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(windowsColour(m_remote ? m_style.remoteTitleColour : m_style.localTitleColour));
        p.drawText(m_layout.title, Qt::AlignCenter, m_title);
    }
    if (!m_layout.level.isEmpty()) {
        p.fillRect(m_layout.level, QColor(20, 30, 40));
        QRect filled = m_layout.level;
        // The fill width is an integer: an 80-pixel bar at level 37 fills 29 pixels.
        filled.setWidth(m_layout.level.width() * m_shownLevel / 100);
        p.fillRect(filled, QColor(60, 220, 90));
    }
}

}  // namespace velmora::video
