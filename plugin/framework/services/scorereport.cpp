/*
 * Builds the score report frame the host sends up, either as binary entries with multiplied
 * changes and totals or as a text query, and decodes the game view's raw 24-byte entries. In the
 * other direction, applyGameResult takes a decoded frame 16, writes totals and win/draw/loss
 * counts into the matching members, and assembles the GBK score and gold summaries for the chat.
 * The byte overload only decodes and forwards to the record overload.
 */
#include "plugin/framework/services/scorereport.h"

#include <QtEndian>
#include <algorithm>

#include "contract/PluginFrames.h"
#include "platform/codepage/codepage.h"
#include "plugin/framework/services/tablelists.h"

namespace velmora::plugin {

std::optional<QByteArray> buildScoreReportFrame(std::int32_t factor, int count,
                                                const std::vector<ReportEntry>& entries,
                                                const ScoreReportContext& ctx) {
    // The entry count is the smallest of the caller's count, the vector's size and the contract's
    // entry limit. A zero or negative count therefore yields no frame.
    const int n = std::min({count, int(entries.size()), contract::kMaxScoreEntries});
    if (n <= 0) return std::nullopt;
    if (ctx.binary) {
        std::vector<contract::ScoreEntry> out;
        for (int i = 0; i < n; ++i) {
            const ReportEntry& e = entries[std::size_t(i)];
            contract::ScoreEntry s;
            s.memberId = e.memberId;
            // Changes are scaled by the room multiple and the caller's factor. With scoreChange 3,
            // pointMultiple 2 and factor 1, the reported change is 6.
            s.scoreChange = e.scoreChange * ctx.pointMultiple * factor;
            s.goldChange = e.goldChange * ctx.goldMultiple * factor;
            // Totals are filled only for members the callback finds; without a callback or for an
            // absent member they are left as constructed.
            if (const auto* m = ctx.member ? ctx.member(e.memberId) : nullptr) {
                s.scoreTotal = m->Score + s.scoreChange;
                s.goldTotal = m->Gold + s.goldChange;
            }
            out.push_back(s);
        }
        return contract::buildScores(out);
    }
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        const ReportEntry& e = entries[std::size_t(i)];
        // Entry 0 with id 12 and change -5 gives "playerid1=12&point1=-5&". Gold changes are not
        // part of the text form.
        const QByteArray part = "playerid" + QByteArray::number(i + 1) + '=' +
                                QByteArray::number(qint64(e.memberId)) + "&point" +
                                QByteArray::number(i + 1) + '=' +
                                QByteArray::number(qint64(e.scoreChange)) + '&';
        // Stops at the first entry that would push the text plus one byte past the frame limit;
        // later entries are dropped even if they are shorter.
        if (1 + text.size() + part.size() > contract::kMaxFrame) break;
        text += part;
    }
    return contract::buildScoreReport(text);
}

std::vector<ReportEntry> readReportEntries(const QByteArray& bytes, int count) {
    std::vector<ReportEntry> out;
    // Counts only whole 24-byte records. A negative count reads nothing, and at most the
    // contract's entry limit is read.
    const int n = std::min<qsizetype>(
        {qsizetype(std::max(count, 0)), bytes.size() / 24, qsizetype(contract::kMaxScoreEntries)});
    for (int i = 0; i < n; ++i) {
        const char* p = bytes.constData() + i * 24;
        // Each record is read as member id, score change and gold change, little-endian at offsets
        // 0, 8 and 16.
        out.push_back({qFromLittleEndian<qint64>(p), qFromLittleEndian<qint64>(p + 8),
                       qFromLittleEndian<qint64>(p + 16)});
    }
    return out;
}

