#pragma once
// TPictureButton: a button of four pictures (normal, hover, down, disabled) with an optional
// caption. Without a down picture the normal one is drawn shifted by the offsets while
// pressed; without a disabled picture the normal one is drawn.

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include "plugin/framework/services/controlrules.h"

namespace velmora::plugin {

class TPictureButton : public QWidget {
    Q_OBJECT
public:
    explicit TPictureButton(QWidget* parent = nullptr);

    // The button takes the size of the normal picture.
    void setCommPicture(const QPixmap& p);
    void setMovePicture(const QPixmap& p) {
        m_move = p;
        update();
    }
    void setDownPicture(const QPixmap& p) {
        m_down = p;
        update();
    }
    void setGrayPicture(const QPixmap& p) {
        m_gray = p;
        update();
    }
    void setOffset(int x, int y) {
        m_offsetX = x;
        m_offsetY = y;
        update();
    }
    void setCommCaption(const QString& caption, QPoint at, const QFont& font, bool useFont);

    PictureChoice choice() const;
    // Where the chosen picture is drawn (moved by the offsets for the shifted normal picture).
    QPoint pictureOrigin() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_comm, m_move, m_down, m_gray;
    int m_offsetX = 1, m_offsetY = 1;
    QString m_caption;
    QPoint m_captionAt;
    QFont m_font;
    bool m_useFont = false;
    bool m_hovering = false;
    bool m_pressed = false;
};

}  // namespace velmora::plugin
