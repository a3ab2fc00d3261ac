/*
 * Turns the hall-plug-in records and frames into exact byte strings and back again. Every
 * multi-byte value is written and read one byte at a time, least significant byte first, so the
 * host's byte order never matters. Each builder sizes a zero-filled buffer, sets the kind byte at
 * 0 and writes fields at fixed offsets. Each reader first checks the kind and a minimum length
 * with kindIs, then checks any count or length it reads against the frame's real size before it
 * reads anything after it. The member record encoder is shared: the user list is built from it,
 * and the user list reader decodes it at each record offset.
 */
#include "PluginFrames.h"

#include <cstring>

#include "platform/codepage/codepage.h"

namespace velmora::contract {
namespace {

// Writes v little-endian at off. The unsigned copy makes the right shifts logical. The caller must
// already have sized b to at least off + sizeof(T).
template <typename T>
void put(QByteArray& b, qsizetype off, T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b[off + qsizetype(i)] = char((u >> (8 * i)) & 0xFF);
}

// Builds the value from the highest byte down, so the byte at off ends up least significant: bytes
// 34 12 read as quint16 give 0x1234.
template <typename T>
T get(const QByteArray& b, qsizetype off) {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        u = (u << 8) | static_cast<unsigned char>(b[off + qsizetype(i)]);
    return static_cast<T>(u);
}

// Copies exactly width bytes, including anything after a terminator, so src must hold at least
// width bytes.
void putText(QByteArray& b, qsizetype off, const char* src, qsizetype width) {
    for (qsizetype i = 0; i < width; ++i) b[off + i] = src[i];
}

// Zeroes the whole field first, so a shorter source is zero-padded and a longer one is cut to
// width.
void copyField(char* dst, qsizetype width, const QByteArray& src) {
    std::memset(dst, 0, size_t(width));
    std::memcpy(dst, src.constData(), size_t(std::min(width, src.size())));
}

// The size test runs before f[0] is read, so an empty frame is rejected rather than indexed.
bool kindIs(const QByteArray& f, quint8 kind, qsizetype minLen) {
    return f.size() >= minLen && quint8(f[0]) == kind;
}

// A 9-byte frame: the kind, then the id at bytes 1..8.
QByteArray idFrame(quint8 kind, qint64 id) {
    QByteArray f(kMemberIdFrame, '\0');
    f[0] = char(kind);
    put<qint64>(f, 1, id);
    return f;
}

}  // namespace

// Writes each field at the offsets the header's static_asserts fix, rather than copying the packed
// struct, so the 308 bytes come out little-endian on any host.
QByteArray encodeUserInfo(const STRU_PLUGIN_USERINFO& u) {
    QByteArray b(kUserInfoSize, '\0');
    put<qint64>(b, 0, u.UserId);
    putText(b, 8, u.NickName, kNickNameSize);
    put<quint16>(b, 32, u.FaceNum);
    put<qint32>(b, 34, u.NetDelay);
    put<qint64>(b, 38, u.Score);
    b[46] = char(u.SeatIndex);
    b[47] = char(u.IsPlayer);
    put<qint32>(b, 48, u.WinCount);
    put<qint32>(b, 52, u.LossCount);
    put<qint32>(b, 56, u.DrawCount);
    put<qint32>(b, 60, u.FleeCount);
    put<qint64>(b, 64, u.GameCoins);
    putText(b, 72, u.NameCopy, kNickNameSize);
    b[96] = char(u.Male);
    b[97] = char(u.Zero[0]);
    b[98] = char(u.Zero[1]);
    b[99] = char(u.Level);
    put<qint64>(b, 100, u.Gold);
    putText(b, 108, u.PhotoFile, kPhotoFileSize);
    return b;
}

// Takes its 308 bytes from offset, so a record at offset 5 needs b.size() of at least 313. A
// negative offset or a short tail gives nothing.
std::optional<STRU_PLUGIN_USERINFO> decodeUserInfo(const QByteArray& b, qsizetype offset) {
    if (offset < 0 || b.size() - offset < kUserInfoSize) return std::nullopt;
    const QByteArray r = b.mid(offset, kUserInfoSize);
    STRU_PLUGIN_USERINFO u{};
    u.UserId = get<qint64>(r, 0);
    std::memcpy(u.NickName, r.constData() + 8, kNickNameSize);
    u.FaceNum = get<quint16>(r, 32);
    u.NetDelay = get<qint32>(r, 34);
    u.Score = get<qint64>(r, 38);
    u.SeatIndex = quint8(r[46]);
    u.IsPlayer = quint8(r[47]);
    u.WinCount = get<qint32>(r, 48);
    u.LossCount = get<qint32>(r, 52);
    u.DrawCount = get<qint32>(r, 56);
    u.FleeCount = get<qint32>(r, 60);
    u.GameCoins = get<qint64>(r, 64);
    std::memcpy(u.NameCopy, r.constData() + 72, kNickNameSize);
    u.Male = quint8(r[96]);
    u.Zero[0] = quint8(r[97]);
    u.Zero[1] = quint8(r[98]);
    u.Level = quint8(r[99]);
    u.Gold = get<qint64>(r, 100);
    std::memcpy(u.PhotoFile, r.constData() + 108, kPhotoFileSize);
    return u;
}

// Both name fields get the same GBK bytes, cut to 24. Zero[0] and Zero[1] stay 0 from the
// value-initialisation.
STRU_PLUGIN_USERINFO makePluginUserInfo(const RoomMemberFields& m) {
    STRU_PLUGIN_USERINFO u{};
    u.UserId = m.userId;
    const QByteArray name = platform::gbkCut(platform::toGbk(m.userName), kNickNameSize);
    copyField(u.NickName, kNickNameSize, name);
    u.FaceNum = quint16(m.faceNum);
    u.NetDelay = m.speed;
    u.Score = m.point;
    // A 1-based seat 1 becomes SeatIndex 0.
    u.SeatIndex = quint8(m.seat - 1);
    // Only status 2 (watching) marks an onlooker; every other status counts as a seated player.
    u.IsPlayer = m.status == 2 ? 0 : 1;
    u.WinCount = qint32(m.winCount);  // low 32 bits
    u.LossCount = qint32(m.lossCount);
    u.DrawCount = qint32(m.peaceCount);
    u.FleeCount = qint32(m.fleeCount);
    u.GameCoins = m.gold;
    copyField(u.NameCopy, kNickNameSize, name);
    // Any value other than exactly "女" gives 1, including an empty sex.
    u.Male = m.sex == QStringLiteral("女") ? 0 : 1;
    // Keeps only the low byte: level 300 gives 44.
    u.Level = quint8(m.level & 0xFF);
    u.Gold = m.gold;
    copyField(u.PhotoFile, kPhotoFileSize,
              platform::gbkCut(platform::toGbk(m.photoFile), kPhotoFileSize));
    return u;
}

// 113 bytes: 13 header bytes plus room for 100 bytes of rules.
QByteArray buildRoomSettings(const RoomSettings& s) {
    QByteArray f(kRoomSettingsFrame, '\0');
    f[0] = char(FrameKind::kRoomSettings);
    put<qint32>(f, 1, s.pointMultiple);
    put<qint32>(f, 5, s.goldMultiple);
    f[9] = s.hideTables ? 1 : 0;
    f[10] = s.showUserInfo ? 1 : 0;
    f[11] = s.allowChat ? 1 : 0;
    const QByteArray rules = platform::gbkCut(s.rules, kMaxRulesText);
    // The length byte at 12 holds at most 100, because gbkCut limits rules to kMaxRulesText.
    f[12] = char(rules.size());
    // Replacing n zero bytes with n bytes of text keeps the frame at 113 bytes.
    f.replace(13, rules.size(), rules);
    return f;
}

// Thirteen bytes cover the fixed fields and the length byte. The frame may be shorter than 113 as
// long as the stated text fits.
std::optional<RoomSettings> readRoomSettings(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kRoomSettings, 13)) return std::nullopt;
    RoomSettings s;
    s.pointMultiple = get<qint32>(f, 1);
    s.goldMultiple = get<qint32>(f, 5);
    s.hideTables = f[9] != 0;
    s.showUserInfo = f[10] != 0;
    s.allowChat = f[11] != 0;
    const int n = quint8(f[12]);
    if (n > kMaxRulesText || 13 + n > f.size()) return std::nullopt;
    s.rules = f.mid(13, n);
    return s;
}

