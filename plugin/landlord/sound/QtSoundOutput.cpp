/*
 * Plays sounds with Qt Multimedia using a pool of Player entries, each holding a path, its
 * QMediaPlayer and a busy flag. play reuses an idle player for the same path or builds a new one,
 * and marks it busy. The player's status and error signals lead to ended, which clears the busy
 * flag, drops failed players and emits finished. Music uses a separate looping player that
 * startLoop creates and stopLoop deletes. When there is no default audio output, play, preload and
 * startLoop return at once.
 */
#include "sound/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <algorithm>

namespace velmora::lord {

Q_LOGGING_CATEGORY(lcSound, "velmora.lord.sound")

namespace {
// More players than a table's sounds need; beyond it idle ones are dropped, and new sounds are
// dropped while all are busy.
constexpr int kMaxPlayers = 24;
}  // namespace

QtSoundOutput::QtSoundOutput(QObject* parent) : QObject(parent) {}

QtSoundOutput::~QtSoundOutput() {
    // The music player is stopped explicitly. The pooled players are children of this object and
    // go with it.
    stopLoop();
}

bool QtSoundOutput::hasDevice() const {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool QtSoundOutput::deviceOrLog() {
    if (hasDevice()) return true;
    // m_reported makes the missing-device message appear once for each output object.
    if (!m_reported) {
        m_reported = true;
        qCInfo(lcSound) << "no sound device: sounds are not played";
    }
    return false;
}

void QtSoundOutput::play(const QString& path) {
    qCDebug(lcSound) << "play" << path;
    if (!deviceOrLog()) return;
    Player* p = idlePlayer(path);
    if (!p) p = newPlayer(path);
    if (!p) return;  // too many sounds at once: this one is dropped
    // A busy player is skipped by idlePlayer until ended clears the flag. m_active counts the busy
    // players.
    p->busy = true;
    ++m_active;
    // play() after the end of the media starts again from the beginning.
    p->player->play();
}

void QtSoundOutput::preload(const QString& path) {
    // Preloading is silent without a device. It adds nothing when an idle player for this path
    // already exists, and the new player stays idle.
    if (!hasDevice() || idlePlayer(path)) return;
    newPlayer(path);
}

QtSoundOutput::Player* QtSoundOutput::idlePlayer(const QString& path) {
    // Only an idle player with an exact path match is returned, so a file that is already playing
    // gets a second player.
    for (Player& p : m_players)
        if (!p.busy && p.path == path) return &p;
    return nullptr;
}

QtSoundOutput::Player* QtSoundOutput::newPlayer(const QString& path) {
    // At the cap, the first idle player is evicted. When called from play or preload, it is always
    // one for another file, since idlePlayer just found none for this path. If every player is
    // busy, the sound is dropped.
    if (static_cast<int>(m_players.size()) >= kMaxPlayers) {
        // Make room by dropping an idle player of another file.
        auto it = std::find_if(m_players.begin(), m_players.end(),
                               [](const Player& p) { return !p.busy; });
        if (it == m_players.end()) return nullptr;
        // Deletion is deferred to the event loop, because the same call path also runs from inside
        // this player's signal handlers.
        it->player->deleteLater();
        m_players.erase(it);
    }
    auto* player = new QMediaPlayer(this);
    // Parenting the audio output to its player means deleting the player also deletes the output.
    player->setAudioOutput(new QAudioOutput(player));
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, player](QMediaPlayer::MediaStatus s) {
                // A normal end keeps the player for reuse. Invalid media counts as a failure and
                // drops it.
                if (s == QMediaPlayer::EndOfMedia) ended(player, false);
                if (s == QMediaPlayer::InvalidMedia) ended(player, true);
            });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, player, path](QMediaPlayer::Error, const QString& text) {
                qCInfo(lcSound) << "cannot play" << path << text;
                ended(player, true);
            });
    player->setSource(QUrl::fromLocalFile(path));
    m_players.push_back({path, player, false});
    // This pointer is valid only until the vector changes again. Callers use it right away.
    return &m_players.back();
}

// A player whose sound ended is kept for the next time; one that failed is dropped.
void QtSoundOutput::ended(QMediaPlayer* player, bool failed) {
    // The search is by player pointer because erasing entries shifts their positions. If both the
    // invalid-media status and the error signal arrive for one player, the second call finds
    // nothing and returns.
    auto it = std::find_if(m_players.begin(), m_players.end(),
                           [player](const Player& p) { return p.player == player; });
    if (it == m_players.end()) return;
    // The path is copied before a possible erase destroys the entry.
    const QString path = it->path;
    // Only a player that was busy lowers m_active, so a preloaded player that fails cannot push
    // the count below zero.
    if (it->busy) {
        it->busy = false;
        --m_active;
    }
    if (failed) {
        it->player->deleteLater();
        m_players.erase(it);
    }
    // finished is emitted for failures too, so waiters see every sound end.
    emit finished(path);
}

void QtSoundOutput::startLoop(const QString& path) {
    if (!deviceOrLog()) return;
    // Any current loop is torn down first, so at most one music player exists.
    stopLoop();
    m_music = new QMediaPlayer(this);
    m_musicOutput = new QAudioOutput(m_music);
    // The music plays at half volume.
    m_musicOutput->setVolume(0.5f);
    m_music->setAudioOutput(m_musicOutput);
    m_music->setLoops(QMediaPlayer::Infinite);
    connect(m_music, &QMediaPlayer::errorOccurred, this,
            [path](QMediaPlayer::Error, const QString& text) {
                qCInfo(lcSound) << "cannot play" << path << text;
            });
    m_music->setSource(QUrl::fromLocalFile(path));
    m_music->play();
}

void QtSoundOutput::stopLoop() {
    if (!m_music) return;
    m_music->stop();
    // m_musicOutput is a child of m_music and is deleted with it, so both pointers are cleared.
    m_music->deleteLater();
    m_music = nullptr;
    m_musicOutput = nullptr;
}

}  // namespace velmora::lord
