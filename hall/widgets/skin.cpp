/*
 * Loads the hall style sheet from the application folder, rewriting $SKIN/ to its skins folder,
 * and applies it only to forms whose class name starts with tfrm.
 */
#include "hall/widgets/skin.h"

#include <QFile>
#include <QMetaObject>
#include <QWidget>

#include "hall/foundation/hallcontext.h"

namespace velmora::hall {

QString LoadSkin(const QString& appPath) {
    QFile file(appPath + kSkinFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString sheet = QString::fromUtf8(file.readAll());
    sheet.replace(QStringLiteral("$SKIN/"), appPath + QStringLiteral("skins/"));
    return sheet;
}

void ApplySkin(QWidget* form) {
    static QString sheet;
    static QString loadedFor;
    const QString& appPath = HallContext::instance().AppPath;
    // Reloaded when AppPath changes, and again on each call while the last load came back empty.
    if (loadedFor != appPath || sheet.isEmpty()) {
        sheet = LoadSkin(appPath);
        loadedFor = appPath;
    }
    QString className = QString::fromLatin1(form->metaObject()->className());
    // Drops the namespace: a class name of velmora::hall::TfrmMain becomes TfrmMain, and an
    // unqualified name stays whole since lastIndexOf gives -1.
    className = className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
    if (className.left(4).compare(QLatin1String("tfrm"), Qt::CaseInsensitive) != 0) return;
    form->setStyleSheet(sheet);
}

}  // namespace velmora::hall
