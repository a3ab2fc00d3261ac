#include "view/ScoreBoard.h"

namespace velmora::lord {

QString signedScore(std::int64_t value) {
    if (value == 0) return QStringLiteral("0");
    // The absolute value of the most negative number does not fit: print its digits as text.
    const QString digits = value == INT64_MIN ? QStringLiteral("9223372036854775808")
                                              : QString::number(value < 0 ? -value : value);
    return (value > 0 ? QStringLiteral("+") : QStringLiteral("-")) + digits;
}

std::array<QString, 5> scoreBoardTexts(const ScoreRow& row) {
    return {row.nickname.left(12), signedScore(row.lastScore), signedScore(row.totalScore),
            signedScore(row.lastGold), signedScore(row.totalGold)};
}

std::array<QString, 5> scoreBoardHeader(const QString& scoreName, const QString& goldName) {
    return {QStringLiteral("昵称"), QStringLiteral("上一局"), scoreName, QStringLiteral("上一局"),
            goldName};
}

QString resultNickname(const QString& nickname) {
    return nickname.leftJustified(12, QLatin1Char(' '));
}

QString resultText(std::int64_t scoreChange, std::int64_t goldChange) {
    auto sign = [](std::int64_t v) { return v >= 0 ? QStringLiteral("+") : QStringLiteral("-"); };
    // The absolute value of the most negative change does not fit: it is written as unsigned.
    auto magnitude = [](std::int64_t v) {
        return QString::number(v < 0 ? 0 - static_cast<std::uint64_t>(v)
                                     : static_cast<std::uint64_t>(v));
    };
    return sign(scoreChange) + magnitude(scoreChange).leftJustified(9, QLatin1Char(' ')) +
           sign(goldChange) + magnitude(goldChange);
}

}  // namespace velmora::lord
