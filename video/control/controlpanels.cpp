/*
 * Manages the video panels of one control: one VideoPanel widget per user, with the local user
 * keyed by its own id. show creates a panel on demand, and sync or closeAll remove it. Frames,
 * encoded units, PCM and camera and sound state from the media object are relayed into the panels
 * and their recordings, and the panels' buttons become calls to the host's hooks and
 * notifications. A 100 ms timer feeds sound levels to the panels whose sound runs. The settings
 * panel and the video-quality dialog are kept here too; their choices are written into the media
 * settings, and a running local capture is restarted to apply them.
 */
#include "video/control/controlpanels.h"

#include <QApplication>
#include <QScreen>

#include "platform/codepage/codepage.h"
#include "video/control/controlmedia.h"
#include "video/media/mediaobjects.h"
#include "video/media/mediaparams.h"
#include "video/panels/RecordingPlayer.h"
#include "video/panels/SettingPanel.h"
#include "video/panels/VideoQualityDialog.h"
#include "video/panels/mediasettingsmodel.h"
#include "video/panels/pulsemixer.h"
#include "video/panels/videoqualitymodel.h"
#include "video/session/sessionports.h"

namespace velmora::zephcast {

namespace {

QStringList names(const std::vector<std::string>& list) {
    QStringList out;
    for (const std::string& n : list) out << QString::fromStdString(n);
    return out;
}

// The recording player's decoder: the remote-video decoder fed one recorded frame at a time;
// the picture shown is the newest it has decoded (one frame late at most, the decoder being
// far quicker than the player's frame period).
class RecordedFrameDecoder final : public video::IFrameDecoder {
public:
    // When opening fails the reason goes to qWarning and recordingDecoder returns null.
    bool open() {
        std::string error;
        if (m_video.open(&error)) return true;
        qWarning("video control: recordings cannot be played: %s", error.c_str());
        return false;
    }
    QImage decode(video::ByteSpan accessUnit, bool keyFrame) override {
        m_video.push(accessUnit.data(), accessUnit.size(), keyFrame);
        return m_video.snapshot();
    }

private:
    video::RemoteVideo m_video;
};

}  // namespace

// This is the panels' decoder factory. Each call builds a fresh decoder, and null means recordings
// cannot be played.
std::unique_ptr<video::IFrameDecoder> ControlPanels::recordingDecoder() {
    auto decoder = std::make_unique<RecordedFrameDecoder>();
    if (!decoder->open()) return nullptr;
    return decoder;
}

// Sound in recordings starts from the stored setting. The frameReady connection routes both the
// local preview and remote pictures into frame().
ControlPanels::ControlPanels(video::MediaSession& session, ControlMedia& media, Hooks hooks)
    : m_session(session),
      m_media(media),
      m_hooks(std::move(hooks)),
      m_recordSound(media.settings().recordSound != 0) {
    // The 100 ms level timer runs while panels exist. show starts it, and sync or closeAll stop it
    // when none are left.
    m_levels.setInterval(100);
    connect(&m_levels, &QTimer::timeout, this, &ControlPanels::takeLevels);
    connect(&m_media, &ControlMedia::frameReady, this, &ControlPanels::frame);
}

std::optional<video::AviAudioFormat> ControlPanels::recordingSound() const {
    // Gives the sound stream of new recordings: 16-bit PCM at the session's rate and channel
    // count, or none when sound recording is off. For example, 16000 Hz mono gives pcm(16000, 1,
    // 16).
    if (!m_recordSound) return std::nullopt;
    const video::SoundFormat sound = video::soundFormat(m_session.settings().values);
    return video::AviAudioFormat::pcm(std::uint32_t(sound.sampleRate),
                                      std::uint16_t(sound.channels), 16);
}

void ControlPanels::setRecordSound(bool on) {
    m_recordSound = on;
    // Recordings already running keep their streams; the next ones follow.
    for (auto& [user, p] : m_panels)
        if (p) p->setRecordingSound(recordingSound());
}

ControlPanels::~ControlPanels() {
    closeAll();
    // m_quality is deleted before m_settings, which was passed to it when it was created.
    delete m_quality;
    delete m_settings;
}

bool ControlPanels::widgetsAvailable() {
    // Widgets need a QApplication. Under a bare QCoreApplication no panel or settings window is
    // ever created.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

int32_t ControlPanels::key(int32_t user) const {
    // Maps both -1 and the own id to the own id, so the local panel has a single key.
    return m_session.isSelf(user) ? m_session.self().userId : user;
}

video::VideoPanel* ControlPanels::panel(int32_t user) const {
    const auto it = m_panels.find(key(user));
    return it == m_panels.end() ? nullptr : it->second.data();
}

void ControlPanels::show(int32_t user, bool visible, int left, int top, int right, int bottom,
                         QWidget* parent, const int32_t (&frameStyle)[9],
                         const int32_t (&toolStyle)[17]) {
    // Nothing is shown without widgets, or while the session reports panel state 0 for the user.
    if (!widgetsAvailable() || m_session.panelState(user) == 0) return;
    const int32_t id = key(user);
    video::VideoPanel* p = panel(user);
    if (!p) {
        const bool remote = !m_session.isSelf(user);
        p = new video::VideoPanel(id, remote, video::PanelStyle::fromValues(frameStyle),
                                  video::ToolBarStyle::fromValues(toolStyle), parent);
        // A panel without a parent becomes a top-level tool window.
        if (!parent) p->setWindowFlag(Qt::Tool);
        QString title;
        if (!remote) {
            // Nicknames arrive as GBK and are converted for the title. A remote user the session
            // does not know gets an empty title.
            title = platform::fromGbk(QByteArray::fromStdString(m_session.self().nick));
        } else if (const auto* u = m_session.findUser(user)) {
            title = platform::fromGbk(QByteArray::fromStdString(u->user.nick));
        }
        p->setTitle(title);
        p->setMediaFolders(&m_folders);
        p->setFortuneImages(fortunePixmaps());
        p->setFrameDecoderFactory(&ControlPanels::recordingDecoder);
        p->setRecordingFrameRate(video::videoParams(m_session.settings().values).frameRate);
        p->setRecordingSound(recordingSound());
        // The panels' requests report the local user as -1, the interface's convention.
        connect(p, &video::VideoPanel::videoRequested, this, [this](int u, bool open) {
            if (m_hooks.video) m_hooks.video(m_session.isSelf(u) ? -1 : u, open);
        });
        connect(p, &video::VideoPanel::voiceRequested, this, [this](int u, bool open) {
            if (m_hooks.voice) m_hooks.voice(m_session.isSelf(u) ? -1 : u, open);
        });
        connect(p, &video::VideoPanel::fortuneMenuCommand, this, [this](int u, int tag) {
            if (m_hooks.notify) m_hooks.notify(video::notify::kOnFortuneMenuCommand, u, tag);
        });
        connect(p, &video::VideoPanel::moreButton, this, [this](int u, QPoint at) {
            if (m_hooks.notify)
                m_hooks.notify(video::notify::kOnMoreButton, u, (at.y() << 16) | (at.x() & 0xFFFF));
        });
        // Entries may later read as null, and sync drops those.
        m_panels[id] = p;
        // A new local panel takes the current running state from the media, because capture may
        // have started before the panel existed.
        if (!remote) p->setVideoRunning(m_media.localVideoRunning());
        if (!remote) p->setAudioRunning(m_media.localAudioRunning());
        m_levels.start();
    }
    if (parent && p->parentWidget() != parent) {
        // Shown again inside another window of the host: the panel moves there.
        p->setParent(parent);
        p->setWindowFlag(Qt::Tool, false);
    }
    // right and bottom are edges, not sizes: left 10 and right 330 give a width of 320. When
    // either is below 1, only the position is applied.
    if (right >= 1 && bottom >= 1)
        p->setGeometry(left, top, right - left, bottom - top);
    else
        p->move(left, top);
    p->setVisible(visible);
    if (visible) p->update();
}

void ControlPanels::sync() {
    for (auto it = m_panels.begin(); it != m_panels.end();) {
        // The local panel is keyed by the own id but asked about as -1. Panels that are gone or
        // whose state became 0 are deleted with their stopped mark.
        const bool self = it->first == m_session.self().userId;
        if (!it->second || m_session.panelState(self ? -1 : it->first) == 0) {
            delete it->second.data();
            m_stopped.erase(it->first);
            it = m_panels.erase(it);
        } else {
            ++it;
        }
    }
    if (m_panels.empty()) m_levels.stop();
}

void ControlPanels::closeAll() {
    // Deleting the null pointer of a panel that is already gone does nothing.
    for (auto& [id, p] : m_panels) delete p.data();
    m_panels.clear();
    m_levels.stop();
}

void ControlPanels::setTitle(int32_t user, const QString& title) {
    if (video::VideoPanel* p = panel(user)) p->setTitle(title);
}
void ControlPanels::refresh(int32_t user) {
    if (video::VideoPanel* p = panel(user)) p->update();
}
void ControlPanels::setPicture(int32_t user, const QString& path) {
    if (video::VideoPanel* p = panel(user)) p->setUserPicture(path);
}
void ControlPanels::resetFortuneMenu(int32_t user) {
    if (video::VideoPanel* p = panel(user)) p->resetFortuneMenu();
}
void ControlPanels::appendFortuneMenuItem(int32_t user, const video::FortuneMenuItem& item) {
    if (video::VideoPanel* p = panel(user)) p->appendFortuneMenuItem(item);
}

bool ControlPanels::setFortuneImage(const QString& file) {
    // 16 × 15 pictures side by side, magenta transparent, at most 50.
    QImage strip;
    // With no file, a strip of four 16 × 15 pictures is drawn: magenta ground with a coloured 10 ×
    // 11 square inset by 3 pixels in each.
    if (file.isEmpty()) {
        strip = QImage(16 * 4, 15, QImage::Format_RGB32);
        strip.fill(QColor(255, 0, 255));
        const QColor colours[] = {QColor(230, 60, 80), QColor(250, 200, 40), QColor(60, 170, 90),
                                  QColor(70, 120, 230)};
        for (int i = 0; i < 4; ++i)
            for (int y = 3; y < 14; ++y)
                for (int x = 3; x < 13; ++x) strip.setPixelColor(i * 16 + x, y, colours[i]);
    } else if (!strip.load(file)) {
        // A file that cannot be read leaves the current images and panels unchanged.
        return false;
    }
    // Images only: a program without a GUI (the probe) may set the list but has no pixmaps.
    m_fortuneImages.clear();
    // Only whole 16-pixel columns are cut: a strip 70 pixels wide yields 4 images (x = 0, 16, 32,
    // 48) and drops the last 6 columns. At most 50 are kept.
    for (int x = 0; x + 16 <= strip.width() && m_fortuneImages.size() < 50; x += 16) {
        QImage image = strip.copy(x, 0, 16, 15).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int i = 0; i < image.width(); ++i)
                if ((image.pixel(i, y) & 0xFFFFFF) == 0xFF00FF) image.setPixel(i, y, 0);
        m_fortuneImages << image;
    }
    for (auto& [id, p] : m_panels)
        if (p) p->setFortuneImages(fortunePixmaps());
    return true;
}

QList<QPixmap> ControlPanels::fortunePixmaps() const {
    QList<QPixmap> out;
    for (const QImage& image : m_fortuneImages) out << QPixmap::fromImage(image);
    return out;
}

void ControlPanels::frame(int32_t user, const QImage& image) {
    // Pictures for a user marked stopped are dropped. Otherwise a picture marks the panel's video
    // as running, which is how a remote panel starts showing video.
    if (m_stopped.count(key(user))) return;
    if (video::VideoPanel* p = panel(user)) {
        p->setVideoRunning(true);
        p->showFrame(image);
    }
}

void ControlPanels::encodedVideo(int32_t user, video::ByteSpan au, bool keyFrame) {
    // Each unit goes to the panel's recorder whenever the user has a panel.
    if (video::VideoPanel* p = panel(user)) p->recorder().addVideo(au, keyFrame);
}

void ControlPanels::soundArrived(int32_t user) {
    // The coded packet itself is not recorded: the recording holds the decoded sound (pcm).
    video::VideoPanel* p = panel(user);
    // The first packet for a panel turns its sound display on.
    if (p && !p->audioRunning()) p->setAudioRunning(true);
}

void ControlPanels::pcm(int32_t user, const int16_t* samples, std::size_t count,
                        const video::SoundFormat& format) {
    if (video::VideoPanel* p = panel(user))
        p->addRecordingSound(samples, count, format.sampleRate, format.channels);
}

void ControlPanels::cameraState(int32_t user, bool running) {
    // A remote picture that was on its way when the camera closed must not start it again.
    const int32_t id = key(user);
    if (running)
        m_stopped.erase(id);
    else
        m_stopped.insert(id);
    video::VideoPanel* p = panel(user);
    // A remote panel is only switched off here; its first picture switches it on, in frame(). The
    // local panel follows the state both ways.
    if (p && (!running || !p->isRemote())) p->setVideoRunning(running);
}

void ControlPanels::audioState(int32_t user, bool running) {
    if (video::VideoPanel* p = panel(user)) p->setAudioRunning(running);
}

void ControlPanels::takeLevels() {
    for (auto& [id, p] : m_panels)
        if (p && p->audioRunning()) p->setLevel(m_media.takeLevel(p->isRemote() ? id : -1));
}

void ControlPanels::showSettings() {
    if (!widgetsAvailable()) return;
    // The mixer, model and panel are built once. Later calls only refresh, centre and raise the
    // panel.
    if (!m_settings) {
        // Device names come through lambdas, so the mixer reads the media object's current lists
        // whenever it asks.
        m_devices = std::make_unique<video::PulseMixer>(
            [this] { return names(m_media.devices().cameras); },
            [this] { return names(m_media.devices().microphones); });
        m_settingsModel = std::make_unique<video::MediaSettingsModel>(*m_devices);
        auto& s = m_media.settings();
        m_settingsModel->setStoredChoices(s.videoCapture, s.audioCapture, s.vadEnable != 0);
        connect(m_settingsModel.get(), &video::MediaSettingsModel::cameraChosen, this,
                [this](const QString& name) {
                    // The chosen camera is stored. Capture restarts only if it is running;
                    // otherwise the name applies at the next open.
                    m_media.settings().videoCapture = name;
                    restartLocalVideo();
                });
        auto restartAudio = [this] {
            // Sound restarts only while the microphone runs, so a new device or voice-activity
            // choice is picked up at reopen.
            if (m_media.localAudioRunning()) {
                m_media.closeLocalAudio();
                m_media.openLocalAudio();
            }
        };
        connect(m_settingsModel.get(), &video::MediaSettingsModel::microphoneChosen, this,
                [this, restartAudio](const QString& name) {
                    m_media.settings().audioCapture = name;
                    restartAudio();
                });
        connect(m_settingsModel.get(), &video::MediaSettingsModel::vadChosen, this,
                [this, restartAudio](bool on) {
                    m_media.settings().vadEnable = on ? 1 : 0;
                    restartAudio();
                });
        m_settings = new video::SettingPanel(*m_settingsModel);
        connect(m_settings, &video::SettingPanel::cameraPropertiesRequested, this,
                &ControlPanels::showQuality);
    }
    m_settingsModel->refresh();
    m_settings->adjustSize();
    if (const QScreen* screen = m_settings->screen())
        m_settings->move(screen->availableGeometry().center() - m_settings->rect().center());
    m_settings->show();
    m_settings->raise();
}

void ControlPanels::restartLocalVideo() {
    // Close then open, so openLocalVideo reads the new device name or camera choice. A stopped
    // capture stays stopped.
    if (!m_media.localVideoRunning()) return;
    m_media.closeLocalVideo();
    m_media.openLocalVideo();
}

void ControlPanels::showQuality() {
    if (!m_quality) {
        m_qualityModel = std::make_unique<video::VideoQualityModel>();
        connect(m_qualityModel.get(), &video::VideoQualityModel::chosen, this,
                [this](int size, int level) {
                    // The dialog's size and level become the camera choice, applied through
                    // restartLocalVideo.
                    m_media.setCameraChoice({size, level});
                    restartLocalVideo();
                });
        m_quality = new video::VideoQualityDialog(*m_qualityModel, m_settings);
        m_quality->setWindowFlag(Qt::Dialog);
    }
    m_quality->show();
    m_quality->raise();
}

}  // namespace velmora::zephcast
