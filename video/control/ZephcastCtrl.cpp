/*
 * Implements the Zephcast video control on top of a video::MediaSession. A ControlMedia handles
 * capture and codecs, and ControlPanels the panel windows. Host calls are logged, most run inside
 * com::safeCall, and they are forwarded to the session while media and panels are adjusted to
 * match. Session reports come back through notify(), which updates media and panels and then posts
 * a VideoNotifyEvent to the host's target. Text, whiteboard and buffer reports call the advised
 * event sink. MediaFacet exposes IZephcastMedia with the control's reference count, and
 * ObserverBridge passes media reports to the host's observer. Teardown always removes panels, then
 * media, then the ports' attachment, then the session.
 */
#include "video/control/ZephcastCtrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/com/dllserver.h"
#include "video/control/zephcastcalllog.h"
#include "video/media/mediadevices.h"

namespace velmora::zephcast {

using com::E_NOTIMPL;
using com::E_POINTER;
using com::S_OK;

namespace {

using video::Bytes;
using video::ByteSpan;

// A null pointer gives an empty string.
QString text(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}
// Text bound for the session or the call log is carried as GBK bytes.
std::string gbk(const char16_t* s) {
    return platform::toGbk(text(s)).toStdString();
}

// snprintf cuts a line longer than 1023 bytes and always ends it with a zero.
std::string format(const char* pattern, auto... values) {
    char line[1024];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

// length counts bytes even though the buffer is typed int32_t. Null or non-positive input gives an
// empty span. Example: length 5000 with limit 1024 gives 1024 bytes.
ByteSpan rawBytes(const int32_t* buffer, int32_t length, std::size_t limit) {
    if (!buffer || length <= 0) return {};
    return ByteSpan(reinterpret_cast<const std::uint8_t*>(buffer),
                    std::min<std::size_t>(std::size_t(length), limit));
}

// Received bytes in a 4-byte-aligned buffer with a terminating zero, for the events' pointers.
class EventBuffer {
public:
    // (n + 4) / 4 words always leave at least one zero byte after the data. Example: 5 bytes use 2
    // words, with bytes 5 to 7 zero; 4 bytes also use 2 words; 0 bytes use 1 word.
    explicit EventBuffer(ByteSpan bytes) : m_words((bytes.size() + 4) / 4, 0) {
        std::memcpy(m_words.data(), bytes.data(), bytes.size());
    }
    const int32_t* data() const { return m_words.data(); }

private:
    std::vector<int32_t> m_words;
};

}  // namespace

// IZephcastMedia on the control: shares the control's reference count.
class CZephcastCtrl::MediaFacet final : public IZephcastMedia {
public:
    // Holds a plain pointer: the facet is owned by the control and counts references on it, so it
    // lives exactly as long as the control.
    explicit MediaFacet(CZephcastCtrl* control) : m_control(control) {}
    HRESULT QueryInterface(const com::IID& iid, void** out) override {
        return m_control->QueryInterface(iid, out);
    }
    com::ULONG AddRef() override { return m_control->AddRef(); }
    com::ULONG Release() override { return m_control->Release(); }

