#pragma once
// TPopupBox: a borderless box shown over the window at a point, without taking the focus. It
// watches one control (the chat input): when that control loses the focus or its window is
// deactivated, the box hides and stops watching. A box that is watching is not shown again.
//
// The box is a child of the top-level window rather than a window of its own, so that showing
// it never takes the activation away from the form.

#include <QPointer>
#include <QWidget>

namespace velmora::plugin {

class TPopupBox : public QWidget {
    Q_OBJECT
public:
    explicit TPopupBox(QWidget* parent = nullptr);

    // `at` in the coordinates of the box's parent. False (nothing shown) while watching.
    bool popup(QPoint at, QWidget* watched);
    bool watching() const { return !m_watched.isNull(); }
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void stopWatching();

    QPointer<QWidget> m_watched;
    QPointer<QWidget> m_window;
};

}  // namespace velmora::plugin
