// The panel rules that need no widget: style records, tool-bar buttons and tips, the show
// modes with hover and fade, and the layout of each frame kind and skin.
#include <gtest/gtest.h>

#include <cstring>

#include "video/panels/panelstyle.h"
#include "video/panels/videoqualitymodel.h"

namespace velmora::video {
namespace {

using C = ToolCommand;

// In each row the expected buttons follow the mask bits in ascending order, from 0x01 Video
// through 0x80 More. A remote panel drops 0x40 PlayRecording, so 0x40 alone leaves it empty. Bits
// above 0xFF add nothing, so 0xFFFF for a remote panel matches 0xFF.
TEST(ToolBarButtons, MaskAndRemoteChooseTheButtons) {
    const struct {
        std::int32_t mask;
        bool remote;
        std::vector<ToolCommand> expected;
    } cases[] = {
        {0x0F, false, {C::Video, C::Voice, C::PopOut, C::Gift}},
        {0x7F,
         false,
         {C::Video, C::Voice, C::PopOut, C::Gift, C::Snapshot, C::Record, C::PlayRecording}},
        {0x7F, true, {C::Video, C::Voice, C::PopOut, C::Gift, C::Snapshot, C::Record}},
        {0x40, true, {}},
        {0xFFFF, true, {C::Video, C::Voice, C::PopOut, C::Gift, C::Snapshot, C::Record, C::More}},
        {-1,
         false,
         {C::Video, C::Voice, C::PopOut, C::Gift, C::Snapshot, C::Record, C::PlayRecording,
          C::More}},
        {128, false, {C::More}},
        {0, false, {}},
    };
    // Printing the mask and the remote flag points a failure at the row that broke.
    for (const auto& c : cases)
        EXPECT_EQ(visibleButtons(c.mask, c.remote), c.expected) << c.mask << " " << c.remote;
}

TEST(ToolBarButtons, TipsFollowStateAndTheStyleTip) {
    ToolBarStyle s;
    // A tip names the action the click would take, so video that is off offers to open it.
    EXPECT_EQ(toolTip(C::Video, false, s), "打开视频");
    EXPECT_EQ(toolTip(C::Video, true, s), "屏蔽视频");
    EXPECT_EQ(toolTip(C::Voice, true, s), "屏蔽语音");
    EXPECT_EQ(toolTip(C::Record, false, s), "录像");
    EXPECT_EQ(toolTip(C::PlayRecording, false, s), "播放录像");
    EXPECT_EQ(toolTip(C::More, false, s), "更多...");

    // The first slot, 68, is the full seventeen-slot record in bytes, so the trailing tip fields
    // are read. The tip's bytes start at slot 8 and slot 16 holds their length.
    std::int32_t v[17] = {68, 0x96FEF1, 70, 3000, -1, 5, 0, 1};
    std::memcpy(&v[8], "\xb8\xfc\xb6\xe0", 4);  // "更多" in GBK
    v[16] = 4;
    EXPECT_EQ(toolTip(C::More, false, ToolBarStyle::fromValues(v)), "更多");
    v[16] = 3;  // a length that disagrees keeps the default
    EXPECT_EQ(toolTip(C::More, false, ToolBarStyle::fromValues(v)), "更多...");
    // Rejecting the tip does not discard the rest of the record.
    EXPECT_TRUE(ToolBarStyle::fromValues(v).alignRight);
}

TEST(ToolBarButtons, PositionsFromEitherEdge) {
    // Buttons sit on a 25-pixel pitch. From the left they start at the 5-pixel margin. From the
    // right they start at 101 = 176 − 5 − 20 − 2 × 25, which puts the last one's 20-pixel width
    // flush with the margin.
    EXPECT_EQ(buttonPositions(3, 5, false, 176), (std::vector<int>{5, 30, 55}));
    EXPECT_EQ(buttonPositions(3, 5, true, 176), (std::vector<int>{101, 126, 151}));
}

TEST(ToolBarStyleValues, OpacityAndTheHostsShortRecord) {
    // The value is a percentage of 255 and is truncated, so 70 gives 178 (178.5). Values above 100
    // clamp to 255 and negative values clamp to 0.
    EXPECT_EQ(toolBarAlpha(70), 178);
    EXPECT_EQ(toolBarAlpha(250), 255);
    EXPECT_EQ(toolBarAlpha(-5), 0);
    // What the plug-in passes: record size 28, the fields after the seventh stay as they were.
    std::int32_t v[17] = {28, 0x96FEF1, 70, 100, 0xFFFF, 5, 0, 0};
    const ToolBarStyle s = ToolBarStyle::fromValues(v);
    EXPECT_EQ(s.fadeMs, 100);
    EXPECT_EQ(s.showMode, 0);
    // A nine-slot record, 36 bytes, for the panel style.
    std::int32_t f[9] = {36, 0xC16F04, 0x8D72FE, 0xFFFFFF, 1, 0, -1, -1, 0};
    const PanelStyle p = PanelStyle::fromValues(f);
    EXPECT_TRUE(p.titleStrip);
    EXPECT_TRUE(p.levelBar);
    EXPECT_EQ(p.frameKind, 1);
}

// Timer 4 after 1 s, then timer 2 every 100 ms.
TEST(ToolBarPresenceRules, ShowModes) {
    // The first argument is the show mode (1 always, 3 never, 2 while no video, 0 on hover) and
    // the second the fade time. None of them shows anything before start().
    ToolBarPresence always(1, 3000), never(3, 3000), noVideo(2, 3000), hover(0, 3000);
    for (ToolBarPresence* p : {&always, &never, &noVideo, &hover}) EXPECT_FALSE(p->shown());
    always.start();
    never.start();
    noVideo.start();
    hover.start();
    EXPECT_TRUE(always.shown());
    EXPECT_FALSE(never.shown());
    EXPECT_TRUE(noVideo.shown());
    EXPECT_FALSE(hover.shown());
    EXPECT_TRUE(hover.tracksHover());
    // At 100 ms per tick, 29 ticks are 2.9 s; the bar appears only on the thirtieth.
    for (int i = 0; i < 29; ++i) hover.hoverTick(true);
    EXPECT_FALSE(hover.shown());  // three whole seconds of a 3000 ms fade
    hover.hoverTick(true);
    EXPECT_TRUE(hover.shown());
    // A single tick without hover hides the bar at once, with no wait.
    hover.hoverTick(false);
    EXPECT_FALSE(hover.shown());

    // In mode 2, running video turns the mode into hover tracking; when the video stops, the bar
    // is shown again without hover.
    noVideo.videoRunning(true);
    EXPECT_FALSE(noVideo.shown());
    EXPECT_TRUE(noVideo.tracksHover());
    noVideo.videoRunning(false);
    EXPECT_TRUE(noVideo.shown());
    EXPECT_FALSE(noVideo.tracksHover());
    never.hoverTick(true);
    EXPECT_FALSE(never.shown());

    ToolBarPresence quick(0, 100);  // the host's fade time: no hover wait
    quick.start();
    // With a 100 ms fade, one hover tick is enough.
    quick.hoverTick(true);
    EXPECT_TRUE(quick.shown());
}

TEST(ToolBarPresenceRules, FadeStepsEveryHundredMilliseconds) {
    FadeRamp ramp(178, 1000);  // ten steps
    ramp.target(true);
    // step() returns true while it still changes the alpha, so the loop counts the 1000 / 100 = 10
    // steps up to 178.
    int steps = 0;
    while (ramp.step()) ++steps;
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(ramp.alpha(), 178);
    // A 50 ms fade is shorter than one step, so a single step jumps straight to the target in
    // either direction.
    FadeRamp instant(178, 50);
    instant.target(true);
    EXPECT_TRUE(instant.step());
    EXPECT_EQ(instant.alpha(), 178);
    instant.target(false);
    instant.step();
    EXPECT_EQ(instant.alpha(), 0);
}

TEST(PanelLayoutRules, SizesAndAreasPerFrameKindAndSkin) {
    PanelStyle s;
    s.frameKind = 0;
    // Kind 0 keeps the panel at the video size. A 12-pixel title and a 4-pixel level bar cut the
    // video to 144 − 12 − 4 = 128 rows, and the 20-pixel tool bar ends on the video's last row
    // (120 + 20 = 140).
    EXPECT_EQ(panelSize(s), QSize(176, 144));
    PanelLayout l = panelLayout(s, QSize(176, 144));
    EXPECT_EQ(l.title, QRect(0, 0, 176, 12));
    EXPECT_EQ(l.level, QRect(0, 140, 176, 4));
    EXPECT_EQ(l.video, QRect(0, 12, 176, 128));
    EXPECT_EQ(l.toolBar, QRect(0, 120, 176, 20));
    s.titleStrip = s.levelBar = false;
    EXPECT_EQ(panelLayout(s, QSize(176, 144)).video, QRect(0, 0, 176, 144));

    s = PanelStyle{};  // kind 1
    const QSize one = panelSize(s);
    l = panelLayout(s, one);
    // Kind 1 grows the frame around a full 176×144 video instead of shrinking it.
    EXPECT_EQ(l.video.size(), QSize(176, 144));
    EXPECT_EQ(l.title, QRect(15, 6, one.width() - 29, 12));
    EXPECT_EQ(l.level, QRect(8, one.height() - 9, one.width() - 16, 4));
    EXPECT_FALSE(l.docked);
    EXPECT_EQ(l.toolBar.bottom(), l.video.bottom());
    EXPECT_EQ(panelLayout(s, one, true).toolBar.height(), 25);

    const struct {
        int skin, set, levelFromBottom, barSide, barBottom;
        std::uint32_t colour;
    } kind2[] = {{4, 4, 28, 3, 4, 0xBF7001},
                 {6, 6, 28, 10, 4, 0x01C3FF},
                 {7, 7, 28, 3, 4, 0x477F92},
                 {0, 0, 5, 3, 8, 0xBF7001},
                 {1, 0, 5, 3, 8, 0xBF7001}};
    for (const auto& c : kind2) {
        s.frameKind = 2;
        s.skin = c.skin;
        const QSize size = panelSize(s);
        l = panelLayout(s, size);
        EXPECT_EQ(skinSet(2, c.skin), c.set);
        EXPECT_TRUE(l.docked);
        EXPECT_EQ(l.video.size(), QSize(176, 144)) << c.skin;
        EXPECT_EQ(l.level.bottom() + 1, size.height() - c.levelFromBottom) << c.skin;
        // The docked tool bar is 20 high and inset barSide from each side, so skin 6 gives x = 10
        // and width = panel width − 20.
        EXPECT_EQ(l.toolBar, QRect(c.barSide, size.height() - c.barBottom - 20,
                                   size.width() - 2 * c.barSide, 20))
            << c.skin;
        EXPECT_EQ(l.dockedColour, c.colour) << c.skin;
    }
    // With frame kind 1, skin 4 falls back to set 0 while skin 5 keeps its own set.
    EXPECT_EQ(skinSet(1, 4), 0);
    EXPECT_EQ(skinSet(1, 5), 5);
}

// The first step repeats the starting choice and the third repeats the second, so neither is
// announced. Size −1 or 8 and level 3 or −1 are out of range and ignored. The model ends on size 0
// with Standard, where it began.
TEST(VideoQuality, ChoicesInRangeAreAnnouncedOnceAndOthersIgnored) {
    EXPECT_EQ(VideoQualityModel::sizeNames().size(), VideoQualityModel::kSizes);
    EXPECT_EQ(VideoQualityModel::sizeNames()[3], "320×240");
    EXPECT_EQ(VideoQualityModel::levelNames(), QStringList({"流畅", "标准", "清晰"}));
    VideoQualityModel model;
    EXPECT_EQ(model.sizeIndex(), 0);  // the server's size and level to begin with
    EXPECT_EQ(model.level(), VideoQualityModel::Standard);
    std::vector<std::pair<int, int>> announced;
    QObject::connect(&model, &VideoQualityModel::chosen,
                     [&](int size, int level) { announced.emplace_back(size, level); });
    const struct {
        int size, level;
    } steps[] = {{0, 1}, {1, 0}, {1, 0}, {-1, 0}, {8, 2}, {7, 3}, {7, -1}, {7, 2}, {0, 1}};
    for (const auto& s : steps) model.choose(s.size, s.level);
    const std::vector<std::pair<int, int>> expected{{1, 0}, {7, 2}, {0, 1}};
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(model.sizeIndex(), 0);
    EXPECT_EQ(model.level(), VideoQualityModel::Standard);
}

}  // namespace
}  // namespace velmora::video
