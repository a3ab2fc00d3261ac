// The settings panel over its model, with fake devices and mixers.
#include "video/panels/SettingPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include "video/panels/mediasettingsmodel.h"
#include "video/panels/tests/widgetapp.h"

namespace velmora::video {
namespace {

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
    model.chooseCamera(1);  // already chosen
    model.chooseCamera(10);
    model.chooseCamera(0);
    ASSERT_EQ(cam.size(), 1);
    EXPECT_EQ(cam[0][0].toString(), "Cam A");
    model.chooseMicrophone(1);
    EXPECT_EQ(model.inputVolume(), 75);  // the slider follows the chosen microphone
}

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
    panel.outputSlider()->setValue(20);
    EXPECT_EQ(devices.output, 20);
    panel.muteButton()->click();
    EXPECT_TRUE(devices.muted);
    EXPECT_EQ(panel.muteButton()->toolTip(), "点击取消静音");

    devices.output = 90;  // changed elsewhere
    devices.muted = false;
    model.mixerChanged();
    EXPECT_EQ(panel.outputSlider()->value(), 90);
    EXPECT_EQ(panel.muteButton()->toolTip(), "点击打开静音");
    devices.cams = {"New cam"};
    model.refresh();
    EXPECT_EQ(panel.cameraList()->count(), 1);
}

}  // namespace
}  // namespace velmora::video