    HRESULT SetMediaObserver(IZephcastMediaObserver* observer) override;
    HRESULT GetVideoInfo(int32_t userid, ZephcastVideoInfo* info) override;
    HRESULT GetSoundLevel(int32_t userid, int32_t* level) override;
    HRESULT SetRecordingSound(int32_t on) override;

private:
    CZephcastCtrl* m_control;
};

// Hands ControlMedia's reports to the host's observer.
class CZephcastCtrl::ObserverBridge final : public ControlMedia::Observer {
public:
    // The bridge holds a reference on the observer. Each callback takes its own copy of that
    // reference, so the observer stays alive for the length of the call.
    explicit ObserverBridge(IZephcastMediaObserver* sink) : m_sink(sink) {}
    void encodedVideo(int32_t user, const video::AssembledFrame& frame) override {
        com::ComPtr<IZephcastMediaObserver> sink = m_sink;
        sink->OnVideoFrame(user, frame.data.data(), int32_t(frame.data.size()), frame.key ? 1 : 0);
    }
    void encodedAudio(int32_t user, ByteSpan packet) override {
        com::ComPtr<IZephcastMediaObserver> sink = m_sink;
        sink->OnAudioPacket(user, packet.data(), int32_t(packet.size()));
    }
    void decodedVideo(int32_t user, const QImage& image) override {
        com::ComPtr<IZephcastMediaObserver> sink = m_sink;
        sink->OnDecodedVideo(user, image.width(), image.height(), int32_t(image.bytesPerLine()),
                             image.constBits());
    }
    void decodedAudio(int32_t user, const int16_t* samples, std::size_t count,
                      const video::SoundFormat& format) override {
        com::ComPtr<IZephcastMediaObserver> sink = m_sink;
        sink->OnDecodedAudio(user, samples, int32_t(count), format.sampleRate, format.channels);
    }

private:
    com::ComPtr<IZephcastMediaObserver> m_sink;
};

// The old bridge is detached from the media before it is replaced, so the media never calls a
// destroyed bridge. A null observer removes the bridge. Without media, the bridge is kept but not
// attached.
HRESULT CZephcastCtrl::MediaFacet::SetMediaObserver(IZephcastMediaObserver* observer) {
    CZephcastCtrl& c = *m_control;
    if (c.m_media) c.m_media->setObserver(nullptr);
    c.m_observer = observer ? std::make_unique<ObserverBridge>(observer) : nullptr;
    if (c.m_media) c.m_media->setObserver(c.m_observer.get());
    return S_OK;
}

// The result is zeroed first, so a control without media reports all zeros with S_OK.
HRESULT CZephcastCtrl::MediaFacet::GetVideoInfo(int32_t userid, ZephcastVideoInfo* info) {
    if (!info) return E_POINTER;
    *info = {};
    if (!m_control->m_media) return S_OK;
    const ControlMedia::VideoInfo v = m_control->m_media->videoInfo(userid);
    *info = {v.width, v.height, v.frames, v.rateNum, v.rateDen};
    return S_OK;
}

// Without media the level is 0.
HRESULT CZephcastCtrl::MediaFacet::GetSoundLevel(int32_t userid, int32_t* level) {
    if (!level) return E_POINTER;
    *level = m_control->m_media ? m_control->m_media->takeLevel(userid) : 0;
    return S_OK;
}

HRESULT CZephcastCtrl::MediaFacet::SetRecordingSound(int32_t on) {
    if (m_control->m_panels) m_control->m_panels->setRecordSound(on != 0);
    return S_OK;
}

// The IZephcastMedia id is answered with the facet, counted on the control itself. Every other id,
// and a null out, goes to the base implementation.
HRESULT CZephcastCtrl::QueryInterface(const com::IID& iid, void** out) {
    if (out && iid == IZephcastMedia::kIid) {
        *out = static_cast<IZephcastMedia*>(m_mediaFacet.get());
        AddRef();
        return S_OK;
    }
    return ComObject<_DZephcast>::QueryInterface(iid, out);
}

// The event type is QEvent::User plus the message number. Each pending event holds a server lock
// on the module until the destructor releases it.
VideoNotifyEvent::VideoNotifyEvent(int message, int32_t wParam, int32_t lParam)
    : QEvent(static_cast<QEvent::Type>(QEvent::User + message)),
      m_message(message),
      m_wParam(wParam),
      m_lParam(lParam) {
    com::module::lockServer(true);
}

VideoNotifyEvent::~VideoNotifyEvent() {
    com::module::lockServer(false);
}

// The order matters. The session, with this as its host, exists before the ports attach to it. The
// media are built on the session, and the session then gets the media's device flags. The panels
// need both, and the media's local frames and PCM are routed into the panels last.
CZephcastCtrl::CZephcastCtrl() {
    // The control's window would switch the call log on as it is created.
    ZephcastCallLog::setActive(true);
    m_session = std::make_unique<video::MediaSession>(m_ports, m_ports, *this);
    // Test switch: a shorter connection timer, so that a reconnect does not take 20 s.
    bool ok = false;
    // The flag is false when the variable is unset or not a number, which keeps the session's
    // default interval.
    const int linkMs = qEnvironmentVariableIntValue("VELMORA_ZEPHCAST_LINK_MS", &ok);
    if (ok && linkMs > 0) m_session->setLinkInterval(linkMs);
    m_ports.attach(m_session.get());
    // The media: settings file beside the control (or in the user's configuration folder),
    // devices listed once, their presence sent at every login.
    video::setMediaLog([](const std::string& line) { ZephcastCallLog::write(line); });
    const QString folder = QFileInfo(com::server::modulePath()).absolutePath();
    m_media = std::make_unique<ControlMedia>(
        *m_session, video::tellvoxSettingsPath(folder),
        [](const std::string& line) { ZephcastCallLog::write(line); });
    m_session->setDeviceFlags(static_cast<std::uint8_t>(m_media->deviceFlags()));
    m_mediaFacet = std::make_unique<MediaFacet>(this);
    // The panel windows; their video and voice buttons act as the host's calls would.
    ControlPanels::Hooks hooks;
    hooks.video = [this](int32_t user, bool open) {
        UserCameraControl(user, open ? 1 : 0, nullptr, 0, 0, 0, 0);
    };
    hooks.voice = [this](int32_t user, bool open) { UserSpeakControl(user, open ? 1 : 0); };
    hooks.notify = [this](int message, int32_t w, int32_t l) { notify(message, w, l); };
    m_panels = std::make_unique<ControlPanels>(*m_session, *m_media, std::move(hooks));
    // Own encoded frames go to the own panel, id -1.
    m_media->onLocalEncoded = [this](ByteSpan au, bool key) {
        if (m_panels) m_panels->encodedVideo(-1, au, key);
    };
    m_media->onPcm = [this](int32_t user, const int16_t* samples, std::size_t count,
                            const video::SoundFormat& format) {
        if (m_panels) m_panels->pcm(user, samples, count, format);
    };
}

// Panels go first because they use the media and the session, and media go before the session.
CZephcastCtrl::~CZephcastCtrl() {
    m_panels.reset();
    m_media.reset();  // joins the media threads before the session goes
    m_ports.attach(nullptr);
    if (m_session) m_session->release();
}

// --- link, login, room ---

HRESULT CZephcastCtrl::StartVideoClient(const char16_t* address, int16_t port) {
    // The port comes back as uint16_t, so a value passed as negative int16_t recovers its original
    // number; -25536 becomes 40000.
    return com::safeCall(this, [&] {
        log(format("Invoke\tStartVideoClient(ip=%s,port=%d)", gbk(address).c_str(), port));
        if (m_session) m_session->startVideoClient(gbk(address), static_cast<std::uint16_t>(port));
    });
}

HRESULT CZephcastCtrl::ReleaseSession() {
    // Same teardown order as the destructor, with the observer detached first. Afterwards
    // m_session is null, so every call that checks it does nothing.
    return com::safeCall(this, [&] {
        if (!m_session) return;
        if (m_media) m_media->setObserver(nullptr);
        m_panels.reset();
        m_media.reset();
        m_ports.attach(nullptr);
        m_session->release();
        m_session.reset();
    });
}

HRESULT CZephcastCtrl::RegisterUser(int16_t, int32_t userid, const char16_t* username,
                                    const char16_t* password, int16_t passEncType) {
    // The first parameter and userid are only logged; the session gets the name, the password and
    // the encoding type.
    return com::safeCall(this, [&] {
        log(format("Invoke\tRegisterUser(userid=%d,username=%s)", userid, gbk(username).c_str()));
        if (m_session) m_session->registerUser(gbk(username), gbk(password), passEncType);
    });
}

HRESULT CZephcastCtrl::UnRegisterUser(int32_t userid) {
    return com::safeCall(this, [&] {
        log(format("Invoke\tUnRegisterUser(userid=%d)", userid));
        if (m_session) m_session->unregisterUser();
    });
}

HRESULT CZephcastCtrl::EnterRoom(int32_t roomid, const char16_t* roompass, int16_t passEncType) {
    return com::safeCall(this, [&] {
        if (m_session) m_session->enterRoom(roomid, gbk(roompass), passEncType);
    });
}

HRESULT CZephcastCtrl::LeaveRoom(int32_t roomid) {
    // Leaving also closes every media stream and brings the panels back in line with the session.
    return com::safeCall(this, [&] {
        if (m_session) m_session->leaveRoom(roomid);
        if (m_media) m_media->closeAll();
        if (m_panels) m_panels->sync();
    });
}

// Accepts the call and does nothing; GetSendVideoState always reports 0.
HRESULT CZephcastCtrl::SendVideoControl(int16_t) {
    return S_OK;
}

HRESULT CZephcastCtrl::GetSendVideoState(int16_t* result) {
    if (!result) return E_POINTER;
    *result = 0;
    return S_OK;
}

// --- users ---

HRESULT CZephcastCtrl::GetCameraState(int32_t userid, int16_t* result) {
    // The own camera state comes from the session. Another member's state is reported only when
    // bit 4 of that member's device flags is set; otherwise the answer is 0.
    if (!result) return E_POINTER;
    *result = 0;
    if (!m_session) return S_OK;
    if (m_session->isSelf(userid)) {
        *result = static_cast<int16_t>(m_session->localCameraState());
    } else if (const auto* u = m_session->findUser(userid); u && (u->deviceFlags & 4)) {
        *result = u->user.camera;
    }
    return S_OK;
}

HRESULT CZephcastCtrl::UserCameraControl(int32_t userid, int16_t bOpen, void* const*, int16_t,
                                         int16_t, int16_t, int16_t) {
    // For the own id, capture starts only with the link up, inside a room, and with the own panel
    // open, as a nonzero panelState(-1). A close always runs. For another member, the stream of
    // kind 0 is requested or dropped, and on close that member's decoder and panel state are
    // closed too.
    return com::safeCall(this, [&]() -> HRESULT {
        log(format("Invoke\tUserCameraControl(userid=%d,bOpen=%d)", userid, bOpen));
        if (!m_session || !m_media) return S_OK;
        if (m_session->isSelf(userid)) {
            // The local capture runs in the local panel, which must exist.
            if (!m_session->linkUp() || !m_session->inRoom()) return S_OK;
            if (bOpen && m_session->panelState(-1) != 0)
                m_media->openLocalVideo();
            else if (!bOpen)
                m_media->closeLocalVideo();
            return S_OK;
        }
        m_session->openUserStream(userid, bOpen != 0, 0);
        if (!bOpen) m_media->closeRemote(userid, 0);
        if (m_panels) m_panels->cameraState(userid, bOpen != 0);
        return S_OK;
    });
}

HRESULT CZephcastCtrl::GetSpeakState(int32_t userid, int16_t* result) {
    // The own id is resolved to the session's real user id. The answer is 1 only when that id
    // holds a microphone slot.
    if (!result) return E_POINTER;
    *result = 0;
    if (!m_session || !m_session->inRoom()) return S_OK;
    const int32_t id = m_session->isSelf(userid) ? m_session->self().userId : userid;
    const auto& mic = m_session->micSlots();
    *result = std::find(mic.begin(), mic.end(), id) != mic.end() ? 1 : 0;
    return S_OK;
}

HRESULT CZephcastCtrl::UserSpeakControl(int32_t userid, int16_t bOpen) {
    // The own id asks the session for or gives up a microphone slot. Another id opens or closes
    // that member's stream of kind 1 and, on close, its decoder and panel sound state.
    return com::safeCall(this, [&] {
        log(format("Invoke\tUserSpeakControl(userid=%d,bOpen=%d)", userid, bOpen));
        if (!m_session) return;
        if (m_session->isSelf(userid)) {
            m_session->speakControl(bOpen != 0);
        } else {
            m_session->openUserStream(userid, bOpen != 0, 1);
            if (!bOpen && m_media) m_media->closeRemote(userid, 1);
            if (!bOpen && m_panels) m_panels->audioState(userid, false);
        }
    });
}

HRESULT CZephcastCtrl::GetRoomUserCount(int16_t* result) {
    if (!result) return E_POINTER;
    // Starts at 1 for the own user and adds each member who is not an invisible manager. Example:
    // two members, one of them invisible, give 2.
    int count = 1;
    if (m_session && m_session->inRoom())
        for (const auto& u : m_session->users()) count += u.user.invisibleManager() ? 0 : 1;
    *result = static_cast<int16_t>(count);
    return S_OK;
}

HRESULT CZephcastCtrl::SetMessageNotifyHandle(QObject* const* phWnd) {
    // A null pointer clears the target, after which notify() posts nothing.
    m_notifyTarget = phWnd ? *phWnd : nullptr;
    return S_OK;
}

HRESULT CZephcastCtrl::PrepaGetUserList() {
    // Restarts the single cursor that FetchNextUserID advances. A new call during a walk starts
    // the walk over.
    m_userCursor = 0;
    return S_OK;
}

// Skips invisible managers and reports -1 once the list is used up.
HRESULT CZephcastCtrl::FetchNextUserID(int32_t* result) {
    if (!result) return E_POINTER;
    *result = -1;
    if (!m_session) return S_OK;
    const auto& users = m_session->users();
    while (m_userCursor >= 0 && m_userCursor < static_cast<int32_t>(users.size())) {
        const auto& u = users[static_cast<std::size_t>(m_userCursor++)];
        if (!u.user.invisibleManager()) {
            *result = u.user.userId;
            break;
        }
    }
    return S_OK;
}

// The name is looked up as the own user, then as a room member, then in the enter requests, where
// the last match wins. An unknown id yields an empty string.
HRESULT CZephcastCtrl::GetUserNameByUserID(int32_t userid, char16_t* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return E_POINTER;
    QString name;
    if (m_session) {
        if (m_session->isSelf(userid)) {
            name = platform::fromGbk(QByteArray::fromStdString(m_session->self().nick));
        } else if (const auto* u = m_session->findUser(userid)) {
            name = platform::fromGbk(QByteArray::fromStdString(u->user.nick));
        } else {
            for (const auto& r : m_session->enterRequests())
                if (r.userId == userid) name = platform::fromGbk(QByteArray::fromStdString(r.name));
        }
    }
    // At most capacity - 1 UTF-16 units are copied, then a zero. Example: capacity 4 and a
    // six-unit name give three units and the terminator.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(name.size()), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), n, buffer);
    buffer[n] = 0;
    return S_OK;
}

HRESULT CZephcastCtrl::IsInvisibleManager(int32_t* result) {
    if (!result) return E_POINTER;
    *result = m_session && m_session->self().invisibleManager() ? 1 : 0;
    return S_OK;
}

HRESULT CZephcastCtrl::PrepaGetWaitQueueList() {
    m_waitCursor = 0;
    return S_OK;
}

// Unlike the user list, no entries are skipped; -1 marks the end.
HRESULT CZephcastCtrl::FetchNextWaitQueueUserID(int32_t* result) {
    if (!result) return E_POINTER;
    *result = -1;
    if (m_session && m_waitCursor >= 0 &&
        m_waitCursor < static_cast<int32_t>(m_session->enterRequests().size()))
        *result = m_session->enterRequests()[static_cast<std::size_t>(m_waitCursor++)].userId;
    return S_OK;
}

HRESULT CZephcastCtrl::AnswerEnterRequest(int32_t userid, int32_t bAccept) {
    return com::safeCall(this, [&] {
        if (m_session) m_session->answerEnterRequest(userid, bAccept != 0);
    });
}

// --- panels (state only; the panel windows come with the media side) ---

HRESULT CZephcastCtrl::showPanel(int32_t userid, int16_t bShow, int16_t left, int16_t top,
                                 int16_t right, int16_t bottom, int16_t style,
                                 void* const* parent) {
    // style is only logged; the frame and tool-bar styles stored by the Set*Style calls are used
    // instead. parent points to the host's QWidget*.
    return com::safeCall(this, [&] {
        log(
            format("Invoke\tShowUserPanelEx(userid=%d,bShow=%d,left=%d,top=%d,right=%d,bottom=%d,"
                   "style=%d)\r\n",
                   userid, bShow, left, top, right, bottom, style));
        if (!m_session) return;
        m_session->showPanel(userid, bShow != 0);
        // The parent is given as a pointer to the host's QWidget*.
        QWidget* parentWidget = parent ? static_cast<QWidget*>(*parent) : nullptr;
        if (m_panels)
            m_panels->show(userid, bShow != 0, left, top, right, bottom, parentWidget, m_frameStyle,
                           m_toolBarStyle);
    });
}

// Logs before safeCall and shows the panel with no parent widget.
HRESULT CZephcastCtrl::ShowUserPanel(int32_t userid, int16_t bShow, int16_t left, int16_t top,
                                     int16_t right, int16_t bottom) {
    log(format("Invoke\tShowUserPanel(userid=%d,bShow=%d,left=%d,top=%d,right=%d,bottom=%d)",
               userid, bShow, left, top, right, bottom));
    return com::safeCall(this, [&] {
        if (!m_session) return;
        m_session->showPanel(userid, bShow != 0);
        if (m_panels)
            m_panels->show(userid, bShow != 0, left, top, right, bottom, nullptr, m_frameStyle,
                           m_toolBarStyle);
    });
}

HRESULT CZephcastCtrl::ShowUserPanelEx(int32_t userid, int16_t bShow, int16_t left, int16_t top,
                                       int16_t right, int16_t bottom, int16_t style,
                                       void* const* pParentWnd) {
    return showPanel(userid, bShow, left, top, right, bottom, style, pParentWnd);
}

HRESULT CZephcastCtrl::ShowUserPanelEx2(int32_t userid, int16_t bShow, int16_t left, int16_t top,
                                        int16_t right, int16_t bottom, int16_t style,
                                        void* const* pParentHandle) {
    return showPanel(userid, bShow, left, top, right, bottom, style, pParentHandle);
}

HRESULT CZephcastCtrl::CloseUserPanel(int32_t userid) {
    // Closing the own panel stops local video and sound. Closing another member's panel stops all
    // of that member's streams. The media are left alone while the link is down.
    return com::safeCall(this, [&] {
        log(format("Invoke\tCloseUserPanel(userid=%d)", userid));
        if (!m_session) return;
        const bool self = m_session->isSelf(userid);
        m_session->closePanel(userid);
        if (m_panels) m_panels->sync();
        if (!m_media || !m_session->linkUp()) return;
        if (self) {
            m_media->closeLocalVideo();
            m_media->closeLocalAudio();
        } else {
            m_media->closeRemote(userid);
        }
    });
}

HRESULT CZephcastCtrl::GetUserPanelState(int32_t userid, int32_t* result) {
    if (!result) return E_POINTER;
    // A control without a session reports 0.
    log(format("Invoke\tGetUserPanelState(userid=%d)", userid));
    *result = m_session ? m_session->panelState(userid) : 0;
    return S_OK;
}

// The first int is the byte count of the whole block, itself included. A count from 0 to
// kFrameStyleValues × 4 is copied as that many bytes and sets the result to 1. Example: 12 copies
// three ints.
HRESULT CZephcastCtrl::SetVideoFrameStyle(const int32_t* lpStyle, int16_t* result) {
    if (!result) return E_POINTER;
    *result = 0;
    if (lpStyle && lpStyle[0] >= 0 && lpStyle[0] <= kFrameStyleValues * 4) {
        std::memcpy(m_frameStyle, lpStyle, std::size_t(lpStyle[0]));
        *result = 1;
    }
    log(format("Invoke\tSetVideoFrameStyle(cbSize=%d) = %d", lpStyle ? lpStyle[0] : 0, *result));
    return S_OK;
}

// Same rule as the frame style, bounded by kToolBarStyleValues × 4 bytes.
HRESULT CZephcastCtrl::SetVideoToolBarStyle(const int32_t* lpStyle, int16_t* result) {
    if (!result) return E_POINTER;
    *result = 0;
    if (lpStyle && lpStyle[0] >= 0 && lpStyle[0] <= kToolBarStyleValues * 4) {
        std::memcpy(m_toolBarStyle, lpStyle, std::size_t(lpStyle[0]));
        *result = 1;
    }
    log(format("Invoke\tSetVideoToolBarStyle(cbSize=%d) = %d", lpStyle ? lpStyle[0] : 0, *result));
    return S_OK;
}

// An empty path, or one whose folder cannot be created, leaves the stored folder unchanged and
// returns false.
bool CZephcastCtrl::setPath(const char16_t* path, QString* into) {
    const QString folder = text(path);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    *into = folder;
    return true;
}

// A refused path reaches the panels as no change at all.
HRESULT CZephcastCtrl::SetSnapShotSavePath(const char16_t* PathStr) {
    if (setPath(PathStr, &m_snapshotFolder) && m_panels)
        m_panels->folders().setFolder(video::MediaKind::Snapshot, m_snapshotFolder);
    return S_OK;
}

HRESULT CZephcastCtrl::SetRecordFileSavePath(const char16_t* PathStr) {
    if (setPath(PathStr, &m_recordFolder) && m_panels)
        m_panels->folders().setFolder(video::MediaKind::Recording, m_recordFolder);
    return S_OK;
}

// The result is 0 when the panels took the image and -1 otherwise, including when there is no
// session.
HRESULT CZephcastCtrl::SetFortuneImage(const char16_t* lpImageFile, int16_t* result) {
    if (!result) return E_POINTER;
    return com::safeCall(this, [&] {
        *result = m_session && m_panels && m_panels->setFortuneImage(text(lpImageFile)) ? 0 : -1;
    });
}
HRESULT CZephcastCtrl::ResetFortuneMenu(int32_t userid) {
    return com::safeCall(this, [&] {
        if (m_panels) m_panels->resetFortuneMenu(userid);
    });
}
HRESULT CZephcastCtrl::AppendFortuneMenuItem(int32_t userid, const char16_t* menuText,
                                             const char16_t* toolTip, int16_t menuTag,
                                             int16_t imageIndex) {
    return com::safeCall(this, [&] {
        if (m_panels)
            m_panels->appendFortuneMenuItem(userid,
                                            {text(menuText), text(toolTip), menuTag, imageIndex});
    });
}
HRESULT CZephcastCtrl::SetUserPicture(int32_t userid, const char16_t* pathname) {
    log(format("Invoke\tSetUserPicture(userid=%d,pathname=%s)", userid, gbk(pathname).c_str()));
    return com::safeCall(this, [&] {
        if (m_panels) m_panels->setPicture(userid, text(pathname));
    });
}
HRESULT CZephcastCtrl::SetUserPanelTitle(int32_t userid, const char16_t* lpTitleStr) {
    return com::safeCall(this, [&] {
        if (m_panels) m_panels->setTitle(userid, text(lpTitleStr));
    });
}
HRESULT CZephcastCtrl::RefreshUserPanel(int32_t userid) {
    return com::safeCall(this, [&] {
        if (m_panels) m_panels->refresh(userid);
    });
}
HRESULT CZephcastCtrl::ShowSettingPanel() {
    return com::safeCall(this, [&] {
        if (m_panels) m_panels->showSettings();
    });
}
HRESULT CZephcastCtrl::AboutBox() {
    return com::safeCall(this, [&]() -> HRESULT {
        // With no widgets there is no window to show the box in, so the call returns E_NOTIMPL.
        if (!ControlPanels::widgetsAvailable()) return E_NOTIMPL;  // no window to show it in
        const auto& identity = com::server::moduleIdentity();
        QMessageBox::about(nullptr, QStringLiteral("关于 Zephcast"),
                           QStringLiteral("Zephcast Control\nV%1\n%2")
                               .arg(identity.FileVersion,
                                    QFileInfo(com::server::modulePath()).absoluteFilePath()));
        return S_OK;
    });
}

// --- text, data, whiteboard ---

void CZephcastCtrl::sendBytes(int32_t userid, bool secret, ByteSpan bytes) {
    // Sends the bytes given, with no further check.
    if (m_session) m_session->sendText(userid, secret, bytes);
}

HRESULT CZephcastCtrl::SendTextMessage(int32_t userid, int32_t bSecret, const char16_t* lpMsg,
                                       int32_t msglen) {
    // msglen caps the GBK bytes sent, not characters; a negative value sends nothing. Example:
    // 1000 with a 9-byte text sends all 9 bytes.
    return com::safeCall(this, [&] {
        const QByteArray bytes = platform::toGbk(text(lpMsg));
        const std::size_t n =
            std::min<std::size_t>(std::size_t(std::max(msglen, 0)), std::size_t(bytes.size()));
        sendBytes(userid, bSecret != 0,
                  ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.constData()), n));
    });
}

