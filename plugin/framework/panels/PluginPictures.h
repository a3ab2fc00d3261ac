#pragma once
// The plug-in window's own pictures (assets/images/plugin/), compiled into the panels library
// as resources under ":/plugin/".

#include <QPixmap>
#include <QString>

#include "plugin/framework/controls/ImageList.h"

namespace velmora::plugin {

QPixmap pluginPicture(const QString& name);  // "dialog.png"
TImageList pluginImages(const QString& name, QSize cell);

// The pictures the panels use by default.
TImageList emotionImages();      // 90 faces of 24 × 24
TImageList textButtonImages();   // 72 × 24, four states
TImageList closeButtonImages();  // 18 × 18, four states
QPixmap dialogPicture();         // nine-sliced at (32, 40), title band 26

}  // namespace velmora::plugin
