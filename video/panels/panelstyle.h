#pragma once
// The two style records the host gives the control (frame style and tool-bar style) and the
// panel rules that follow from them without a widget: which tool-bar buttons show, their tips,
// the tool bar's show modes and fade, and the panel's layout for each frame kind and skin.
// Colours are Windows colour values (0x00BBGGRR).

#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace velmora::video {

struct PanelStyle {
    std::uint32_t background = 0xC16F04;
    std::uint32_t remoteTitleColour = 0x8D72FE;
    std::uint32_t localTitleColour = 0xFFFFFF;
    int frameKind = 1;  // 0 none, 1 skin frame with a floating tool bar, 2 with a docked one
    bool draggable = false;
    bool titleStrip = true;
    bool levelBar = true;
    int skin = 0;

    // From the control's nine values (record size first).
    static PanelStyle fromValues(const std::int32_t (&v)[9]);
};

struct ToolBarStyle {
    std::uint32_t background = 0x96FEF1;
    int opacity = 70;  // percent
    int fadeMs = 3000;
    std::int32_t buttonMask = -1;
    int spacing = 5;
    int showMode = 0;  // 0 on hover, 1 always, 2 while no video (hover while video), 3 never
    bool alignRight = false;
    QString moreTip;  // empty: the default "更多..."

    // From the control's seventeen values; the tip's 32 bytes are GBK.
    static ToolBarStyle fromValues(const std::int32_t (&v)[17]);
};

// Tool-bar commands, in display order.
enum class ToolCommand { Video = 1, Voice, PopOut, Gift, Snapshot, PlayRecording, Record, More };

inline constexpr int kButtonWidth = 20;
inline constexpr int kToolBarHeight = 20;
inline constexpr QSize kVideoArea{176, 144};

std::vector<ToolCommand> visibleButtons(std::int32_t mask, bool remote);
QString toolTip(ToolCommand command, bool on, const ToolBarStyle& style);
// x of each visible button inside a tool bar `width` wide.
std::vector<int> buttonPositions(std::size_t count, int spacing, bool alignRight, int width);

// Alpha (0..255) of a shown tool bar.
int toolBarAlpha(int opacityPercent);

// Whether the floating tool bar is shown, driven by the panel's timers: start() after the
// one-second delay, hoverTick() every 100 ms while hover tracking runs, videoRunning() when the
// camera state changes.
class ToolBarPresence {
public:
    ToolBarPresence(int showMode, int fadeMs) : m_mode(showMode), m_fadeMs(fadeMs) {}
    void start();
    void hoverTick(bool cursorInside);
    void videoRunning(bool running);
    bool shown() const { return m_shown; }
    bool tracksHover() const { return m_hover; }

private:
    int m_mode, m_fadeMs;
    bool m_started = false, m_shown = false, m_hover = false, m_video = false;
    int m_insideTicks = 0;
};

// The opacity steps of a fade: from the current alpha toward the target in fadeMs / 100 steps
// of 100 ms; below 100 ms the first step arrives.
class FadeRamp {
public:
    FadeRamp(int maxAlpha, int fadeMs) : m_max(maxAlpha), m_steps(fadeMs / 100) {}
    void target(bool shown) { m_target = shown ? m_max : 0; }
    bool step();  // one 100 ms tick; false when already at the target
    int alpha() const { return m_alpha; }

private:
    int m_max, m_steps, m_alpha = 0, m_target = 0;
};

// Where everything lies in a panel of `size`.
struct PanelLayout {
    QRect video, title, level, toolBar;
    int left = 0, top = 0, right = 0, bottom = 0;  // frame piece sizes
    bool docked = false;
    std::uint32_t dockedColour = 0;  // kind 2: the tool bar's colour
};

// The skin set a frame kind and skin number choose: 0 the kind's default set.
int skinSet(int frameKind, int skin);
QSize panelSize(const PanelStyle& style);
PanelLayout panelLayout(const PanelStyle& style, QSize size, bool hoverToolBar = false);

}  // namespace velmora::video
