/*
 * Runs the control's media: it opens and closes the local camera and microphone, creates a decoder
 * per remote user on the first packet the session reports, and answers queries for picture size,
 * frame counts, sound levels and snapshots. The media objects call back on their own threads. Each
 * callback copies its data into a shared_ptr and posts a lambda to this object as a queued
 * invocation, so the session, the observer, the hooks and the signals are touched only on the
 * host's thread. The posted lambdas check again that their pipeline still exists, because a close
 * can run between the post and its delivery. Remote decoders live in m_remote, keyed by user id.
 */
#include "video/control/controlmedia.h"

namespace velmora::zephcast {

using video::ByteSpan;

// The initialisers depend on the declaration order in the header: m_settings loads from
// m_settingsPath, which must already be moved in, and m_devices is listed with a flag taken from
// the loaded settings.
ControlMedia::ControlMedia(video::MediaSession& session, QString settingsPath,
                           std::function<void(const std::string&)> log)
    : m_session(session),
      m_log(std::move(log)),
      m_settingsPath(std::move(settingsPath)),
      m_settings(video::TellvoxSettings::load(m_settingsPath)),
      m_devices(video::listCaptureDevices(video::testMediaRequested(m_settings))) {}

// closeAll runs before the save so every pipeline is stopped first. The save then keeps the device
// names stored by openLocalVideo and by the settings panels.
ControlMedia::~ControlMedia() {
    closeAll();
    m_settings.save(m_settingsPath);
}

void ControlMedia::log(const std::string& line) const {
    // A null log function is allowed; the lines are then dropped.
    if (m_log) m_log(line);
}

// --- local ---

bool ControlMedia::openLocalVideo() {
    // Returns at once while a camera runs. A stopped camera left in m_localVideo is replaced by
    // the new one built below.
    if (m_localVideo && m_localVideo->running()) return true;
    auto video = std::make_unique<video::LocalVideo>();
    // Capture parameters are the session's settings values adjusted by the camera choice, so a new
    // setCameraChoice takes effect only at the next open.
    video->setParams(
        video::withCameraChoice(video::videoParams(m_session.settings().values), m_cameraChoice));
    video->setDevice(m_settings.videoCapture.toStdString());
    // Media thread: copy and post; the session is called on this object's thread only.
    video->setEncodedCallback([this](video::EncodedVideoFrame&& frame) {
        // The frame moves into a shared_ptr because the queued lambda must be copyable and
        // outlives this callback.
        auto shared = std::make_shared<video::EncodedVideoFrame>(std::move(frame));
        QMetaObject::invokeMethod(
            this,
            [this, shared] {
                if (!m_localVideo) return;  // the camera closed while this frame was queued
                ++m_localFrames;
                // The probe reads the session's frame counter before sendVideoFrame, and only
                // while in a room.
                if (m_sentProbe && m_session.inRoom())
                    m_sentProbe(m_session.frameCounter(), shared->captureNs);
                m_session.sendVideoFrame(shared->data, shared->key);
                // onLocalEncoded gets each access unit after the session, in capture order.
                if (onLocalEncoded) onLocalEncoded(shared->data, shared->key);
            },
            Qt::QueuedConnection);
    });
    // Preview pictures go out under the local user's own id, not -1, because the panels key the
    // local panel by that id.
    video->setPreviewCallback([this](const QImage& image) {
        QMetaObject::invokeMethod(
            this, [this, image] { emit frameReady(m_session.self().userId, image); },
            Qt::QueuedConnection);
    });
    std::string error;
    // On failure the new object is dropped and m_localVideo keeps what it held. The log line uses
    // the call log's format.
    if (!video->open(m_devices.cameras, &error)) {
        log("****Open Local Video Fail,ErrorCode:-1 (" + error + ")");
        return false;
    }
    // The device actually opened may differ from the stored name. It is sanitised and stored, so
    // later opens and the saved settings use it.
    m_settings.videoCapture =
        video::TellvoxSettings::sanitizeName(QString::fromStdString(video->usedDevice()));
    m_localVideo = std::move(video);
    // The counter restarts at each open, so videoInfo counts frames sent since then. The session
    // learns of the capture only after success.
    m_localFrames = 0;
    m_session.setLocalCapture(true);
    return true;
}

// stop comes before reset so the capture ends before the object is destroyed. A frame still queued
// then finds m_localVideo null and is dropped.
void ControlMedia::closeLocalVideo() {
    if (!m_localVideo) return;
    m_localVideo->stop();
    m_localVideo.reset();
    m_session.setLocalCapture(false);
}

bool ControlMedia::localVideoRunning() const {
    return m_localVideo && m_localVideo->running();
}

// Unlike openLocalVideo, a failure is only logged. The caller gets no result and localAudioRunning
// stays false.
void ControlMedia::openLocalAudio() {
    if (m_localAudio && m_localAudio->running()) return;
    auto audio = std::make_unique<video::LocalAudio>();
    audio->setFormat(video::soundFormat(m_session.settings().values),
                     video::audioCoding(m_session.settings().values));
    audio->setVoiceActivity(m_settings.vadEnable != 0);
    // The format is captured by value, so all PCM from this microphone is labelled with the format
    // in force when it opened.
    const video::SoundFormat format = video::soundFormat(m_session.settings().values);
    audio->setPcmCallback([this, format](const std::int16_t* s, std::size_t n) {
        auto shared = std::make_shared<std::vector<std::int16_t>>(s, s + n);
        QMetaObject::invokeMethod(
            this,
            [this, shared, format] {
                // Captured PCM is reported as user -1. It is dropped if the microphone closed
                // while it was queued.
                if (onPcm && m_localAudio) onPcm(-1, shared->data(), shared->size(), format);
            },
            Qt::QueuedConnection);
    });
    audio->setPacketCallback([this](std::vector<std::uint8_t>&& packet) {
        auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(packet));
        // Encoded packets are posted straight to the session's send path, without looking at
        // m_localAudio.
        QMetaObject::invokeMethod(
            this, [this, shared] { m_session.sendAudio(*shared); }, Qt::QueuedConnection);
    });
    std::string error;
    if (!audio->open(m_devices.microphones, m_settings.audioCapture.toStdString(), &error)) {
        log("****Open Local Audio Fail (" + error + ")");
        return;
    }
    m_localAudio = std::move(audio);
}

