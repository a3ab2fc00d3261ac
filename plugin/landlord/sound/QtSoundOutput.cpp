#include "sound/QtSoundOutput.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace velmora::lord {

Q_LOGGING_CATEGORY(lcSound, "velmora.lord.sound")

namespace {
// More sounds at once than a table ever starts; beyond it new ones are dropped.
constexpr int kMaxActive = 16;
}  // namespace

QtSoundOutput::QtSoundOutput(QObject* parent) : QObject(parent) {}

QtSoundOutput::~QtSoundOutput() {
    stopLoop();
}

bool QtSoundOutput::hasDevice() const {
    return !QMediaDevices::defaultAudioOutput().isNull();
}

bool QtSoundOutput::deviceOrLog() {
    if (hasDevice()) return true;
    if (!m_reported) {
        m_reported = true;
        qCInfo(lcSound) << "no sound device: sounds are not played";
    }
    return false;
}

void QtSoundOutput::play(const QString& path) {
    qCDebug(lcSound) << "play" << path;
    if (!deviceOrLog() || m_active >= kMaxActive) return;
    auto* player = new QMediaPlayer(this);
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    ++m_active;
    auto done = [this, player, path] {
        if (player->property("done").toBool()) return;
        player->setProperty("done", true);
        --m_active;
        player->deleteLater();
        emit finished(path);
    };
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [done](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) done();
    });
    connect(player, &QMediaPlayer::errorOccurred, this,
            [done, path](QMediaPlayer::Error, const QString& text) {
                qCInfo(lcSound) << "cannot play" << path << text;
                done();
            });
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
}

void QtSoundOutput::startLoop(const QString& path) {
    if (!deviceOrLog()) return;
    stopLoop();
    m_music = new QMediaPlayer(this);
    m_musicOutput = new QAudioOutput(m_music);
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
    m_music->deleteLater();
    m_music = nullptr;
    m_musicOutput = nullptr;
}

}  // namespace velmora::lord
