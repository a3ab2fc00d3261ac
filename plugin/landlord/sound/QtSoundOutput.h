#pragma once
// Sound output through Qt Multimedia. Each sound gets its own media player, which decodes and
// plays on the back end's threads and is deleted when it ends: nothing waits on the UI thread.
// A machine without an audio output plays nothing and says so once in the log.

#include <QObject>
#include <QString>

#include "sound/LordSounds.h"

class QMediaPlayer;
class QAudioOutput;

namespace velmora::lord {

class QtSoundOutput final : public QObject, public ISoundOutput {
    Q_OBJECT
public:
    explicit QtSoundOutput(QObject* parent = nullptr);
    ~QtSoundOutput() override;

    void play(const QString& path) override;
    void startLoop(const QString& path) override;
    void stopLoop() override;

    // Sounds started and not finished yet.
    int activeCount() const { return m_active; }
    bool hasDevice() const;

signals:
    void finished(const QString& path);

private:
    bool deviceOrLog();

    int m_active = 0;
    bool m_reported = false;
    QMediaPlayer* m_music = nullptr;
    QAudioOutput* m_musicOutput = nullptr;
};

}  // namespace velmora::lord
