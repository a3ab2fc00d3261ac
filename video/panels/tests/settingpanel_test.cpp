// The settings panel over its model, with fake devices and mixers.
#include "video/panels/SettingPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "testsupport/waitfor.h"
#include "video/panels/VideoQualityDialog.h"
#include "video/panels/mediasettingsmodel.h"
#include "video/panels/pulsemixer.h"
#include "video/panels/tests/widgetapp.h"
#include "video/panels/videoqualitymodel.h"

namespace velmora::video {
namespace {

// Public fields let a test change the devices behind the model's back. An unknown microphone reads
// −1, and every setter stores its value and succeeds.
class FakeDevices : public IMediaDevices {
public:
    QStringList cams{"Cam A", "Cam B"}, mics{"Mic 1", "Mic 2"};
    QMap<QString, int> input{{"Mic 1", 40}, {"Mic 2", 75}};
    int output = 60;
    bool muted = false;
    QStringList cameras() override { return cams; }
    QStringList microphones() override { return mics; }
    int inputVolume(const QString& m) override { return input.value(m, -1); }
    bool setInputVolume(const QString& m, int p) override {
        input[m] = p;
        return true;
    }
    int outputVolume() override { return output; }
    bool setOutputVolume(int p) override {
        output = p;
        return true;
    }
    bool outputMuted() override { return muted; }
    bool setOutputMuted(bool m) override {
        muted = m;
        return true;
    }
};

// The two cameras plus twelve extras make fourteen, of which the model keeps ten. "Cam B" is found
// at index 1; "Gone" matches no microphone, so Mic 1 is used and its volume 40 is shown.
TEST(MediaSettings, ListsAtMostTenDevicesWithTheStoredChoice) {
    FakeDevices devices;
    for (int i = 0; i < 12; ++i) devices.cams << QString("Extra %1").arg(i);
    MediaSettingsModel model(devices);
    model.setStoredChoices("Cam B", "Gone", true);
    model.refresh();
    EXPECT_EQ(model.cameraNames().size(), 10);
    EXPECT_EQ(model.currentCamera(), 1);
    EXPECT_EQ(model.currentMicrophone(), 0);  // unknown: the first, which the capture uses
    EXPECT_EQ(model.inputVolume(), 40);
    QSignalSpy cam(&model, &MediaSettingsModel::cameraChosen);
    // Choosing the current camera and choosing index 10, one past the last of the ten, both emit
    // nothing; only the switch to index 0 announces "Cam A".
    model.chooseCamera(1);  // already chosen
    model.chooseCamera(10);
    model.chooseCamera(0);
    ASSERT_EQ(cam.size(), 1);
    EXPECT_EQ(cam[0][0].toString(), "Cam A");
    model.chooseMicrophone(1);
    EXPECT_EQ(model.inputVolume(), 75);  // the slider follows the chosen microphone
}

// The panel is built after refresh() and shows the model's current state: Mic 2 at 75, voice
// detection off, and an unmuted output whose tip offers to mute.
TEST(MediaSettings, PanelDrivesTheModelAndFollowsMixerChanges) {
    testing::widgetApp();
    FakeDevices devices;
    MediaSettingsModel model(devices);
    model.setStoredChoices("Cam A", "Mic 2", false);
    model.refresh();
    SettingPanel panel(model);
    EXPECT_EQ(panel.cameraList()->currentText(), "Cam A");
    EXPECT_EQ(panel.microphoneList()->currentText(), "Mic 2");
    EXPECT_FALSE(panel.vadBox()->isChecked());
    EXPECT_EQ(panel.inputSlider()->value(), 75);
    EXPECT_EQ(panel.muteButton()->toolTip(), "点击打开静音");

    QSignalSpy vad(&model, &MediaSettingsModel::vadChosen);
    panel.vadBox()->setChecked(true);
    EXPECT_EQ(vad.size(), 1);
    // Slider and button changes reach the device at once, through the model.
    panel.outputSlider()->setValue(20);
    EXPECT_EQ(devices.output, 20);
    panel.muteButton()->click();
    EXPECT_TRUE(devices.muted);
    EXPECT_EQ(panel.muteButton()->toolTip(), "点击取消静音");

    devices.output = 90;  // changed elsewhere
    devices.muted = false;
    // mixerChanged() re-reads output volume and mute from the devices, and the panel follows both;
    // refresh() re-lists the cameras.
    model.mixerChanged();
    EXPECT_EQ(panel.outputSlider()->value(), 90);
    EXPECT_EQ(panel.muteButton()->toolTip(), "点击打开静音");
    devices.cams = {"New cam"};
    model.refresh();
    EXPECT_EQ(panel.cameraList()->count(), 1);
}

// A stand-in `pactl` on PATH: answers from files in its folder, and its `subscribe` reports a
// sink change whenever the test drops a file named "fire".
TEST(VideoQuality, SettingButtonOpensTheDialogWhichAppliesOnlyOnOk) {
    // The panel's quality button is found by its text and emits cameraPropertiesRequested, which
    // is connected here to showing the dialog. The dialog opens on the model's values, discards
    // edits on cancel, and emits chosen only on OK.
    testing::widgetApp();
    FakeDevices devices;
    MediaSettingsModel settings(devices);
    SettingPanel panel(settings);
    VideoQualityModel model;
    VideoQualityDialog dialog(model, &panel);
    QObject::connect(&panel, &SettingPanel::cameraPropertiesRequested, &dialog, &QWidget::show);
    QSignalSpy chosen(&model, &VideoQualityModel::chosen);
    QPushButton* qualityButton = nullptr;
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == "画质调节") qualityButton = b;
    ASSERT_NE(qualityButton, nullptr);
    qualityButton->click();
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.sizeList()->currentText(), "服务器设定");
    EXPECT_EQ(dialog.levelList()->currentText(), "标准");
    // Cancelled: nothing changes, and the lists show the model again next time.
    dialog.sizeList()->setCurrentIndex(1);
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == "取消") b->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(chosen.count(), 0);
    // Showing the dialog again reloads its lists from the model, so the cancelled index 1 is gone.
    dialog.show();
    EXPECT_EQ(dialog.sizeList()->currentIndex(), 0);
    // "确定" applies what the lists show.
    dialog.sizeList()->setCurrentIndex(1);
    // With OK, size index 1 and level 2 are announced together in one chosen signal.
    dialog.levelList()->setCurrentIndex(2);
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(0).at(1).toInt(), 2);
}

