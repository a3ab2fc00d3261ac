#pragma once
// The table's sounds: event files through the sound folder with the ".mp3" fall-back, gated by
// the options, and the background music. Plays through an ISoundOutput (Qt Multimedia in the
// plug-in, a recorder in tests).

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "sound/SoundChoice.h"

namespace velmora::lord {

class ISoundOutput {
public:
    virtual ~ISoundOutput() = default;
    // Starts one sound; returns at once. Several may play together.
    virtual void play(const QString& path) = 0;
    // The background track, repeated until stopped; starting again restarts nothing.
    virtual void startLoop(const QString& path) = 0;
    virtual void stopLoop() = 0;
    // Readies a file so that its first play starts at once; optional.
    virtual void preload(const QString& path) { (void)path; }
};

struct SoundOptions {
    bool haveSound = true;      // the share's "HaveSound"
    bool cardTypeSound = true;  // "HaveCardTypeSound" (开启出牌音效): the voices of plays
    bool openMusic = true;      // "OpenMusic" (开启背景音乐)
    bool hidden = false;        // the boss key hid the window
};

class LordSounds {
public:
    using Exists = std::function<bool(const QString&)>;

    // `folder` is the sound folder ("<plug-in folder>/Sound/qmk"); `exists` answers whether a
    // file is there (the file system unless a test gives another).
    LordSounds(ISoundOutput& output, QString folder, Exists exists = {});

    // "<plug-in folder>/Sound/<product name>".
    static QString folderBeside(const QString& pluginDir,
                                const QString& productName = QStringLiteral("qmk"));

    void setOptions(const SoundOptions& options);
    const SoundOptions& options() const { return m_options; }

    // The path played for a file name: the name in the folder, or the same name with ".mp3"
    // when that file is missing.
    QString resolve(const std::string& name) const;
    // One event sound, if the options allow sound at all.
    void playFile(const std::string& name);
    // Readies the effects every game plays (cards, passes, clock, bombs).
    void preloadEffects();

    void ready() { playFile("Ready.wav"); }
    void gameStart();
    void gameOver();
    void bid(int value, int voice) { playFile(bidSound(value, voice)); }
    void grab(int value, int voice) { playFile(grabSound(value, voice)); }
    void showCards(int voice) { playFile(showSound(voice)); }
    void pass(int voice) { playFile(passSound(m_options.cardTypeSound, voice)); }
    void play(std::string_view cards, bool beatsOther, int voice);
    void move(const SoundMove& move, int voice);
    void clockSecond(int secondsLeft, bool ownTurn, const GameState& state);
    void result(long long pointChange, long long goldChange) {
        playFile(resultSound(pointChange, goldChange));
    }

    // Sounds of what changed between two successive states of the own member (the moves, each
    // in its actor's voice) and the music by whether a game runs. The share plays the start
    // and end sounds.
    void followGame(const GameState& before, const GameState& after,
                    const std::array<int, 3>& voices);

    // The music follows "a game is running and the option is on".
    void setGameRunning(bool running);
    bool musicPlaying() const { return m_musicOn; }

private:
    void applyMusic();

    ISoundOutput& m_output;
    QString m_folder;
    Exists m_exists;
    SoundOptions m_options;
    bool m_running = false;
    bool m_musicOn = false;
};

}  // namespace velmora::lord
