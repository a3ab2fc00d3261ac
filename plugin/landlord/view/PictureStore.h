#pragma once
// The table's pictures by resource name, loaded once from the plug-in's picture folder
// (games/landlord/ beside the plug-in): "<name>.png", or "<name>.gif" for animations.

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <vector>

namespace velmora::lord {

class PictureStore {
public:
    explicit PictureStore(QString folder);

    // The folder the plug-in's pictures live in below a program folder: "<dir>/games/landlord".
    static QString folderBeside(const QString& programDir);

    const QString& folder() const { return m_folder; }
    // Values, not references: the cache may grow under a caller that keeps one.
    // The picture, or a null image for a missing or unreadable file (logged once per name).
    QImage picture(const QString& name) const;
    bool has(const QString& name) const { return !picture(name).isNull(); }
    // Every frame of an animation ("<name>.gif"); empty when missing.
    std::vector<QImage> frames(const QString& name) const;

private:
    QString m_folder;
    mutable QHash<QString, QImage> m_cache;
    mutable QHash<QString, std::vector<QImage>> m_frames;
    mutable QSet<QString> m_reported;
};

}  // namespace velmora::lord
