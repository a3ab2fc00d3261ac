#pragma once
// TableVideo: the table's video chat through the video control (libzephcast.so, created by
// class id). For a seated player in a room with a video server it starts the control, logs in
// with the session's member id, enters the table's video room, and on the control's
// notifications places one user panel per seated member in the place of that member's seat:
// place 0 the player's own (his camera is opened), place 1 the next seat, place 2 the one
// after. Onlookers and rooms without a video port get nothing. A control that cannot be
// created, a video server that cannot be reached or a refused login leave the places empty
// with one log line; the game never depends on video.
//
// Runs on the plug-in's thread; the control posts its notifications to this object.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/com/comptr.h"
#include "video/control/Zephcast_TLB.h"

namespace velmora::plugin {

class TPluginShare50;

class TableVideo : public QObject {
    Q_OBJECT
public:
    struct Host {
        // The widget (a QWidget*) that holds place 0..2, or null where there are no windows:
        // the control then keeps its panel state without widgets.
        std::function<void*(int place)> placeWidget;
        // After placing: which places hold a picture (the others go off-screen).
        std::function<void(const std::array<bool, 3>& shown)> placesChanged;
        // Only the player's own camera (a plug-in without a window: nobody would see the
        // others' pictures, so they are neither asked for nor decoded).
        bool ownPictureOnly = false;
    };
    // Frame style (size, background, remote and local title colours, frame kind, skin,
    // level bar, title strip, draggable) and tool-bar style (size, colour, opacity, fade time,
    // button mask, show mode, align) of the table's panels.
    static constexpr std::int32_t kFrameStyle[9] = {36, 12676868, 9270014, 0xFFFFFF, 1,
                                                    0,  -1,       -1,      0};
    static constexpr std::int32_t kToolBarStyle[7] = {28, 9895665, 70, 100, 0xFFFF, 5, 0};
    static constexpr int kPanelSize = 140;

    TableVideo(TPluginShare50& share, Host host);
    ~TableVideo() override;

    // Starts video once the player is known as a seated player in a room with a video port
    // (the share's Initialize comes before the member list, so the form calls this again as
    // members change). One attempt per session: false when video does not run (the reason
    // logged once), or not yet (the player's seat is not known).
    bool start();
    // Leaves the video room and releases the control (also done by the destructor).
    void stop();
    // Places the pictures of the members at the table (on the control's room changes, when
    // members change and after the window's layout changed).
    void place();
    void layoutChanged() { m_layoutChanged = true; }
    // A member left place `place` (1 or 2): it holds no picture until the next placing.
    void placeLeft(int place) {
        if (place >= 0 && place < 3) m_shown[std::size_t(place)] = false;
    }

    bool running() const { return static_cast<bool>(m_control); }
    bool connected() const { return m_connected; }
    bool loggedIn() const { return m_loggedIn; }
    // The places that hold a picture since the last placing.
    const std::array<bool, 3>& shown() const { return m_shown; }
    zephcast::_DZephcast* control() const { return m_control.get(); }

protected:
    bool event(QEvent* event) override;

private:
    void notified(int message, std::int32_t wParam, std::int32_t lParam);
    void logOnce(bool& done, const QString& line);

    TPluginShare50& m_share;
    Host m_host;
    com::ComPtr<zephcast::_DZephcast> m_control;
    QObject* m_self = this;  // SetMessageNotifyHandle takes a pointer to the target
    std::int32_t m_room = 0;
    bool m_connected = false;
    bool m_loggedIn = false;
    bool m_layoutChanged = false;
    bool m_ownCameraOpened = false;
    bool m_placing = false;
    bool m_attempted = false;
    std::array<bool, 3> m_shown{};
    bool m_loggedUnreachable = false, m_loggedLogin = false, m_loggedRoom = false;
};

}  // namespace velmora::plugin
