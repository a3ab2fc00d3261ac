/*
 * Builds the room chat's outgoing markup, parses the dot-commands (prop, mute, kick) carried in
 * chat lines, and makes the red notice lines, card link parts and status texts. RoomChat registers
 * its handlers with GameClientCore in install(). After that, send() disables sending until reply
 * 17 turns it back on. Reply 17 shows the player's own line, broadcast 17 shows other members'
 * lines and applies mutes and kicks, and broadcast 19 handles invitations and friend requests. All
 * of this shares the core's member list, desk and room state.
 */
#include "hall/room/roomchat.h"

#include <QRegularExpression>
#include <optional>

#include "contract/PluginFrames.h"
#include "hall/foundation/chatmarkup.h"
#include "protocol/publicfunc.h"

namespace velmora::hall {

using namespace velmora::protocol;
namespace {

// The text is inserted as it is, so callers escape it first.
QString red(const QString& escapedText) {
    return QStringLiteral("<font color=\"#FF0000\"><b>") + escapedText +
           QStringLiteral("</b></font>");
}

// Only ASCII letters, digits, "_", "-" and "." pass. ":" and any other character fail, which rules
// out drive letters and schemes.
bool isPathStepChar(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

}  // namespace

// Each piece is wrapped or prefixed around the result so far. "hi" in bold and italic with colour
// #FF0000 and default size and font becomes "[COLOR=#FF0000/COLOR][I][B]hi[/B][/I]".
QString ComposeChatText(const QString& input, const ChatFormat& f) {
    QString text = input;
    if (f.bold) text = QStringLiteral("[B]") + text + QStringLiteral("[/B]");
    if (f.italic) text = QStringLiteral("[I]") + text + QStringLiteral("[/I]");
    if (f.underline) text = QStringLiteral("[U]") + text + QStringLiteral("[/U]");
    if (f.colour != QLatin1String("#000000"))
        text = QStringLiteral("[COLOR=") + f.colour + QStringLiteral("/COLOR]") + text;
    if (f.size != QLatin1String("12"))
        text = QStringLiteral("[SIZE=") + f.size + QStringLiteral("/SIZE]") + text;
    if (f.font != QStringLiteral("宋体"))
        text = QStringLiteral("[FONT=") + f.font + QStringLiteral("/FONT]") + text;
    return text;
}

ChatCommand ParseChatCommand(const QString& text) {
    ChatCommand c;
    // The prefixes are matched in any letter case. toLongLong gives 0 for anything that is not a
    // number, so ".point|abc" is a Mute with target 0, and ".kick| 42 " is a Kick of 42.
    if (text.startsWith(QLatin1String(".prop|"), Qt::CaseInsensitive)) {
        // Runs of "|" and of control characters or spaces are one cut, so spaces split too.
        // ".prop|a.swf|10|20|hi all" gives [".prop","a.swf","10","20","hi","all"], and its notice
        // is only "hi".
        static const QRegularExpression kCut(QStringLiteral("[|\\x00-\\x20]+"));
        c.kind = ChatCommandKind::Prop;
        c.parts = text.split(kCut);
        c.targetId = c.part(3).toLongLong();
    } else if (text.startsWith(QLatin1String(".point|"), Qt::CaseInsensitive)) {
        c.kind = ChatCommandKind::Mute;
        c.targetId = text.mid(7).trimmed().toLongLong();
    } else if (text.startsWith(QLatin1String(".kick|"), Qt::CaseInsensitive)) {
        c.kind = ChatCommandKind::Kick;
        c.targetId = text.mid(6).trimmed().toLongLong();
    }
    return c;
}

// "fx\\a.swf" becomes "images/fx/a.swf". "../a", "/a" (its first step is empty), "a//b" and "c:/a"
// all give empty.
QString PropAnimationPath(const QString& name) {
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) return {};
    for (const QString& step : path.split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..")) return {};
        for (const QChar c : step)
            if (!isPathStepChar(c)) return {};
    }
    return QStringLiteral("images/") + path;
}

QString ShoutForPlugin(const QString& html) {
    QString text = html;
    // Only the first opening anchor is removed. If it has no ">", everything from "<a " to the end
    // goes. '<a href="x">Hi</a> all' becomes "Hi all".
    const qsizetype open = text.indexOf(QLatin1String("<a "), 0, Qt::CaseInsensitive);
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), open);
        text.remove(open, close < 0 ? text.size() - open : close - open + 1);
    }
    text.remove(QStringLiteral("</a>"), Qt::CaseInsensitive);
    // The cut counts UTF-16 units of the text left after the tags are removed.
    return text.left(contract::kMaxShoutChars);
}

