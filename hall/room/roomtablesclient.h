#pragma once
// The tables and the game state of a room client, registered with its core: the tables model,
// seating and the game state commands. The room window owns one (through its tables page);
// tests build one over a core with fakes.

#include "hall/room/gamestate.h"
#include "hall/room/roomtables.h"
#include "hall/room/tableseating.h"

namespace velmora::hall {

class RoomTablesClient {
public:
    RoomTablesClient(GameClientCore& core, RoomView& view, RoomServices& services,
                     PluginHost& plugins, SeatPrompts& prompts)
        : seating(core, tables, view, services, plugins, prompts),
          game(core, seating, view, services, plugins) {
        seating.install();
        game.install();
    }

    RoomTables tables;
    TableSeating seating;
    GameState game;
};

}  // namespace velmora::hall
