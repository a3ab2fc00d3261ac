#pragma once
// Builders and readers of the frames the plug-ins of one table exchange among themselves, and
// of the member frames the share reads beside those of PluginFrames.h (kinds 8, 10, 14, 30, 31
// and the payloads of table frames). Readers check every length, count, seat and text length
// against the bytes they are given and answer nothing for a frame that does not hold what it
// claims; they never read past the frame.

#include <QByteArray>
#include <optional>

#include "contract/PluginFrames.h"

namespace velmora::contract {

inline constexpr int kSeatCount = 10;
inline constexpr int kMoodPayload = 45;
inline constexpr int kMaxMoodText = 20;
inline constexpr int kMaxChatLineText = 200;
inline constexpr int kToSelfPayload = 61;

// A short string: one length byte and that many bytes. Nothing when the length byte is missing,
// the length exceeds `maxLength` or the bytes run past the end.
std::optional<QByteArray> readShortString(const QByteArray& bytes, qsizetype offset, int maxLength);

// Kind 8: [1..8] id, [9] rights (10 bytes).
struct UserRights {
    qint64 memberId = 0;
    quint8 rights = 0;
};
QByteArray buildUserRights(qint64 memberId, quint8 rights);
std::optional<UserRights> readUserRights(const QByteArray& frame);

// Kind 10: one member record (309 bytes). Nothing when the seat index is not 0..9.
QByteArray buildUserEnter(const STRU_PLUGIN_USERINFO& member);
std::optional<STRU_PLUGIN_USERINFO> readUserEnter(const QByteArray& frame);

// Kind 14: [1..8] id, [9] seat, [10] is-player, [11] applied (12 bytes). Seat 0..9.
struct UserSeat {
    qint64 memberId = 0;
    quint8 seat = 0;
    bool isPlayer = false;
    bool applied = false;
};
QByteArray buildUserSeat(const UserSeat& s);
std::optional<UserSeat> readUserSeat(const QByteArray& frame);

// Kind 30: [1..8] id, [9..12] delay (13 bytes).
struct UserDelay {
    qint64 memberId = 0;
    qint32 delay = 0;
};
QByteArray buildUserDelay(qint64 memberId, qint32 delay);
std::optional<UserDelay> readUserDelay(const QByteArray& frame);

// Kind 31: [1..8] sender, [9..] text up to its first zero byte, at most 200 bytes.
struct ChatLine {
    qint64 senderId = 0;
    QByteArray text;
};
std::optional<ChatLine> readChatLine(const QByteArray& frame);

// Kind 11 (leave the table) and kind 13 (seat request: [1] seat, [2] 1 sit down, 0 stand up).
QByteArray buildLeaveTable(qint64 ownId);
QByteArray buildSeatRequest(quint8 seat, bool sitDown);

// 3/112 payload, 45 bytes: [0..7] addressee, [8..15] sender, [16..23] seat (below 256),
// [24..44] short string of at most 20 bytes.
struct Mood {
    qint64 addressee = 0;
    qint64 sender = 0;
    qint64 seat = 0;
    QByteArray text;
};
// The text is cut to 20 bytes at a character boundary.
QByteArray buildMoodPayload(const Mood& mood);
// Nothing when the payload is short, the seat is outside 0..9 or the text length lies.
std::optional<Mood> readMoodPayload(const QByteArray& payload);

// 3/82 payload: [0..3] and [4..7] two integers, [8] a byte, [9..] a short string.
struct TableNotice {
    qint32 first = 0;
    qint32 second = 0;
    quint8 value = 0;
    QByteArray text;
};
QByteArray buildTableNoticePayload(const TableNotice& notice);
std::optional<TableNotice> readTableNoticePayload(const QByteArray& payload);

// 3/52 payload: "%d,%d" (seat, flag).
QByteArray buildSyncStatePayload(int seat, int flag);
// The reading of the receiver: when the text is longer than 2 characters, seat is the number
// before the first comma and flag the single character after it (both 0 when they do not read
// as numbers). Nothing for a shorter text or one without a comma.
struct SyncState {
    int seat = 0;
    int flag = 0;
};
std::optional<SyncState> readSyncStatePayload(const QByteArray& text);

}  // namespace velmora::contract
