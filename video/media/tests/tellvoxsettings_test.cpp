// "TellvoxSDK.ini": reading, writing back, and names that must not break the file.
#include "video/media/tellvoxsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/codepage/codepage.h"

namespace velmora::video {
namespace {

// A file that does not exist still loads: both device names are empty, VADEnable is 1 and
// TestMedia is 0.
TEST(TellvoxSettings, DefaultsWhenTheFileIsMissing) {
    QTemporaryDir dir;
    const TellvoxSettings s = TellvoxSettings::load(dir.filePath("TellvoxSDK.ini"));
    EXPECT_TRUE(s.videoCapture.isEmpty());
    EXPECT_TRUE(s.audioCapture.isEmpty());
    EXPECT_EQ(s.vadEnable, 1);
    EXPECT_EQ(s.testMedia, 0);
}

// Saves every field, then reads the raw bytes to check the section header, the camera name in GBK
// and a plain number, and finally loads the file back and compares each field.
TEST(TellvoxSettings, RoundTripOfAllKeysInGbk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TellvoxSDK.ini");
    TellvoxSettings s;
    s.videoCapture = QStringLiteral("USB 摄像头");
    s.audioCapture = QStringLiteral("内置麦克风");
    s.vadEnable = 0;
    s.testMedia = 1;
    s.recordSound = 1;
    ASSERT_TRUE(s.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("[User Settings]"));
    EXPECT_TRUE(bytes.contains("VideoCapture=" + platform::toGbk(QStringLiteral("USB 摄像头"))));
    EXPECT_TRUE(bytes.contains("VADEnable=0"));
    const TellvoxSettings back = TellvoxSettings::load(path);
    EXPECT_EQ(back.videoCapture, s.videoCapture);
    EXPECT_EQ(back.audioCapture, s.audioCapture);
    EXPECT_EQ(back.vadEnable, 0);
    EXPECT_EQ(back.testMedia, 1);
    EXPECT_EQ(back.recordSound, 1);
}

// The hand-written file uses lower-case section and key names, CRLF line ends, leading spaces, a
// 150-character name, a quoted name and a non-numeric value. Loading must trim the name, cut it to
// 99 characters, strip the quotes and fall back to defaults.
TEST(TellvoxSettings, HandWrittenValuesAreSanitised) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TellvoxSDK.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[user settings]\r\nvideocapture=  " + QByteArray(150, 'c') +
               "\r\nVADEnable=7\r\nAudioCapture=\"quoted\"\r\nTestMedia=x\r\n");
    file.close();
    const TellvoxSettings s = TellvoxSettings::load(path);
    EXPECT_EQ(s.videoCapture, QString(99, QLatin1Char('c')));
    EXPECT_EQ(s.audioCapture, QStringLiteral("quoted"));
    EXPECT_EQ(s.vadEnable, 1);    // non-zero reads as on
    EXPECT_EQ(s.testMedia, 0);    // not a number: the default
    EXPECT_EQ(s.recordSound, 0);  // absent: recordings are one video stream
}

// Line breaks are dropped rather than kept, so an injected key stays inside the name. Surrounding
// blanks are trimmed. Names are cut so their GBK form fits in 99 bytes without splitting a
// character: 60 two-byte characters are 120 bytes, cut to 49 (98 bytes), and with a one-byte "a"
// in front the total is 1 + 98 = 99.
TEST(TellvoxSettings, SanitizeName) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("cam\r\n[User Settings]\nVADEnable=0"),
         QStringLiteral("cam[User Settings]VADEnable=0")},  // no line of its own
        {QStringLiteral("  padded \t"), QStringLiteral("padded")},
        {QString(60, QChar(0x6444)), QString(49, QChar(0x6444))},  // 2 GBK bytes each: 98
        {QStringLiteral("a") + QString(60, QChar(0x6444)),
         QStringLiteral("a") + QString(49, QChar(0x6444))},  // 99 bytes, no half character
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TellvoxSettings::sanitizeName(in), out);
    EXPECT_LE(platform::toGbk(TellvoxSettings::sanitizeName(QString(200, QChar(0x6444)))).size(),
              99);
}

// If the line break in the camera name reached the file, loading would find a second VADEnable
// line with 0 instead of the saved 1.
TEST(TellvoxSettings, InjectedLinesDoNotReachTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TellvoxSDK.ini");
    TellvoxSettings s;
    s.videoCapture = QStringLiteral("cam\nVADEnable=0");
    s.vadEnable = 1;
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(TellvoxSettings::load(path).vadEnable, 1);
}

// A writable folder holds the file itself. A folder that cannot be used gives a path in a
// "Velmora" folder elsewhere, never under the given path.
TEST(TellvoxSettings, PathInTheControlFolderWhenWritable) {
    QTemporaryDir dir;
    EXPECT_EQ(tellvoxSettingsPath(dir.path()), QDir(dir.path()).filePath("TellvoxSDK.ini"));
    const QString elsewhere = tellvoxSettingsPath(QStringLiteral("/nonexistent/velmora"));
    EXPECT_TRUE(elsewhere.endsWith(QStringLiteral("/Velmora/TellvoxSDK.ini")))
        << elsewhere.toStdString();
    EXPECT_FALSE(elsewhere.startsWith(QStringLiteral("/nonexistent")));
}

}  // namespace
}  // namespace velmora::video
