/*
 * Implements the process-wide call log. A mutex guards both flags and every write, so lines from
 * different threads never interleave. The file is reopened in append mode for each line.
 */
#include "video/control/zephcastcalllog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

#include "platform/com/dllserver.h"

namespace velmora::zephcast {
namespace {

std::mutex g_lock;
bool g_active = false;
bool g_headerWritten = false;

QString logPath() {
    // Without a QCoreApplication the log goes to the current directory.
    const QString folder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(folder).filePath(QStringLiteral("Zephcast.log"));
}

QByteArray stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

void append(const std::string& message) {
    QFile file(logPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // Only the first 1024 bytes of the message are kept. If the file cannot be opened, the line is
    // dropped silently.
    file.write(stamp() + '\t' + QByteArray::fromStdString(message.substr(0, 1024)) + "\r\n");
}

}  // namespace

void ZephcastCallLog::setActive(bool active) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_active = active;
    // Only the first switch-on writes the header; switching off and on again adds no second copy.
    if (!active || g_headerWritten) return;
    g_headerWritten = true;
    const auto& identity = com::server::moduleIdentity();
    const QFileInfo library(com::server::modulePath());
    append(std::string(27, '-') + " Zephcast ActiveCallLog " + std::string(27, '-'));
    append("Tellvox GameVideo SDK V" + identity.FileVersion.toStdString() + ", Build Time:" +
           library.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
    append("SDK Path:" + library.absoluteFilePath().toStdString());
}

bool ZephcastCallLog::active() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_active;
}

void ZephcastCallLog::write(const std::string& message) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_active) append(message);
}

}  // namespace velmora::zephcast