// Members past the 20th are dropped. For example, 3 members give 5 + 3 * 308 = 929 bytes.
QByteArray buildUserList(const std::vector<STRU_PLUGIN_USERINFO>& members) {
    const int n = int(std::min<std::size_t>(members.size(), kMaxListMembers));
    QByteArray f(5, '\0');
    f[0] = char(FrameKind::kUserList);
    put<qint32>(f, 1, n);
    for (int i = 0; i < n; ++i) f += encodeUserInfo(members[std::size_t(i)]);
    return f;
}

// Extra bytes after the last record are ignored.
std::optional<std::vector<STRU_PLUGIN_USERINFO>> readUserList(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserList, 5)) return std::nullopt;
    const qint32 n = get<qint32>(f, 1);
    // The multiplication is done in qsizetype, and n is already known to be 0..20, so the length
    // check cannot overflow.
    if (n < 0 || n > kMaxListMembers || f.size() < 5 + qsizetype(n) * kUserInfoSize)
        return std::nullopt;
    std::vector<STRU_PLUGIN_USERINFO> out;
    out.reserve(std::size_t(n));
    for (qint32 i = 0; i < n; ++i)
        out.push_back(*decodeUserInfo(f, 5 + qsizetype(i) * kUserInfoSize));
    return out;
}