HRESULT CZephcastCtrl::SendTextMessageEx(int32_t userid, int32_t bSecret, const int32_t* lpMsgBuf,
                                         int32_t bufLen) {
    return com::safeCall(this, [&] {
        // Raw bytes are capped at video::kMaxData.
        sendBytes(userid, bSecret != 0, rawBytes(lpMsgBuf, bufLen, video::kMaxData));
    });
}

HRESULT CZephcastCtrl::TransBuffer(int32_t userid, const int32_t* lpbuf, int32_t nlen) {
    return com::safeCall(this, [&] {
        if (m_session) m_session->transBuffer(userid, rawBytes(lpbuf, nlen, video::kMaxData));
    });
}

HRESULT CZephcastCtrl::WhiteBoardOperateCtrl(int32_t userid, int32_t wbid, int32_t optype,
                                             const int32_t* lpwbinfo) {
    return com::safeCall(this, [&] {
        if (m_session)
            m_session->whiteboardOperate(userid, wbid, optype,
                                         reinterpret_cast<const std::uint8_t*>(lpwbinfo));
    });
}

HRESULT CZephcastCtrl::WhiteBoardDrawData(int32_t userid, int32_t wbid, int32_t drawtype,
                                          const int32_t* lpbuf, int32_t nsize) {
    return com::safeCall(this, [&] {
        // Sizes outside 0 to 1024 are dropped without sending.
        if (!m_session || !lpbuf || nsize < 0 || nsize > 1024) return;
        m_session->whiteboardDraw(userid, wbid, drawtype, rawBytes(lpbuf, nsize, 1024));
    });
}

