#pragma once
// Shows the snapshot just taken: titled "<title> 的照片", with "关闭窗口" (hide), "另存为" (copy
// the file where the user says) and "删除" (delete the snapshot file and clear the view).

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace velmora::video {

class PhotoViewer : public QDialog {
    Q_OBJECT
public:
    explicit PhotoViewer(QWidget* parent = nullptr);
    void showPhoto(const QString& path, const QString& title);
    QString photoPath() const { return m_path; }
    bool hasPhoto() const;

    bool saveAs();       // "另存为"
    void deletePhoto();  // "删除"
    // The save dialog; replaced in tests.
    std::function<QString(const QString& proposed)> askSaveAs;
    static QString askFileName(const QString& proposed);

private:
    QLabel* m_picture;
    QString m_path;
};

}  // namespace velmora::video
