#pragma once
// One member's Landlord game core: the replicated game state, the handling of every request,
// result and snapshot, the one-second clock and, on the member that is the game host, the
// host's duties. Deterministic: no clock, no global random source, no I/O. Every input is a
// call; every output is an Effect appended to the caller's list.
//
// Every member of a table (three seated players and any watchers) runs one LordGame over the
// same messages in the same order; the member whose user id is the host id also deals, times
// turns and forces moves.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/effects.h"
#include "game/gamestate.h"
#include "game/snapshot.h"
#include "rules/deal.h"

namespace velmora::lord {

// What the table session (the share) tells the game about the table.
struct TableRoles {
    std::int64_t ownUserId = 0;
    int ownSeat = 0;
    bool ownIsPlayer = false;
    std::int64_t hostId = 0;                 // the game host, 0 for none
    std::int64_t masterId = 0;               // the table master, 0 for none
    std::array<std::int64_t, 3> seatUser{};  // user id seated at each seat, 0 for none
    std::array<bool, 3> unsynced{};
    int stability = 20;  // seconds since the last resynchronisation (advanced up to 21)
    RoomSettings settings;

    bool isHost() const { return ownUserId != 0 && ownUserId == hostId; }
    bool anyUnsynced() const { return unsynced[0] || unsynced[1] || unsynced[2]; }
};

// The result as the game host computed it.
struct GameResult {
    int winnerSeat = 0;
    int spring = 1;
    std::array<std::int64_t, 3> scores{};  // before the room's point and gold multiples
    std::array<int, 3> playCount{};
    std::array<int, 3> timeoutCount{};
    int leadSeat = 0;
    bool reported = false;  // false in a "no beans" room
};

// Host timing thresholds (seconds).
inline constexpr int kGrabSeconds = 10;
inline constexpr int kDoubleSeconds = 8;
inline constexpr int kCheckEverySeconds = 12;
inline constexpr int kIdleSnapshotSeconds = 60;
inline constexpr int kAbortSeconds = 125;
inline constexpr int kBackupTicks = 8;
inline constexpr int kTrusteeDelay = 5;

class LordGame {
public:
    // `dealer` is the host's dealer (seeded once by its owner); without one this member never
    // deals, even as game host.
    explicit LordGame(const RoomOptions& options = {}, Dealer* dealer = nullptr);

    const GameState& state() const { return m_state; }
    TableRoles& roles() { return m_roles; }
    const TableRoles& roles() const { return m_roles; }
    const std::optional<GameResult>& lastResult() const { return m_result; }
    bool trustee() const { return m_trustee; }
    int countdownDigits() const { return m_digits; }
    int idleSeconds() const { return m_idleSeconds; }
    // Counts every applied move, deal and snapshot: a new value means a new state.
    std::uint64_t serial() const { return m_serial; }
    // A play or pass of the own seat applied locally and not yet echoed.
    bool hasPendingMove() const { return m_pending.active; }

    // Room rules text (GBK) from the room settings.
    void applyRoomRules(std::string_view gbkRules);

    // Starts a game on this member as the host's deal does (the lifecycle's resets) with the
    // given hands and bottom cards, the bidding opened by `leadSeat`.
    void beginDeal(const Deal& deal, int leadSeat);

    // Frames from the table, as the share hands them to the game view.
    void onHostRequest(std::string_view payload, std::int64_t senderId, Effects& out);
    void onPeerData(std::string_view payload, Effects& out);
    void onTableData(std::string_view text, bool backupChannel, Effects& out);
    void onUserJoined(std::int64_t memberId, Effects& out);
    void onUserReady(int seat);
    void onGameStart();
    void onGameOver(Effects& out);
    void onHostAssigned(std::int64_t hostId);
    // A member took or left a seat. Leaving resets the games-played count; the own seat's
    // trustee mode ends with it.
    void onPlayerSeated(int seat, std::int64_t userId);
    void onPlayerUnseated(int seat, Effects& out);
    // The clock: one second.
    void onTick(Effects& out);

    // The own player's buttons. Each answers whether it acted (sent or applied something);
    // nothing happens while a seat is unsynced, for a watcher, or out of turn or phase.
    bool pressBid(int value, Effects& out);
    bool pressGrab(int value, Effects& out);
    bool pressDouble(int value, Effects& out);
    bool pressShowCards(Effects& out);
    bool pressPlay(std::string_view cards, Effects& out);
    bool pressPass(Effects& out);
    bool pressReady(Effects& out);
    // False when switching off is not allowed (three timeouts in this game).
    bool setTrustee(bool on, Effects& out);

    // The trustee's move for the own seat now (ignoring its timing); used by the clock and by
    // headless players. Returns whether something was sent.
    bool trusteeAct(Effects& out);

    // The snapshot text of the current state.
    std::string snapshotText() const;

private:
    // One-shot host sends, each latched to the state (serial) it was sent for.
    enum Latch : int {
        kLatchComplete,
        kLatchPlayStarts,
        kLatchForcedBid,
        kLatchAbort,
        kLatchGameOver,
        kLatchLandlordHand,
        kLatchHopelessPass,
        kLatchCount
    };

    struct Pending {
        bool active = false;
        bool pass = false;
        std::string cards;
    };

    // Rules every member applies alike.
    bool canBid(int seat, int value) const;
    bool canGrab(int seat, int value) const;
    bool canDouble(int seat) const;
    bool canShowCards(int seat) const;
    bool canPass(int seat) const;
    bool canPlay(int seat, std::string_view cards) const;
    void applyBid(int seat, int value, Effects& out);
    void applyGrab(int seat, int value, Effects& out);
    void applyDouble(int seat, int value, Effects& out);
    void applyShowCards(Effects& out);
    void applyPlay(int seat, std::string_view cards);
    void applyPass(int seat);
    void finishMove(int seat, bool counted, Effects& out);
    void countTimeout(int seat, Effects& out);
    void landlordFound(int seat, Effects& out);
    void applyPlayStarts(const struct PlayStartsMsg& m);
    void moved();

    void handleRequest(std::string_view payload, std::int64_t senderId, Effects& out);
    void requestFailed(std::int64_t senderId, Effects& out);
    void readSnapshot(const GameState& parsed);

    // Host duties.
    void hostDuties(Effects& out);
    void hostDeal(Effects& out);
    void hostComplete(Effects& out);
    void hostPlayStarts(Effects& out);
    void hostForcePlayMove(Effects& out);
    void sendSnapshot(std::int64_t memberId, Effects& out);
    void sendBackup(Effects& out);
    bool latch(int which);

    bool ownTurn() const;
    bool mayAct() const;

    GameState m_state;
    TableRoles m_roles;
    Dealer* m_dealer = nullptr;
    std::optional<GameResult> m_result;
    Pending m_pending;
    std::uint64_t m_serial = 1;
    std::array<std::uint64_t, kLatchCount> m_latched{};

    bool m_trustee = false;
    bool m_gameSeen = false;  // a game has started since this view was created
    bool m_bidLock = false;
    bool m_grabLock = false;
    bool m_doubleSent = false;
    // The own show-cards request is on its way: no play until its echo, so that every member
    // decides it on the same state.
    bool m_showLock = false;
    bool m_restorePending = false;
    bool m_landlordHandTaken = false;  // this deal's landlord's-hand result was applied
    int m_digits = 0;
    int m_readyCountdown = 20;
    int m_idleSeconds = 0;
    int m_backupTicks = 0;
};

}  // namespace velmora::lord
