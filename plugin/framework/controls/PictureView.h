#pragma once
// TPictureView: a grid of pictures from an image list. Moving the mouse selects the picture
// under it (hovered()); a click reports it (clicked()). The selected picture is shown enlarged
// with its hint in the corner away from the mouse.

#include <QWidget>
#include <functional>

#include "plugin/framework/controls/ImageList.h"
#include "plugin/framework/services/controlrules.h"

namespace velmora::plugin {

class TPictureView : public QWidget {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* parent = nullptr);

    void setImages(const TImageList& images);
    void setStartIndex(int index);
    // Cells, space and the grid's columns and rows; the view takes the grid's size.
    void setGrid(QSize cell, int space, int cols, int rows);
    void setHintProvider(std::function<QString(int)> hint) { m_hint = std::move(hint); }

    int selected() const { return m_selected; }
    const PictureGrid& grid() const { return m_grid; }
    QString hintFor(int index) const { return m_hint ? m_hint(index) : QString(); }

signals:
    void hovered(int index);
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateCount();

    TImageList m_images;
    int m_startIndex = 0;
    PictureGrid m_grid;
    int m_selected = -1;
    std::function<QString(int)> m_hint;
};

}  // namespace velmora::plugin
