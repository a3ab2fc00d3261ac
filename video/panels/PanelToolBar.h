#pragma once
// A panel's tool bar: up to eight 20-pixel buttons with our own drawn pictures, laid out from
// the left or the right edge with the style's spacing, on the style's colour. A click emits
// `command` with the button's number (1..8); the panel decides what it does.

#include <QToolButton>
#include <QWidget>
#include <map>

#include "video/panels/panelstyle.h"

namespace velmora::video {

QColor windowsColour(std::uint32_t value);

class PanelToolBar : public QWidget {
    Q_OBJECT
public:
    PanelToolBar(const ToolBarStyle& style, bool remote, QWidget* parent = nullptr);

    std::vector<ToolCommand> buttons() const { return m_order; }
    QToolButton* button(ToolCommand command) const;
    // Video and voice show "屏蔽…" while on and "打开…" while off.
    void setOn(ToolCommand command, bool on);
    void setColour(std::uint32_t windowsColour);
    // The button's left bottom corner on the screen (where menus open).
    QPoint buttonBottomLeft(ToolCommand command) const;

signals:
    void command(int number);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    ToolBarStyle m_style;
    QColor m_colour;
    std::vector<ToolCommand> m_order;
    std::map<ToolCommand, QToolButton*> m_buttons;
};

// The picture of a tool-bar button, drawn (on: the "stop" variant of video and voice).
QPixmap toolIcon(ToolCommand command, bool on);

}  // namespace velmora::video
