/*
 * Loads the plug-in's pictures from the ":/plugin/" resources and slices the emotion and button
 * strips into image lists with fixed cell sizes.
 */
#include "plugin/framework/panels/PluginPictures.h"

// Q_INIT_RESOURCE has to be called outside any namespace, so it lives in this file-scope function.
static void initPluginResources() {
    Q_INIT_RESOURCE(pluginui);
}

namespace velmora::plugin {

QPixmap pluginPicture(const QString& name) {
    // The function-local static registers the resources once, on first use, before any path is
    // loaded.
    static const bool once = [] {
        initPluginResources();
        return true;
    }();
    (void)once;
    return QPixmap(QStringLiteral(":/plugin/") + name);
}

TImageList pluginImages(const QString& name, QSize cell) {
    return TImageList(pluginPicture(name), cell);
}

TImageList emotionImages() {
    return pluginImages(QStringLiteral("emotions.png"), QSize(24, 24));
}
TImageList textButtonImages() {
    return pluginImages(QStringLiteral("btn_text.png"), QSize(72, 24));
}
TImageList closeButtonImages() {
    return pluginImages(QStringLiteral("btn_close.png"), QSize(18, 18));
}
QPixmap dialogPicture() {
    return pluginPicture(QStringLiteral("dialog.png"));
}

}  // namespace velmora::plugin
