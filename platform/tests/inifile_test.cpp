/*
 * Tests IniFile on files written byte for byte: how it reads Windows-style profile files, how
 * writes keep the rest of the file, and when fallbacks are returned.
 */
#include "platform/ini/inifile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/codepage/codepage.h"

using namespace velmora::platform;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE in a void helper ends only this helper on failure, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
}  // namespace

TEST(IniFile, MissingFileSectionOrKeyGivesDefault) {
    QTemporaryDir dir;
    // The file is never created, so every read goes through the failed open in readLines.
    IniFile ini(dir.path() + QStringLiteral("/none.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("GAME"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("GAME"), QStringLiteral("x"), 7), 7);
    EXPECT_TRUE(ini.sections().isEmpty());
}

TEST(IniFile, ReadsLikeWindowsProfileFiles) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/game.ini");
    // The data covers trimmed keys and values, a quoted value whose inner spaces survive, a
    // non-numeric num, a duplicated key, a section name in another case, and a second [GAME]
    // section after [other].
    writeAll(path,
             "; comment\r\n[Game]\r\n  UpdateTime = 20261211 \r\nname=\"  quoted \"\r\n"
             "num=12x\r\ndup=first\r\ndup=second\r\n[other]\r\nupdatetime=no\r\n"
             "[GAME]\r\nlate=1\r\ncn=\xB6\xB7\xB5\xD8\xD6\xF7\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("GAME"), QStringLiteral("updateTime")),
              QStringLiteral("20261211"));
    EXPECT_EQ(ini.readString(QStringLiteral("game"), QStringLiteral("NAME")),
              QStringLiteral("  quoted "));
    // "12x" does not parse as an integer, so the fallback 5 is returned.
    EXPECT_EQ(ini.readInteger(QStringLiteral("game"), QStringLiteral("num"), 5), 5);
    EXPECT_EQ(ini.readString(QStringLiteral("game"), QStringLiteral("dup")),
              QStringLiteral("first"));
    // Only the first section of a name is read, as the Windows profile functions do.
    EXPECT_EQ(ini.readString(QStringLiteral("game"), QStringLiteral("late"), QStringLiteral("-")),
              QStringLiteral("-"));
    // Sections are deduplicated case-insensitively and keep the first spelling, "Game".
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Game"), QStringLiteral("other")}));
    // cn exists only in the second [GAME] section, which no lookup reaches.
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("GAME"), QStringLiteral("cn"),
                                       QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST(IniFile, WritesInPlaceAndKeepsTheRest) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/s.ini");
    writeAll(path, "; keep me\r\n[GAME]\r\nsameip=false\r\nlastroomid=3\r\n\r\n[VIDEO]\r\nx=1\r\n");
    IniFile ini(path);
    // Replaces lastroomid in place and stores the caller's spelling, LASTROOMID.
    ASSERT_TRUE(ini.writeString(QStringLiteral("game"), QStringLiteral("LASTROOMID"),
                                QStringLiteral("12")));
    // A new key goes after the section's last entry, before its trailing blank line.
    ASSERT_TRUE(ini.writeString(QStringLiteral("GAME"), QStringLiteral("showvideo"),
                                QStringLiteral("true")));
    // A missing section is appended after one blank separator line, and every written line ends
    // with CRLF.
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("NEW"), QStringLiteral("名字"), QStringLiteral("斗地主")));
    EXPECT_EQ(
        readAll(path),
        QByteArray("; keep me\r\n[GAME]\r\nsameip=false\r\nLASTROOMID=12\r\nshowvideo=true\r\n\r\n"
                   "[VIDEO]\r\nx=1\r\n\r\n[NEW]\r\n\xC3\xFB\xD7\xD6=\xB6\xB7\xB5\xD8\xD6\xF7\r\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("new"), QStringLiteral("名字")),
              QStringLiteral("斗地主"));
}

TEST(IniFile, WriteCreatesFoldersAndLineBreaksCannotInjectKeys) {
    QTemporaryDir dir;
    // Neither folder above setting.ini exists yet, so the write must create both.
    const QString path = dir.path() + QStringLiteral("/Morvane/10001/setting.ini");
    IniFile ini(path);
    // The CR and LF become spaces, so the value stays on one line and no sameip key appears.
    ASSERT_TRUE(ini.writeString(QStringLiteral("GAME"), QStringLiteral("password"),
                                QStringLiteral("a\r\nsameip=true")));
    EXPECT_EQ(
        ini.readString(QStringLiteral("GAME"), QStringLiteral("sameip"), QStringLiteral("unset")),
        QStringLiteral("unset"));
    EXPECT_TRUE(ini.deleteKey(QStringLiteral("GAME"), QStringLiteral("password")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("GAME"), QStringLiteral("password")));
    // Erasing the section removes its header too, so no sections remain.
    EXPECT_TRUE(ini.eraseSection(QStringLiteral("GAME")));
    EXPECT_TRUE(ini.sections().isEmpty());
}