CardLink ParseCardLink(const QString& link) {
    CardLink c;
    auto rest = [&link](const char* scheme) -> std::optional<QString> {
        const QLatin1String s(scheme);
        if (!link.startsWith(s, Qt::CaseInsensitive)) return std::nullopt;
        return link.mid(s.size());
    };
    auto id = [](QString text) {
        while (text.endsWith(QLatin1Char('/'))) text.chop(1);
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok && v > 0 ? v : 0;
    };
    if (const auto r = rest("invite://")) {
        c.kind = CardLink::Kind::Invite;
        c.userId = id(*r);
    } else if (const auto r = rest("addfriend://")) {
        c.kind = CardLink::Kind::AddFriend;
        c.userId = id(*r);
    } else if (const auto r = rest("dialog://")) {
        c.kind = CardLink::Kind::Dialog;
        const qsizetype at = r->indexOf(QLatin1Char('@'));
        if (at < 0) {
            c.target = *r;
        } else {
            const QString size = r->left(at);
            c.target = r->mid(at + 1);
            bool okW = false;
            bool okH = false;
            const int w = size.section(QLatin1Char('_'), 0, 0).toInt(&okW);
            const int h = size.section(QLatin1Char('_'), 1, 1).toInt(&okH);
            c.width = okW && w > 0 ? w : 400;
            c.height = okH && h > 0 ? h : 300;
        }
    } else {
        // Any other link keeps its whole text as the target.
        c.target = link;
    }
    return c;
}

QString CardGameStatus(const STRU_ROOMUSER& m) {
    // The seated test comes first, so a member at a table with status kStatusSeated or above never
    // reads as watching.
    if (m.table > 0 && m.status >= kStatusSeated)
        return QStringLiteral("第") + QString::number(m.table) + QStringLiteral("桌游戏中");
    if (m.status == kStatusWatching)
        return QStringLiteral("第") + QString::number(m.table) + QStringLiteral("桌旁观游戏");
    return QStringLiteral("空闲中");
}

QString PropNoticeHtml(const QString& notice) {
    return red(notice.toHtmlEscaped());
}

QString MuteLineHtml(const QString& sender, const QString& target) {
    return red(sender.toHtmlEscaped() + QStringLiteral("伸手点了") + target.toHtmlEscaped() +
               QStringLiteral("的哑穴。"));
}

QString KickLineHtml(const QString& sender, const QString& target) {
    return red(sender.toHtmlEscaped() + QStringLiteral("一脚把") + target.toHtmlEscaped() +
               QStringLiteral("踢出了房间。")) +
           QStringLiteral("<br />");
}

// Only references are kept. The core, views, plug-in host and clock must outlive this object, as
// must the handlers install() gives the core, which capture this.
RoomChat::RoomChat(GameClientCore& core, RoomView& view, RoomChatView& chatView,
                   PluginHost& plugins, RoomClock& clock)
    : m_core(core), m_view(view), m_chatView(chatView), m_plugins(plugins), m_clock(clock) {}

void RoomChat::install() {
    m_core.setReplyHandler(cmd::kRoomChat, [this](const STRU_DATA& p) { onReply17(p); });
    m_core.setBroadcastHandler(cmd::kRoomChat, [this](const STRU_DATA& p) { onBroadcast17(p); });
    m_core.setBroadcastHandler(cmd::kInvite, [this](const STRU_DATA& p) { onBroadcast19(p); });
}

void RoomChat::reset() {
    setSendEnabled(true);
    m_sentOnce = false;
}

// The flag and the view's button are changed together, so they never disagree.
void RoomChat::setSendEnabled(bool enabled) {
    m_sendEnabled = enabled;
    m_chatView.setSendEnabled(enabled);
}

QString RoomChat::selfName() const {
    return m_core.context().CurrentUser.UserName;
}

// The checks run in a fixed order: sending disabled, room forbids chat, player muted, empty text,
// throttle. Only the forbid and mute cases show a message.
RoomChat::SendResult RoomChat::send(const QString& input, const ChatFormat& format) {
    if (!m_sendEnabled) return SendResult::Disabled;
    if (!m_core.thisroom().enabledchat) {
        m_view.showMessage(QStringLiteral("当前房间禁止聊天！"));
        return SendResult::Forbidden;
    }
    if (m_core.members().self().pointed) {
        m_view.showMessage(QStringLiteral("您被点了哑穴，不能发言！"));
        return SendResult::Muted;
    }
    // The text is cut to kMaxInput before the empty check.
    const QString text = input.left(kMaxInput);
    if (text.isEmpty()) return SendResult::Empty;
    // Whole seconds on a monotonic clock: the time of day would jump at midnight and block
    // chat for a day, and nothing sent yet is no reason to wait.
    const qint64 now = m_clock.monotonicMs();
    // Whole seconds are compared. With the last line at 10000 ms, a try at 14999 ms gives 4, which
    // is TooSoon; a try at 15000 ms gives 5 and is sent.
    if (m_sentOnce && (now - m_lastChatMs) / 1000 <= kThrottleSeconds) return SendResult::TooSoon;
    m_core.SendData(buildRoomChat(ComposeChatText(text, format)));
    // Sending stays off until onReply17 turns it back on, success or not.
    setSendEnabled(false);
    m_sentOnce = true;
    m_lastChatMs = now;
    return SendResult::Sent;
}