// --- chat modes ---

HRESULT CZephcastCtrl::ChangeChatMode(int32_t chatmode) {
    return com::safeCall(this, [&] {
        if (m_session) m_session->changeChatMode(chatmode);
    });
}

// With no session the result is 2.
HRESULT CZephcastCtrl::PrivateChatRequest(int32_t userid, int32_t* result) {
    if (!result) return E_POINTER;
    return com::safeCall(this,
                         [&] { *result = m_session ? m_session->privateChatRequest(userid) : 2; });
}

HRESULT CZephcastCtrl::PrivateChatEcho(int32_t userid, int32_t requestid, int32_t bAccept,
                                       int32_t* result) {
    if (!result) return E_POINTER;
    return com::safeCall(this, [&] {
        *result = m_session ? m_session->privateChatEcho(userid, requestid, bAccept != 0) : 2;
    });
}

HRESULT CZephcastCtrl::PrivateChatExit(int32_t userid, int32_t* result) {
    if (!result) return E_POINTER;
    return com::safeCall(this,
                         [&] { *result = m_session ? m_session->privateChatExit(userid) : 2; });
}

HRESULT CZephcastCtrl::GetUserChatMode(int32_t userid, int32_t* result) {
    if (!result) return E_POINTER;
    *result = 0;
    if (!m_session) return S_OK;
    if (m_session->isSelf(userid))
        *result = m_session->chatMode();
    else if (const auto* u = m_session->findUser(userid))
        *result = u->user.chatMode;
    return S_OK;
}

