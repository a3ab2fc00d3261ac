#pragma once
// Our own frame skins and default picture, drawn with QPainter: eight frame pieces (corners at
// their size, edges stretched) coloured by skin set, and a head-and-shoulders picture.

#include <QPainter>
#include <QPixmap>

#include "video/panels/panelstyle.h"

namespace velmora::video {

void paintSkinFrame(QPainter& p, const QRect& r, const PanelLayout& l, const PanelStyle& style);
QPixmap defaultPicture(QSize size);

}  // namespace velmora::video
