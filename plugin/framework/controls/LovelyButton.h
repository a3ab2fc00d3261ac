#pragma once
// TLovelyButton: a button drawn from an image list, image StartIndex + state (3 disabled,
// 2 pressed, 1 hovered, 0 normal). Hovering follows the widget's enter and leave events.

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "plugin/framework/controls/ImageList.h"

namespace velmora::plugin {

class TLovelyButton : public QWidget {
    Q_OBJECT
public:
    explicit TLovelyButton(QWidget* parent = nullptr);

    // The button takes the size of one image.
    void setImages(const TImageList& images);
    const TImageList& images() const { return m_images; }
    void setStartIndex(int index);
    int startIndex() const { return m_startIndex; }
    // Clicking triggers the action too; the action's enabled state follows into the button.
    void setAction(QAction* action);

    int stateIndex() const;
    bool hovering() const { return m_hovering; }
    bool pressed() const { return m_pressed; }

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TImageList m_images;
    int m_startIndex = 0;
    bool m_hovering = false;
    bool m_pressed = false;
    QPointer<QAction> m_action;
};

}  // namespace velmora::plugin
