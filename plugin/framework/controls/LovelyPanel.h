#pragma once
// TLovelyPanel: a panel drawn from a nine-sliced picture, with a title, a drag band, a life
// count and a run that ends with a result.
//
// Execute() does not wait: it shows the panel and returns; the result arrives with finished()
// when setModalResult() is called (a button, a key), when the life count runs out (result 0)
// or when the panel is closed by cancelRun(). A running panel refuses a second Execute().

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <memory>

#include "plugin/framework/services/clock.h"

namespace velmora::plugin {

class TLovelyPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLovelyPanel(QWidget* parent = nullptr);
    ~TLovelyPanel() override;

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    void setCenter(int centerX, int centerY);
    int centerX() const { return m_centerX; }
    int centerY() const { return m_centerY; }
    void setCaption(const QString& caption);
    const QString& caption() const { return m_caption; }
    void setTitle(int height, int left, int right, int top = 0);
    int titleHeight() const { return m_titleHeight; }
    void setTitleAlignment(Qt::Alignment a) {
        m_titleAlignment = a;
        update();
    }
    void setTitleColor(const QColor& c) {
        m_titleColor = c;
        update();
    }
    // An invalid colour draws no shadow.
    void setTitleShadowColor(const QColor& c) {
        m_titleShadowColor = c;
        update();
    }
    void setLockedPoint(bool locked) { m_locked = locked; }
    void setLifeCount(int seconds) { m_lifeCount = seconds; }
    int lifeCount() const { return m_lifeCount; }
    // Tests and the owner may replace the one-second timer (the panel takes ownership).
    void setSecondTimer(std::unique_ptr<ISecondTimer> timer);

    // The background: the picture sliced to the panel's size (rebuilt when the size changed,
    // also while the panel is hidden and gets no resize events).
    const QPixmap& background() const;

    bool execute();
    bool running() const { return m_running; }
    int remainingLife() const { return m_remaining; }
    void setModalResult(int result);
    void cancelRun() { setModalResult(0); }

    // Places the panel in the middle of its parent.
    void centerInParent();

signals:
    void lifeChanged(int remaining);
    void finished(int result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The title's rectangle.
    QRect titleRect() const;

private:
    void rebuildBackground() const;
    void tick();
    void finish(int result);

    QPixmap m_picture;
    mutable QPixmap m_background;
    int m_centerX = 0;
    int m_centerY = 0;
    QString m_caption;
    int m_titleHeight = 0, m_titleLeft = 0, m_titleRight = 0, m_titleTop = 0;
    Qt::Alignment m_titleAlignment = Qt::AlignCenter;
    QColor m_titleColor = Qt::white;
    QColor m_titleShadowColor = Qt::black;
    bool m_locked = false;
    int m_lifeCount = 0;
    int m_remaining = 0;
    bool m_running = false;
    std::unique_ptr<ISecondTimer> m_timer;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

}  // namespace velmora::plugin
