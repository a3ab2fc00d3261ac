// The sound files chosen by event, hand type, rank and voice; the gating by options, the ".mp3"
// fall-back and the music, through a recording output; one smoke test of the real output.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QSet>

#include "game/lordtable.h"
#include "game/scriptedtable.h"
#include "rules/cards.h"
#include "sound/LordSounds.h"
#include "sound/QtSoundOutput.h"
#include "view/TableDriver.h"

namespace velmora::lord {
namespace {

TEST(SoundChoice, AnnouncementsByTypeRankAndVoice) {
    struct Case {
        const char* cards;
        int voice;
        const char* file;
    };
    const Case cases[] = {
        {"A", 0, "(0-9).wav"},   // single ace
        {"B", 1, "(1-0).wav"},   // single two
        {"C", 0, "(0-1).wav"},   // single three
        {"J", 0, "(0-8).wav"},   // single ten
        {"K", 1, "(1-10).wav"},  // single jack
        {"L", 0, "(0-13).wav"},  // single queen
        {"M", 0, "(0-11).wav"},  // single king
        {"0", 0, "(0-73).wav"},  // small joker
        {"0", 1, "(1-74).wav"},
        {"1", 0, "(0-18).wav"},  // big joker
        {"1", 1, "(1-19).wav"},
        {"Aa", 0, "(0-35).wav"},        // pair of aces
        {"Mm", 1, "(1-33).wav"},        // pair of kings
        {"Ll", 0, "(0-33).wav"},        // pair of queens
        {"Cc", 1, "(1-24).wav"},        // pair of threes
        {"CcP", 0, "(0-55).wav"},       // triple
        {"CcPD", 1, "(1-51).wav"},      // triple with one
        {"CcPDd", 0, "(0-50).wav"},     // triple with a pair
        {"CcPp", 0, "(0-67).wav"},      // bomb
        {"CcPpDE", 0, "(0-61).wav"},    // four with two
        {"CDEFG", 1, "(1-60).wav"},     // straight
        {"CcDdEe", 0, "(0-57).wav"},    // pair sequence
        {"CcPDdQ", 0, "(0-54).wav"},    // plane
        {"CcPDdQEF", 1, "(1-56).wav"},  // plane with two
        {"01", 0, "(0-41).wav"},        // rocket
        {"01", 1, "(1-43).wav"},
        {"CD", 0, ""},  // no hand
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(announcement(c.cards, c.voice), c.file) << c.cards;
}

TEST(SoundChoice, EventFilesAndVoice) {
    EXPECT_EQ(voiceDigit(std::nullopt), 0);
    EXPECT_EQ(voiceDigit(1), 1);
    EXPECT_EQ(voiceDigit(0), 0);
    EXPECT_EQ(voiceDigit(3), 1);
    EXPECT_EQ(voiceDigit(2), 0);
    EXPECT_EQ(bidSound(1, 1), "One1.wav");
    EXPECT_EQ(bidSound(2, 0), "Two0.wav");
    EXPECT_EQ(bidSound(3, 1), "Three1.wav");
    EXPECT_EQ(bidSound(4, 0), "NoDeclare0.wav");
    EXPECT_EQ(bidSound(5, 0), "");
    EXPECT_EQ(grabSound(2, 1), "Qiang1.wav");
    EXPECT_EQ(grabSound(1, 0), "NoQiang0.wav");
    EXPECT_EQ(showSound(1), "Ming1.wav");
    EXPECT_EQ(passSound(true, 1), "Pass1.wav");
    EXPECT_EQ(passSound(false, 1), "Pass.wav");
    EXPECT_EQ(resultSound(5, 0), "Win.wav");
    EXPECT_EQ(resultSound(0, 0), "Lose.wav");
    EXPECT_EQ(resultSound(-5, 3), "Win.wav");
}

TEST(SoundChoice, PlaysByBeatingVoiceOptionAndBombs) {
    using V = std::vector<std::string>;
    struct Case {
        const char* cards;
        bool beats, voiceOn;
        int voice;
        V files;
    };
    const Case cases[] = {
        {"CcP", true, true, 0, {"Better0.wav", "PutCard.wav"}},  // triple beating: better
        {"CcP", false, true, 1, {"(1-57).wav", "PutCard.wav"}},  // triple with the lead
        {"Cc", true, true, 0, {"(0-23).wav", "PutCard.wav"}},    // a pair beating: announced
        {"A", true, false, 0, {"PutCard.wav"}},                  // voice off: the effect only
        {"CcPp", true, true, 1, {"(1-69).wav", "Bomb.wav"}},
        {"CcPp", false, false, 1, {"Bomb.wav"}},
        {"01", true, true, 0, {"(0-41).wav", "Bomb.wav"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playSounds(c.cards, c.beats, c.voiceOn, c.voice), c.files) << c.cards;
    GameState s;
    s.playing = s.playPhase = true;
    EXPECT_EQ(clockSound(5, true, s), "Clock.wav");
    EXPECT_EQ(clockSound(1, true, s), "Clock.wav");
    EXPECT_EQ(clockSound(6, true, s), "");
    EXPECT_EQ(clockSound(0, true, s), "");
    EXPECT_EQ(clockSound(3, false, s), "");
    s.grabPhase = true;
    EXPECT_EQ(clockSound(3, true, s), "");
}

// Every file a table event can name is shipped, with sound in it.
TEST(SoundChoice, EveryNamedFileIsShipped) {
    const QDir folder(QString::fromLocal8Bit(qgetenv("VELMORA_SOURCE_DIR")) +
                      QStringLiteral("/assets/games/Sound/qmk"));
    std::vector<std::string> names = {"Ready.wav", "Start.wav",    "GameOver.wav", "PutCard.wav",
                                      "Bomb.wav",  "Clock.wav",    "Win.wav",      "Lose.wav",
                                      "Pass.wav",  "BackMusic.wav"};
    for (int voice = 0; voice < 2; ++voice) {
        for (int v = 1; v <= 4; ++v) names.push_back(bidSound(v, voice));
        names.push_back(grabSound(1, voice));
        names.push_back(grabSound(2, voice));
        names.push_back(showSound(voice));
        names.push_back(passSound(true, voice));
        names.push_back(playSounds("CcP", true, true, voice).front());  // Better
        for (char c : CardIndexOrder) names.push_back(announcement(std::string(1, c), voice));
        for (const char* pair :
             {"Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii", "Jj", "Kk", "Ll", "Mm"})
            names.push_back(announcement(pair, voice));
        for (const char* hand :
             {"CcP", "CcPD", "CcPDd", "CcPp", "CcPpDE", "CcPpDdEe", "CDEFG", "CcDdEe", "CcPDdQ",
              "CcPDdQEF", "CcPDdQEeFf", "CcPDdQEeRFGH", "01"})
            names.push_back(announcement(hand, voice));
    }
    for (const std::string& name : names) {
        ASSERT_FALSE(name.empty());
        const QFileInfo file(folder.filePath(QString::fromStdString(name)));
        EXPECT_TRUE(file.exists()) << name;
        EXPECT_GT(file.size(), 44 + 200) << name;  // more than a header and a few samples
    }
}

class Recorder : public ISoundOutput {
public:
    void play(const QString& path) override { played << QFileInfo(path).fileName(); }
    void startLoop(const QString& path) override { loops << QFileInfo(path).fileName(); }
    void stopLoop() override { ++stops; }
    void preload(const QString& path) override { preloaded << QFileInfo(path).fileName(); }
    QStringList preloaded;
    QStringList played;
    QStringList loops;
    int stops = 0;
};

TEST(LordSounds, FallBackToMp3AndGating) {
    Recorder out;
    const QSet<QString> present{QStringLiteral("/s/Pass0.wav"), QStringLiteral("/s/PutCard.wav")};
    LordSounds sounds(out, QStringLiteral("/s"),
                      [&present](const QString& p) { return present.contains(p); });
    EXPECT_EQ(sounds.resolve("Pass0.wav"), QStringLiteral("/s/Pass0.wav"));
    EXPECT_EQ(sounds.resolve("Pass1.wav"), QStringLiteral("/s/Pass1.mp3"));
    sounds.pass(1);
    sounds.pass(0);
    EXPECT_EQ(out.played, (QStringList{"Pass1.mp3", "Pass0.wav"}));
    sounds.preloadEffects();
    EXPECT_EQ(out.preloaded, (QStringList{"PutCard.wav", "Pass.mp3", "Clock.mp3", "Bomb.mp3"}));
    out.played.clear();
    SoundOptions o;
    o.cardTypeSound = false;
    sounds.setOptions(o);
    sounds.pass(1);
    sounds.play("CcP", false, 1);
    EXPECT_EQ(out.played, (QStringList{"Pass.mp3", "PutCard.wav"}));
    out.played.clear();
    o.haveSound = false;
    sounds.setOptions(o);
    sounds.ready();
    sounds.bid(3, 1);
    o.haveSound = true;
    o.hidden = true;
    sounds.setOptions(o);
    sounds.result(1, 1);
    EXPECT_TRUE(out.played.isEmpty());
}

TEST(LordSounds, MusicLoopsWhileAGameRuns) {
    Recorder out;
    LordSounds sounds(out, QStringLiteral("/s"), [](const QString&) { return true; });
    sounds.gameStart();
    EXPECT_EQ(out.loops, QStringList{"BackMusic.wav"});
    EXPECT_TRUE(sounds.musicPlaying());
    SoundOptions o;
    o.openMusic = false;
    sounds.setOptions(o);
    EXPECT_EQ(out.stops, 1);
    o.openMusic = true;
    sounds.setOptions(o);
    EXPECT_EQ(out.loops.size(), 2);
    sounds.gameOver();
    EXPECT_EQ(out.stops, 2);
    EXPECT_FALSE(sounds.musicPlaying());
    sounds.gameStart();
    EXPECT_EQ(out.loops.size(), 3);
    EXPECT_EQ(out.played, (QStringList{"Start.wav", "GameOver.wav", "Start.wav"}));
    // The music option is its own: without sound the music still follows it.
    o.haveSound = false;
    sounds.setOptions(o);
    EXPECT_TRUE(sounds.musicPlaying());
}

TEST(LordSounds, MovesReadFromAGame) {
    Deal deal;
    deal.hands = {"tsuPSYnmiBgGvbHOe", "TCQFUf0dhoLcKDWzk", "aRVljExZJIrXN1yqA"};
    deal.bottomCards = {"w", "p", "M"};
    ScriptedTable table({}, deal, 0);
    Recorder out;
    LordSounds sounds(out, QStringLiteral("/s"), [](const QString&) { return true; });
    const std::array<int, 3> voices{1, 0, 1};
    auto step = [&](const std::string& e) {
        const GameState before = table.table().member(0).state();
        EXPECT_EQ(table.event(e), "ok") << e;
        for (const SoundMove& m : movesBetween(before, table.table().member(0).state()))
            sounds.move(m, voices[static_cast<std::size_t>(m.seat)]);
    };
    step("bid 0 1");
    step("bid 1 4");
    step("bid 2 3");
    // Seat 2 is landlord and leads a single five; seat 0 passes; seat 1 beats it with a queen,
    // seat 2 with an ace.
    step("play 2 E");
    step("pass 0");
    step("play 1 L");
    step("play 2 A");
    EXPECT_EQ(out.played,
              (QStringList{"One1.wav", "NoDeclare0.wav", "Three1.wav", "(1-3).wav", "PutCard.wav",
                           "Pass1.wav", "(0-13).wav", "PutCard.wav", "(1-9).wav", "PutCard.wav"}));
}

// A whole seeded game followed frame by frame: every play is heard exactly once (the plays
// heard, taken from the hands at the start of the play, leave exactly the final hands), and the
// music runs from the deal to the end.
TEST(LordSounds, FollowsAWholeGame) {
    TableDriver driver(11);
    Recorder out;
    LordSounds sounds(out, QStringLiteral("/s"), [](const QString&) { return true; });
    GameState prev = driver.state();
    std::array<std::string, 3> hands;
    bool playStarted = false;
    int plays = 0, passes = 0, bids = 0;
    driver.table().onDelivered = [&](const TableFrame&) {
        const GameState& now = driver.state();
        if (!playStarted && inPlay(now)) {
            playStarted = true;
            hands = now.hands;
        }
        for (const SoundMove& m : movesBetween(prev, now)) {
            if (m.kind == SoundMove::Kind::Play) {
                ++plays;
                auto& h = hands[static_cast<std::size_t>(m.seat)];
                ASSERT_TRUE(ContainsCards(h, m.cards)) << m.cards;
                h = RemoveCards(h, m.cards);
            }
            passes += m.kind == SoundMove::Kind::Pass;
            bids += m.kind == SoundMove::Kind::Bid;
        }
        sounds.followGame(prev, now, {0, 1, 0});
        prev = now;
    };
    driver.readyAll();
    ASSERT_TRUE(driver.advanceUntil([](const GameState& s) { return s.gameOver; }));
    EXPECT_TRUE(playStarted);
    EXPECT_EQ(hands, driver.state().hands);
    EXPECT_GT(plays, 0);
    EXPECT_GE(bids, 1);
    EXPECT_EQ(out.played.count(QStringLiteral("PutCard.wav")) +
                  out.played.count(QStringLiteral("Bomb.wav")),
              plays);
    EXPECT_EQ(out.played.count(QStringLiteral("Pass0.wav")) +
                  out.played.count(QStringLiteral("Pass1.wav")),
              passes);
    EXPECT_EQ(out.loops.size(), 1);
    EXPECT_EQ(out.stops, 1);
}

bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The real output: a sound starts and ends (or, without a device, is dropped at once) and never
// hangs the caller.
TEST(QtSoundOutput, SmokePlayEnds) {
    const QString folder = QString::fromLocal8Bit(qgetenv("VELMORA_SOURCE_DIR")) +
                           QStringLiteral("/assets/games/Sound/qmk");
    QtSoundOutput out;
    out.play(folder + QStringLiteral("/Clock.wav"));
    out.play(folder + QStringLiteral("/NoSuchFile.wav"));
    EXPECT_TRUE(waitUntil([&out] { return out.activeCount() == 0; }));
    // The same file again reuses its player; the failed one was dropped.
    out.play(folder + QStringLiteral("/Clock.wav"));
    EXPECT_TRUE(waitUntil([&out] { return out.activeCount() == 0; }));
    if (out.hasDevice()) EXPECT_EQ(out.playerCount(), 1);
    out.startLoop(folder + QStringLiteral("/BackMusic.wav"));
    out.stopLoop();
}

}  // namespace
}  // namespace velmora::lord

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