// Byte 17 is left 0; readAdministrator returns it as value.
QByteArray buildAdministrator(qint64 playerId, qint64 adminId) {
    QByteArray f(kAdministratorFrame, '\0');
    f[0] = char(FrameKind::kAdministrator);
    put<qint64>(f, 1, playerId);
    put<qint64>(f, 9, adminId);
    return f;
}

std::optional<Administrator> readAdministrator(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kAdministrator, kAdministratorFrame)) return std::nullopt;
    return Administrator{get<qint64>(f, 1), get<qint64>(f, 9), quint8(f[17])};
}

QByteArray buildMemberLeft(qint64 memberId) {
    return idFrame(FrameKind::kUserLeave, memberId);
}

std::optional<qint64> readMemberLeft(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserLeave, kMemberIdFrame)) return std::nullopt;
    return get<qint64>(f, 1);
}

QByteArray buildOffline(qint64 memberId, bool offline) {
    QByteArray f(kOfflineFrame, '\0');
    f[0] = char(FrameKind::kUserOffline);
    put<qint64>(f, 1, memberId);
    f[9] = offline ? 1 : 0;
    return f;
}

std::optional<OfflineFlag> readOffline(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kUserOffline, kOfflineFrame)) return std::nullopt;
    return OfflineFlag{get<qint64>(f, 1), f[9] != 0};
}

// 222 bytes, which is the 22-byte header plus 200 text bytes. Byte 1, both integers and the text
// length at 18 stay 0, so the reader gets empty text and isMatchRequestEcho answers false.
QByteArray buildGameStart(qint64 adminId) {
    QByteArray f(kGameStartFrame, '\0');
    f[0] = char(FrameKind::kMatchHost);
    put<qint64>(f, 2, adminId);
    return f;
}

// Requires the 14-byte frame-18 header. The length n at 10 must fit in r, and the echo must stay
// within 513 bytes, so n is at most 491.
std::optional<QByteArray> buildMatchHostEcho(const QByteArray& r) {
    if (!kindIs(r, FrameKind::kMatchRequest, 14)) return std::nullopt;
    const qint32 n = get<qint32>(r, 10);
    if (n < 0 || n > r.size() - 14 || kMatchHostHeader + n > kMaxFrame) return std::nullopt;
    QByteArray f(kMatchHostHeader, '\0');
    f[0] = char(FrameKind::kMatchHost);
    f[1] = r[1];
    // The member bytes 2..9 go in twice. Read at 10 and 14 as two qint32 values, the second copy
    // gives the low and high halves of the id, and isMatchRequestEcho compares them against the
    // id.
    f.replace(2, 8, r.mid(2, 8));
    f.replace(10, 8, r.mid(2, 8));
    put<qint32>(f, 18, n);
    f += r.mid(14, n);
    return f;
}

