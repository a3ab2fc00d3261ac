#pragma once
// Where snapshots and recordings go and what they are called. A panel's title becomes part of a
// file name only after it is made safe: no folder separators, no control characters, no leading
// dots, at most 150 bytes in UTF-8, so a name never leaves its folder nor grows past a file
// name's limit. A name that exists gets a suffix, and files are created exclusively, so two
// snapshots taken in the same second never overwrite each other.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace velmora::video {

enum class MediaKind { Snapshot, Recording };

// "SnapShot" or "RecordFile".
QString mediaFolderName(MediaKind kind);

// True when `folder` exists or can be made and a file can be created in it.
bool isWritableFolder(const QString& folder);

// The default folder: "<program>/SnapShot" when it can be written, else
// "<documents>/SnapShot" (the same for "RecordFile"). Both arguments end in "/".
QString chooseDefaultFolder(MediaKind kind, const QString& programFolder,
                            const QString& documentsFolder,
                            const std::function<bool(const QString&)>& writable = isWritableFolder);

// The snapshot and recording folders of one control: a folder given by the host (created when
// missing; one that cannot be created, or an empty text, changes nothing), else the default.
class MediaFolders {
public:
    bool setFolder(MediaKind kind, const QString& path);
    // The folder to save into, without a trailing "/", created when missing.
    QString folder(MediaKind kind) const;
    bool hasCustomFolder(MediaKind kind) const;

private:
    QString m_snapshot, m_recording;
};

QString safeTitle(const QString& title);

// "<title>_<yyyy-MM-dd>_<NN>" and "<title>_<yyyy-MM-dd_HHmmss>_<NN>", random 0..99.
QString snapshotBaseName(const QString& title, const QDate& date, int random);
QString recordingBaseName(const QString& title, const QDateTime& time, int random);

// Tries "<folder>/<base>.<ext>", then "<base>_1.<ext>", "<base>_2.<ext>" ... until `create`
// answers Created (the file is now the caller's) or Failed; Exists moves on to the next name.
enum class CreateResult { Created, Exists, Failed };
std::optional<QString> createUniqueFile(const QString& folder, const QString& base,
                                        const QString& ext,
                                        const std::function<CreateResult(const QString&)>& create);

}  // namespace velmora::video
