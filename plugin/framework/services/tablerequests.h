#pragma once
// Payloads and texts of the table services around members: the expel record, the
// administrator's kick, the bank request and its answer, the watch answer, and the close
// confirmation's decision. Texts are GBK bytes where they travel in frames.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace velmora::plugin {

inline constexpr int kExpelRecordSize = 58;
inline constexpr int kExpelReasonMax = 40;
inline constexpr int kKickReasonMax = 200;
inline constexpr int kBankRequestMax = 100;

struct ExpelRecord {
    std::int64_t requester = 0;
    std::int64_t target = 0;
    std::uint8_t kind = 0;  // 0 proposal or refused, 1 agreement or vote, 2 done
    QByteArray reason;      // GBK, at most 40 bytes
};

QByteArray expelRecord(const ExpelRecord& r);  // 58 bytes
// Nothing for a payload shorter than 58 bytes; the reason's length byte is checked.
std::optional<ExpelRecord> readExpelRecord(const QByteArray& payload);
QByteArray expelFrame(std::int64_t ownId, const ExpelRecord& r);  // 3/4

QStringList expelReasons();    // the four reasons of the vote
QString defaultExpelReason();  // "妨碍游戏进行"
QStringList kickReasons();     // the three reasons of a kick
QString kickTitle(int kind);   // by kind 0, 1, 2

// Frame 18: [1] kind, [2..9] target, [10..13] reason length, [14..] reason (at most 200
// bytes, cut on a character boundary).
QByteArray kickFrame(int kind, std::int64_t target, const QByteArray& reason);

// Frame 21 with the text after the kind byte (zero-padded to 100 bytes). Nothing when the text
// is longer than 100 bytes: an address cut short would be a different address.
std::optional<QByteArray> bankRequestFrame(const QByteArray& text);
// The text of a bank answer (3/21): P[0] operation, P[1] direction, P[10] result. Nothing for
// a payload shorter than 11 bytes.
std::optional<QString> bankResultText(const QByteArray& payload);

// 3/33 payload: [0..7] onlooker, [8] answer.
QByteArray watchAnswerPayload(std::int64_t onlooker, bool allowed);

// The close confirmation.
struct CloseContext {
    bool onlooker = false;
    bool canQuitAnytime = false;
    bool playing = false;
    bool matchRoom = false;
    bool matchAllowsLeaving = false;
    int roundsPlayed = 0;
    int roundsRequired = 0;
    QString scoreName = QStringLiteral("积分");
    QString goldName = QStringLiteral("金币");
};
struct CloseDecision {
    bool finalizeNow = false;  // leave at once
    QString text;              // otherwise ask with this text (title "警告", yes/no, 10 s)
};
CloseDecision decideClose(const CloseContext& c);

}  // namespace velmora::plugin
