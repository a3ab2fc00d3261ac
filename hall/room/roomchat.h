#pragma once
// The room chat of the room client (no widgets): sending with its markup, the throttle, mute and
// forbid; the chat lines of reply and broadcast 17 with the prop, mute and kick commands; table
// invitations and friend requests (command 19); the shout text handed to the plug-in.
//
// Single-threaded like GameClientCore, whose handlers it registers.

#include <QString>
#include <QStringList>
#include <functional>

#include "hall/room/gameclientcore.h"

namespace velmora::hall {

// The formatting tool bar's state.
struct ChatFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString colour = QStringLiteral("#000000");
    QString size = QStringLiteral("12");
    QString font = QStringLiteral("宋体");
};

// The text sent for `text` in `format`: bold, italic, underline wrapped in that order, then the
// colour, size and font pieces put in front (so the font piece comes first). Defaults add nothing.
QString ComposeChatText(const QString& text, const ChatFormat& format);

// Chat texts that begin, in any letter case, with ".prop|", ".point|" or ".kick|".
enum class ChatCommandKind { None, Prop, Mute, Kick };
struct ChatCommand {
    ChatCommandKind kind = ChatCommandKind::None;
    // Prop: the text cut at "|" and at runs of characters up to 32; [0] ".prop", [1] animation,
    // [2] user id for the plug-in, [3] the member aimed at, [4] the notice. Missing parts read
    // empty.
    QStringList parts;
    qint64 targetId = 0;  // mute and kick: the member named; prop: the member aimed at ([3])
    QString part(int i) const { return i < parts.size() ? parts.at(i) : QString(); }
};
ChatCommand ParseChatCommand(const QString& text);

// "images/" + the animation name when that stays inside the images folder (relative, no "." or
// ".." step, no drive or scheme, only letters, digits, "_", "-" and "." in a step; "\" counts
// as "/"); empty otherwise.
QString PropAnimationPath(const QString& name);

// The shout strip's HTML as the plug-in gets it: the first opening "<a " tag (up to its ">")
// and every "</a>" removed, cut to 250 characters.
QString ShoutForPlugin(const QString& html);

// Links of the member card and picker pages: "invite://" id, "addfriend://" id,
// "dialog://" W "_" H "@" target (400 × 300 without "@"; a size that is not a number counts 400
// or 300). Anything else opens in the panel.
struct CardLink {
    enum class Kind { Invite, AddFriend, Dialog, Other } kind = Kind::Other;
    qint64 userId = 0;
    int width = 400;
    int height = 300;
    QString target;
};
CardLink ParseCardLink(const QString& link);

// The card's "gamestatus" text: "第T桌游戏中" (table above 0, status 3 or more), "第T桌旁观游戏"
// (status 2), else "空闲中".
QString CardGameStatus(const STRU_ROOMUSER& member);

// The lines the chat writes in red.
QString PropNoticeHtml(const QString& notice);
QString MuteLineHtml(const QString& sender, const QString& target);
QString KickLineHtml(const QString& sender, const QString& target);

// What the chat needs of the window besides RoomView. Questions are asked from the event loop;
// the answer comes back through the callback (which may never run if the window goes).
class RoomChatView {
public:
    virtual ~RoomChatView() = default;
    virtual void setSendEnabled(bool enabled) = 0;
    // True when a prop animation window already exists (one at a time).
    virtual bool animationShowing() const = 0;
    // Plays AppPath + `relativePath` over the desktop with a transparent background.
    virtual void playAnimation(const QString& relativePath) = 0;
    virtual void askYesNo(const QString& question, std::function<void()> onYes) = 0;
    // A modal browser dialog of `width` × `height` showing `url`.
    virtual void showWebDialog(const QString& url, int width, int height) = 0;
};

class RoomChat {
public:
    // More than this many whole seconds must pass between two lines a player sends.
    static constexpr int kThrottleSeconds = 4;
    static constexpr int kMaxInput = 100;

    enum class SendResult { Sent, Forbidden, Muted, Empty, TooSoon, Disabled };

    RoomChat(GameClientCore& core, RoomView& view, RoomChatView& chatView, PluginHost& plugins,
             RoomClock& clock);
    // Registers reply 17 and broadcasts 17 and 19 with the core.
    void install();

    // The send button or Enter. Forbidden and Muted show their message (the input is cleared);
    // TooSoon keeps the input; Sent disables sending until the echo arrives.
    SendResult send(const QString& input, const ChatFormat& format);
    bool sendEnabled() const { return m_sendEnabled; }
    // A new room: sending allowed again, nothing sent yet.
    void reset();

    // Links of the card and dialog pages.
    void invite(qint64 userId);
    void addFriend(qint64 userId);
    void sendProp(const QString& arguments);  // "prop://" + arguments

    void onReply17(const STRU_DATA& p);
    void onBroadcast17(const STRU_DATA& p);
    void onBroadcast19(const STRU_DATA& p);

private:
    void setSendEnabled(bool enabled);
    void showProp(const ChatCommand& c, bool play);
    void acceptInvitation(qint32 table);
    QString selfName() const;

    GameClientCore& m_core;
    RoomView& m_view;
    RoomChatView& m_chatView;
    PluginHost& m_plugins;
    RoomClock& m_clock;
    bool m_sendEnabled = true;
    bool m_sentOnce = false;
    qint64 m_lastChatMs = 0;  // iLastChatTime, on the monotonic clock
};

}  // namespace velmora::hall
