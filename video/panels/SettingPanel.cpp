/*
 * Builds the audio and video settings dialog over a MediaSettingsModel held by reference. Each
 * widget is wired straight to a model setter, so a change applies as it is made, and "确认" and "关闭"
 * only hide the dialog. The model's devicesChanged and mixerStateChanged signals redraw the
 * widgets through fillLists and showMixer, which also run once at the end of construction.
 */
#include "video/panels/SettingPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "video/panels/mediasettingsmodel.h"

namespace velmora::video {

SettingPanel::SettingPanel(MediaSettingsModel& model, QWidget* parent)
    : QDialog(parent),
      m_model(model),
      m_cameras(new QComboBox(this)),
      m_microphones(new QComboBox(this)),
      m_vad(new QCheckBox(QStringLiteral("语音激活检测"), this)),
      m_input(new QSlider(Qt::Horizontal, this)),
      m_output(new QSlider(Qt::Horizontal, this)),
      m_mute(new QToolButton(this)) {
    setWindowTitle(QStringLiteral("音视频设置"));
    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    auto* quality = new QPushButton(QStringLiteral("画质调节"), this);
    auto* ok = new QPushButton(QStringLiteral("确认"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    // A volume above 100 from the model shows at the top of a slider's range.
    for (QSlider* s : {m_input, m_output}) s->setRange(0, 100);
    m_mute->setCheckable(true);
    m_mute->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("摄像头"), this), 0, 0);
    grid->addWidget(m_cameras, 0, 1);
    grid->addWidget(quality, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("麦克风"), this), 1, 0);
    grid->addWidget(m_microphones, 1, 1);
    grid->addWidget(refresh, 1, 2);
    grid->addWidget(m_vad, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("调整Mic录音音量"), this), 3, 0);
    grid->addWidget(m_input, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("扬声器音量"), this), 4, 0);
    grid->addWidget(m_output, 4, 1);
    grid->addWidget(m_mute, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    grid->addLayout(buttons, 5, 0, 1, 3);

    connect(refresh, &QPushButton::clicked, &m_model, &MediaSettingsModel::refresh);
    connect(quality, &QPushButton::clicked, this, &SettingPanel::cameraPropertiesRequested);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    // activated fires only on a user's choice, never on setCurrentIndex, so refilling a list does
    // not choose a device again.
    connect(m_cameras, &QComboBox::activated, &m_model, &MediaSettingsModel::chooseCamera);
    connect(m_microphones, &QComboBox::activated, &m_model, &MediaSettingsModel::chooseMicrophone);
    connect(m_vad, &QCheckBox::toggled, &m_model, &MediaSettingsModel::setVadEnabled);
    connect(m_input, &QSlider::valueChanged, &m_model, &MediaSettingsModel::setInputVolume);
    connect(m_output, &QSlider::valueChanged, &m_model, &MediaSettingsModel::setOutputVolume);
    connect(m_mute, &QToolButton::toggled, &m_model, &MediaSettingsModel::setMuted);
    connect(&m_model, &MediaSettingsModel::devicesChanged, this, &SettingPanel::fillLists);
    connect(&m_model, &MediaSettingsModel::mixerStateChanged, this, &SettingPanel::showMixer);
    fillLists();
    showMixer();
}

void SettingPanel::fillLists() {
    // The blockers keep toggled and the lists' other signals from reporting back to the model what
    // it just supplied. Clearing resets each index, so the current one is set after the names are
    // added; an index of -1 leaves no selection.
    const QSignalBlocker a(m_cameras), b(m_microphones), c(m_vad);
    m_cameras->clear();
    m_cameras->addItems(m_model.cameraNames());
    m_cameras->setCurrentIndex(m_model.currentCamera());
    m_microphones->clear();
    m_microphones->addItems(m_model.microphoneNames());
    m_microphones->setCurrentIndex(m_model.currentMicrophone());
    m_vad->setChecked(m_model.vadEnabled());
}

void SettingPanel::showMixer() {
    // Blocking keeps setValue and setChecked from reaching the model's setters, which would
    // otherwise write the model's own values back to it.
    const QSignalBlocker a(m_input), b(m_output), c(m_mute);
    // A negative volume means none is available: the slider is disabled and parked at 0, so -1
    // shows a greyed slider at 0.
    m_input->setEnabled(m_model.inputVolume() >= 0);
    m_input->setValue(std::max(0, m_model.inputVolume()));
    m_output->setEnabled(m_model.outputVolume() >= 0);
    m_output->setValue(std::max(0, m_model.outputVolume()));
    m_mute->setChecked(m_model.muted());
    // The icon is chosen from the model's mute state on every call, replacing the unmuted icon set
    // in the constructor.
    m_mute->setIcon(style()->standardIcon(m_model.muted() ? QStyle::SP_MediaVolumeMuted
                                                          : QStyle::SP_MediaVolume));
    m_mute->setToolTip(m_model.muteTip());
}

}  // namespace velmora::video
