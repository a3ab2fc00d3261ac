/*
 * Keeps the panel's device lists, the current choices and the mixer readings, and reaches hardware
 * only through IMediaDevices. refresh() fills the lists, and mixerChanged() then reads the volumes
 * for the current microphone. The choose and set methods change a stored value or a mixer, emit a
 * signal, and read the mixer again when it may have moved.
 */
#include "video/panels/mediasettingsmodel.h"

#include <algorithm>

namespace velmora::video {

MediaSettingsModel::MediaSettingsModel(IMediaDevices& devices, QObject* parent)
    : QObject(parent), m_devices(devices) {
    m_devices.watch([this] { mixerChanged(); });
}

// Only stores the values and emits no signal; currentCamera() and currentMicrophone() reflect them
// on their next call.
void MediaSettingsModel::setStoredChoices(const QString& camera, const QString& microphone,
                                          bool vad) {
    m_camera = camera;
    m_microphone = microphone;
    m_vad = vad;
}

int MediaSettingsModel::indexOf(const QStringList& list, const QString& name) {
    if (list.isEmpty()) return -1;
    const int i = int(list.indexOf(name));
    // The capture takes the first device when the stored one is missing; show that.
    return i >= 0 ? i : 0;
}

int MediaSettingsModel::currentCamera() const {
    return indexOf(m_cameras, m_camera);
}
int MediaSettingsModel::currentMicrophone() const {
    return indexOf(m_microphones, m_microphone);
}

// Each list is cut to its first kMaxDevices entries. The mixer is read again because the
// microphone index may now point at a different name.
void MediaSettingsModel::refresh() {
    m_cameras = m_devices.cameras().mid(0, kMaxDevices);
    m_microphones = m_devices.microphones().mid(0, kMaxDevices);
    emit devicesChanged();
    mixerChanged();
}

void MediaSettingsModel::mixerChanged() {
    const int mic = currentMicrophone();
    m_inputVolume = mic >= 0 ? m_devices.inputVolume(m_microphones[mic]) : -1;
    m_outputVolume = m_devices.outputVolume();
    m_muted = m_devices.outputMuted();
    emit mixerStateChanged();
}

void MediaSettingsModel::chooseCamera(int index) {
    // Out-of-range indices and the name already stored are ignored, so no repeated signal goes
    // out. When the stored camera is missing and index 0 is shown, choosing 0 still emits, since
    // the names differ.
    if (index < 0 || index >= m_cameras.size() || m_cameras[index] == m_camera) return;
    m_camera = m_cameras[index];
    emit cameraChosen(m_camera);
}

void MediaSettingsModel::chooseMicrophone(int index) {
    if (index < 0 || index >= m_microphones.size() || m_microphones[index] == m_microphone) return;
    m_microphone = m_microphones[index];
    emit microphoneChosen(m_microphone);
    mixerChanged();  // the volume slider follows the chosen microphone
}

void MediaSettingsModel::setVadEnabled(bool on) {
    if (on == m_vad) return;
    m_vad = on;
    emit vadChosen(on);
}

void MediaSettingsModel::setInputVolume(int percent) {
    const int mic = currentMicrophone();
    if (mic < 0) return;
    // The percent is clamped to 0..100, and the readings are refreshed only when the device
    // reports success.
    if (m_devices.setInputVolume(m_microphones[mic], std::clamp(percent, 0, 100))) mixerChanged();
}

void MediaSettingsModel::setOutputVolume(int percent) {
    if (m_devices.setOutputVolume(std::clamp(percent, 0, 100))) mixerChanged();
}

void MediaSettingsModel::setMuted(bool muted) {
    if (m_devices.setOutputMuted(muted)) mixerChanged();
}

QString MediaSettingsModel::muteTip() const {
    return m_muted ? QStringLiteral("点击取消静音") : QStringLiteral("点击打开静音");
}

}  // namespace velmora::video
