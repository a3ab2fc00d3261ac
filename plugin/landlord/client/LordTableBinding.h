#pragma once
// Puts a Landlord game view on a table widget: after every change of the game the widget gets
// the state, the seats their members, the sounds what happened; the player's clicks on the
// widget become the game view's presses. The plug-in window owns the three.

#include <QObject>
#include <array>

#include "client/TQuellmark.h"
#include "game/gamestate.h"

namespace velmora::lord {

class LordTableView;
class LordSounds;

class LordTableBinding : public QObject {
    Q_OBJECT
public:
    // `sounds` may be null (no sound device wanted).
    LordTableBinding(TQuellmark& game, LordTableView& table, LordSounds* sounds,
                     QObject* parent = nullptr);

private:
    void refresh();
    void showRoomResult(const RoomResult& result);
    void refreshSeats();
    int voice(int seat) const;

    TQuellmark& m_game;
    LordTableView& m_table;
    LordSounds* m_sounds;
    GameState m_previous;
    std::array<std::int64_t, 3> m_totals{};
    std::array<std::int64_t, 3> m_goldTotals{};
};

}  // namespace velmora::lord
