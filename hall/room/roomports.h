#pragma once
// What the room client's core needs from outside: the connection, the clock, the timers, the
// window, the hall's services and the game plug-in, each behind a small interface.
// The Qt layer implements them over QTcpSocket, QTimer and the forms; tests with fakes.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "hall/foundation/hallcontext.h"

namespace velmora::hall {

class RoomTransport {
public:
    virtual ~RoomTransport() = default;
    // Starts connecting (through the proxy when proxy.ProxyOn). False when the attempt cannot
    // even start; otherwise the outcome arrives as GameClientCore::onConnected or onSocketError.
    virtual bool open(const QString& host, quint16 port, const NetSetting& proxy) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes one line with its line end. False on a write error (`error` then says why).
    virtual bool writeLine(const QByteArray& lineWithEnd, QString* error) = 0;
};

class RoomClock {
public:
    virtual ~RoomClock() = default;
    // Milliseconds of a monotonic clock: intervals never go negative, not even at midnight.
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime localNow() const = 0;
    // The key index of a new login line, 0 to 9.
    virtual int randomKeyIndex() = 0;
};

// Who the room client works for. A hall window shows the whole room: every table with its
// seats, every member with a profile, the pictures of the table's members in the plug-in. A
// player without a window (a bot) needs only its member records (free seats, its own table's
// members) and the plug-in relay, so the room-wide work that only a window shows is skipped:
// the tables model's seat looks, profile and shout fetches, and copying member pictures (the
// plug-in is given the program's default picture instead).
enum class RoomClientMode { Window, Headless };

// PluginRetry: the second attempt to create a game plug-in after its library was registered.
enum class RoomTimer { Housekeeping, Countdown, Loading, Connect, PluginRetry };

// Plug-in messages the room client sends on its own (see the plug-in host).
inline constexpr int kPluginMsgGameOver = 3;      // with code 50
inline constexpr int kPluginMsgOnlineState = 23;  // flag 1 offline, 0 online again
inline constexpr int kPluginMsgReady = 3;         // with code 3
inline constexpr int kPluginMsgMemberLeft = 12;   // code unused

// The core starts and stops its timers; whoever implements this calls the core's
// on...Timer method when one fires.
class RoomTimers {
public:
    virtual ~RoomTimers() = default;
    virtual void start(RoomTimer timer, int intervalMs) = 0;
    virtual void stop(RoomTimer timer) = 0;
};

// The room window as the core sees it: captions, splash, pages and lists. Calls return at once;
// a message box is shown from the event loop, never inside the caller.
class RoomView {
public:
    virtual ~RoomView() = default;
    virtual void setCaptions(const QString& windowCaption, const QString& titleBar) = 0;
    virtual void setSplashText(const QString& text) = 0;
    virtual void setSplashVisible(bool visible) = 0;
    virtual void setRoomEnabled(bool enabled) = 0;  // tables panel, right-hand panel, join button
    virtual void prepareRoomView() = 0;             // template, pages, member list columns, layout
    virtual void showMessage(const QString& text) = 0;
    virtual void hideRoomWindow() = 0;  // the window is hidden, never destroyed
    virtual void reloadTablesPage() = 0;
    virtual void clearMemberList() = 0;
    virtual void refreshMemberList() = 0;
    virtual void refreshMemberStatus() = 0;
    virtual void appendChat(const QString& html) = 0;
};

// What the room needs of the hall around it: web requests (their failures are the services'
// to log, never the connection's concern), the stored last room, the tree's online counts.
class RoomServices {
public:
    virtual ~RoomServices() = default;
    virtual void fetchProfile(qint64 userId, bool refreshList) = 0;
    virtual void fetchAllProfiles() = 0;
    virtual void fetchShouts() = 0;
    virtual void reportDrop(const QString& query) = 0;
    virtual void roomOnlineChanged(qint32 roomId, qint32 onlinecount) = 0;
    virtual void writeLastRoom(qint32 roomId) = 0;
    virtual void writeLastRoomTime() = 0;
    virtual void deletePlayerPictures() = 0;
};

// The game plug-in of the player's table, as the room client drives it.
class PluginHost {
public:
    virtual ~PluginHost() = default;
    virtual bool pluginOpen() const = 0;
    // True when the plug-in opened, or when its opening goes on after the current call (the
    // host then finishes it itself, failure message and leave request included).
    virtual bool openPlugin() = 0;
    virtual void closePlugin() = 0;
    virtual void tellPlugin(int type, int code, qint64 userId) = 0;
    virtual void sendTableListToPlugin() = 0;
    // Hands the open plug-in a frame the room client built (scores, game start); the frame
    // stays the caller's.
    virtual void sendFrame(const QByteArray& frame) = 0;
    // The PluginRetry timer fired (single shot).
    virtual void onRetryTimer() {}
};

}  // namespace velmora::hall
