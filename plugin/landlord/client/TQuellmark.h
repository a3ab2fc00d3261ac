#pragma once
// TQuellmark: the Landlord game view as the share sees it. It keeps one member's game core
// (LordGame), feeds it every table event the share hands over, runs its one-second clock and
// carries out what the core asks for through the share's senders, in order. It draws nothing:
// a table widget reads `game()` and calls the press* operations; a bot runs it with
// `setAutoPlay(true)`, so that the trustee's choices play its seat.

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "game/effects.h"
#include "game/headlessplayer.h"
#include "game/lordgame.h"
#include "plugin/framework/CustomPluginClient.h"
#include "rules/deal.h"

namespace velmora::lord {

// The room's result record as the game reads it: the score and gold changes of the seats
// named by its first three entries.
struct RoomResult {
    int kind = 0;
    std::array<bool, 3> present{};
    std::array<std::int64_t, 3> scoreChange{};
    std::array<std::int64_t, 3> goldChange{};
};

class TQuellmark : public QObject, public plugin::TCustomPluginClient {
    Q_OBJECT
public:
    // `random` deals on the game host and draws the auto-player's decisions; seeded once by the
    // caller (from entropy in the plug-in, from a fixed seed in tests).
    explicit TQuellmark(std::unique_ptr<RandomSource> random, QObject* parent = nullptr);
    ~TQuellmark() override;

    const LordGame& game() const { return m_game; }
    // What every replica must agree on: the snapshot text of replicated() (no clock values),
    // ";" and the phase name; ";pending" after it while an own move applied locally awaits its
    // echo (a state no other member has).
    QByteArray replicatedStateText() const;
    // Plays the own seat with the trustee's choices (bots): after events, from the event loop,
    // `thinkMs` later.
    void setAutoPlay(bool on, int thinkMs = 0);
    bool autoPlay() const { return m_autoPlay; }
    // The one-second clock; started with the session, stopped at its end. Tests call tick().
    void setClockRunning(bool running);
    void tick();

    // The own player's buttons; each answers whether it acted.
    bool pressBid(int value);
    bool pressGrab(int value);
    bool pressDouble(int value);
    bool pressShowCards();
    bool pressPlay(const std::string& cards);
    bool pressPass();
    bool pressReady();
    bool setTrustee(bool on);

    // Games whose result this member applied since the session began.
    int gamesFinished() const { return m_gamesFinished; }

    // Who sits at each of the three seats, as the share told it (names GBK).
    struct SeatRecord {
        std::int64_t userId = 0;
        QByteArray nickName;
        QByteArray photo;
        int faceNum = 0;
    };
    const SeatRecord& seat(int seat) const { return m_seats[std::size_t(seat)]; }

    // --- Events of the share ---
    void OnInitialize() override;
    void OnFinalize() override;
    void OnHostRequest(const QByteArray& data, std::int64_t sender) override;
    void OnUserJoined(std::int64_t id) override;
    void OnUserReady(int seat) override;
    void OnPeerData(const QByteArray& data, std::int64_t addressee) override;
    void OnTableData(const QByteArray& data) override;
    void OnHostData(const QByteArray& data) override;
    void OnGameStart() override;
    void OnGameOver() override;
    void OnSyncState(const QByteArray& text, int flag) override;
    void OnUserOffline(bool offline, std::int64_t id) override;
    void OnGameResult(int kind, const std::vector<contract::ScoreEntry>& entries) override;
    void OnOptionsChanged() override { emit optionsChanged(); }
    void OnHostAssigned(int value, std::int64_t host, std::int64_t addressee) override;
    void OnMatchHost(int value, const QByteArray& text, std::int32_t first, std::int32_t second,
                     std::int64_t id) override;
    void OnRoomSettings(const contract::RoomSettings& settings) override;
    void OnPlayerSeated(const QByteArray& name, int face, int seat, const QByteArray& photo,
                        std::int64_t id) override;
    void OnPlayerUnseated(int seat, std::int64_t id) override;
    void OnUserSeat(int seat, bool isPlayer, bool applied, std::int64_t id) override;

signals:
    // The game state changed (a move, a deal, a snapshot, a tick that changed the digits).
    void changed();
    // A game's result was applied on this member.
    void gameFinished(int gamesFinished);
    // A seat was taken or left, or the own seat changed.
    void seatsChanged();
    // The room's result record (frame 16) arrived: the seats it names, with their changes after
    // the room's multiples.
    void roomResult(const velmora::lord::RoomResult& result);
    // The player's options were read again (at the session's start and after the options
    // panel's OK).
    void optionsChanged();

private:
    // Copies the share's view of the table (own seat, host, master, unsynced seats, stability)
    // into the core's roles before every event.
    void syncRoles();
    // Carries the effects out through the share, in order, then lets the auto-player act.
    void carryOut(Effects& effects);
    void reportScores(const Effect& e);
    void afterEvent();
    void autoAct();

    std::unique_ptr<RandomSource> m_random;
    Dealer m_dealer;
    LordGame m_game;
    HeadlessPlayer m_player;
    QTimer m_clock;
    bool m_autoPlay = false;
    bool m_actQueued = false;
    int m_thinkMs = 0;
    bool m_readyPressed = false;
    int m_gamesFinished = 0;
    bool m_wasOver = false;
    std::array<SeatRecord, 3> m_seats;
};

}  // namespace velmora::lord
