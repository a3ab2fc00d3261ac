/*
 * Builds the folders and file names for snapshots and recordings. safeTitle cleans a panel title,
 * the base-name functions add a date or time and a two-digit number, and createUniqueFile tries
 * suffixed names through a caller-supplied create function until one is made. MediaFolders keeps a
 * host-given folder for each kind and otherwise falls back to chooseDefaultFolder, which prefers
 * the program folder when the writable probe passes and else uses the documents folder.
 * withoutSlash normalises each folder so that names are joined with exactly one "/".
 */
#include "video/record/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/shell/shellpaths.h"

namespace velmora::video {

namespace {
constexpr int kMaxTitleUtf8 = 150;
// createUniqueFile tries the bare name and then _1 to _9999 before it gives up with nullopt.
constexpr int kMaxSuffix = 10000;

QString withoutSlash(QString path) {
    // cleanPath already collapses "//" and drops a trailing "/". The size > 1 check keeps the root
    // "/" intact.
    path = QDir::cleanPath(path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}
}  // namespace

QString mediaFolderName(MediaKind kind) {
    return kind == MediaKind::Snapshot ? QStringLiteral("SnapShot") : QStringLiteral("RecordFile");
}

bool isWritableFolder(const QString& folder) {
    // mkpath also succeeds when the folder already exists. It fails when a path component is a
    // file.
    if (!QDir().mkpath(folder)) return false;
    // The XXXXXX is replaced with unique characters, and the probe file is removed when it goes
    // out of scope, so the check leaves nothing behind.
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    return probe.open();
}

QString chooseDefaultFolder(MediaKind kind, const QString& programFolder,
                            const QString& documentsFolder,
                            const std::function<bool(const QString&)>& writable) {
    // programFolder is expected to end in "/", so plain concatenation gives "<program>SnapShot".
    const QString inProgram = withoutSlash(programFolder + mediaFolderName(kind));
    // With the default isWritableFolder, this probe also creates the folder.
    if (writable(inProgram)) return inProgram;
    return withoutSlash(documentsFolder + mediaFolderName(kind));
}

bool MediaFolders::setFolder(MediaKind kind, const QString& path) {
    // The text is trimmed only for the emptiness test, and the untrimmed path is what gets stored.
    // When the test or mkpath fails, the earlier value stays.
    if (path.trimmed().isEmpty() || !QDir().mkpath(path)) return false;
    (kind == MediaKind::Snapshot ? m_snapshot : m_recording) = withoutSlash(path);
    return true;
}

bool MediaFolders::hasCustomFolder(MediaKind kind) const {
    return !(kind == MediaKind::Snapshot ? m_snapshot : m_recording).isEmpty();
}

QString MediaFolders::folder(MediaKind kind) const {
    QString f = kind == MediaKind::Snapshot ? m_snapshot : m_recording;
    if (f.isEmpty()) {
        // The default is not cached, so writability is probed again on each call.
        f = chooseDefaultFolder(kind, platform::programFolder(), platform::documentsFolder());
    }
    QDir().mkpath(f);
    return f;
}

QString safeTitle(const QString& title) {
    QString t;
    t.reserve(title.size());
    for (const QChar c : title) {
        // Separators and control characters are replaced by "_" rather than dropped, so "a/b\c"
        // becomes "a_b_c".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            t += QLatin1Char('_');
        else
            t += c;
    }
    while (t.startsWith(QLatin1Char('.'))) t.remove(0, 1);
    while (t.toUtf8().size() > kMaxTitleUtf8) t.chop(1);
    // The length cut removes one UTF-16 unit at a time. If it splits a surrogate pair, a lone high
    // surrogate is left at the end, and this line drops it too.
    if (t.size() && t.back().isHighSurrogate()) t.chop(1);
    return t;
}

QString snapshotBaseName(const QString& title, const QDate& date, int random) {
    // qBound clamps the number to 0..99, and the second arg pads it to two digits: 5 gives "05"
    // and 420 gives "99".
    return QStringLiteral("%1_%2_%3")
        .arg(safeTitle(title), date.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(qBound(0, random, 99), 2, 10, QLatin1Char('0'));
}

QString recordingBaseName(const QString& title, const QDateTime& time, int random) {
    return QStringLiteral("%1_%2_%3")
        .arg(safeTitle(title), time.toString(QStringLiteral("yyyy-MM-dd_HHmmss")))
        .arg(qBound(0, random, 99), 2, 10, QLatin1Char('0'));
}

std::optional<QString> createUniqueFile(const QString& folder, const QString& base,
                                        const QString& ext,
                                        const std::function<CreateResult(const QString&)>& create) {
    // Normalising first makes "dir/" and "dir" give the same paths.
    const QString dir = withoutSlash(folder);
    for (int n = 0; n < kMaxSuffix; ++n) {
        const QString name = n == 0 ? QStringLiteral("%1.%2").arg(base, ext)
                                    : QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(ext);
        const QString path = dir + QLatin1Char('/') + name;
        switch (create(path)) {
            case CreateResult::Created:
                return path;
            case CreateResult::Exists:
                continue;
            case CreateResult::Failed:
                // A failure stops at once, for example when the folder is missing, instead of
                // trying every remaining name.
                return std::nullopt;
        }
    }
    // This point is reached only when every one of the kMaxSuffix names already exists.
    return std::nullopt;
}

}  // namespace velmora::video
