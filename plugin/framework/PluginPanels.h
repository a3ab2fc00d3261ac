#pragma once
// What the share needs of the panels beside the game view. The plug-in window implements them
// with widgets; tests record them. All texts are GBK.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "contract/PluginPublic50.h"

namespace velmora::plugin {

// Kinds of chat lines that are not a member's: a chat line's sender is either a member id
// (above 10000) or one of these small values.
namespace ChatKind {
inline constexpr std::int64_t kVersion = 1;
inline constexpr std::int64_t kResult = 6;
inline constexpr std::int64_t kError = 7;
inline constexpr std::int64_t kSystem = 8;
inline constexpr std::int64_t kGameMark = 9;  // game start and end lines
inline constexpr std::int64_t kNotice = 10;
inline constexpr std::int64_t kAdmin = 11;
}  // namespace ChatKind

class IShareChatSink {
public:
    virtual ~IShareChatSink() = default;
    // One line in the table chat; `sender` is a member id or a ChatKind value.
    virtual void addChatLine(const QByteArray& text, std::int64_t sender) = 0;
    // A shout shown in the broadcast memo (3/68).
    virtual void addBroadcastLine(const QByteArray& text) = 0;
    // From a match-settings message: `chatOff` stops sending; `disabled` (a match room) switches
    // the whole panel off.
    virtual void setChatState(bool chatOff, bool disabled) = 0;
};

// The member list. Each call tells which member changed; the panel reads the share's members.
class IShareMemberSink {
public:
    enum class Change { List, Enter, Leave, Seat, Offline, Rights, Delay, Host, Result, Lists };
    virtual ~IShareMemberSink() = default;
    virtual void membersChanged(Change change, std::int64_t memberId) = 0;
    // From a match-settings message: other members' values masked; the member menu switched off
    // (a match room).
    virtual void setMatchState(bool hideUserInfo, bool menuOff) = 0;
};

// Sounds are named events ("Ready.wav"); `path` is where the plug-in's sound folder holds it
// (the ".mp3" form when the named file is missing). The player may ignore a missing file.
class IPluginSoundPlayer {
public:
    virtual ~IPluginSoundPlayer() = default;
    virtual void play(const QString& name, const QString& path) = 0;
};

}  // namespace velmora::plugin