// Nothing is sent unless the player sits at a table, the target is not the player, and the target
// is in the member list. The player's table number goes as text.
void RoomChat::invite(qint64 userId) {
    if (m_core.iDesk <= 0 || userId == m_core.context().CurrentUser.UserID ||
        m_core.members().find(userId) < 0)
        return;
    m_core.SendData(buildInvite(userId, QString::number(m_core.iDesk)));
}

void RoomChat::addFriend(qint64 userId) {
    if (m_core.iDesk <= 0 || userId == m_core.context().CurrentUser.UserID ||
        m_core.members().find(userId) < 0)
        return;
    // The same request carries "addfriend" in place of a table number. onBroadcast19 tells the two
    // apart on the receiving side.
    m_core.SendData(buildInvite(userId, QStringLiteral("addfriend")));
}

void RoomChat::sendProp(const QString& arguments) {
    // The arguments come back in the chat echo and are parsed as a Prop command.
    m_core.SendData(buildRoomChat(QStringLiteral(".prop|") + arguments));
}

// The notice (part 4) is shown every time; the animation and the plug-in frame only when play is
// true. The animation also needs showflash set and no animation window open. The frame goes
// whenever the plug-in is open, whether or not an animation played.
void RoomChat::showProp(const ChatCommand& c, bool play) {
    const QString notice = c.part(4);
    m_view.appendChat(PropNoticeHtml(notice));
    if (!play) return;
    if (m_core.thisGameSetting().showflash && !m_chatView.animationShowing()) {
        const QString path = PropAnimationPath(c.part(1));
        if (path.isEmpty())
            qWarning("room: prop animation %s refused: outside the images folder",
                     qPrintable(c.part(1).left(80)));
        else
            m_chatView.playAnimation(path);
    }
    // The frame's room is 503 bytes of GBK: the builder cuts the notice on a character boundary.
    if (m_plugins.pluginOpen())
        m_plugins.sendFrame(contract::buildTableChat(c.part(2).toLongLong(), notice));
}

// The echo of the player's own line. A mute needs the player's VIP level 1 or more and a kick
// needs 2. A target missing from the member list shows nothing.
void RoomChat::onReply17(const STRU_DATA& p) {
    setSendEnabled(true);
    if (!replySucceeded(p)) {
        // The server refused the line: nothing was said, so nothing is shown as said.
        const qint64 error = replyError(p);
        if (error == err::kNotPermitted) m_view.appendChat(QStringLiteral("您没有权限！<br />"));
        if (error == err::kChatDisabled)
            m_view.appendChat(QStringLiteral("当前房间禁止聊天！<br />"));
        return;
    }
    const QString text = readRoomChat(p).text;
    const ChatCommand c = ParseChatCommand(text);
    const qint32 vip = m_core.context().CurrentUser.VIPLevel;
    RoomMembers& members = m_core.members();
    switch (c.kind) {
        case ChatCommandKind::Prop:
            showProp(c, true);
            return;
        case ChatCommandKind::Mute: {
            if (vip < 1) {
                m_view.appendChat(QStringLiteral("您没有权限！<br />"));
                return;
            }
            const int target = members.find(c.targetId);
            if (target >= 0)
                m_view.appendChat(MuteLineHtml(selfName(), members.at(target).User.UserName));
            return;
        }
        case ChatCommandKind::Kick: {
            if (vip < 2) {
                m_view.appendChat(QStringLiteral("您没有权限！<br />"));
                return;
            }
            const int target = members.find(c.targetId);
            if (target >= 0)
                m_view.appendChat(KickLineHtml(selfName(), members.at(target).User.UserName));
            return;
        }
        case ChatCommandKind::None:
            // An ordinary line is shown under the player's own id and name.
            m_view.appendChat(ChatToHtml(m_core.context().CurrentUser.UserID, selfName(), text));
            return;
    }
}