// The script in the temporary folder is put first on PATH so the mixer's pactl calls reach it.
// Sink volume and mute are read from files, and the set commands rewrite those files, so each
// value set is read back through the script. The source volume is fixed at 64%.
TEST(PulseMixerTest, ReadsSetsAndFollowsThroughPactl) {
    testing::widgetApp();
    QTemporaryDir dir;
    const QString d = dir.path();
    QFile script(d + "/pactl");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString(R"sh(#!/bin/sh
D='%1'
case "$1" in
  get-sink-volume) cat "$D/sink" ;;
  get-source-volume) echo "Volume: front-left: 42000 /  64% / -11.60 dB" ;;
  get-sink-mute) echo "Mute: $(cat "$D/mute")" ;;
  set-sink-volume) echo "Volume: front-left: 1 / $3 / 0 dB" > "$D/sink" ;;
  set-sink-mute) if [ "$3" = 1 ]; then echo yes > "$D/mute"; else echo no > "$D/mute"; fi ;;
  subscribe) echo "Event 'new' on client #5"
    while :; do if [ -f "$D/fire" ]; then rm "$D/fire"; echo "Event 'change' on sink #0"; fi
    sleep 0.05; done ;;
  *) exit 1 ;;
esac
)sh")
                     .arg(d)
                     .toUtf8());
    script.close();
    // Without the owner's execute bit the script could not be run from PATH.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    auto write = [&](const char* name, const char* text) {
        QFile f(d + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Both channels read 80%; the model reports 80.
    write("sink", "Volume: front-left: 52000 /  80% / -5.8 dB,   front-right: 52000 /  80%\n");
    write("mute", "no\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", d.toUtf8() + ":" + path);

    // The two lambdas supply the camera and microphone names; volumes come from pactl.
    PulseMixer mixer([] { return QStringList{"Cam"}; }, [] { return QStringList{"Mic"}; });
    MediaSettingsModel model(mixer);
    model.refresh();
    EXPECT_EQ(model.inputVolume(), 64);
    EXPECT_EQ(model.outputVolume(), 80);
    EXPECT_FALSE(model.muted());
    // Reading back 35 and muted shows that the set commands reached the script and rewrote its
    // files.
    model.setOutputVolume(35);
    EXPECT_EQ(model.outputVolume(), 35);
    model.setMuted(true);
    EXPECT_TRUE(model.muted());

    // After the sink file changes, the "fire" file makes the script's subscribe loop print a sink
    // change event; the model must then re-read the volume and see 9%.
    write("sink", "Volume: front-left: 6000 /  9% / -60 dB\n");  // changed elsewhere
    write("fire", "");
    EXPECT_TRUE(testsupport::waitFor([&] { return model.outputVolume() == 9; }));
    qputenv("PATH", path);
}

TEST(PulseMixerTest, WithoutASoundServerVolumesReadAsMissing) {
    // Text without a percentage reads as −1, and 150% clamps to 100.
    EXPECT_EQ(PulseMixer::parsePercent("Connection failure: Connection refused"), -1);
    EXPECT_EQ(PulseMixer::parsePercent("Volume: mono: 98304 / 150% / 10.57 dB"), 100);
    const QByteArray path = qgetenv("PATH");
    // With no pactl on PATH, reads give −1 and setters fail.
    qputenv("PATH", "/nonexistent");
    PulseMixer mixer([] { return QStringList{}; }, [] { return QStringList{}; });
    EXPECT_EQ(mixer.outputVolume(), -1);
    EXPECT_FALSE(mixer.setOutputMuted(true));
    qputenv("PATH", path);
}

}  // namespace
}  // namespace velmora::video
