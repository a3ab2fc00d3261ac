#pragma once
// Score reports the game host sends up (frame 16) and the application of game results that
// come down (frame 16) to the table's members, with the summaries shown in the chat.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "contract/PluginFrames.h"
#include "contract/PluginPublic50.h"

namespace velmora::plugin {

// One entry of ReportScores: 24 bytes {member id; score change; gold change}.
struct ReportEntry {
    std::int64_t memberId = 0;
    std::int64_t scoreChange = 0;
    std::int64_t goldChange = 0;
};

struct ScoreReportContext {
    bool binary = false;  // HomeUrl is the configured address that takes the binary form
    std::int32_t pointMultiple = 1;
    std::int32_t goldMultiple = 0;
    // A present member's record, or null.
    std::function<const contract::STRU_PLUGIN_USERINFO*(std::int64_t)> member;
};

// The frame to send, or nothing for a count of 0 or less. At most 10 entries are reported (and
// never more than `entries` holds). The text form stops before an entry that would not fit the
// 513-byte frame.
std::optional<QByteArray> buildScoreReportFrame(std::int32_t factor, int count,
                                                const std::vector<ReportEntry>& entries,
                                                const ScoreReportContext& ctx);

// Decoding the 240-byte entry array of the game view (ten entries of 24 bytes).
std::vector<ReportEntry> readReportEntries(const QByteArray& bytes, int count);

struct ResultContext {
    std::int64_t ownId = 0;
    bool namesHidden = false;
    std::int32_t pointMultiple = 1;
    std::int32_t goldMultiple = 0;
    bool wantResultText = true;
    QByteArray scoreName;  // GBK currency names (defaults applied by the caller)
    QByteArray goldName;
};

struct ResultOutcome {
    bool applied = false;  // anything happened at all
    int kind = 0;
    QByteArray ids;                     // "[id]" for every present member, in entry order
    std::vector<QByteArray> chatLines;  // summaries to show as kind-6 lines, in order
    bool report = false;   // hand the result to the game view, user panel and notification
    bool endGame = false;  // end the game when Playing
};

// Applies frame 16 to `members` (Score, Gold and, for kind 1, the win, draw or loss counts).
// A frame that is short or whose count is out of range changes nothing.
ResultOutcome applyGameResult(const QByteArray& frame,
                              std::vector<contract::STRU_PLUGIN_USERINFO>& members,
                              const ResultContext& ctx);
// The same for a record already read and checked (the share's frame 16).
ResultOutcome applyGameResult(const contract::Scores& scores,
                              std::vector<contract::STRU_PLUGIN_USERINFO>& members,
                              const ResultContext& ctx);

// "%-8s: %s" over GBK bytes, with "+" before a positive change.
QByteArray summaryLine(const QByteArray& name, std::int64_t change, int card = 0);

}  // namespace velmora::plugin
