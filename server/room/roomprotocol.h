#pragma once
// The room protocol's numbers as this server uses them (from the shared protocol library), and
// the limits it enforces on every connection. docs/room-server.md lists the limits.

#include <QtGlobal>

#include "protocol/roomcommands.h"

namespace velmora::server {

using ConnectionId = qint32;

namespace cmd = protocol::cmd;
namespace err = protocol::err;
using protocol::kResultFailed;
using protocol::kResultGameStart;
using protocol::kResultOk;

// Limits of one connection. Defaults are the documented ones; tests shrink them.
struct Limits {
    qsizetype maxLine = 65536;       // wire characters of one line, line end excluded
    qsizetype maxBody = 16384;       // characters of an unscrambled body
    qsizetype maxGameData = 1200;    // hex digits of "msg" in request 20
    qsizetype maxChat = 2048;        // characters of "msg" in requests 17 and 18
    int linesPerSecond = 100;        // flood control: sustained rate
    int lineBurst = 200;             // flood control: bucket size
    int maxBadLines = 20;            // malformed or refused lines before the connection closes
    qint64 loginTimeoutMs = 5000;    // no login line within this: closed
    qint64 idleTimeoutMs = 90000;    // no line at all within this: treated as a drop
    qint64 holdMs = 90000;           // a dropped seated player's place is kept this long
    int connectionsPerAddress = 64;  // open connections from one network address (0: no cap)
    // Output budgets, in bytes delivered (body size x recipients) of what members relay:
    qint64 senderBytesPerSecond = 512 * 1024;  // one member
    qint64 senderByteBurst = 2 * 1024 * 1024;
    qint64 roomBytesPerSecond = 4 * 1024 * 1024;  // one room, all its members together
    qint64 roomByteBurst = 8 * 1024 * 1024;
    // Output queued for clients (RoomTcpServer): one client beyond maxQueuedBytes counts as
    // not reading and is dropped; once every room server of the process together holds more
    // than processQueuedBytes, each client's share is processShareBytes and a client holding
    // more is dropped the same way. The process's count is shared by all its room servers.
    qsizetype maxQueuedBytes = 4 * 1024 * 1024;
    qint64 processQueuedBytes = 64 * 1024 * 1024;
    qsizetype processShareBytes = 256 * 1024;
};

// Largest score or gold change of one player in one score report (42), either sign. One game
// moves far less; the bound keeps a forged report from wrecking the accounts.
inline constexpr qint64 kMaxScoreChange = 1'000'000'000;

// How long a member kicked out of a room may not enter it again.
inline constexpr qint64 kKickBanMs = 5 * 60 * 1000;

}  // namespace velmora::server