QByteArray summaryLine(const QByteArray& name, std::int64_t change, int card) {
    QByteArray padded = name;
    // Pads with spaces to 8 bytes, like "%-8s". Longer names are kept whole, and padding counts
    // bytes, so a GBK name of 3 characters (6 bytes) gets 2 spaces.
    if (padded.size() < 8) padded.append(8 - padded.size(), ' ');
    QByteArray value = QByteArray::number(qint64(change));
    // Only positive changes get "+". Zero prints as "0" and negatives carry their own "-".
    if (change > 0) value.prepend('+');
    QByteArray line = padded + ": " + value;
    // Card values 4 and 5 append a GBK tag to the score line; other card values add nothing.
    if (card == 4) line += platform::toGbk(QStringLiteral(" [双倍积分卡]"));
    if (card == 5) line += platform::toGbk(QStringLiteral(" [积分保护卡]"));
    return line;
}

ResultOutcome applyGameResult(const QByteArray& frame,
                              std::vector<contract::STRU_PLUGIN_USERINFO>& members,
                              const ResultContext& ctx) {
    // An unreadable frame yields a default outcome with applied false, and members are untouched.
    const auto scores = contract::readScores(frame);
    return scores ? applyGameResult(*scores, members, ctx) : ResultOutcome{};
}

ResultOutcome applyGameResult(const contract::Scores& scores,
                              std::vector<contract::STRU_PLUGIN_USERINFO>& members,
                              const ResultContext& ctx) {
    ResultOutcome r;
    // Kind 0 or an empty entry list changes nothing.
    if (scores.entries.empty() || scores.resultKind == 0) return r;
    r.kind = scores.resultKind;
    // Kind 2 is the only non-final kind. It is applied even when no currency is shown, but adds no
    // chat lines and does not end the game.
    const bool finalResult = r.kind != 2;
    const bool showScore = ctx.pointMultiple > 0;
    const bool showGold = ctx.goldMultiple > 0;
    if (finalResult && !showScore && !showGold) return r;

    // The GBK currency names go through UTF-16 so they can be formatted into the header, then back
    // to GBK.
    QByteArray scoreSummary =
        platform::toGbk(QStringLiteral("本局%1:").arg(platform::fromGbk(ctx.scoreName)));
    QByteArray goldSummary =
        platform::toGbk(QStringLiteral("本局%1:").arg(platform::fromGbk(ctx.goldName)));
    for (std::size_t i = 0; i < scores.entries.size(); ++i) {
        const contract::ScoreEntry& e = scores.entries[i];
        auto it = std::find_if(members.begin(), members.end(),
                               [&](const auto& m) { return m.UserId == e.memberId; });
        // Entries for members not in the list are skipped entirely: no totals, no id in ids and no
        // summary line.
        if (it == members.end()) continue;
        r.ids += '[' + QByteArray::number(qint64(e.memberId)) + ']';
        it->Score = e.scoreTotal;
        it->Gold = e.goldTotal;
        // Only kind 1 updates the tallies. A positive sum of score and gold change counts as a
        // win, zero as a draw and a negative sum as a loss.
        if (r.kind == 1) {
            const std::int64_t sum = e.scoreChange + e.goldChange;
            if (sum > 0)
                ++it->WinCount;
            else if (sum == 0)
                ++it->DrawCount;
            else
                ++it->LossCount;
        }
        // Hidden names are numbered by entry position, so the third entry shows as player 3 even
        // if earlier entries were skipped.
        const QByteArray name = ctx.namesHidden && it->UserId != ctx.ownId
                                    ? platform::toGbk(QStringLiteral("玩家 %1").arg(i + 1))
                                    : displayName(*it, ctx.ownId, false);
        // Lines are joined with '\r'; only the score line gets the card tag.
        scoreSummary += '\r' + summaryLine(name, e.scoreChange, e.card);
        goldSummary += '\r' + summaryLine(name, e.goldChange);
    }
    // Set once kind and entries pass the checks, even if no entry matched a present member.
    r.applied = true;
    r.report = true;
    if (finalResult) {
        if (ctx.wantResultText) {
            if (showScore) r.chatLines.push_back(scoreSummary);
            if (showGold) r.chatLines.push_back(goldSummary);
        }
        r.endGame = true;
    }
    return r;
}

}  // namespace velmora::plugin
