/*
 * Reads and writes per-player settings through platform::IniFile, all under kSettingSection (the
 * tests write it as "GAME"). Paths come from the documents folder and the user id. Every read has
 * a fallback, so a missing file yields a default STRU_GAMESETTING. Flags are stored as the literal
 * words "true" and "false". The last room's id and time are separate keys, so the time can be
 * refreshed alone. Each call opens the file anew, and each write reports false if any key failed.
 */
#include "hall/foundation/localsettings.h"

#include "platform/ini/inifile.h"

namespace velmora::hall {
namespace {

using platform::IniFile;

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool readFlag(const IniFile& ini, const QString& key, bool fallback) {
    // Only the exact word counts: the test shows "True" and "1" reading false, while " true "
    // reads true because the blanks are not part of the value.
    return ini.readString(kSettingSection, key, flag(fallback)) == QStringLiteral("true");
}

qint8 readSmall(const IniFile& ini, const QString& key, qint8 fallback, int min, int max) {
    const int v = ini.readInteger(kSettingSection, key, fallback);
    // Any value outside min..max falls back. For example, fleenumber=250 with the range 0..99
    // gives 10. The ranges used keep the cast within qint8.
    return static_cast<qint8>(v < min || v > max ? fallback : v);
}

// ISO 8601 text both ways, so a written time reads back equal; unreadable text gives an invalid
// QDateTime.
constexpr auto kTimeFormat = Qt::ISODate;

}  // namespace

QString PlayerFolder(const QString& documentsPath, qint64 userId) {
    QString base = documentsPath;
    // Example: "/d" or "/d/" with id 10002 both give "/d/Morvane/10002/". An empty documentsPath
    // gives "/Morvane/10002/".
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("Morvane/") + QString::number(userId) + QLatin1Char('/');
}

QString PlayerSettingPath(const QString& documentsPath, qint64 userId) {
    return PlayerFolder(documentsPath, userId) + QStringLiteral("setting.ini");
}

STRU_GAMESETTING ReadGameSetting(const QString& settingPath) {
    const IniFile ini(settingPath);
    STRU_GAMESETTING s;
    s.sameip = readFlag(ini, QStringLiteral("sameip"), false);
    s.fleesetting = readFlag(ini, QStringLiteral("fleesetting"), false);
    s.fleenumber = readSmall(ini, QStringLiteral("fleenumber"), 10, 0, 99);
    s.showuserinout = readFlag(ini, QStringLiteral("showuserinout"), false);
    s.deskpassword = readFlag(ini, QStringLiteral("deskpassword"), false);
    s.password = ini.readString(kSettingSection, QStringLiteral("password"));
    s.invite = readSmall(ini, QStringLiteral("invite"), 0, 0, 2);
    s.showvideo = readFlag(ini, QStringLiteral("showvideo"), true);
    s.showflash = readFlag(ini, QStringLiteral("showflash"), true);
    return s;
}

bool WriteGameSetting(const QString& settingPath, const STRU_GAMESETTING& s) {
    IniFile ini(settingPath);
    // The &= form attempts every key even after one fails; the result is false if any write
    // failed.
    bool ok = true;
    ok &= ini.writeString(kSettingSection, QStringLiteral("sameip"), flag(s.sameip));
    ok &= ini.writeString(kSettingSection, QStringLiteral("fleesetting"), flag(s.fleesetting));
    ok &= ini.writeInteger(kSettingSection, QStringLiteral("fleenumber"), s.fleenumber);
    ok &= ini.writeString(kSettingSection, QStringLiteral("showuserinout"), flag(s.showuserinout));
    ok &= ini.writeString(kSettingSection, QStringLiteral("deskpassword"), flag(s.deskpassword));
    ok &= ini.writeString(kSettingSection, QStringLiteral("password"), s.password);
    ok &= ini.writeInteger(kSettingSection, QStringLiteral("invite"), s.invite);
    ok &= ini.writeString(kSettingSection, QStringLiteral("showvideo"), flag(s.showvideo));
    ok &= ini.writeString(kSettingSection, QStringLiteral("showflash"), flag(s.showflash));
    return ok;
}

LastRoom ReadLastRoom(const QString& settingPath) {
    const IniFile ini(settingPath);
    LastRoom last;
    bool ok = false;
    last.roomId = ini.readString(kSettingSection, QStringLiteral("lastroomid")).toLongLong(&ok);
    // A missing, non-numeric or negative id reads as 0.
    if (!ok || last.roomId < 0) last.roomId = 0;
    last.time = QDateTime::fromString(
        ini.readString(kSettingSection, QStringLiteral("lastroomtime")), kTimeFormat);
    return last;
}

bool WriteLastRoom(const QString& settingPath, qint64 roomId, const QDateTime& time) {
    IniFile ini(settingPath);
    // The time is written only if the id write succeeded. WriteLastRoomTime opens the file again
    // through its own IniFile.
    return ini.writeString(kSettingSection, QStringLiteral("lastroomid"),
                           QString::number(roomId)) &&
           WriteLastRoomTime(settingPath, time);
}

bool WriteLastRoomTime(const QString& settingPath, const QDateTime& time) {
    IniFile ini(settingPath);
    return ini.writeString(kSettingSection, QStringLiteral("lastroomtime"),
                           time.toString(kTimeFormat));
}

// A missing file or key yields programVersion itself.
QString ReadUpdateTime(const QString& gameIniPath, const QString& programVersion) {
    return IniFile(gameIniPath)
        .readString(kSettingSection, QStringLiteral("updateTime"), programVersion);
}

}  // namespace velmora::hall
