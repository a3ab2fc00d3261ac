/*
 * Maps an expel record's kind and the player's situation to one reaction, and a watch answer to
 * the line an onlooker sees; neither function keeps state, and the caller carries out the result.
 */
#include "plugin/framework/services/expelflow.h"

namespace velmora::plugin {

ExpelReaction reactToExpel(const ExpelRecord& r, const ExpelContext& c) {
    switch (r.kind) {
        case 0:
            // Kind 0, a refused expel, concerns only the player who asked; the dialog text splits
            // over two lines and the one-line text is kept as the fallback.
            if (r.requester != c.ownId) return {};
            {
                const QString line =
                    QStringLiteral("驱逐玩家\"%1\"无效，原因：\"%2\"").arg(c.targetName, c.reason);
                if (!c.dialogPresent) return {ExpelReaction::RefusedLine, line, {}};
                return {ExpelReaction::RefusedDialog,
                        QStringLiteral("驱逐玩家\"%1\"无效\r\n原因：\"%2\"")
                            .arg(c.targetName, c.reason),
                        line};
            }
        case 1:
            // Kind 1 asks for a vote only from a seated third party whose dialog panel exists and
            // is idle.
            if (r.requester == c.ownId || r.target == c.ownId || !c.seated || !c.dialogPresent ||
                !c.dialogIdle)
                return {};
            return {ExpelReaction::VoteDialog,
                    QStringLiteral("是否同意将玩家\"%1\"驱逐? \r\n原因：%2")
                        .arg(c.targetName, c.reason),
                    {}};
        case 2:
            if (r.target != c.ownId)
                return {ExpelReaction::DoneLine,
                        QStringLiteral("玩家\"%1\"已被驱逐离开房间。\r\n原因：%2")
                            .arg(c.targetName, c.reason),
                        {}};
            // Kind 2 aimed at the player himself is ignored while he sits in a running game.
            if (c.seated && c.gameRunning) return {};
            return {
                ExpelReaction::SelfExpelled,
                QStringLiteral("其他玩家请您离开此桌,请换桌继续游戏!\r\n原因：%1").arg(c.reason),
                {}};
        default:
            return {};
    }
}

std::optional<QString> watchAnswerLine(bool allowed, bool hadAnswer, bool watchAllowed) {
    // Repeating the previous value shows nothing; a first refusal gets the longer text, and any
    // other answer gets the short one with the word chosen by `allowed`.
    if (hadAnswer && allowed == watchAllowed) return std::nullopt;
    if (allowed || hadAnswer)
        return QStringLiteral("您所看方位的玩家%1您旁观游戏!")
            .arg(allowed ? QStringLiteral("允许") : QStringLiteral("不允许"));
    return QStringLiteral("您所看方位的玩家不允许您旁观游戏(或此桌有人掉线不可旁观游戏)!");
}

}  // namespace velmora::plugin
