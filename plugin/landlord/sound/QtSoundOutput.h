#pragma once
// Sound output through Qt Multimedia. Each sound plays on a media player of its own, which
// decodes and plays on the back end's threads. Players are kept per file and reused once their
// sound has ended, because building one costs the calling thread about 10 ms while restarting
// a loaded one costs little; a file playing twice at once gets a second player. A machine
// without an audio output plays nothing and says so once in the log.

#include <QObject>
#include <QString>
#include <vector>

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
    void preload(const QString& path) override;

    // Sounds started and not finished yet.
    int activeCount() const { return m_active; }
    // Players kept (busy or idle).
    int playerCount() const { return static_cast<int>(m_players.size()); }
    bool hasDevice() const;

signals:
    void finished(const QString& path);

private:
    struct Player {
        QString path;
        QMediaPlayer* player = nullptr;
        bool busy = false;
    };
    bool deviceOrLog();
    Player* idlePlayer(const QString& path);
    Player* newPlayer(const QString& path);
    void ended(QMediaPlayer* player, bool failed);

    std::vector<Player> m_players;
    int m_active = 0;
    bool m_reported = false;
    QMediaPlayer* m_music = nullptr;
    QAudioOutput* m_musicOutput = nullptr;
};

}  // namespace velmora::lord