// A call with 0 turns off the log that the constructor switched on.
HRESULT CZephcastCtrl::ActiveCallLog(int32_t bActive) {
    ZephcastCallLog::setActive(bActive != 0);
    return S_OK;
}

// Replaces the sink, and null disconnects it. Event callbacks hold their own reference, so a
// handler may call this without ending its own call early.
HRESULT CZephcastCtrl::Advise(_DZephcastEvents* sink) {
    m_sink = com::ComPtr<_DZephcastEvents>(sink);
    return S_OK;
}

// --- session host ---

void CZephcastCtrl::notify(int message, int32_t wParam, int32_t lParam) {
    // The media are adjusted first, then the panels, then the host is told. A camera lParam of 2
    // counts as open, and a nonzero mic lParam as holding the slot.
    if (m_media && m_session) {
        // The media follow the room: the own microphone slot runs the local sound, a user who
        // leaves takes his decoders along, a closed link ends everything.
        if (message == kOnMicStateChange && wParam == m_session->self().userId) {
            if (lParam)
                m_media->openLocalAudio();
            else
                m_media->closeLocalAudio();
        } else if (message == kOnUserAtRoom && lParam == 0) {
            m_media->closeRemote(wParam);
        } else if (message == kOnLinkClose) {
            m_media->closeAll();
        }
    }
    if (m_panels && m_session) {
        if (message == kOnCameraState && m_session->isSelf(wParam))
            m_panels->cameraState(-1, lParam == 2);
        else if (message == kOnCameraState)
            m_panels->cameraState(wParam, lParam == 2);
        else if (message == kOnMicStateChange && m_session->isSelf(wParam))
            m_panels->audioState(-1, lParam != 0);
        else if (message == kOnUserAtRoom || message == kOnLinkClose || message == kOnEnterRoom)
            syncPanelsLater();
    }
    // Posting hands the event to Qt and delivers it in the target's event loop, after the current
    // report has finished.
    if (m_notifyTarget)
        QCoreApplication::postEvent(m_notifyTarget.data(),
                                    new VideoNotifyEvent(message, wParam, lParam));
}

