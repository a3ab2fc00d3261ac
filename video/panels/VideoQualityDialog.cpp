/*
 * A window for choosing a capture size and a picture level from VideoQualityModel. The two combo
 * boxes are filled with the model's size and level names. showEvent loads the model's current
 * indices into them each time the window appears. The OK button sends the chosen indices back
 * through choose().
 */
#include "video/panels/VideoQualityDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "video/panels/videoqualitymodel.h"

namespace velmora::video {

VideoQualityDialog::VideoQualityDialog(VideoQualityModel& model, QWidget* parent)
    : QDialog(parent),
      m_model(model),
      m_sizes(new QComboBox(this)),
      m_levels(new QComboBox(this)),
      m_ok(new QPushButton(QStringLiteral("确定"), this)) {
    setWindowTitle(QStringLiteral("画质调节"));
    m_sizes->addItems(VideoQualityModel::sizeNames());
    m_levels->addItems(VideoQualityModel::levelNames());
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("采集尺寸"), this), 0, 0);
    grid->addWidget(m_sizes, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("画质"), this), 1, 0);
    grid->addWidget(m_levels, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // The window hides before the model is told. The indices come straight from the combos, so
    // they follow the order of sizeNames() and levelNames().
    connect(m_ok, &QPushButton::clicked, this, [this] {
        hide();
        m_model.choose(m_sizes->currentIndex(), m_levels->currentIndex());
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
}

// Reading the model again on every show drops whatever a cancelled edit left in the combos.
void VideoQualityDialog::showEvent(QShowEvent* event) {
    m_sizes->setCurrentIndex(m_model.sizeIndex());
    m_levels->setCurrentIndex(m_model.level());
    QDialog::showEvent(event);
}

}  // namespace velmora::video
