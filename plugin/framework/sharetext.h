#pragma once
// The share's fixed texts, and their filling. Texts inside the plug-in are GBK.

#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace velmora::plugin::text {

// Fills each "%s" of `format` with the next GBK argument, in order; the rest of the format is
// converted to GBK. Extra "%s" take nothing.
QByteArray fill(const QString& format, std::initializer_list<QByteArray> args);

inline const QString kT1 = QStringLiteral(u"\"%s\"进入房间%s");
inline const QString kT2 = QStringLiteral(u"\"%s\"进入房间");
inline const QString kT3 = QStringLiteral(u"\"%s\"正在旁观\"%s\"");
inline const QString kT4 = QStringLiteral(u"\"%s\"离开房间");
inline const QString kT5 = QStringLiteral(u"[管理员]\"%s\"离开房间");
inline const QString kT6 = QStringLiteral(u"玩家\"%s\"掉线%s");
inline const QString kS1 = QStringLiteral(u"\"%s\"已被管理员禁言");
inline const QString kS2 = QStringLiteral(u"\"%s\"已被管理员解除禁言");
inline const QString kWatching = QStringLiteral(u"(旁观)");
inline const QString kOffline = QStringLiteral(u"了");
inline const QString kBack = QStringLiteral(u"回来了");
inline const QString kGameStartLine = QStringLiteral(u"/==游戏开始==\\");
inline const QString kGameOverLine = QStringLiteral(u"\\==游戏结束==/");
inline const QString kWatchAnswer = QStringLiteral(u"您所看方位的玩家%s您旁观游戏!");
inline const QString kAllowed = QStringLiteral(u"允许");
inline const QString kNotAllowed = QStringLiteral(u"不允许");
inline const QString kWatchRefused =
    QStringLiteral(u"您所看方位的玩家不允许您旁观游戏(或此桌有人掉线不可旁观游戏)!");
inline const QString kHiddenName = QStringLiteral(u"****");

}  // namespace velmora::plugin::text
