// lordtable-demo [--seed N] [--shots DIR]
// One person (seat 0) against two headless players at an in-process table: the table view,
// the game core, a one-second clock and the sounds. F12 saves a screenshot into DIR (default
// the current folder). The sound log is the category velmora.lord.sound.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QShortcut>
#include <QTimer>

#include "game/headlessplayer.h"
#include "rules/handtype.h"
#include "sound/LordSounds.h"
#include "sound/QtSoundOutput.h"
#include "view/LordTableView.h"
#include "view/PictureStore.h"
#include "view/TableDriver.h"

using namespace velmora::lord;

namespace {

// Runs one game window: seat 0 is the person, seats 1 and 2 are headless players, and every change
// on the table funnels into changed(), which compares the previous state of seat 0 with the
// current one to trigger sounds, explosions and the result panel.
class Demo {
public:
    // Members are built in declaration order, so m_pictures exists before m_view takes it and
    // m_output before m_sounds takes it; keep that order when adding members.
    Demo(std::uint64_t seed, QString shots)
        : m_driver(seed),
          m_pictures(PictureStore::folderBeside(QCoreApplication::applicationDirPath())),
          m_view(m_pictures),
          m_sounds(m_output, LordSounds::folderBeside(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/games"))),
          m_shots(std::move(shots)) {
        // Only seats 1 and 2 get a headless player; seat 0 is left to the person's buttons. With
        // seed 7 their random sources start from 36 and 37.
        for (int seat = 1; seat < 3; ++seat) {
            m_random[std::size_t(seat)] = std::make_unique<SeededRandom>(seed * 5 + seat);
            m_players[std::size_t(seat)] = std::make_unique<HeadlessPlayer>(
                m_driver.table().member(seat), *m_random[std::size_t(seat)]);
        }
        m_sounds.preloadEffects();
        m_view.setWindowTitle(QStringLiteral("斗地主"));
        m_view.resize(1000, 760);
        m_view.setOptions({});
        m_view.setOwnSeat(0, true);
        const char* names[3] = {"我", "电脑甲", "电脑乙"};
        for (int seat = 0; seat < 3; ++seat)
            m_view.setSeat(seat,
                           {true, QString::fromUtf8(names[seat]), QStringLiteral("新手"), {}, {}});
        wireActions();
        // Every frame the table delivers, whoever sent it, refreshes sounds and view through
        // changed().
        m_driver.table().onDelivered = [this](const TableFrame&) { changed(); };
        // The one-second clock drives the table's countdowns; the bots act on their own faster
        // timer, so a bot may move several times within one second.
        QObject::connect(&m_clock, &QTimer::timeout, [this] { second(); });
        m_clock.start(1000);
        QObject::connect(&m_bots, &QTimer::timeout, [this] { botsAct(); });
        m_bots.start(700);
        // The shortcut is parented to the view, so it is deleted with it.
        auto* shot = new QShortcut(QKeySequence(Qt::Key_F12), &m_view);
        QObject::connect(shot, &QShortcut::activated, [this] {
            const QString file =
                QDir(m_shots).filePath(QStringLiteral("table-%1.png").arg(++m_shotCount));
            m_view.grab().save(file);
            qInfo("screenshot %s", qPrintable(file));
        });
        // Draws the initial state before the window appears, and sets m_prev for the first
        // comparison.
        changed();
        m_view.show();
    }

private:
    LordGame& own() { return m_driver.own(); }

    void wireActions() {
        // Shared by every button: the game fills an Effects for seat 0, the driver posts and
        // delivers them, then the view is refreshed at once instead of waiting for the next
        // second.
        auto press = [this](auto f) {
            Effects out;
            f(out);
            m_driver.post(0, out);
            changed();
        };
        m_view.actions.ready = [this, press] {
            press([this](Effects& o) { own().pressReady(o); });
        };
        m_view.actions.bid = [this, press](int v) {
            press([this, v](Effects& o) { own().pressBid(v, o); });
        };
        m_view.actions.grab = [this, press](int v) {
            press([this, v](Effects& o) { own().pressGrab(v, o); });
        };
        m_view.actions.dbl = [this, press](int v) {
            press([this, v](Effects& o) { own().pressDouble(v, o); });
        };
        m_view.actions.play = [this, press](const std::string& c) {
            press([this, c](Effects& o) { own().pressPlay(c, o); });
        };
        m_view.actions.pass = [this, press] { press([this](Effects& o) { own().pressPass(o); }); };
        m_view.actions.showCards = [this, press] {
            press([this](Effects& o) { own().pressShowCards(o); });
        };
        m_view.actions.trustee = [this, press](bool on) {
            press([this, on](Effects& o) { own().setTrustee(on, o); });
        };
    }

    // After every delivered frame and press: sounds, explosion, result, and the view.
    void changed() {
        const GameState& now = own().state();
        // Must run before m_prev is overwritten at the end, because all effects here come from the
        // difference between the two states.
        for (const SoundMove& m : movesBetween(m_prev, now)) {
            const HandType t = ClassifyHand(m.cards);
            // Only plays that classify as a bomb or a rocket trigger an explosion at that seat.
            if (m.kind == SoundMove::Kind::Play && (t == HandType::Bomb || t == HandType::Rocket))
                m_view.explode(m.seat);
        }
        m_sounds.followGame(m_prev, now, {1, 0, 1});
        // Fires once, on the step into gameOver; the running totals add up over games, so scores
        // of 2 and then -1 leave a total of 1.
        if (!m_prev.gameOver && now.gameOver && own().lastResult()) {
            const auto& r = *own().lastResult();
            const char* names[3] = {"我", "电脑甲", "电脑乙"};
            std::vector<std::pair<QString, QString>> rows;
            for (std::size_t i = 0; i < 3; ++i) {
                rows.push_back({QString::fromUtf8(names[i]), signedScore(r.scores[i])});
                m_total[i] += r.scores[i];
                m_scores[i] = {QString::fromUtf8(names[i]), r.scores[i], m_total[i], 0, 0};
            }
            m_view.showResult(rows);
            m_view.setScores(m_scores);
            m_sounds.result(r.scores[0], 0);
        }
        // A new game clears the bots' ready flags so each bot presses ready once per game.
        if (!m_prev.playing && now.playing) m_botReady = {};
        m_prev = now;
        m_view.setGame(now, own().trustee(), own().countdownDigits());
    }

    // Every member ticks before anything is delivered, then the countdown sound plays as urgent
    // only while it is seat 0's turn in play.
    void second() {
        for (int i = 0; i < m_driver.table().memberCount(); ++i) m_driver.table().tick(i);
        m_driver.table().deliverAll();
        const GameState& s = own().state();
        m_sounds.clockSecond(own().countdownDigits(), inPlay(s) && s.turnSeat == 0, s);
        changed();
    }

    // Checks seat 1 before seat 2 and stops after the first bot that produced effects, so at most
    // one bot move is posted per 700 ms.
    void botsAct() {
        for (int seat = 1; seat < 3; ++seat) {
            LordGame& g = m_driver.table().member(seat);
            Effects out;
            if (!g.state().playing) {
                // The flag is set only when the press succeeds, so a refused ready is tried again
                // on the next timer tick.
                if (!m_botReady[std::size_t(seat)] && g.pressReady(out))
                    m_botReady[std::size_t(seat)] = true;
            } else if (g.state().turnSeat == seat || g.state().doublePhase) {
                m_players[std::size_t(seat)]->act(out);
            }
            if (!out.empty()) {
                m_driver.post(seat, out);
                changed();
                return;  // one move at a time, so that the person can follow
            }
        }
    }

    TableDriver m_driver;
    PictureStore m_pictures;
    LordTableView m_view;
    QtSoundOutput m_output;
    LordSounds m_sounds;
    QString m_shots;
    int m_shotCount = 0;
    // Index 0 stays empty in both arrays; seat 0 has no headless player here.
    std::array<std::unique_ptr<SeededRandom>, 3> m_random;
    std::array<std::unique_ptr<HeadlessPlayer>, 3> m_players;
    std::array<bool, 3> m_botReady{};
    std::array<std::int64_t, 3> m_total{};
    std::array<ScoreRow, 3> m_scores;
    GameState m_prev;
    QTimer m_clock;
    QTimer m_bots;
};

}  // namespace

// Parses --seed (default 7) and --shots (default the current folder), then runs the demo until the
// window closes.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seed"), QStringLiteral("seed of the deals"),
                      QStringLiteral("N"), QStringLiteral("7")});
    parser.addOption({QStringLiteral("shots"), QStringLiteral("folder for F12 screenshots"),
                      QStringLiteral("DIR"), QStringLiteral(".")});
    parser.process(app);
    bool ok = false;
    // Text or a negative number fails the conversion and ends the program with status 1.
    const std::uint64_t seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok) {
        qWarning("lordtable-demo: --seed takes a number");
        return 1;
    }
    // Demo lives on main's stack, so its timers and view stay alive for the whole event loop.
    Demo demo(seed, parser.value(QStringLiteral("shots")));
    return app.exec();
}
