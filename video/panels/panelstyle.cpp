/*
 * Turns the host's integer style records into PanelStyle and ToolBarStyle and derives the panel's
 * rules from them without widgets. These rules are the visible buttons and their tips, the button
 * positions and alpha, and the rectangles for each frame kind. ToolBarPresence decides whether the
 * floating bar shows, and FadeRamp turns that into alpha steps. panelLayout and panelSize share
 * the piece sizes from framePieces.
 */
#include "video/panels/panelstyle.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/codepage.h"

namespace velmora::video {

namespace {
constexpr int kTipBytes = 32;
}

// v[0], the record size, is not read. A frame kind other than 1 or 2 becomes 0, and any non-zero
// flag counts as true.
PanelStyle PanelStyle::fromValues(const std::int32_t (&v)[9]) {
    PanelStyle s;
    s.background = std::uint32_t(v[1]);
    s.remoteTitleColour = std::uint32_t(v[2]);
    s.localTitleColour = std::uint32_t(v[3]);
    s.frameKind = v[4] == 1 || v[4] == 2 ? v[4] : 0;
    s.draggable = v[5] != 0;
    s.titleStrip = v[6] != 0;
    s.levelBar = v[7] != 0;
    s.skin = v[8];
    return s;
}

ToolBarStyle ToolBarStyle::fromValues(const std::int32_t (&v)[17]) {
    ToolBarStyle s;
    s.background = std::uint32_t(v[1]);
    s.opacity = std::clamp(v[2], 0, 100);
    s.fadeMs = std::max(v[3], 0);
    s.buttonMask = v[4];
    s.spacing = std::clamp(v[5], 0, 100);
    s.showMode = v[6] >= 0 && v[6] <= 3 ? v[6] : 0;
    s.alignRight = v[7] == 1;
    char tip[kTipBytes];
    // v[8] to v[15] hold the tip's 32 bytes. The tip is used only when v[16] gives the same
    // non-zero length; otherwise moreTip stays empty and the default tip shows.
    std::memcpy(tip, &v[8], kTipBytes);
    const int length = int(strnlen(tip, kTipBytes));
    if (length != 0 && v[16] == length) s.moreTip = platform::fromGbk(tip, length);
    return s;
}

std::vector<ToolCommand> visibleButtons(std::int32_t mask, bool remote) {
    // Remote panels drop bit 0x40. The output follows the order of the table, so mask 0x21 gives
    // Video, then Record.
    const std::uint32_t m = std::uint32_t(mask) & (remote ? ~0x40u : ~0u);
    std::vector<ToolCommand> out;
    const std::pair<std::uint32_t, ToolCommand> bits[] = {
        {0x01, ToolCommand::Video},        {0x02, ToolCommand::Voice},
        {0x04, ToolCommand::PopOut},       {0x08, ToolCommand::Gift},
        {0x10, ToolCommand::Snapshot},     {0x20, ToolCommand::Record},
        {0x40, ToolCommand::PlayRecording}};
    for (const auto& [bit, command] : bits)
        if (m & bit) out.push_back(command);
    // Any value of 128 or more (the full mask -1 included) also shows "more".
    if (std::uint32_t(mask) >= 128) out.push_back(ToolCommand::More);
    return out;
}

QString toolTip(ToolCommand command, bool on, const ToolBarStyle& style) {
    switch (command) {
        case ToolCommand::Video:
            return on ? QStringLiteral("屏蔽视频") : QStringLiteral("打开视频");
        case ToolCommand::Voice:
            return on ? QStringLiteral("屏蔽语音") : QStringLiteral("打开语音");
        case ToolCommand::PopOut:
            return QStringLiteral("弹出视频窗口");
        case ToolCommand::Gift:
            return QStringLiteral("赠送礼物");
        case ToolCommand::Snapshot:
            return QStringLiteral("快照");
        case ToolCommand::Record:
            return QStringLiteral("录像");
        case ToolCommand::PlayRecording:
            return QStringLiteral("播放录像");
        case ToolCommand::More:
            return style.moreTip.isEmpty() ? QStringLiteral("更多...") : style.moreTip;
    }
    return {};
}

std::vector<int> buttonPositions(std::size_t count, int spacing, bool alignRight, int width) {
    std::vector<int> x(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Example: three buttons, spacing 5, width 176. Left-aligned x is 5, 30, 55. Right-aligned
        // x is 101, 126, 151, which leaves the spacing after the last button.
        const int fromStart = spacing + int(i) * (kButtonWidth + spacing);
        const int fromEnd =
            width - spacing - int(count - i) * kButtonWidth - int(count - 1 - i) * spacing;
        x[i] = alignRight ? fromEnd : fromStart;
    }
    return x;
}

int toolBarAlpha(int opacity) {
    // Example: the default opacity of 70 gives 70 * 255 / 100 = 178.
    return std::clamp(opacity, 0, 100) * 255 / 100;
}

// Mode 1 always shows and mode 3 never shows. Mode 2 replays the video state recorded before
// start(). Mode 0, or any other value, turns on hover tracking.
void ToolBarPresence::start() {
    m_started = true;
    switch (m_mode) {
        case 1:
            m_shown = true;
            break;
        case 2:
            videoRunning(m_video);
            break;
        case 3:
            m_shown = false;
            break;
        default:
            m_hover = true;
            break;
    }
}

void ToolBarPresence::hoverTick(bool inside) {
    if (!m_hover) return;
    if (!inside) {
        m_insideTicks = 0;
        m_shown = false;
        return;
    }
    ++m_insideTicks;
    // Whole seconds are compared. With fadeMs 3000 the bar shows on the 30th inside tick; below
    // 1000 it shows on the first tick. Leaving resets the count and hides the bar at once.
    if (m_insideTicks / 10 >= m_fadeMs / 1000) m_shown = true;
}

void ToolBarPresence::videoRunning(bool running) {
    m_video = running;
    // Before start(), or outside mode 2, the state is only remembered. In mode 2, running video
    // switches to hover tracking with the bar hidden.
    if (m_mode != 2 || !m_started) return;
    m_hover = running;
    m_shown = !running;
    m_insideTicks = 0;
}

bool FadeRamp::step() {
    if (m_alpha == m_target) return false;
    if (m_steps <= 0) {
        m_alpha = m_target;
        return true;
    }
    // The step is the maximum divided by the step count, rounded up, and at least 1. With max 178
    // and fadeMs 3000 that is steps of 6, and the last step is clamped to the target.
    const int delta = std::max(1, (m_max + m_steps - 1) / m_steps);
    m_alpha = m_alpha < m_target ? std::min(m_target, m_alpha + delta)
                                 : std::max(m_target, m_alpha - delta);
    return true;
}

int skinSet(int kind, int skin) {
    if (kind == 1) return skin == 1 || skin == 2 || skin == 3 || skin == 5 ? skin : 0;
    if (kind == 2) return skin == 4 || skin == 6 || skin == 7 ? skin : 0;
    return 0;
}

namespace {
struct Frame {
    int left, top, right, bottom;
};
Frame framePieces(const PanelStyle& s) {
    if (s.frameKind == 1) return {4, 22, 4, 14};
    if (s.frameKind == 2) return {4, 22, 4, 36};
    return {0, 0, 0, 0};
}
}  // namespace

QSize panelSize(const PanelStyle& s) {
    const Frame f = framePieces(s);
    return {kVideoArea.width() + f.left + f.right, kVideoArea.height() + f.top + f.bottom};
}

PanelLayout panelLayout(const PanelStyle& s, QSize size, bool hoverToolBar) {
    PanelLayout l;
    const int w = size.width(), h = size.height();
    const Frame f = framePieces(s);
    l.left = f.left;
    l.top = f.top;
    l.right = f.right;
    l.bottom = f.bottom;
    if (s.frameKind == 0) {
        // Without a frame, the title strip takes 12 pixels at the top and the level bar takes 4 at
        // the bottom. The video fills the rest, and its height never goes below zero.
        const int top = s.titleStrip ? 12 : 0, bottom = s.levelBar ? 4 : 0;
        if (s.titleStrip) l.title = QRect(0, 0, w, 12);
        if (s.levelBar) l.level = QRect(0, h - 4, w, 4);
        l.video = QRect(0, top, w, std::max(0, h - top - bottom));
    } else {
        l.title = QRect(15, 6, std::max(0, w - 15 - 14), 12);
        l.video = QRect(f.left, f.top, std::max(0, w - f.left - f.right),
                        std::max(0, h - f.top - f.bottom));
        const int set = skinSet(s.frameKind, s.skin);
        int levelBottom = 5, barSide = 3, barBottom = 0;
        // Kind 2 docks the bar inside the bottom piece. At height 202, set 4 puts the bar at y 178
        // and the level bar at y 170.
        if (s.frameKind == 2) {
            if (set == 4 || set == 6 || set == 7) {
                levelBottom = 28;
                barBottom = 4;
                if (set == 6) barSide = 10;
            } else {
                barBottom = 8;
            }
            l.docked = true;
            l.dockedColour = set == 6 ? 0x01C3FF : set == 7 ? 0x477F92 : 0xBF7001;
            l.toolBar =
                QRect(barSide, h - barBottom - kToolBarHeight, w - 2 * barSide, kToolBarHeight);
        }
        if (s.levelBar) l.level = QRect(8, h - levelBottom - 4, w - 16, 4);
    }
    if (!l.docked) {
        // An undocked bar overlaps the bottom of the video rectangle. It is 25 pixels high when
        // hoverToolBar is set and kToolBarHeight otherwise.
        const int height = hoverToolBar ? 25 : kToolBarHeight;
        l.toolBar = QRect(l.video.left(), l.video.bottom() + 1 - height, l.video.width(), height);
    }
    return l;
}

}  // namespace velmora::video
