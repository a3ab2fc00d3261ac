#pragma once
// The texts of the header score board and of the result panel.

#include <QString>
#include <array>
#include <cstdint>

namespace velmora::lord {

// "+5", "-5", "0": a sign before a non-zero value, then its absolute value.
QString signedScore(std::int64_t value);

struct ScoreRow {
    QString nickname;
    std::int64_t lastScore = 0, totalScore = 0, lastGold = 0, totalGold = 0;
};

// One row of the score board: the nickname cut to 12 characters, then the four changes.
std::array<QString, 5> scoreBoardTexts(const ScoreRow& row);
// The header: "昵称", "上一局", the score currency, "上一局", the gold currency.
std::array<QString, 5> scoreBoardHeader(const QString& scoreName, const QString& goldName);
// The score board's column x positions (header, rows) and row y.
inline constexpr std::array<int, 5> kBoardHeaderX{27, 87, 140, 191, 246};
inline constexpr std::array<int, 5> kBoardRowX{7, 90, 143, 195, 248};
inline int boardRowY(int seat) {
    return 24 + 17 * seat;
}

// The result panel's nickname column: the nickname padded to 12 characters ("%-12s").
QString resultNickname(const QString& nickname);
// The result panel's text of one entry, "%s%-9d%s%d": "+" for a change of zero or more, "-"
// otherwise, before the absolute value; the score change padded to 9, then the gold change.
QString resultText(std::int64_t scoreChange, std::int64_t goldChange);

}  // namespace velmora::lord