// Bytes after the n text bytes, such as the zero padding of a game start, are ignored.
std::optional<MatchHost> readMatchHost(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kMatchHost, kMatchHostHeader)) return std::nullopt;
    const qint32 n = get<qint32>(f, 18);
    if (n < 0 || n > f.size() - kMatchHostHeader) return std::nullopt;
    return MatchHost{quint8(f[1]), get<qint64>(f, 2), get<qint32>(f, 10), get<qint32>(f, 14),
                     f.mid(kMatchHostHeader, n)};
}

// The casts to quint32 stop a negative low half from sign-extending over the high half. For id
// 0x0000000200000005, first is 5 and second is 2, and they recombine to the id.
bool isMatchRequestEcho(const MatchHost& m) {
    const auto low = static_cast<quint32>(m.first);
    const auto high = static_cast<quint32>(m.second);
    return m.memberId != 0 && (quint64(high) << 32 | low) == quint64(m.memberId);
}

// Byte 1 is always 1. Entries past the 10th are dropped, so 2 entries give 6 + 2 * 44 = 94 bytes.
QByteArray buildScores(const std::vector<ScoreEntry>& entries) {
    const int n = int(std::min<std::size_t>(entries.size(), kMaxScoreEntries));
    QByteArray f(6 + n * kScoreEntrySize, '\0');
    f[0] = char(FrameKind::kScores);
    f[1] = 1;
    put<qint32>(f, 2, n);
    for (int i = 0; i < n; ++i) {
        const ScoreEntry& e = entries[std::size_t(i)];
        // Each 44-byte entry holds five Int64 values at offsets 0, 8, 16, 24 and 32, then the card
        // as an Int32 at 40.
        const qsizetype o = 6 + qsizetype(i) * kScoreEntrySize;
        put<qint64>(f, o, e.memberId);
        put<qint64>(f, o + 8, e.scoreChange);
        put<qint64>(f, o + 16, e.scoreTotal);
        put<qint64>(f, o + 24, e.goldChange);
        put<qint64>(f, o + 32, e.goldTotal);
        put<qint32>(f, o + 40, e.card);
    }
    return f;
}

std::optional<Scores> readScores(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kScores, 6)) return std::nullopt;
    const qint32 n = get<qint32>(f, 2);
    // n is limited to 0..10 before it is multiplied, and bytes past the last entry are ignored.
    if (n < 0 || n > kMaxScoreEntries || f.size() < 6 + qsizetype(n) * kScoreEntrySize)
        return std::nullopt;
    Scores s;
    s.resultKind = quint8(f[1]);
    for (qint32 i = 0; i < n; ++i) {
        const qsizetype o = 6 + qsizetype(i) * kScoreEntrySize;
        s.entries.push_back({get<qint64>(f, o), get<qint64>(f, o + 8), get<qint64>(f, o + 16),
                             get<qint64>(f, o + 24), get<qint64>(f, o + 32),
                             get<qint32>(f, o + 40)});
    }
    return s;
}

std::optional<QByteArray> buildTableFrame(qint64 memberId, quint8 subCode,
                                          const QByteArray& payload, bool fullBuffer) {
    // A payload within the 503-byte limit keeps header plus payload at no more than 513, so the
    // padding count below is never negative.
    if (payload.size() > kMaxTablePayload) return std::nullopt;
    QByteArray f(kTableHeader, '\0');
    f[0] = char(FrameKind::kTable);
    put<qint64>(f, 1, memberId);
    f[9] = char(subCode);
    f += payload;
    if (fullBuffer) f.append(kMaxFrame - f.size(), '\0');
    return f;
}

std::optional<TableFrame> readTableFrame(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kTable, kTableHeader)) return std::nullopt;
    // The payload is everything after the header, including any zero padding from a full buffer;
    // tableText trims that.
    return TableFrame{get<qint64>(f, 1), quint8(f[9]), f.mid(kTableHeader)};
}

QByteArray tableText(const QByteArray& payload) {
    const QByteArray head = payload.left(kMaxTablePayload);
    const qsizetype zero = head.indexOf('\0');
    return zero < 0 ? head : head.left(zero);
}

