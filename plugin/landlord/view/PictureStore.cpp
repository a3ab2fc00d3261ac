/*
 * Loads pictures and animation frames from one folder and keeps each in a cache by name, so each
 * name is read at most once. A missing file is cached too, as a null image or an empty frame list,
 * so it is neither read nor warned about again.
 */
#include "view/PictureStore.h"

#include <QDir>
#include <QImageReader>
#include <QLoggingCategory>

namespace velmora::lord {

Q_LOGGING_CATEGORY(lcPictures, "velmora.lord.pictures")

PictureStore::PictureStore(QString folder) : m_folder(std::move(folder)) {}

QString PictureStore::folderBeside(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("games/landlord"));
}

QImage PictureStore::picture(const QString& name) const {
    auto it = m_cache.find(name);
    if (it != m_cache.end()) return *it;
    QImage image(QDir(m_folder).filePath(name + QStringLiteral(".png")));
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else if (!m_reported.contains(name)) {
        // m_reported keeps the warning to once per name.
        m_reported.insert(name);
        qCWarning(lcPictures) << "missing picture" << name << "in" << m_folder;
    }
    // The null image of a missing file is cached as well, so later calls do not try the disk
    // again.
    return *m_cache.insert(name, image);
}

std::vector<QImage> PictureStore::frames(const QString& name) const {
    auto it = m_frames.find(name);
    if (it != m_frames.end()) return *it;
    std::vector<QImage> list;
    QImageReader reader(QDir(m_folder).filePath(name + QStringLiteral(".gif")));
    // A hostile or broken file ends the list early; the frame count is bounded.
    for (int i = 0; i < 256 && reader.canRead(); ++i) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        list.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // The empty list is cached below, so this warning comes once per name.
    if (list.empty()) qCWarning(lcPictures) << "missing animation" << name << "in" << m_folder;
    return *m_frames.insert(name, std::move(list));
}

}  // namespace velmora::lord
