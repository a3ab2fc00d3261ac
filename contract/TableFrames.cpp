/*
 * Builds and reads the remaining hall-plug-in frames: rights, member entry, seat, delay, chat
 * line, leave table and seat request. It also handles the payloads carried inside table frames for
 * mood, table notice and sync state. Fixed-size frames start as a zero buffer from idFrame with
 * the member id at 1..8. Values go through QtEndian little-endian helpers, and readers check the
 * kind, the length and the seat range before use. Length-prefixed texts are read with
 * readShortString, which checks the prefix against both a maximum and the bytes actually present.
 */
#include "TableFrames.h"

#include <QtEndian>

#include "platform/codepage/codepage.h"

namespace velmora::contract {
namespace {

// The caller must size b to at least off + sizeof(T) first.
template <typename T>
void put(QByteArray& b, qsizetype off, T v) {
    qToLittleEndian<T>(v, b.data() + off);
}

template <typename T>
T get(const QByteArray& b, qsizetype off) {
    return qFromLittleEndian<T>(b.constData() + off);
}

bool kindIs(const QByteArray& f, quint8 kind, qsizetype minLen) {
    return f.size() >= minLen && quint8(f[0]) == kind;
}

// Like the member-id frame, but the caller chooses the total size, so fields after byte 8 can be
// written in place.
QByteArray idFrame(quint8 kind, qint64 id, int size) {
    QByteArray f(size, '\0');
    f[0] = char(kind);
    put<qint64>(f, 1, id);
    return f;
}

}  // namespace

// Reads one length byte, then that many bytes. A prefix of 5 at offset 24 needs at least 30 bytes.
// A prefix over maxLength or past the end gives nothing.
std::optional<QByteArray> readShortString(const QByteArray& bytes, qsizetype offset,
                                          int maxLength) {
    if (offset < 0 || offset >= bytes.size()) return std::nullopt;
    const int n = quint8(bytes[offset]);
    if (n > maxLength || offset + 1 + n > bytes.size()) return std::nullopt;
    return bytes.mid(offset + 1, n);
}

QByteArray buildUserRights(qint64 memberId, quint8 rights) {
    QByteArray f = idFrame(FrameKind::kUserRights, memberId, 10);
    f[9] = char(rights);
    return f;
}

std::optional<UserRights> readUserRights(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserRights, 10)) return std::nullopt;
    return UserRights{get<qint64>(f, 1), quint8(f[9])};
}

// 309 bytes: the kind followed by the 308-byte record.
QByteArray buildUserEnter(const STRU_PLUGIN_USERINFO& member) {
    return QByteArray(1, char(FrameKind::kUserEnter)) + encodeUserInfo(member);
}

std::optional<STRU_PLUGIN_USERINFO> readUserEnter(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserEnter, 1 + kUserInfoSize)) return std::nullopt;
    auto member = decodeUserInfo(f, 1);
    // decodeUserInfo cannot fail after the size check; the seat index must also be below
    // kSeatCount.
    if (!member || member->SeatIndex >= kSeatCount) return std::nullopt;
    return member;
}

QByteArray buildUserSeat(const UserSeat& s) {
    QByteArray f = idFrame(FrameKind::kUserSeat, s.memberId, 12);
    f[9] = char(s.seat);
    f[10] = s.isPlayer ? 1 : 0;
    f[11] = s.applied ? 1 : 0;
    return f;
}

std::optional<UserSeat> readUserSeat(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserSeat, 12)) return std::nullopt;
    const quint8 seat = quint8(f[9]);
    // A seat outside 0..kSeatCount-1 rejects the whole frame.
    if (seat >= kSeatCount) return std::nullopt;
    return UserSeat{get<qint64>(f, 1), seat, f[10] != 0, f[11] != 0};
}

QByteArray buildUserDelay(qint64 memberId, qint32 delay) {
    QByteArray f = idFrame(FrameKind::kUserDelay, memberId, 13);
    put<qint32>(f, 9, delay);
    return f;
}

