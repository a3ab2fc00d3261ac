/*
 * Supplies the row texts for the size and level lists and keeps the chosen pair, emitting chosen()
 * only for a valid pair that differs from the current one.
 */
#include "video/panels/videoqualitymodel.h"

namespace velmora::video {

QStringList VideoQualityModel::sizeNames() {
    return {QStringLiteral("服务器设定"), QStringLiteral("160×120"), QStringLiteral("176×144"),
            QStringLiteral("320×240"),    QStringLiteral("352×288"), QStringLiteral("528×384"),
            QStringLiteral("640×480"),    QStringLiteral("704×576")};
}

QStringList VideoQualityModel::levelNames() {
    return {QStringLiteral("流畅"), QStringLiteral("标准"), QStringLiteral("清晰")};
}

void VideoQualityModel::choose(int sizeIndex, int level) {
    // The bounds follow kSizes and the Level enum, so choose(8, 0) or choose(0, 3) leaves the
    // choice unchanged and emits nothing.
    if (sizeIndex < 0 || sizeIndex >= kSizes || level < Smooth || level > Fine) return;
    // Repeating the current pair emits nothing, so listeners see each change once.
    if (sizeIndex == m_size && level == m_level) return;
    m_size = sizeIndex;
    m_level = level;
    emit chosen(m_size, m_level);
}

}  // namespace velmora::video