// Fires two events for the same bytes. The first carries the decoded text and the second the raw
// GBK bytes in a zero-terminated, aligned buffer. length is the byte count in both. Example: 9
// bytes give a length of 9 even when the decoded text has fewer UTF-16 units.
void CZephcastCtrl::textMessage(int32_t from, int32_t to, bool secret, ByteSpan bytes) {
    if (!m_sink) return;
    com::ComPtr<_DZephcastEvents> sink = m_sink;  // the handler may disconnect the sink
    const EventBuffer buffer(bytes);
    const QString message =
        platform::fromGbk(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const int32_t length = static_cast<int32_t>(bytes.size());
    sink->OnTextMessage(from, to, secret ? 1 : 0,
                        reinterpret_cast<const char16_t*>(message.utf16()), length);
    sink->OnTextMessageEx(from, to, secret ? 1 : 0, buffer.data(), length);
}

void CZephcastCtrl::whiteboardOperate(int32_t user, int32_t board, int32_t operation,
                                      ByteSpan info28) {
    if (!m_sink) return;
    com::ComPtr<_DZephcastEvents> sink = m_sink;
    const EventBuffer buffer(info28);
    sink->OnWhiteBoardOperate(user, board, operation, buffer.data());
}

void CZephcastCtrl::whiteboardDraw(int32_t user, int32_t board, int32_t drawType, ByteSpan data) {
    if (!m_sink) return;
    com::ComPtr<_DZephcastEvents> sink = m_sink;
    const EventBuffer buffer(data);
    sink->OnWhiteBoardDraw(user, board, drawType, static_cast<int32_t>(data.size()), buffer.data());
}

void CZephcastCtrl::transBuffer(int32_t user, ByteSpan data) {
    if (!m_sink) return;
    com::ComPtr<_DZephcastEvents> sink = m_sink;
    const EventBuffer buffer(data);
    sink->OnTransBuffer(user, buffer.data(), static_cast<int32_t>(data.size()));
}

// The panels object is the call's context, so the queued sync is skipped if the panels are
// destroyed first.
void CZephcastCtrl::syncPanelsLater() {
    // The session clears a closed link's room after this report: look once it has.
    QMetaObject::invokeMethod(
        m_panels.get(), [p = m_panels.get()] { p->sync(); }, Qt::QueuedConnection);
}

// The frame goes both to the media for decoding and, as encoded bytes, to the member's panel.
void CZephcastCtrl::videoFrame(int32_t user, const video::AssembledFrame& frame) {
    if (m_media) m_media->remoteVideo(user, frame);
    if (m_panels) m_panels->encodedVideo(user, frame.data, frame.key);
}

// Besides decoding, the panels are told that sound arrived from this member.
void CZephcastCtrl::audioPacket(int32_t user, ByteSpan data) {
    if (m_media) m_media->remoteAudio(user, data);
    if (m_panels) m_panels->soundArrived(user);
}

void CZephcastCtrl::log(const std::string& line) {
    ZephcastCallLog::write(line);
}

}  // namespace velmora::zephcast
