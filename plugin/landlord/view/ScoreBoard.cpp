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

}  // namespace velmora::lord