std::optional<UserDelay> readUserDelay(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserDelay, 13)) return std::nullopt;
    return UserDelay{get<qint64>(f, 1), get<qint32>(f, 9)};
}

// A 9-byte frame gives empty text. Otherwise up to kMaxChatLineText bytes after the id are kept,
// stopping at the first zero.
std::optional<ChatLine> readChatLine(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kChatLine, 9)) return std::nullopt;
    const QByteArray field = f.mid(9, kMaxChatLineText);
    const qsizetype zero = field.indexOf('\0');
    return ChatLine{get<qint64>(f, 1), zero < 0 ? field : field.left(zero)};
}

QByteArray buildLeaveTable(qint64 ownId) {
    return idFrame(FrameKind::kLeaveTable, ownId, kMemberIdFrame);
}

// Only 3 bytes, with no member id: the kind, the seat and 1 to sit down or 0 to stand up.
QByteArray buildSeatRequest(quint8 seat, bool sitDown) {
    QByteArray f(3, '\0');
    f[0] = char(FrameKind::kRequestSeat);
    f[1] = char(seat);
    f[2] = sitDown ? 1 : 0;
    return f;
}

// Three Int64 values at 0, 8 and 16, then a length byte at 24 and the GBK text from 25, cut to
// kMaxMoodText.
QByteArray buildMoodPayload(const Mood& m) {
    QByteArray p(kMoodPayload, '\0');
    put<qint64>(p, 0, m.addressee);
    put<qint64>(p, 8, m.sender);
    put<qint64>(p, 16, m.seat);
    const QByteArray text = platform::gbkCut(m.text, kMaxMoodText);
    p[24] = char(text.size());
    p.replace(25, text.size(), text);
    return p;
}

std::optional<Mood> readMoodPayload(const QByteArray& p) {
    if (p.size() < 25) return std::nullopt;
    const qint64 seat = get<qint64>(p, 16);
    // The seat is stored as an Int64 and must fall within 0..kSeatCount-1.
    if (seat < 0 || seat >= kSeatCount) return std::nullopt;
    const auto text = readShortString(p, 24, kMaxMoodText);
    if (!text) return std::nullopt;
    return Mood{get<qint64>(p, 0), get<qint64>(p, 8), seat, *text};
}

QByteArray buildTableNoticePayload(const TableNotice& n) {
    QByteArray p(9, '\0');
    put<qint32>(p, 0, n.first);
    put<qint32>(p, 4, n.second);
    p[8] = char(n.value);
    // Cutting to 255 bytes lets the length fit in the one byte that follows the 9-byte header.
    const QByteArray text = n.text.left(255);
    return p + char(text.size()) + text;
}

std::optional<TableNotice> readTableNoticePayload(const QByteArray& p) {
    if (p.size() < 10) return std::nullopt;
    const auto text = readShortString(p, 9, 255);
    if (!text) return std::nullopt;
    return TableNotice{get<qint32>(p, 0), get<qint32>(p, 4), quint8(p[8]), *text};
}

// Plain decimal text: seat 3 and flag 1 give "3,1".
QByteArray buildSyncStatePayload(int seat, int flag) {
    return QByteArray::number(seat) + ',' + QByteArray::number(flag);
}

std::optional<SyncState> readSyncStatePayload(const QByteArray& text) {
    // Anything of two bytes or fewer, such as "3,", is rejected.
    if (text.size() <= 2) return std::nullopt;
    SyncState s;
    const qsizetype comma = text.indexOf(',');
    if (comma < 0) return std::nullopt;
    bool ok = false;
    const int seat = text.left(comma).toInt(&ok);
    // A seat that does not parse as a number becomes 0, not a failure.
    s.seat = ok ? seat : 0;
    if (comma + 1 < text.size()) {
        const char c = text[comma + 1];
        // Only the first character after the comma counts, so "2,15" gives flag 1, and a non-digit
        // gives 0. With nothing after the comma, the flag keeps its default.
        s.flag = (c >= '0' && c <= '9') ? c - '0' : 0;
    }
    return s;
}

}  // namespace velmora::contract
