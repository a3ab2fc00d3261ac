/*
 * Turns an outgoing chat line into a list of effects and builds the byte payloads of the admin
 * text and report frames. composeChat works through the line in order: the expelled check, the
 * duty notice, the "->" administrator path, action template expansion, the length cut, the word
 * filter, and finally the chat frame plus two local effects. The payload helpers join a
 * little-endian id with length-prefixed short strings, and every frame goes through tableFrame.
 */
#include "plugin/framework/services/chatcompose.h"

#include <QList>
#include <QtEndian>

#include "contract/PluginFrames.h"
#include "platform/codepage/codepage.h"
#include "plugin/framework/services/tablelists.h"

namespace velmora::plugin {

namespace {
using contract::SubCode::kAdminText;
using contract::SubCode::kChatText;
using contract::SubCode::kDutyNotice;
using contract::SubCode::kReport;

QByteArray tableFrame(std::int64_t ownId, quint8 sub, const QByteArray& payload) {
    // Every payload built here is bounded to fit; the fallback only guards a future mistake.
    return contract::buildTableFrame(ownId, sub, payload, false)
        .value_or(*contract::buildTableFrame(ownId, sub, {}, false));
}

// The id as 8 little-endian bytes, the [0..7] field of the admin and report payloads.
QByteArray int64Bytes(std::int64_t v) {
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(v, b.data());
    return b;
}

// Both texts are converted to GBK once, when statics are initialised, so they can be compared and
// sent as frame bytes.
const QByteArray kFilterRefused = platform::toGbk(QStringLiteral("非法词汇,请重新输入!"));
const QByteArray kEverybody = platform::toGbk(QStringLiteral("大家"));
}  // namespace

// A "%2" in the nickname is parked as 0x01 0x02 so the target replacement cannot touch it.
// Example: template "%1 waves at %2", nick "A%2", target "B" gives "\x07A%2 waves at B(A%2)".
QByteArray fillActionTemplate(const QByteArray& templ, const QByteArray& nickName,
                              const QByteArray& target) {
    static const QByteArray kHold("\x01\x02", 2);
    QByteArray nick = nickName;
    nick.replace("%2", kHold);
    QByteArray line = templ;
    line.replace("%1", nick);
    line.replace("%2", target);
    line.replace(kHold, "%2");
    return '\x07' + line + '(' + nickName + ')';
}

std::vector<ChatEffect> composeChat(const QByteArray& input, const ChatSendContext& ctx) {
    std::vector<ChatEffect> out;
    if (ctx.expelled) return out;
    // The duty notice goes out before anything else, even when the line is later refused or empty.
    if (ctx.ownRights != 0 && idListContains(ctx.dutyList, ctx.ownId)) {
        out.push_back({ChatEffect::SendFrame, tableFrame(ctx.ownId, kDutyNotice, {}), 0});
    }
    // The frame carries the text without "->", but the local line keeps it and uses kind 8.
    if (ctx.ownRights != 0 && input.startsWith("->")) {
        out.push_back({ChatEffect::SendFrame, adminTextFrame(ctx.ownId, input.mid(2)), 0});
        out.push_back({ChatEffect::ShowLine, input, 8});
        return out;
    }
    QByteArray text = input;
    // The first non-empty word ("&wave") selects the template, and the second word is the target,
    // "大家" when there is none.
    if (input.contains('&') && ctx.actionTemplate) {
        const QList<QByteArray> words = input.split(' ');
        QList<QByteArray> nonEmpty;
        for (const QByteArray& w : words) {
            if (!w.isEmpty()) nonEmpty.push_back(w);
        }
        const QByteArray templ =
            nonEmpty.isEmpty() ? QByteArray() : ctx.actionTemplate(nonEmpty[0]);
        if (!templ.isEmpty()) {
            QByteArray target = nonEmpty.size() > 1 ? nonEmpty[1] : kEverybody;
            // A target like "x<10234>" is resolved through displayName(10234); a target that does
            // not parse as an id keeps its '<'.
            const qsizetype open = target.indexOf('<');
            const qsizetype close = target.indexOf('>', open + 1);
            if (open >= 0 && close > open) {
                bool ok = false;
                const qint64 id = target.mid(open + 1, close - open - 1).toLongLong(&ok);
                if (ok && ctx.displayName) target = ctx.displayName(id);
            }
            QByteArray line;
            // An unresolved "<" target leaves the filled part empty, so only the typed input is
            // sent.
            if (!target.contains('<')) line = fillActionTemplate(templ, ctx.ownNickName, target);
            text = line + input;
        }
    }
    if (text.isEmpty()) return out;
    // The cut comes before the filter, so the filter judges exactly the bytes that would be sent.
    text = platform::gbkCut(text, kChatMaxBytes);
    if (ctx.allowed && !ctx.allowed(text)) {
        out.push_back({ChatEffect::ShowLine, kFilterRefused, 7});
        return out;
    }
    // The order matters: the frame is sent first, then OnChatText fires, then the line is added
    // locally.
    out.push_back({ChatEffect::SendFrame, tableFrame(ctx.ownId, kChatText, text), 0});
    out.push_back({ChatEffect::FireChatText, text, ctx.ownId});
    out.push_back({ChatEffect::AddChatLine, text, ctx.ownId});
    return out;
}

// For example, "abc" with maxChars 255 gives a 256-byte field: 3, 'a', 'b', 'c', then zeros. The
// length byte only holds counts up to 255.
QByteArray shortString(const QByteArray& text, int maxChars) {
    const QByteArray cut = platform::gbkCut(text, maxChars);
    QByteArray field(maxChars + 1, '\0');
    field[0] = char(cut.size());
    std::copy(cut.begin(), cut.end(), field.begin() + 1);
    return field;
}

QByteArray adminTextPayload(std::int64_t ownId, const QByteArray& text) {
    return int64Bytes(ownId) + shortString(text, kShortStringMax);
}

QByteArray reportPayload(std::int64_t id, const QByteArray& text1, const QByteArray& text2) {
    return int64Bytes(id) + shortString(text1, kShortStringMax) +
           shortString(text2, kShortStringMax);
}

QByteArray adminTextFrame(std::int64_t ownId, const QByteArray& text) {
    return tableFrame(ownId, kAdminText, adminTextPayload(ownId, text));
}

QByteArray sendReportFrame(std::int64_t ownId, std::int64_t id, const QByteArray& text1,
                           const QByteArray& text2) {
    // The first text keeps its 256-byte field so that the second starts at offset 264 as the
    // full layout has it; the second gets what is left of the 503-byte payload.
    constexpr int kSecondMax = contract::kMaxTablePayload - 8 - (kShortStringMax + 1) - 1;
    // The fields add up to 8 + (kShortStringMax + 1) + (kSecondMax + 1) = kMaxTablePayload.
    return tableFrame(
        ownId, kReport,
        int64Bytes(id) + shortString(text1, kShortStringMax) + shortString(text2, kSecondMax));
}

}  // namespace velmora::plugin
