#pragma once
// The settings panel without widgets: the camera and microphone lists (at most ten each) with
// the current choice, voice activity detection, the microphone's recording volume, the output
// volume and mute. Devices and mixers are reached through IMediaDevices, which the media side
// implements; the choices go out as signals (the media side stores them in its settings file
// and restarts the local video or audio when it runs).

#include <QObject>
#include <QStringList>
#include <functional>

namespace velmora::video {

class IMediaDevices {
public:
    virtual ~IMediaDevices() = default;
    virtual QStringList cameras() = 0;
    virtual QStringList microphones() = 0;
    // Percent of the mixer's range; -1 when there is no such control.
    virtual int inputVolume(const QString& microphone) = 0;
    virtual bool setInputVolume(const QString& microphone, int percent) = 0;
    virtual int outputVolume() = 0;
    virtual bool setOutputVolume(int percent) = 0;
    virtual bool outputMuted() = 0;
    virtual bool setOutputMuted(bool muted) = 0;
    // Calls `changed` (on the model's thread) whenever a volume or mute changes elsewhere.
    virtual void watch(std::function<void()> changed) { (void)changed; }
};

class MediaSettingsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxDevices = 10;

    explicit MediaSettingsModel(IMediaDevices& devices, QObject* parent = nullptr);

    // The stored choices ("VideoCapture", "AudioCapture", "VADEnable").
    void setStoredChoices(const QString& camera, const QString& microphone, bool vad);

    void refresh();  // "刷新": lists the devices and reads the mixers again
    QStringList cameraNames() const { return m_cameras; }
    QStringList microphoneNames() const { return m_microphones; }
    int currentCamera() const;  // -1 when the list is empty
    int currentMicrophone() const;
    QString chosenCamera() const { return m_camera; }
    QString chosenMicrophone() const { return m_microphone; }

    void chooseCamera(int index);
    void chooseMicrophone(int index);
    bool vadEnabled() const { return m_vad; }
    void setVadEnabled(bool on);

    int inputVolume() const { return m_inputVolume; }
    void setInputVolume(int percent);
    int outputVolume() const { return m_outputVolume; }
    void setOutputVolume(int percent);
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    // "点击取消静音" while muted, "点击打开静音" otherwise.
    QString muteTip() const;

    // The mixers changed elsewhere: read them again.
    void mixerChanged();

signals:
    void devicesChanged();
    void mixerStateChanged();
    void cameraChosen(const QString& name);
    void microphoneChosen(const QString& name);
    void vadChosen(bool on);

private:
    static int indexOf(const QStringList& list, const QString& name);

    IMediaDevices& m_devices;
    QStringList m_cameras, m_microphones;
    QString m_camera, m_microphone;
    bool m_vad = true, m_muted = false;
    int m_inputVolume = -1, m_outputVolume = -1;
};

}  // namespace velmora::video