void ControlMedia::closeLocalAudio() {
    // Callable when nothing is open. As for the camera, stop precedes reset.
    if (m_localAudio) m_localAudio->stop();
    m_localAudio.reset();
}

bool ControlMedia::localAudioRunning() const {
    return m_localAudio && m_localAudio->running();
}

// --- remote ---

bool ControlMedia::wants(int32_t user, int kind) const {
    // A remote stream is decoded only in a room, while the user's panel state is non-zero and the
    // session has not closed that kind of stream (0 video, 1 sound).
    return m_session.inRoom() && m_session.panelState(user) != 0 &&
           !m_session.streamClosed(user, kind);
}

void ControlMedia::remoteVideo(int32_t user, const video::AssembledFrame& frame) {
    // The observer sees every encoded frame, including those that wants() then refuses to decode.
    if (m_observer) m_observer->encodedVideo(user, frame);
    if (!wants(user, 0)) return;
    // operator[] creates the entry on first use. A failed open sets a flag that stops retries on
    // every later frame, until closeRemote or closeAll erases the entry.
    Remote& r = m_remote[user];
    if (!r.video) {
        if (r.videoFailed) return;
        auto decoder = std::make_unique<video::RemoteVideo>();
        // The user is captured by value, so the callback knows whose picture it carries.
        decoder->setFrameCallback([this, user](video::DecodedVideoFrame&& decoded) {
            auto shared = std::make_shared<video::DecodedVideoFrame>(std::move(decoded));
            QMetaObject::invokeMethod(
                this,
                [this, user, shared] {
                    const auto it = m_remote.find(user);
                    if (it == m_remote.end() || !it->second.video) return;  // closed meanwhile
                    ++it->second.videoFrames;
                    // Rate values are taken from each decoded picture, so videoInfo reports the
                    // stream's latest declaration.
                    it->second.rateNum = shared->frameRateNum;
                    it->second.rateDen = shared->frameRateDen;
                    if (m_decodedProbe) m_decodedProbe(user, shared->tag, shared->decodedNs);
                    // On delivery the order is: counters, probe, observer, then frameReady for the
                    // panel.
                    if (m_observer) m_observer->decodedVideo(user, shared->image);
                    emit frameReady(user, shared->image);
                },
                Qt::QueuedConnection);
        });
        std::string error;
        if (!decoder->open(&error)) {
            r.videoFailed = true;
            log("****Open Remote Video Fail,ErrorCode:-1 (" + error + ")");
            return;
        }
        r.video = std::move(decoder);
    }
    // The frame number is handed to the decoder with the data. The picture's tag is what the
    // decoded-picture probe reports.
    r.video->push(frame.data.data(), frame.data.size(), frame.key, frame.number);
}

