#pragma once
// The "画质调节" window over VideoQualityModel: the capture size and the picture level of the
// local camera; "确定" applies the choice, "取消" leaves it as it was. Both hide the window.

#include <QDialog>

class QComboBox;
class QPushButton;

namespace velmora::video {

class VideoQualityModel;

class VideoQualityDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoQualityDialog(VideoQualityModel& model, QWidget* parent = nullptr);

    QComboBox* sizeList() const { return m_sizes; }
    QComboBox* levelList() const { return m_levels; }
    QPushButton* okButton() const { return m_ok; }

    void showEvent(QShowEvent* event) override;  // shows the model's current choice

private:
    VideoQualityModel& m_model;
    QComboBox *m_sizes, *m_levels;
    QPushButton* m_ok;
};

}  // namespace velmora::video
