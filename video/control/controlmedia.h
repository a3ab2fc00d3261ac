#pragma once
// The media of one video control: the local camera and microphone, and a decoder pair for
// every other user whose panel is open. It reads the session's state and feeds its send path;
// the control calls it from its methods and from the session's reports.
//
// Threads: everything here runs on the control's (host's) thread except the media objects'
// callbacks, which copy their data and post it to this object; the session is only ever called
// on the host's thread. The destructor stops every pipeline first (joining their threads), so
// that no callback can post to an object that is gone.

#include <QImage>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "video/media/mediadevices.h"
#include "video/media/mediaobjects.h"
#include "video/media/tellvoxsettings.h"
#include "video/session/mediasession.h"

namespace velmora::zephcast {

class ControlMedia : public QObject {
    Q_OBJECT
public:
    // What a host may watch of other users' media (host thread).
    struct Observer {
        virtual ~Observer() = default;
        virtual void encodedVideo(int32_t user, const video::AssembledFrame& frame) = 0;
        virtual void encodedAudio(int32_t user, video::ByteSpan packet) = 0;
        virtual void decodedVideo(int32_t user, const QImage& image) = 0;
        virtual void decodedAudio(int32_t user, const int16_t* samples, std::size_t count,
                                  const video::SoundFormat& format) = 0;
    };
    struct VideoInfo {
        int width = 0, height = 0, frames = 0, rateNum = 0, rateDen = 1;
    };

    // Reads the settings file at `settingsPath` and lists the devices.
    // `log` receives the lines for the call log.
    ControlMedia(video::MediaSession& session, QString settingsPath,
                 std::function<void(const std::string&)> log);
    ~ControlMedia() override;  // stops everything, writes the settings back

    int deviceFlags() const { return video::deviceFlags(m_devices); }
    const video::DeviceLists& devices() const { return m_devices; }
    video::TellvoxSettings& settings() { return m_settings; }
    void setObserver(Observer* observer) { m_observer = observer; }
    // Each access unit the local encoder produced, on the host's thread (the local panel's
    // recording).
    std::function<void(video::ByteSpan accessUnit, bool key)> onLocalEncoded;
    // PCM as it is captured (the local user, -1) or decoded (another user), on the host's
    // thread, in the sound format it was made in (the panels' recordings).
    std::function<void(int32_t user, const int16_t* samples, std::size_t count,
                       const video::SoundFormat& format)>
        onPcm;
    // Measuring (the benchmark): each local frame as it is sent (its number in the session and
    // its capture time) and each remote picture as it is decoded (the sender's frame number and
    // the decoding time), both on the media clock. Called on the host's thread.
    using SentProbe = std::function<void(std::uint32_t number, std::int64_t captureNs)>;
    using DecodedProbe =
        std::function<void(int32_t user, std::uint64_t number, std::int64_t decodedNs)>;
    void setLatencyProbes(SentProbe sent, DecodedProbe decoded) {
        m_sentProbe = std::move(sent);
        m_decodedProbe = std::move(decoded);
    }

    // The player's "画质调节" choice, used from the next openLocalVideo on.
    void setCameraChoice(const video::CameraChoice& choice) { m_cameraChoice = choice; }
    const video::CameraChoice& cameraChoice() const { return m_cameraChoice; }
    // The local camera; on success the session reports camera state 2. Needs a room.
    bool openLocalVideo();
    void closeLocalVideo();
    bool localVideoRunning() const;
    // The local microphone, while the local user holds a microphone slot.
    void openLocalAudio();
    void closeLocalAudio();
    bool localAudioRunning() const;

    // The session's reports of other users' media.
    void remoteVideo(int32_t user, const video::AssembledFrame& frame);
    void remoteAudio(int32_t user, video::ByteSpan packet);
    // kind 0 video, 1 voice, -1 both.
    void closeRemote(int32_t user, int kind = -1);
    void closeAll();

    VideoInfo videoInfo(int32_t user) const;  // -1 or own id: the local capture
    int takeLevel(int32_t user);
    QImage snapshot(int32_t user) const;

signals:
    // A picture for the user's panel (own id for the local preview), on the host's thread.
    void frameReady(qint32 user, const QImage& image);

private:
    struct Remote {
        std::unique_ptr<video::RemoteVideo> video;
        std::unique_ptr<video::RemoteAudio> audio;
        int videoFrames = 0;
        int rateNum = 0, rateDen = 1;
        bool videoFailed = false, audioFailed = false;  // logged once, not retried per frame
    };
    bool wants(int32_t user, int kind) const;
    bool isSelf(int32_t user) const { return m_session.isSelf(user); }
    void log(const std::string& line) const;

    video::MediaSession& m_session;
    std::function<void(const std::string&)> m_log;
    QString m_settingsPath;
    video::TellvoxSettings m_settings;
    video::DeviceLists m_devices;
    Observer* m_observer = nullptr;
    SentProbe m_sentProbe;
    DecodedProbe m_decodedProbe;
    std::unique_ptr<video::LocalVideo> m_localVideo;
    std::unique_ptr<video::LocalAudio> m_localAudio;
    int m_localFrames = 0;
    video::CameraChoice m_cameraChoice;
    std::map<int32_t, Remote> m_remote;
};

}  // namespace velmora::zephcast