// An empty payload always passes the length check, so the optional is always set.
QByteArray buildReady(qint64 memberId) {
    return *buildTableFrame(memberId, SubCode::kReady, {}, true);
}

QByteArray buildGameOver(qint64 memberId) {
    return *buildTableFrame(memberId, SubCode::kGameOver, {}, true);
}

// gbkCut limits the text to 503 bytes, which keeps buildTableFrame from refusing it.
QByteArray buildTableChat(qint64 memberId, const QString& text) {
    return *buildTableFrame(memberId, SubCode::kChatText,
                            platform::gbkCut(platform::toGbk(text), kMaxTablePayload), true);
}

QByteArray buildShout(qint64 playerId, const QString& text) {
    QString cut = text.left(kMaxShoutChars);
    // When the cut ends on the first half of a surrogate pair, that half is dropped so no pair is
    // split. The check only matters when the text reached the 250-unit limit.
    if (cut.size() == kMaxShoutChars && cut.back().isHighSurrogate()) cut.chop(1);
    return *buildTableFrame(playerId, SubCode::kBroadcastText,
                            platform::gbkCut(platform::toGbk(cut), kMaxTablePayload), true);
}

std::optional<QByteArray> buildBroadcast40(const QByteArray& message, qint64 memberId) {
    if (message.isEmpty()) return std::nullopt;
    // Always a full 513-byte zero buffer, whatever the message's length.
    QByteArray f(kMaxFrame, '\0');
    f[0] = message[0];
    put<qint64>(f, 1, memberId);
    f[9] = message.size() > 1 ? message[1] : '\0';
    return f;
}

QByteArray buildRefreshUsers(qint64 ownId) {
    return idFrame(FrameKind::kRefreshUsers, ownId);
}

QByteArray buildShoutDialog(qint64 ownId) {
    return idFrame(FrameKind::kShoutDialog, ownId);
}

// At most 512 text bytes, so the frame stays within 513.
QByteArray buildScoreReport(const QByteArray& text) {
    QByteArray f(1, char(FrameKind::kScores));
    return f + text.left(kMaxFrame - 1);
}

std::optional<QByteArray> readScoreReport(const QByteArray& f) {
    // A minimum of 2 rejects a report with no text.
    if (!kindIs(f, FrameKind::kScores, 2)) return std::nullopt;
    return f.mid(1);
}

std::optional<QByteArray> buildOpenAddress(const QByteArray& address) {
    if (address.size() > kMaxAddressText) return std::nullopt;
    // Always 101 bytes. Replacing the same number of bytes keeps that size, and the rest of the
    // field stays zero.
    QByteArray f(1 + kMaxAddressText, '\0');
    f[0] = char(FrameKind::kOpenAddress);
    f.replace(1, address.size(), address);
    return f;
}

// Reads at most 100 bytes after the kind and stops at the first zero. A field that starts with a
// zero gives nothing.
std::optional<QByteArray> readOpenAddress(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kOpenAddress, 2)) return std::nullopt;
    const QByteArray field = f.mid(1, kMaxAddressText);
    const qsizetype zero = field.indexOf('\0');
    const QByteArray text = zero < 0 ? field : field.left(zero);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QByteArray> buildMatchRequest(const MatchRequest& r) {
    // The text length n is written at 10 and the data follows at 14, which is the layout
    // buildMatchHostEcho and readMatchRequest expect.
    if (14 + r.data.size() > kMaxFrame) return std::nullopt;
    QByteArray f(14, '\0');
    f[0] = char(FrameKind::kMatchRequest);
    f[1] = char(r.value);
    put<qint64>(f, 2, r.memberId);
    put<qint32>(f, 10, qint32(r.data.size()));
    return f + r.data;
}

std::optional<MatchRequest> readMatchRequest(const QByteArray& f) {
    if (!kindIs(f, FrameKind::kMatchRequest, 14)) return std::nullopt;
    const qint32 n = get<qint32>(f, 10);
    // n must fit in the bytes after the header; bytes beyond n are ignored.
    if (n < 0 || n > f.size() - 14) return std::nullopt;
    return MatchRequest{quint8(f[1]), get<qint64>(f, 2), f.mid(14, n)};
}

}  // namespace velmora::contract
