#pragma once
// Rules of the plug-in window without widgets: screenshot file names, the boss key, and which
// video place shows which seat.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::plugin {

// The screenshot's file name for the `attempt`-th try (0 first): the time as
// "yyyy年MM月dd日-hhmmss" and ".png"; later tries add "-2", "-3", ... before the extension, so
// that two shots in one second (or two windows) never overwrite each other.
QString screenshotFileName(const QDateTime& time, int attempt);
inline constexpr int kScreenshotAttempts = 100;

// The chat line (sender 10) after a screenshot was saved.
QString screenshotSavedLine(const QString& path);

// The boss key (Alt+W): the first press hides the hall's windows and the plug-in window behind
// a tray icon and silences the table; the next press, or a click on the tray icon, brings them
// back. Without a system tray nothing is hidden: the player would have no way back.
class BossKey {
public:
    struct Ports {
        std::function<bool()> trayAvailable;
        std::function<void()> hideWindows;  // the hall's and the plug-in's
        std::function<void()> showWindows;
        std::function<void()> showTrayIcon;  // tip "游戏"
        std::function<void()> hideTrayIcon;
        std::function<void(bool)> setWindowVisible;  // the share's WindowVisible (sounds)
        std::function<void(const QString&)> log;
    };
    explicit BossKey(Ports ports) : m_ports(std::move(ports)) {}

    void press();
    void trayClicked();
    bool hidden() const { return m_hidden; }

private:
    void restore();
    Ports m_ports;
    bool m_hidden = false;
};

// The video place (0 the player's own, 1 and 2 the next seats round the three-seat table) that
// shows the player at `seat`, or -1 for a seat outside the three or an unknown own seat.
int videoPlaceForSeat(int ownSeat, int seat);

// The member web pane: the page of the member selected in the member list, "<HomeUrl>userid=<id>".
QString memberPageAddress(const QString& homeUrl, std::int64_t memberId);
// A link the pane follows itself: its address starts with HomeUrl. Any other is not followed
// and goes up to the hall as a bank request (frame 21). An empty HomeUrl keeps no link.
bool memberPaneKeepsLink(const QString& homeUrl, const QString& link);

// Which member the pane is to show next: the selected one, unless he is already shown and no
// refresh was forced (a game result forces one: his totals changed).
class MemberPaneState {
public:
    void forceRefresh() { m_force = true; }
    // The member to navigate to, or nothing; ids of 0 or below are never shown.
    std::optional<std::int64_t> next(std::int64_t selected);

private:
    std::int64_t m_shown = 0;
    bool m_force = false;
};

}  // namespace velmora::plugin
