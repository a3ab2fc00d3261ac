#pragma once
// IGameStateProbe: a read-only look at the game state a plug-in holds, for whole-system tests
// and tools that host the real plug-in (velmora-bot). It is no part of the hall's contract
// with its plug-ins: the hall never asks for it, and a plug-in without it answers
// E_NOINTERFACE to QueryInterface. Same calling rules as IHallInterface: the hall's thread,
// the safe-call form.

#include <cstdint>

#include "platform/com/unknown.h"

namespace velmora::contract {

class IGameStateProbe : public com::IUnknown {
public:
    static constexpr com::IID kIid{
        0x8C4D2B74, 0x3E5A, 0x4F96, {0xA0, 0xB1, 0x52, 0xC7, 0xD8, 0xE9, 0xF0, 0x13}};

    // The state every member of the table must agree on after each move, as ASCII text (for
    // Landlord the snapshot text of the replicated state: hands, bids, table hand, counts;
    // no clock values). Writes it with a terminating zero into `buffer` of `size` bytes and
    // its length (without the zero) into `*length`. S_FALSE and an empty text when the
    // plug-in has no game view; E_INVALIDARG, with `*length` the length needed, when the
    // buffer is too small; E_POINTER for a null `length`, a negative size, or a null `buffer`
    // with a size.
    virtual com::HRESULT GetGameState(char* buffer, std::int32_t size, std::int32_t* length) = 0;

protected:
    ~IGameStateProbe() = default;
};

}  // namespace velmora::contract
