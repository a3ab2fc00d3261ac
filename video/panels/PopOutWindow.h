#pragma once
// The pop-out window of a panel: frameless, on a blue background with its own frame, a close
// button ("关闭视频窗口"), sized to a 176 × 144 video area plus its frame. It shows the panel's
// frames while it is open; closing it puts the video back into the panel.

#include <QImage>
#include <QWidget>

class QToolButton;

namespace velmora::video {

class PopOutWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrame = 6, kTop = 22;
    static constexpr std::uint32_t kBackground = 12942109;

    explicit PopOutWindow(QWidget* parent = nullptr);
    void showFrame(const QImage& frame);
    QImage shownFrame() const { return m_frame; }
    QToolButton* closeButton() const { return m_close; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    QImage m_frame;
    QToolButton* m_close;
    QPoint m_dragFrom;
};

}  // namespace velmora::video
