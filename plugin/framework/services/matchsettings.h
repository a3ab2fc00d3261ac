#pragma once
// The room and match settings the game view keeps (RoomSettings, a 128-byte block, and the
// match table), read from the peer messages 3/17 whose first byte is 255, and the tip text of
// those whose first byte is 254. Every read is checked against the payload: a table entry that
// does not fit whole is not read, and short-string lengths are bounded by their fields.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::plugin {

inline constexpr int kRoomSettingsSize = 128;
inline constexpr int kMatchEntrySize = 67;
inline constexpr int kMaxMatchEntries = 20;
inline constexpr std::uint8_t kPeerTip = 254;
inline constexpr std::uint8_t kPeerMatchSettings = 255;

struct MatchEntry {
    std::int64_t memberId = 0;
    QByteArray name;  // GBK, up to its first zero, at most 24 bytes
    bool finished = false;
    std::int32_t roundsPlayed = 0;
    QByteArray raw;  // the whole 67 bytes, for the game
};

class MatchSettings {
public:
    MatchSettings();

    // Back to the defaults: header 1, 0, 1, 0, 0; PointMultiple 1; everything else 0.
    void reset();

    // A 3/17 payload with byte 0 = 255. False (nothing changes) when the payload is shorter than
    // the settings block; the table is replaced only when its count is within 0..20.
    bool apply(const QByteArray& payload);
    // Frame 20: only these three flags and the two multiples are stored.
    void applyRoomSettings(std::int32_t pointMultiple, std::int32_t goldMultiple, bool matchRoom,
                           bool hideUserInfo, bool chatOff);

    std::int32_t requiredRounds() const { return int32At(0); }
    std::int32_t pointMultiple() const { return int32At(4); }
    std::int32_t goldMultiple() const { return int32At(8); }
    std::int32_t minPlayerCount() const { return int32At(32); }
    bool matchRoom() const { return m_block[40] != 0; }
    bool hideUserInfo() const { return m_block[41] != 0; }
    bool chatOff() const { return m_block[42] != 0; }
    bool leaveAllowed() const { return m_block[44] != 0; }
    QString gameCoinName() const;  // "游戏币" when empty
    QString goldName() const;      // "金币" when empty
    QString scoreName() const;     // "积分" when empty

    const std::array<std::int32_t, 4>& header() const { return m_header; }
    std::uint8_t headerByte() const { return m_headerByte; }
    std::uint8_t flag2() const { return m_flag2; }
    const std::vector<MatchEntry>& table() const { return m_table; }

    bool contains(std::int64_t id) const { return find(id) != nullptr; }
    QByteArray matchName(std::int64_t id) const;  // empty when absent
    std::int32_t roundsPlayed(std::int64_t id) const;
    int unfinishedCount() const;
    bool mayLeaveMatch(std::int64_t id) const;

private:
    std::int32_t int32At(int offset) const;
    QString shortStringAt(int offset, int maxChars, const char* fallback) const;
    const MatchEntry* find(std::int64_t id) const;

    std::array<std::uint8_t, kRoomSettingsSize> m_block{};
    std::array<std::int32_t, 4> m_header{};
    std::uint8_t m_headerByte = 0;
    std::uint8_t m_flag2 = 0;
    std::vector<MatchEntry> m_table;
};

// A tip (3/17, byte 0 = 254): the text after the first byte, up to its first zero, at most 500
// bytes and never past the payload. Nothing for another kind of payload.
std::optional<QByteArray> readTipText(const QByteArray& payload);

}  // namespace velmora::plugin