void ControlMedia::remoteAudio(int32_t user, ByteSpan packet) {
    if (m_observer) m_observer->encodedAudio(user, packet);
    if (!wants(user, 1)) return;
    Remote& r = m_remote[user];
    if (!r.audio) {
        if (r.audioFailed) return;
        auto decoder = std::make_unique<video::RemoteAudio>();
        // This format labels every PCM block this decoder posts, for as long as it exists.
        const video::SoundFormat format = video::soundFormat(m_session.settings().values);
        decoder->setFormat(format);
        decoder->setPcmCallback([this, user, format](const std::int16_t* s, std::size_t n) {
            auto shared = std::make_shared<std::vector<std::int16_t>>(s, s + n);
            QMetaObject::invokeMethod(
                this,
                [this, user, shared, format] {
                    const auto it = m_remote.find(user);
                    if (it == m_remote.end() || !it->second.audio) return;  // closed meanwhile
                    if (m_observer)
                        m_observer->decodedAudio(user, shared->data(), shared->size(), format);
                    if (onPcm) onPcm(user, shared->data(), shared->size(), format);
                },
                Qt::QueuedConnection);
        });
        std::string error;
        if (!decoder->open(&error)) {
            r.audioFailed = true;
            log("****Open Remote Audio Fail (" + error + ")");
            return;
        }
        r.audio = std::move(decoder);
    }
    r.audio->push(packet.data(), packet.size());
}

void ControlMedia::closeRemote(int32_t user, int kind) {
    const auto it = m_remote.find(user);
    if (it == m_remote.end()) return;
    // kind 0 resets only video, 1 only sound, and -1 both. For example, kind 0 on a user with both
    // decoders keeps the entry for the sound; a later kind 1 then erases it and clears its failure
    // flags.
    if (kind != 1) it->second.video.reset();
    if (kind != 0) it->second.audio.reset();
    if (!it->second.video && !it->second.audio) m_remote.erase(it);
}

void ControlMedia::closeAll() {
    closeLocalVideo();
    closeLocalAudio();
    // Clearing m_remote destroys every remote decoder together with its failure flags.
    m_remote.clear();
}

ControlMedia::VideoInfo ControlMedia::videoInfo(int32_t user) const {
    VideoInfo info;
    // isSelf covers both -1 and the local user's own id.
    if (isSelf(user)) {
        if (!m_localVideo) return info;
        const video::VideoParams p = video::videoParams(m_session.settings().values);
        // The local rate is the configured frame rate over 1, not a measured one: a configured 15
        // gives 15/1.
        info = {m_localVideo->width(), m_localVideo->height(), m_localFrames, p.frameRate, 1};
        return info;
    }
    const auto it = m_remote.find(user);
    // A user without a video decoder gets the defaults: size and frames 0, rate 0/1.
    if (it == m_remote.end() || !it->second.video) return info;
    info.width = it->second.video->width();
    info.height = it->second.video->height();
    info.frames = it->second.videoFrames;
    info.rateNum = it->second.rateNum;
    info.rateDen = it->second.rateDen;
    return info;
}

int ControlMedia::takeLevel(int32_t user) {
    // take() returns the level and resets it, so each reader sees the level since the previous
    // call. A user with no sound pipeline gives 0.
    if (isSelf(user)) return m_localAudio ? m_localAudio->level().take() : 0;
    const auto it = m_remote.find(user);
    return it != m_remote.end() && it->second.audio ? it->second.audio->level().take() : 0;
}

QImage ControlMedia::snapshot(int32_t user) const {
    // With no camera or decoder the result is a null QImage.
    if (isSelf(user)) return m_localVideo ? m_localVideo->snapshot() : QImage();
    const auto it = m_remote.find(user);
    return it != m_remote.end() && it->second.video ? it->second.video->snapshot() : QImage();
}

}  // namespace velmora::zephcast
