/*
 * Shows one snapshot file in a label, with buttons to hide the dialog, save a copy, or delete the
 * file. The path set by showPhoto is the state all three actions work on. saveAs gets its target
 * from the replaceable askSaveAs function, which the constructor sets to askFileName.
 */
#include "video/panels/PhotoViewer.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::video {

PhotoViewer::PhotoViewer(QWidget* parent) : QDialog(parent), m_picture(new QLabel(this)) {
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(176, 144);
    auto* close = new QPushButton(QStringLiteral("关闭窗口"), this);
    auto* save = new QPushButton(QStringLiteral("另存为"), this);
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(remove, &QPushButton::clicked, this, &PhotoViewer::deletePhoto);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The buttons sit at the right edge, in the order save, delete, close.
    for (QPushButton* b : {save, remove, close}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addLayout(buttons);
    askSaveAs = &PhotoViewer::askFileName;
}

QString PhotoViewer::askFileName(const QString& proposed) {
    // The dialog opens with the snapshot's path as the proposed name, adds ".jpg" when no suffix
    // is typed, and returns an empty string when cancelled.
    QFileDialog d(nullptr, {}, proposed, QStringLiteral("JPEG文件(*.jpg);;所有文件(*.*)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("jpg"));
    return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
}

void PhotoViewer::showPhoto(const QString& path, const QString& title) {
    m_path = path;
    if (!title.isEmpty()) setWindowTitle(QStringLiteral("%1 的照片").arg(title));
    // A file that cannot be read gives a null pixmap, so hasPhoto reports false.
    m_picture->setPixmap(QPixmap(path));
    show();
    raise();
}

bool PhotoViewer::hasPhoto() const {
    return !m_picture->pixmap().isNull();
}

bool PhotoViewer::saveAs() {
    // Returns false with nothing shown, with no chooser set, on cancel, or when the target is the
    // snapshot itself.
    if (m_path.isEmpty() || !askSaveAs) return false;
    const QString target = askSaveAs(m_path);
    if (target.isEmpty() || target == m_path) return false;
    QFile::remove(target);  // the dialog asked before overwriting
    // QFile::copy does not overwrite an existing file, hence the removal just before it.
    return QFile::copy(m_path, target);
}

void PhotoViewer::deletePhoto() {
    // The view and path are cleared even if the file removal fails.
    if (!m_path.isEmpty()) QFile::remove(m_path);
    m_path.clear();
    m_picture->clear();
}

}  // namespace velmora::video
