/*
 * Turns table events into sound files and plays them through an ISoundOutput: each event asks the
 * SoundChoice functions for a file name, resolve maps that name into the sound folder with an
 * ".mp3" fall-back, and playFile drops it when the options mute sound. Background music depends on
 * two inputs, whether a game is running and the music option. applyMusic combines them and calls
 * the output only when the combined state changes, so the loop is never started twice in a row.
 */
#include "sound/LordSounds.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::lord {

LordSounds::LordSounds(ISoundOutput& output, QString folder, Exists exists)
    : m_output(output), m_folder(std::move(folder)), m_exists(std::move(exists)) {
    // An empty Exists falls back to asking the file system, so only tests need to pass one.
    if (!m_exists) m_exists = [](const QString& path) { return QFileInfo::exists(path); };
}

QString LordSounds::folderBeside(const QString& pluginDir, const QString& productName) {
    // For example, pluginDir "/p" with the default product name gives "/p/Sound/qmk".
    return QDir(pluginDir).filePath(QStringLiteral("Sound/") + productName);
}

void LordSounds::setOptions(const SoundOptions& options) {
    m_options = options;
    // Applying the music here makes turning the music option off or on take effect at once, even
    // in the middle of a game.
    applyMusic();
}

QString LordSounds::resolve(const std::string& name) const {
    // The folder and name are joined first, and the joined path is returned only if Exists accepts
    // it.
    const QString path = QDir(m_folder).filePath(QString::fromStdString(name));
    if (m_exists(path)) return path;
    // If the file is missing, the part after the last dot is swapped for "mp3". For example,
    // "/s/Pass1.wav" becomes "/s/Pass1.mp3". A dot that sits in a folder name, before the last
    // '/', is ignored, and then ".mp3" is added to the whole path. Whether the fall-back file
    // exists is not checked.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > path.lastIndexOf(QLatin1Char('/')) ? path.left(dot) : path) +
           QStringLiteral(".mp3");
}

void LordSounds::playFile(const std::string& name) {
    // An empty name is how the choice functions say "no sound". The hidden flag mutes effects here
    // but does not touch the music.
    if (name.empty() || !m_options.haveSound || m_options.hidden) return;
    m_output.play(resolve(name));
}

void LordSounds::preloadEffects() {
    // These go through resolve as well, so a missing ".wav" preloads its ".mp3" instead.
    for (const char* name : {"PutCard.wav", "Pass.wav", "Clock.wav", "Bomb.wav"})
        m_output.preload(resolve(name));
}

void LordSounds::gameStart() {
    playFile("Start.wav");
    setGameRunning(true);
}

void LordSounds::gameOver() {
    playFile("GameOver.wav");
    setGameRunning(false);
}

void LordSounds::play(std::string_view cards, bool beatsOther, int voice) {
    // Each file is a separate play call, for example the announcement and then "PutCard.wav".
    for (const std::string& name : playSounds(cards, beatsOther, m_options.cardTypeSound, voice))
        playFile(name);
}

void LordSounds::move(const SoundMove& m, int voice) {
    switch (m.kind) {
        case SoundMove::Kind::Bid:
            bid(m.value, voice);
            break;
        case SoundMove::Kind::Grab:
            grab(m.value, voice);
            break;
        case SoundMove::Kind::Show:
            showCards(voice);
            break;
        case SoundMove::Kind::Pass:
            pass(voice);
            break;
        case SoundMove::Kind::Play:
            play(m.cards, m.beatsOther, voice);
            break;
    }
}

void LordSounds::followGame(const GameState& before, const GameState& after,
                            const std::array<int, 3>& voices) {
    // The voices array is indexed by each move's seat.
    for (const SoundMove& m : movesBetween(before, after))
        move(m, voices[static_cast<std::size_t>(m.seat)]);
    // The start and end sounds are not played here; only the music follows whether the game is
    // playing and not over.
    setGameRunning(after.playing && !after.gameOver);
}

void LordSounds::clockSecond(int secondsLeft, bool ownTurn, const GameState& state) {
    // An empty name outside the counted seconds means nothing plays.
    playFile(clockSound(secondsLeft, ownTurn, state));
}

void LordSounds::setGameRunning(bool running) {
    m_running = running;
    applyMusic();
}

void LordSounds::applyMusic() {
    const bool on = m_running && m_options.openMusic;
    // Without this check, calling setOptions again with the music already on would restart the
    // loop.
    if (on == m_musicOn) return;
    m_musicOn = on;
    if (on)
        m_output.startLoop(resolve("BackMusic.wav"));
    else
        m_output.stopLoop();
}

}  // namespace velmora::lord
