/*
 * Runs the table's video chat through a COM video control. start() checks that the player is
 * seated in a room with a usable video server. It creates the control, first registering the
 * library beside the program when its class is missing, then issues the connect, login and
 * room-entry calls without waiting for results. The control answers with notifications that
 * event() routes to notified(), which records connection and login state, logs each kind of
 * failure once, and calls place() after room entry and on room changes. place() maps the room's
 * users to seated members, shows each panel in its place's widget and reports the shown places;
 * stop() releases the control.
 */
#include "plugin/framework/video/TableVideo.h"

#include <QDir>
#include <QFile>

#include "platform/codepage/codepage.h"
#include "platform/com/cocreate.h"
#include "platform/com/registerlibrary.h"
#include "platform/shell/shellpaths.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/services/windowrules.h"

namespace velmora::plugin {

namespace {

using zephcast::_DZephcast;

const char16_t* u16(const QString& s) {
    // The pointer is into the QString's own UTF-16 buffer, so it stays valid only while that
    // string lives; temporaries passed inline live until the end of the call.
    return reinterpret_cast<const char16_t*>(s.utf16());
}

void logLine(const QString& line) {
    qInfo("plug-in video: %s", qPrintable(line));
}

// The control by class id; when its class is not registered (a fresh machine, or the library
// moved), the control installed beside the program is registered first.
com::HRESULT createControl(com::ComPtr<_DZephcast>& out) {
    com::HRESULT hr =
        com::CoCreateInstance(zephcast::kZephcastClsid, nullptr, _DZephcast::kIid, out.put());
    // Only a missing class or missing library leads to registration; success and every other error
    // are returned as they are.
    if (hr != com::REGDB_E_CLASSNOTREG && hr != com::CO_E_DLLNOTFOUND) return hr;
    const QString library =
        QDir(platform::programFolder()).filePath(QLatin1String(zephcast::kZephcastLibrary));
    if (!QFile::exists(library)) return hr;
    const com::RegisterOutcome outcome = com::registerLibrary(library);
    if (!outcome.ok()) {
        logLine(outcome.message);
        // A failed registration is logged and the first creation error is returned.
        return hr;
    }
    return com::CoCreateInstance(zephcast::kZephcastClsid, nullptr, _DZephcast::kIid, out.put());
}

}  // namespace

TableVideo::TableVideo(TPluginShare50& share, Host host)
    : m_share(share), m_host(std::move(host)) {}

TableVideo::~TableVideo() {
    stop();
}

bool TableVideo::start() {
    // Once running, further calls succeed; after a finished attempt, including one followed by
    // stop(), they return false.
    if (m_control) return true;
    if (m_attempted) return false;
    const auto* own = m_share.ownUserInfo();
    const SessionParams& s = m_share.session();
    if (!own || own->IsPlayer == 0 || s.videoPort == 0 || m_share.finalized())
        return false;  // onlookers never
    m_attempted = true;
    const QString server = platform::fromGbk(s.videoServer);
    // Failures from here on are final for the session, because m_attempted is already set.
    if (s.videoPort < 1 || s.videoPort > 65535 || server.isEmpty() || s.ownUserId <= 0 ||
        s.ownUserId > INT32_MAX) {
        logLine(QStringLiteral("no video: the room's video server %1:%2 or the member id %3 is "
                               "not usable; the video places stay empty")
                    .arg(server)
                    .arg(s.videoPort)
                    .arg(s.ownUserId));
        return false;
    }
    const com::HRESULT hr = createControl(m_control);
    if (hr != com::S_OK || !m_control) {
        // The pointer is emptied, so running() reports false.
        m_control = {};
        logLine(QStringLiteral("no video: the video control cannot be created (0x%1); the video "
                               "places stay empty")
                    .arg(quint32(hr), 8, 16, QLatin1Char('0')));
        return false;
    }
    // Kept so stop() leaves the same room that was entered.
    m_room = s.videoRoom;
    // Each step's failure is ignored: the control reports how far it got by notification.
    m_control->ActiveCallLog(0);
    m_control->SetMessageNotifyHandle(&m_self);
    std::int16_t ignored = 0;
    m_control->SetFortuneImage(u"", &ignored);
    m_control->SetSnapShotSavePath(u"");
    m_control->SetRecordFileSavePath(u"");
    // The port is narrowed to the control's 16-bit parameter.
    m_control->StartVideoClient(u16(server), static_cast<std::int16_t>(s.videoPort));
    // The member id is registered as decimal text; place() reads the room's user names back as
    // numbers to find members.
    m_control->RegisterUser(0, -1, u16(QString::number(s.ownUserId)), u"", 0);
    m_control->EnterRoom(m_room, u"", 0);
    return true;
}

void TableVideo::stop() {
    if (!m_control) return;
    // Moving the control out first makes running() false and makes notified() and place() return
    // early while the close calls run.
    com::ComPtr<_DZephcast> control = std::move(m_control);
    m_control = {};
    control->CloseUserPanel(-1);
    control->LeaveRoom(m_room);
    control->UnRegisterUser(-1);
    control->ReleaseSession();
    m_connected = m_loggedIn = false;
    m_shown = {};
    // The host is told that all three places are now empty.
    if (m_host.placesChanged) m_host.placesChanged(m_shown);
}

bool TableVideo::event(QEvent* event) {
    // from() returns null for other events, which fall through to QObject::event.
    if (const auto* n = zephcast::VideoNotifyEvent::from(event)) {
        notified(n->message(), n->wParam(), n->lParam());
        return true;
    }
    return QObject::event(event);
}

void TableVideo::notified(int message, std::int32_t wParam, std::int32_t lParam) {
    if (!m_control) return;  // a notification still queued when the control went
    switch (message) {
        case zephcast::kOnConnect:
            // Only wParam 1 counts as connected; anything else is logged once per object.
            m_connected = wParam == 1;
            if (!m_connected) {
                const SessionParams& s = m_share.session();
                logOnce(m_loggedUnreachable,
                        QStringLiteral("the video server %1:%2 cannot be reached (the control "
                                       "keeps trying); the video places stay empty")
                            .arg(platform::fromGbk(s.videoServer))
                            .arg(s.videoPort));
            }
            return;
        case zephcast::kOnLoginSystem:
            // lParam 0 means the login succeeded; wParam is logged as the member and lParam as the
            // error.
            m_loggedIn = lParam == 0;
            if (!m_loggedIn)
                logOnce(m_loggedLogin,
                        QStringLiteral("the video server refused the login of member %1 "
                                       "(error %2); the video places stay empty")
                            .arg(wParam)
                            .arg(lParam));
            return;
        case zephcast::kOnEnterRoom:
            if (lParam != 0) {
                logOnce(m_loggedRoom, QStringLiteral("the video room %1 refused the entry "
                                                     "(error %2); the video places stay empty")
                                          .arg(wParam)
                                          .arg(lParam));
                return;
            }
            {
                std::int16_t r = 0;
                // The result written to r is not checked; the styles are applied before the first
                // placing.
                m_control->SetVideoFrameStyle(kFrameStyle, &r);
                m_control->SetVideoToolBarStyle(kToolBarStyle, &r);
            }
            return place();
        case zephcast::kOnUserAtRoom:
        case zephcast::kOnReceiveOnlineUser:
            return place();
        case zephcast::kOnLinkClose:
            // The control drops the room's panels and logs in again by itself.
            m_connected = m_loggedIn = false;
            // Clearing this makes the next place() open the own camera again.
            m_ownCameraOpened = false;
            m_shown = {};
            if (m_host.placesChanged) m_host.placesChanged(m_shown);
            return;
        default:
            return;
    }
}

void TableVideo::place() {
    // m_placing refuses nested calls; connection and login must both be reported before anything
    // is placed.
    if (!m_control || !m_connected || !m_loggedIn || m_placing) return;
    const auto* own = m_share.ownUserInfo();
    if (!own || own->IsPlayer == 0) return;
    const int ownSeat = m_share.ownSeat();
    if (ownSeat < 0 || ownSeat > 2) return;  // the three places are a three-seat table's
    std::int16_t count = 0;
    // An empty room or a failed count leaves m_shown unchanged.
    if (com::failed(m_control->GetRoomUserCount(&count)) || count <= 0) return;
    m_placing = true;  // a host callback that spins the event loop cannot re-enter
    const std::int64_t ownId = m_share.ownUserId();
    std::array<bool, 3> shown{};
    const auto showPanel = [&](std::int32_t user, int placeIndex, const QString& title,
                               const QByteArray& photo) {
        void* parent = m_host.placeWidget ? m_host.placeWidget(placeIndex) : nullptr;
        std::int32_t state = 0;
        const bool hasPanel =
            com::succeeded(m_control->GetUserPanelState(user, &state)) && state != 0;
        // A panel is shown anew after a layout change or when the control reports none (state 0 or
        // a failed query); otherwise the existing panel is kept.
        if (m_layoutChanged || !hasPanel) {
            m_control->ShowUserPanelEx2(user, 1, 0, 0, kPanelSize, kPanelSize, 1, &parent);
            if (user != -1) {
                m_control->UserCameraControl(user, 1, &parent, 0, 0, kPanelSize, kPanelSize);
            } else if (!m_ownCameraOpened) {
                m_ownCameraOpened = true;
                m_control->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
            }
            if (!photo.isEmpty()) m_control->SetUserPicture(user, u16(platform::fromGbk(photo)));
            m_control->SetUserPanelTitle(user, u16(title));
        }
        // The place counts as shown whether the panel was re-created or kept.
        shown[std::size_t(placeIndex)] = true;
    };

    // With ownPictureOnly the list is neither prepared nor walked, so only place 0 is shown.
    if (!m_host.ownPictureOnly) m_control->PrepaGetUserList();
    // The video room holds at most 50 users; the walk ends there whatever the control says.
    for (int guard = 0; guard < 64 && !m_host.ownPictureOnly; ++guard) {
        std::int32_t user = -1;
        if (com::failed(m_control->FetchNextUserID(&user)) || user == -1) break;
        char16_t name[32] = {};
        m_control->GetUserNameByUserID(user, name, 32);
        bool numeric = false;
        const qint64 memberId =
            QString::fromUtf16(name).toLongLong(&numeric);  // the nick name is the member id
        if (!numeric || memberId <= 0 || memberId == ownId) continue;
        const auto* m = m_share.findMember(memberId);
        if (!m || m->IsPlayer == 0) continue;
        const int placeIndex = videoPlaceForSeat(ownSeat, m->SeatIndex);
        // Place 0 belongs to the player's own panel, so other members are shown only at places 1
        // and 2.
        if (placeIndex != 1 && placeIndex != 2) continue;
        showPanel(user, placeIndex, platform::fromGbk(m_share.displayName(memberId)),
                  m_share.seatPhoto(m->SeatIndex));
    }
    // The own panel is always shown last, at place 0 with user id -1.
    showPanel(-1, 0, platform::fromGbk(m_share.session().ownNickName), m_share.seatPhoto(ownSeat));
    m_layoutChanged = false;
    m_shown = shown;
    // Cleared before the callback, so the host may call place() again from within it.
    m_placing = false;
    if (m_host.placesChanged) m_host.placesChanged(m_shown);
}

void TableVideo::logOnce(bool& done, const QString& line) {
    // Each failure kind has its own flag, which stays set for the object's life, so repeated
    // notifications log one line.
    if (done) return;
    done = true;
    logLine(line);
}

}  // namespace velmora::plugin
