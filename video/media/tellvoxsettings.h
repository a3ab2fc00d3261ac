#pragma once
// The control's media settings, file "TellvoxSDK.ini", section "User Settings": the camera and
// the microphone to use ("VideoCapture", "AudioCapture", text of at most 99 GBK bytes), voice
// activity detection ("VADEnable", integer, default 1) and, added here, "TestMedia" (integer,
// default 0): non-zero replaces the devices by the synthetic test picture and tone; and
// "RecordSound" (integer, default 0): non-zero adds the user's sound to a panel's recordings
// (by default a recording holds one video stream, as the Windows version's files do).
//
// The file lives in the control's folder; when that folder cannot be written (an installed
// program on Linux) it goes to the user's configuration folder, "Velmora/TellvoxSDK.ini".
// Read when the control is created, written back (all keys) when it is destroyed.

#include <QString>

namespace velmora::video {

struct TellvoxSettings {
    static constexpr int kMaxNameBytes = 99;

    QString videoCapture;
    QString audioCapture;
    int vadEnable = 1;
    int testMedia = 0;
    int recordSound = 0;

    // A device name as it may be stored: control characters removed (a line break would end
    // the ini line), blanks at the ends removed (the ini reader drops them), and cut to at most
    // 99 GBK bytes without splitting a character.
    static QString sanitizeName(const QString& name);

    static TellvoxSettings load(const QString& path);
    bool save(const QString& path) const;
};

// Where the file is: `controlFolder`/TellvoxSDK.ini when that folder is writable, else the
// user's configuration folder.
QString tellvoxSettingsPath(const QString& controlFolder);

// True when the synthetic devices replace the real ones: VELMORA_TEST_MEDIA=1 in the
// environment, or the setting.
bool testMediaRequested(const TellvoxSettings& settings);

}  // namespace velmora::video
