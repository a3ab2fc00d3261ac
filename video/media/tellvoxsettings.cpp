/*
 * Loads and stores the control's media settings in an ini file. Device names pass through
 * sanitizeName both on load and on save, so a name edited in the file or set in code is stored and
 * read back in the same cleaned form. The three integer keys are reduced to 0 or 1 both ways.
 * tellvoxSettingsPath picks the file that load and save are given.
 */
#include "video/media/tellvoxsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/codepage/codepage.h"
#include "platform/ini/inifile.h"

namespace velmora::video {
namespace {

// One section name for load and save, so both touch the same keys.
const QString kSection = QStringLiteral("User Settings");

}  // namespace

QString TellvoxSettings::sanitizeName(const QString& name) {
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) clean += c;
    clean = clean.trimmed();
    // Cut by characters (surrogate pairs together) until the GBK form fits.
    while (platform::toGbk(clean).size() > kMaxNameBytes) {
        qsizetype cut = clean.size() - 1;
        // When the last unit is the low half of a surrogate pair, its high half is cut too, so no
        // lone surrogate is left.
        if (cut > 0 && clean.at(cut).isLowSurrogate()) --cut;
        clean.truncate(cut);
    }
    // Trimmed again because a cut can leave a blank at the end.
    return clean.trimmed();
}

TellvoxSettings TellvoxSettings::load(const QString& path) {
    const platform::IniFile ini(path);
    TellvoxSettings s;
    s.videoCapture = sanitizeName(ini.readString(kSection, QStringLiteral("VideoCapture")));
    s.audioCapture = sanitizeName(ini.readString(kSection, QStringLiteral("AudioCapture")));
    // A missing key reads as the default given here; any non-zero value is stored as 1.
    s.vadEnable = ini.readInteger(kSection, QStringLiteral("VADEnable"), 1) != 0 ? 1 : 0;
    s.testMedia = ini.readInteger(kSection, QStringLiteral("TestMedia"), 0) != 0 ? 1 : 0;
    s.recordSound = ini.readInteger(kSection, QStringLiteral("RecordSound"), 0) != 0 ? 1 : 0;
    return s;
}

bool TellvoxSettings::save(const QString& path) const {
    platform::IniFile ini(path);
    // Each write comes before `&& ok`, so every key is still written after a failed write; the
    // result is false if any write failed.
    bool ok = ini.writeString(kSection, QStringLiteral("VideoCapture"), sanitizeName(videoCapture));
    ok =
        ini.writeString(kSection, QStringLiteral("AudioCapture"), sanitizeName(audioCapture)) && ok;
    ok = ini.writeInteger(kSection, QStringLiteral("VADEnable"), vadEnable != 0 ? 1 : 0) && ok;
    ok = ini.writeInteger(kSection, QStringLiteral("TestMedia"), testMedia != 0 ? 1 : 0) && ok;
    ok = ini.writeInteger(kSection, QStringLiteral("RecordSound"), recordSound != 0 ? 1 : 0) && ok;
    return ok;
}

QString tellvoxSettingsPath(const QString& controlFolder) {
    const QFileInfo folder(controlFolder);
    // An empty folder name, a non-folder or a read-only folder all fall through to the user's
    // configuration folder.
    if (!controlFolder.isEmpty() && folder.isDir() && folder.isWritable())
        return QDir(controlFolder).filePath(QStringLiteral("TellvoxSDK.ini"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("Velmora/TellvoxSDK.ini"));
}

bool testMediaRequested(const TellvoxSettings& settings) {
    // The environment value must be exactly "1"; any other value leaves the decision to the
    // setting.
    return qEnvironmentVariable("VELMORA_TEST_MEDIA") == QLatin1String("1") ||
           settings.testMedia != 0;
}

}  // namespace velmora::video
