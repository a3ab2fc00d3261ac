#pragma once
// The settings panel's devices on Linux: the camera and microphone lists come from the media
// side; the recording volume, the output volume and mute are those of PulseAudio's default source
// and sink, read and set through `pactl` (pulseaudio-utils). Changes made elsewhere arrive through
// a running `pactl subscribe`. Without pactl or a sound server every volume reads -1 (the panel
// disables its sliders) and setting fails.

#include <QObject>
#include <QProcess>
#include <functional>

#include "video/panels/mediasettingsmodel.h"

namespace velmora::video {

class PulseMixer final : public QObject, public IMediaDevices {
    Q_OBJECT
public:
    PulseMixer(std::function<QStringList()> cameras, std::function<QStringList()> microphones,
               QObject* parent = nullptr);
    ~PulseMixer() override;

    QStringList cameras() override { return m_cameras(); }
    QStringList microphones() override { return m_microphones(); }
    // The source volume is the default source's: the microphone names of the media side are
    // display names, not PulseAudio's source names.
    int inputVolume(const QString& microphone) override;
    bool setInputVolume(const QString& microphone, int percent) override;
    int outputVolume() override;
    bool setOutputVolume(int percent) override;
    bool outputMuted() override;
    bool setOutputMuted(bool muted) override;
    void watch(std::function<void()> changed) override;

    // "Volume: front-left: 65536 / 100% / ..." → 100; -1 when there is no percentage.
    static int parsePercent(const QString& pactlOutput);

private:
    static QString query(const QStringList& args);
    static bool run(const QStringList& args);

    std::function<QStringList()> m_cameras, m_microphones;
    std::function<void()> m_changed;
    QProcess m_subscribe;
};

}  // namespace velmora::video