void RoomChat::onBroadcast17(const STRU_DATA& p) {
    const RoomChatLine line = readRoomChat(p);
    RoomMembers& members = m_core.members();
    const int senderIndex = members.find(line.senderId);
    // Lines whose sender id is 0 or not in the member list are ignored entirely.
    if (line.senderId == 0 || senderIndex < 0) return;
    const STRU_ROOMUSER& sender = members.at(senderIndex);
    const ChatCommand c = ParseChatCommand(line.text);
    switch (c.kind) {
        case ChatCommandKind::Prop: {
            const int target = members.find(c.targetId);
            if (c.targetId == 0 || target < 0) return;
            const STRU_ROOMUSER& aimed = members.at(target);
            // The table must be above 0, so a target with no table never matches a player with no
            // table (iDesk 0).
            const bool atMyTable = aimed.table > 0 && aimed.table == m_core.iDesk;
            showProp(c, target == 0 || aimed.User.UserID == m_core.context().CurrentUser.UserID ||
                            atMyTable);
            return;
        }
        case ChatCommandKind::Mute: {
            // The sender's own VIP level decides, the same thresholds the echo checks for the
            // player.
            if (sender.User.VIPLevel < 1) return;
            const int target = members.find(c.targetId);
            if (c.targetId == 0 || target < 0) return;
            m_view.appendChat(MuteLineHtml(sender.User.UserName, members.at(target).User.UserName));
            if (members.at(target).User.UserID == m_core.context().CurrentUser.UserID)
                members.self().pointed = true;
            return;
        }
        case ChatCommandKind::Kick: {
            if (sender.User.VIPLevel < 2) return;
            const int target = members.find(c.targetId);
            if (c.targetId == 0 || target < 0) return;
            m_view.appendChat(KickLineHtml(sender.User.UserName, members.at(target).User.UserName));
            // The server follows the line with its kick notice (errcode 1305), which closes the
            // room; the plug-in goes first.
            if (members.at(target).User.UserID == m_core.context().CurrentUser.UserID &&
                m_plugins.pluginOpen())
                m_plugins.closePlugin();
            return;
        }
        case ChatCommandKind::None:
            m_view.appendChat(ChatToHtml(sender.User.UserID, sender.User.UserName, line.text));
            return;
    }
}

// Friend requests open the friend page at 330×240, whatever the invite setting. Anything else must
// be a table number. It is dropped if it is not a number, if the invite setting is 2, if the
// player already sits, or if it is outside 1 to tablenum. With setting 1, only members marked as
// friends may invite.
void RoomChat::onBroadcast19(const STRU_DATA& p) {
    const InvitationNotice n = readInvitation(p);
    if (n.senderId <= 0) return;
    if (n.what == QLatin1String("addfriend")) {
        m_chatView.showWebDialog(m_core.context().url(QStringLiteral("friendurl")) +
                                     QStringLiteral("?token=") + m_core.context().Token +
                                     QStringLiteral("&friendid=") + QString::number(n.senderId),
                                 330, 240);
        return;
    }
    bool ok = false;
    const qint32 table = n.what.toInt(&ok);
    const STRU_GAMESETTING& setting = m_core.thisGameSetting();
    if (!ok || setting.invite == 2 || m_core.iDesk > 0 || table < 1 ||
        table > m_core.thisroom().tablenum)
        return;
    const int senderIndex = m_core.members().find(n.senderId);
    if (senderIndex < 0) return;
    const STRU_ROOMUSER& sender = m_core.members().at(senderIndex);
    if (setting.invite == 1 && !sender.bFriend) return;
    const QString question = QString::number(n.senderId) + QLatin1Char('(') + sender.User.UserName +
                             QStringLiteral(")请您加入") + QString::number(table) +
                             QStringLiteral("号桌进行游戏，您要加入游戏吗？");
    // The answer can come much later, so acceptInvitation checks the room and desk again.
    m_chatView.askYesNo(question, [this, table] { acceptInvitation(table); });
}

// Seats are tried from 1 up to seatnum, and the first seat no member holds above watching is
// taken. iDesk and iSeat are set before the request, and the server gets the seat counted from 0.
// With seats 1 and 2 held, seat 3 is sent as 2. If every seat is held, nothing is sent.
void RoomChat::acceptInvitation(qint32 table) {
    // The answer comes later: the player may have sat down or left meanwhile.
    if (m_core.iDesk > 0 || m_core.thisroom().id == 0 || table > m_core.thisroom().tablenum) return;
    const RoomMembers& members = m_core.members();
    for (qint32 seat = 1; seat <= m_core.thisroom().seatnum; ++seat) {
        bool taken = false;
        for (int i = 0; i < RoomMembers::kSearched && !taken; ++i) {
            const STRU_ROOMUSER& m = members.at(i);
            taken = !m.isFree() && m.table == table && m.seat == seat && m.status > kStatusWatching;
        }
        if (taken) continue;
        m_core.iDesk = table;
        m_core.iSeat = seat;
        m_core.SendData(buildSitDown(m_core.thisroom().id, table, seat - 1));
        return;
    }
}

}  // namespace velmora::hall
