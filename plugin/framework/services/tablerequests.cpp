/*
 * Encodes and decodes the table's expel, kick, bank and watch-answer payloads, supplies their
 * caption lists, and decides whether closing the table needs a confirmation. Integers are written
 * little-endian 64-bit through le64. Reasons are cut to their maximum lengths before they go into
 * a frame.
 */
#include "plugin/framework/services/tablerequests.h"

#include <QtEndian>

#include "contract/PluginFrames.h"
#include "platform/codepage/codepage.h"
#include "plugin/framework/services/chatcompose.h"

namespace velmora::plugin {

namespace {
// The eight bytes of v, least significant first.
QByteArray le64(std::int64_t v) {
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(v, b.data());
    return b;
}
}  // namespace

// Requester at bytes 0 to 7, target at 8 to 15 and kind at 16, then the reason. readExpelRecord
// expects the reason's length at byte 17 and its text from byte 18.
QByteArray expelRecord(const ExpelRecord& r) {
    return le64(r.requester) + le64(r.target) + char(r.kind) +
           shortString(r.reason, kExpelReasonMax);
}

std::optional<ExpelRecord> readExpelRecord(const QByteArray& p) {
    // A payload shorter than the record size yields nothing.
    if (p.size() < kExpelRecordSize) return std::nullopt;
    ExpelRecord r;
    r.requester = qFromLittleEndian<qint64>(p.constData());
    r.target = qFromLittleEndian<qint64>(p.constData() + 8);
    r.kind = quint8(p[16]);
    // The length byte is capped at kExpelReasonMax. mid also returns fewer bytes when the payload
    // ends sooner.
    const int len = std::min<int>(quint8(p[17]), kExpelReasonMax);
    r.reason = p.mid(18, len);
    return r;
}

QByteArray expelFrame(std::int64_t ownId, const ExpelRecord& r) {
    return *contract::buildTableFrame(ownId, contract::SubCode::kExpel, expelRecord(r), false);
}

QStringList expelReasons() {
    return {QStringLiteral("防碍游戏的进行"), QStringLiteral("说话不文明"),
            QStringLiteral("恶意中伤他人"), QStringLiteral("有明显作弊嫌疑")};
}

QString defaultExpelReason() {
    return QStringLiteral("妨碍游戏进行");
}

QStringList kickReasons() {
    return {QStringLiteral("阻碍游戏"), QStringLiteral("说脏话"), QStringLiteral("有作弊嫌疑")};
}

// Kinds 1 and 2 get the 24-hour and permanent titles; every other kind gets the general title.
QString kickTitle(int kind) {
    switch (kind) {
        case 1:
            return QStringLiteral("请选择24小时踢出的原因");
        case 2:
            return QStringLiteral("请选择永久踢出的原因");
        default:
            return QStringLiteral("请选择踢出的原因");
    }
}

QByteArray kickFrame(int kind, std::int64_t target, const QByteArray& reason) {
    // The kick travels in the layout of frame 18: [1] value, [2..9] member, [10..13] n, [14..].
    contract::MatchRequest r;
    r.value = quint8(kind);
    r.memberId = target;
    // The reason is cut to kKickReasonMax bytes through the GBK-aware cut.
    r.data = platform::gbkCut(reason, kKickReasonMax);
    // A frame the builder rejects becomes an empty array.
    return contract::buildMatchRequest(r).value_or(QByteArray());
}

std::optional<QByteArray> bankRequestFrame(const QByteArray& text) {
    return contract::buildOpenAddress(text);
}

std::optional<QString> bankResultText(const QByteArray& p) {
    // Byte 0 is the operation, byte 1 the direction and byte 10 the result; shorter payloads give
    // nothing.
    if (p.size() < 11) return std::nullopt;
    const int op = quint8(p[0]), dir = quint8(p[1]), result = quint8(p[10]);
    // Results 2 to 8 give a fixed message whatever the operation.
    switch (result) {
        case 2:
            return QStringLiteral("对不起，您还没有启用保险箱功能。");
        case 3:
            return QStringLiteral("对不起，您没有权限。");
        case 4:
            return QStringLiteral("对不起，只有会员才有权限。");
        case 5:
            return QStringLiteral("对不起，您已经固定机器使用该功能，不能用其他机器。");
        case 6:
            return QStringLiteral("正在游戏中，不允许使用该功能。");
        case 7:
            return QStringLiteral("对不起，您输入的数量有误。");
        case 8:
            return QStringLiteral("对不起，密保答案不正确。");
        default:
            break;
    }
    // Operation 0 reports plain success or failure. Any other result gives an empty string rather
    // than nothing.
    if (op == 0) {
        if (result == 0) return QStringLiteral("请求成功。");
        if (result == 1) return QStringLiteral("请求失败。");
        return QString();
    }
    if (op == 1) {
        // For operation 1, direction 0 is a withdrawal and any other value a deposit. Other
        // operations, and results above 1 here, give an empty string.
        const QString what = dir == 0 ? QStringLiteral("取出") : QStringLiteral("存入");
        if (result == 0) return what + QStringLiteral("成功。");
        if (result == 1) return what + QStringLiteral("失败。");
    }
    return QString();
}

QByteArray watchAnswerPayload(std::int64_t onlooker, bool allowed) {
    // Nine bytes: the onlooker's id, then 1 when allowed or 0 when refused.
    return le64(onlooker) + char(allowed ? 1 : 0);
}

CloseDecision decideClose(const CloseContext& c) {
    // Onlookers, rooms that allow quitting at any time and tables not playing close without a
    // prompt; the second field is then empty.
    if (c.onlooker || c.canQuitAnytime || !c.playing) return {true, {}};
    const QString penalty = QStringLiteral("\r\n将会扣除您的%1或%2! ").arg(c.scoreName, c.goldName);
    if (c.matchRoom) return {false, QStringLiteral("比赛未结束，您确定要退出比赛吗？")};
    // With 3 of 5 required rounds played, the player is asked with the penalty warning; at 5 of 5
    // the table closes freely.
    if (c.matchAllowsLeaving) {
        if (c.roundsPlayed < c.roundsRequired) {
            return {false, QStringLiteral("您已经玩%1局,未玩满%2局,退出")
                                   .arg(c.roundsPlayed)
                                   .arg(c.roundsRequired) +
                               penalty};
        }
        return {true, {}};
    }
    return {false, QStringLiteral("游戏未结束,如果您现在退出,") + penalty};
}

}  // namespace velmora::plugin
