/*
 * Keeps six append-mode debug log files, one per DebugLog value, in a process-wide array of file
 * slots. OpenDebugLogs must run before any write: it first closes the earlier set, then opens the
 * files in the given folder only while HallContext's DebugLogOn is set. WriteDebugLog checks the
 * switch again and drops text for a log whose slot is empty. Each entry is a timestamp with the
 * short weekday, the text and a dashed separator, converted to GBK and flushed at once.
 */
#include "hall/foundation/debuglog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <array>
#include <memory>

#include "hall/foundation/hallcontext.h"
#include "platform/codepage/codepage.h"

namespace velmora::hall {
namespace {

// Indexed by the numeric value of DebugLog; the test writes index 5 and reads it back from
// gameovercomm.txt.
constexpr std::array<const char*, 6> kFileNames = {
    "gameendata.txt",   "gamededata.txt",    "gamedata.txt",
    "gameincoming.txt", "gameinterface.txt", "gameovercomm.txt",
};

std::array<std::unique_ptr<QFile>, 6>& openLogs() {
    // A null slot means the file is not open, either because the switch was off or because the
    // open failed.
    static std::array<std::unique_ptr<QFile>, 6> logs;
    return logs;
}

}  // namespace

QString DebugLogFileName(DebugLog log) {
    return QString::fromLatin1(kFileNames[static_cast<size_t>(log)]);
}

void OpenDebugLogs(const QString& folder) {
    // Closing first lets a second call move the logs to another folder, and leaves every slot null
    // when the switch is off.
    CloseDebugLogs();
    if (!HallContext::instance().DebugLogOn) return;
    QString base = folder;
    // An empty folder stays empty, so the bare names resolve against the working directory.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    auto& logs = openLogs();
    for (size_t i = 0; i < logs.size(); ++i) {
        auto file = std::make_unique<QFile>(base + QString::fromLatin1(kFileNames[i]));
        // A file that fails to open is dropped, and its slot stays null.
        if (file->open(QIODevice::WriteOnly | QIODevice::Append)) logs[i] = std::move(file);
    }
}

void CloseDebugLogs() {
    for (auto& log : openLogs()) log.reset();
}

void WriteDebugLog(const QString& text, DebugLog log) {
    if (!HallContext::instance().DebugLogOn) return;
    QFile* file = openLogs()[static_cast<size_t>(log)].get();
    if (file == nullptr) return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) +
                          QLocale::system().dayName(now.date().dayOfWeek(), QLocale::ShortFormat);
    const QString entry = stamp + QStringLiteral("\r\n") + text +
                          QStringLiteral("\r\n----------------------------------\r\n\r\n");
    file->write(platform::toGbk(entry));
    file->flush();
}

void WriteDebugLog(const QString& text, int index) {
    // Keeps the index inside the six slots; the test shows 6 being ignored.
    if (index < 0 || index > 5) return;
    WriteDebugLog(text, static_cast<DebugLog>(index));
}

}  // namespace velmora::hall
