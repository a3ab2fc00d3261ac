#pragma once
// What the player's plug-in does with an expel record from the server (3/20) and with a watch
// answer (3/33), as decisions without dialogs or frames.

#include <QString>
#include <cstdint>
#include <optional>

#include "plugin/framework/services/tablerequests.h"

namespace velmora::plugin {

struct ExpelContext {
    std::int64_t ownId = 0;
    bool seated = false;  // the player is a seated player
    bool gameRunning = false;
    bool dialogPresent = true;  // the window has a dialog panel
    bool dialogIdle = true;
    QString targetName;  // display names
    QString reason;      // the record's reason as text
};

struct ExpelReaction {
    enum Kind {
        None,
        RefusedDialog,  // sound "Public_Error.wav", title "无效驱逐", message, 10 s
        RefusedLine,    // chat line of kind 7
        VoteDialog,     // title "驱逐", question, 30 s; accepted: SendExpel(1, reason, target)
        DoneLine,       // chat line of kind 7
        SelfExpelled,   // Expelled := true; when the dialog is idle: sound, title "退出",
                        // message, 10 s; then Finalize
    };
    Kind kind = None;
    QString text;
    // RefusedDialog: the chat line (kind 7) to show instead when the dialog is busy.
    QString fallbackLine;
};

ExpelReaction reactToExpel(const ExpelRecord& record, const ExpelContext& ctx);

// The line an onlooker sees after a watch answer, or nothing. `hadAnswer`: an answer came
// before; `watchAllowed`: the value before this answer.
std::optional<QString> watchAnswerLine(bool allowed, bool hadAnswer, bool watchAllowed);

}  // namespace velmora::plugin
