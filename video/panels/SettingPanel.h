#pragma once
// The audio and video settings window over MediaSettingsModel: camera and microphone lists with
// "刷新", voice activity detection, "调整Mic录音音量", the output volume, mute, "画质调节",
// "确认" and "关闭" (both hide it).

#include <QDialog>

class QComboBox;
class QCheckBox;
class QSlider;
class QToolButton;
class QPushButton;

namespace velmora::video {

class MediaSettingsModel;

class SettingPanel : public QDialog {
    Q_OBJECT
public:
    explicit SettingPanel(MediaSettingsModel& model, QWidget* parent = nullptr);

    QComboBox* cameraList() const { return m_cameras; }
    QComboBox* microphoneList() const { return m_microphones; }
    QCheckBox* vadBox() const { return m_vad; }
    QSlider* inputSlider() const { return m_input; }
    QSlider* outputSlider() const { return m_output; }
    QToolButton* muteButton() const { return m_mute; }

signals:
    // "画质调节": the media side shows the camera's own settings.
    void cameraPropertiesRequested();

private:
    void fillLists();
    void showMixer();

    MediaSettingsModel& m_model;
    QComboBox *m_cameras, *m_microphones;
    QCheckBox* m_vad;
    QSlider *m_input, *m_output;
    QToolButton* m_mute;
};

}  // namespace velmora::video
