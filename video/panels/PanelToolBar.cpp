/*
 * Builds a panel's row of tool buttons and paints its background. The constructor makes one
 * QToolButton for each command that visibleButtons keeps. Each button gets an icon drawn by
 * toolIcon and a tooltip, and a click emits `command` with the command's integer value.
 * resizeEvent places the buttons at the x positions from buttonPositions. paintEvent fills the bar
 * with a colour decoded from a Windows-style value. setOn swaps a button's icon and tooltip
 * between the two states.
 */
#include "video/panels/PanelToolBar.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora::video {

// The value is laid out as 0x00BBGGRR, with red in the low byte: 0x00804020 gives red 0x20, green
// 0x40 and blue 0x80.
QColor windowsColour(std::uint32_t v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Draws on a transparent 16x16 pixmap with a dark 1.2-pixel outline and a near-white fill, unless
// a case sets its own brush.
QPixmap toolIcon(ToolCommand command, bool on) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 1.2));
    p.setBrush(QColor(250, 250, 250));
    switch (command) {
        case ToolCommand::Video:
            p.drawRoundedRect(QRectF(1.5, 4.5, 9, 7), 1.5, 1.5);
            p.drawPolygon(QPolygonF({{10.5, 8}, {14.5, 5}, {14.5, 11}}));
            break;
        case ToolCommand::Voice:
            p.drawRoundedRect(QRectF(5.5, 1.5, 5, 8), 2.5, 2.5);
            p.setBrush(Qt::NoBrush);
            // Qt arc angles are in sixteenths of a degree. Starting at 180° and sweeping 180°
            // counter-clockwise draws the lower half, the holder under the microphone.
            p.drawArc(QRectF(3.5, 4.5, 9, 8), 180 * 16, 180 * 16);
            p.drawLine(QPointF(8, 12.5), QPointF(8, 14.5));
            break;
        case ToolCommand::PopOut:
            p.drawRect(QRectF(1.5, 5.5, 9, 9));
            p.drawLine(QPointF(7, 9), QPointF(14, 2));
            p.drawPolyline(QPolygonF({{9.5, 1.5}, {14.5, 1.5}, {14.5, 6.5}}));
            break;
        case ToolCommand::Gift:
            p.setBrush(QColor(230, 60, 80));
            p.drawRect(QRectF(2.5, 6.5, 11, 8));
            p.setBrush(QColor(250, 210, 60));
            p.drawRect(QRectF(6.5, 6.5, 3, 8));
            p.drawEllipse(QRectF(4, 2.5, 4, 4));
            p.drawEllipse(QRectF(8, 2.5, 4, 4));
            break;
        case ToolCommand::Snapshot:
            p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
            p.drawRect(QRectF(5.5, 2.5, 5, 2));
            p.drawEllipse(QRectF(5, 6, 6, 6));
            break;
        case ToolCommand::Record:
            p.setBrush(QColor(220, 30, 30));
            p.drawEllipse(QRectF(3, 3, 10, 10));
            break;
        case ToolCommand::PlayRecording:
            p.setBrush(QColor(40, 160, 60));
            p.drawPolygon(QPolygonF({{4, 2.5}, {13.5, 8}, {4, 13.5}}));
            break;
        case ToolCommand::More:
            p.setBrush(QColor(40, 40, 60));
            for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(2 + i * 5, 7, 2.5, 2.5));
            break;
    }
    // The red diagonal is drawn only for video and voice; for every other command `on` changes
    // nothing.
    if (on && (command == ToolCommand::Video || command == ToolCommand::Voice)) {
        p.setPen(QPen(QColor(210, 20, 20), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return pm;
}

PanelToolBar::PanelToolBar(const ToolBarStyle& style, bool remote, QWidget* parent)
    : QWidget(parent), m_style(style), m_colour(windowsColour(style.background)) {
    // The shown commands come from the style's mask and the remote flag. Their order drives both
    // the layout and resizeEvent.
    m_order = visibleButtons(style.buttonMask, remote);
    for (ToolCommand c : m_order) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFixedSize(kButtonWidth, kToolBarHeight);
        b->setIcon(toolIcon(c, false));
        b->setToolTip(video::toolTip(c, false, style));
        // The object name is "tool" followed by the command's integer value.
        b->setObjectName(QStringLiteral("tool%1").arg(int(c)));
        connect(b, &QToolButton::clicked, this, [this, c] { emit command(int(c)); });
        m_buttons[c] = b;
    }
    setFixedHeight(kToolBarHeight);
}

// Returns nullptr for a command that has no button in this bar.
QToolButton* PanelToolBar::button(ToolCommand c) const {
    const auto it = m_buttons.find(c);
    return it == m_buttons.end() ? nullptr : it->second;
}

void PanelToolBar::setOn(ToolCommand c, bool on) {
    if (QToolButton* b = button(c)) {
        b->setIcon(toolIcon(c, on));
        b->setToolTip(video::toolTip(c, on, m_style));
    }
}

void PanelToolBar::setColour(std::uint32_t v) {
    m_colour = windowsColour(v);
    update();
}

// For a command without a button, this falls back to the bar's own bottom-left corner.
QPoint PanelToolBar::buttonBottomLeft(ToolCommand c) const {
    const QToolButton* b = button(c);
    return b ? b->mapToGlobal(QPoint(0, b->height())) : mapToGlobal(QPoint(0, height()));
}

void PanelToolBar::resizeEvent(QResizeEvent*) {
    // buttonPositions is expected to return one x position for each button. Every button sits at
    // the top and uses the full bar height.
    const std::vector<int> x =
        buttonPositions(m_order.size(), m_style.spacing, m_style.alignRight, width());
    for (std::size_t i = 0; i < m_order.size(); ++i) m_buttons[m_order[i]]->move(x[i], 0);
}

void PanelToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Opaque here: a floating tool bar gets its opacity (and fade) from the panel.
    p.fillRect(rect(), m_colour);
}

}  // namespace velmora::video
