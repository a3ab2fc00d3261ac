#pragma once
// The control's panel windows: one VideoPanel per user whose panel the session holds (and the
// local one), created inside the window the host names, fed with the pictures, levels and coded
// frames of ControlMedia, and the settings window. Panels are widgets: they exist only in a
// program with a QApplication; without one (zephcast-probe) the panel methods keep the
// session's panel state only, as before.
//
// Everything runs on the host's thread. The session stays the owner of the panel state; after
// anything that may close panels the control calls sync(), which drops the widgets of panels
// the session no longer has.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "video/media/mediaparams.h"
#include "video/panels/VideoPanel.h"
#include "video/record/mediafiles.h"
#include "video/session/mediasession.h"

namespace velmora::video {
class SettingPanel;
class MediaSettingsModel;
class VideoQualityModel;
class VideoQualityDialog;
class IMediaDevices;
}  // namespace velmora::video

namespace velmora::zephcast {

class ControlMedia;

class ControlPanels : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int32_t user, bool open)> video, voice;  // the panel's buttons
        std::function<void(int message, int32_t wParam, int32_t lParam)> notify;
    };

    ControlPanels(video::MediaSession& session, ControlMedia& media, Hooks hooks);
    ~ControlPanels() override;

    static bool widgetsAvailable();
    // A decoder for the recording player (null, logged, where the decoder cannot start).
    static std::unique_ptr<video::IFrameDecoder> recordingDecoder();

    // After the session's showPanel: creates the widget when the session holds the panel.
    void show(int32_t user, bool visible, int left, int top, int right, int bottom, QWidget* parent,
              const int32_t (&frameStyle)[9], const int32_t (&toolStyle)[17]);
    void sync();
    void closeAll();

    video::VideoPanel* panel(int32_t user) const;
    // Whether recordings started from now on hold the user's sound beside the video (setting
    // "RecordSound"; off: one video stream).
    void setRecordSound(bool on);
    void setTitle(int32_t user, const QString& title);
    void refresh(int32_t user);
    void setPicture(int32_t user, const QString& path);
    void resetFortuneMenu(int32_t user);
    void appendFortuneMenuItem(int32_t user, const video::FortuneMenuItem& item);
    bool setFortuneImage(const QString& bitmapFile);

    video::MediaFolders& folders() { return m_folders; }

    // Media side reports (host thread).
    void frame(int32_t user, const QImage& image);
    void encodedVideo(int32_t user, video::ByteSpan accessUnit, bool key);
    void soundArrived(int32_t user);  // a packet of the user's sound
    // Captured (-1) or decoded sound: into the user's panel's recording.
    void pcm(int32_t user, const int16_t* samples, std::size_t count,
             const video::SoundFormat& format);
    void cameraState(int32_t user, bool running);
    void audioState(int32_t user, bool running);

    void showSettings();

private:
    int32_t key(int32_t user) const;  // own id for the local user
    void takeLevels();
    void showQuality();
    void restartLocalVideo();
    QList<QPixmap> fortunePixmaps() const;

    video::MediaSession& m_session;
    ControlMedia& m_media;
    Hooks m_hooks;
    std::map<int32_t, QPointer<video::VideoPanel>> m_panels;
    bool m_recordSound = false;
    std::optional<video::AviAudioFormat> recordingSound() const;
    std::set<int32_t> m_stopped;  // cameras reported closed: late pictures are dropped
    video::MediaFolders m_folders;
    QList<QImage> m_fortuneImages;  // 16 × 15, transparent where the file is magenta
    QTimer m_levels;
    std::unique_ptr<video::IMediaDevices> m_devices;
    std::unique_ptr<video::MediaSettingsModel> m_settingsModel;
    QPointer<video::SettingPanel> m_settings;
    std::unique_ptr<video::VideoQualityModel> m_qualityModel;
    QPointer<video::VideoQualityDialog> m_quality;
};

}  // namespace velmora::zephcast
