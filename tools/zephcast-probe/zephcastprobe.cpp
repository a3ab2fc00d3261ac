/*
 * Parses the probe's command line, turns control notifications into printed lines, and drives the
 * Zephcast control through login, room entry and, optionally, sending and recording. start()
 * creates the control, registering its library beside the program when the class is unknown. It
 * then connects Sink for events and, with --record, a MediaSink as media observer, replays the
 * plug-in's call sequence, and arms a timer that calls stop() and emits finished after --seconds.
 * The control posts notifications to this object, and event() prints them, tracks login and entry,
 * and acts once in the room. stop() detaches the recorder, prints its summary, and tears the
 * session down in the plug-in's order.
 */
#include "zephcastprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cmath>
#include <vector>

#include "platform/com/cocreate.h"
#include "platform/com/registerlibrary.h"
#include "video/control/ZephcastMedia.h"
#include "video/record/videorecorder.h"

namespace velmora::zephcast {

using com::HRESULT;
using com::S_OK;

namespace {

// QString::utf16 is zero-terminated, and the pointer stays valid only while s lives unchanged.
// Callers pass it straight into a control call.
const char16_t* u16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

}  // namespace

std::optional<ProbeOptions> ParseProbeArguments(const QStringList& arguments, QString* error) {
    ProbeOptions o;
    bool haveServer = false, haveUser = false, havePassword = false, haveRoom = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--send-video")) {
            o.sendVideo = true;
            continue;
        }
        if (arg == QLatin1String("--send-audio")) {
            o.sendAudio = true;
            continue;
        }
        // Reached when an option that takes a value is the last argument, as with a trailing
        // "--say".
        if (i + 1 >= arguments.size()) {
            *error = arg + QStringLiteral(" needs a value");
            return std::nullopt;
        }
        const QString value = arguments[++i];
        bool ok = true;
        if (arg == QLatin1String("--server")) {
            const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
            // With no colon, colon is -1 and the port is never parsed. ok stays true here, but
            // colon > 0 on the next line fails. A leading colon, meaning an empty host, fails the
            // same way.
            const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
            ok = ok && colon > 0 && port > 0 && port < 65536;
            // host and port are stored even when invalid, but the function then returns nullopt,
            // so nobody sees them.
            o.host = value.left(colon);
            o.port = quint16(port);
            haveServer = ok;
        } else if (arg == QLatin1String("--user")) {
            o.user = value;
            // Only emptiness is checked here. memberSeen later compares members against
            // user.toInt().
            haveUser = ok = !value.isEmpty();
        } else if (arg == QLatin1String("--password")) {
            o.password = value;
            // Any value counts, including an empty one; only a missing --password fails.
            havePassword = true;
        } else if (arg == QLatin1String("--room")) {
            o.room = value.toInt(&ok);
            haveRoom = ok;
        } else if (arg == QLatin1String("--say")) {
            o.say = value;
        } else if (arg == QLatin1String("--record")) {
            o.record = value;
            ok = !value.isEmpty();
        } else if (arg == QLatin1String("--seconds")) {
            o.seconds = value.toDouble(&ok);
            // The 86400 s upper bound keeps seconds × 1000 within the int that start() hands to
            // QTimer.
            ok = ok && o.seconds >= 0 && o.seconds <= 86400;
        } else {
            *error = QStringLiteral("unknown argument: ") + arg;
            return std::nullopt;
        }
        if (!ok) {
            *error = QStringLiteral("bad value for ") + arg + QStringLiteral(": ") + value;
            return std::nullopt;
        }
    }
    // Checked after the loop, so the required options may appear anywhere in the list.
    if (!haveServer || !haveUser || !havePassword || !haveRoom) {
        *error = QStringLiteral("--server, --user, --password and --room are needed");
        return std::nullopt;
    }
    return o;
}

// a is wParam and b is lParam. Messages without a case fall to "notify M W L", so no notification
// goes unprinted. Example: kOnEnterRoom, 4201, 0 gives "enter-room 4201 0".
QString NotificationLine(int message, qint32 w, qint32 l) {
    const QString a = QString::number(w), b = QString::number(l);
    switch (message) {
        case kOnConnect:
            return QStringLiteral("connect ") + a;
        case kOnLoginSystem:
            return QStringLiteral("login ") + a + ' ' + b;
        case kOnEnterRoom:
            return QStringLiteral("enter-room ") + a + ' ' + b;
        case kOnMicStateChange:
            return QStringLiteral("mic ") + a + ' ' + b;
        case kOnUserAtRoom:
            return (l ? QStringLiteral("user-enter ") : QStringLiteral("user-leave ")) + a;
        case kOnLinkClose:
            return QStringLiteral("link-close");
        case kOnReceiveOnlineUser:
            return QStringLiteral("online ") + a + ' ' + b;
        case kOnServerValues:
            return QStringLiteral("server-values ") + a + ' ' + b;
        case kOnEnterRequest:
            return QStringLiteral("enter-request ") + a + ' ' + b;
        case kOnCameraState:
            return QStringLiteral("camera ") + a + ' ' + b;
        case kOnChatModeChange:
            return QStringLiteral("chat-mode ") + a + ' ' + b;
        case kOnUserState:
            return QStringLiteral("user-state ") + a + ' ' + b;
        case kOnPrivateRequest:
            return QStringLiteral("private-request ") + a + ' ' + b;
        case kOnPrivateEcho:
            return QStringLiteral("private-echo ") + a + ' ' + b;
        case kOnPrivateExit:
            return QStringLiteral("private-exit ") + a + ' ' + b;
        default:
            return QStringLiteral("notify %1 %2 %3").arg(message).arg(w).arg(l);
    }
}

// The probe's event sink: one line per event. Events are fired at once while notifications are
// posted, so the lines of events are queued too: they come out in the order things happened.
class ZephcastProbe::Sink final : public com::ComObject<_DZephcastEvents> {
public:
    // Each print call is posted to queue's thread with a copy of the line. Event lines and
    // notification lines therefore share one event queue.
    Sink(QObject* queue, std::function<void(const QString&)> print)
        : m_print([queue, print = std::move(print)](const QString& line) {
              QMetaObject::invokeMethod(
                  queue, [print, line] { print(line); }, Qt::QueuedConnection);
          }) {}
    HRESULT OnTextMessage(int32_t from, int32_t, int32_t, const char16_t* text, int32_t) override {
        m_print(QStringLiteral("text %1 %2").arg(from).arg(QString::fromUtf16(text)));
        return S_OK;
    }
    HRESULT OnWhiteBoardOperate(int32_t user, int32_t board, int32_t op, const int32_t*) override {
        m_print(QStringLiteral("whiteboard-op %1 %2 %3").arg(user).arg(board).arg(op));
        return S_OK;
    }
    HRESULT OnWhiteBoardDraw(int32_t user, int32_t board, int32_t type, int32_t size,
                             const int32_t*) override {
        m_print(
            QStringLiteral("whiteboard-draw %1 %2 %3 %4").arg(user).arg(board).arg(type).arg(size));
        return S_OK;
    }
    // Prints nothing, because the control fires OnTextMessage with the same message just before
    // this event.
    HRESULT OnTextMessageEx(int32_t, int32_t, int32_t, const int32_t*, int32_t) override {
        return S_OK;
    }
    HRESULT OnTransBuffer(int32_t user, const int32_t*, int32_t length) override {
        m_print(QStringLiteral("buffer %1 %2").arg(user).arg(length));
        return S_OK;
    }

private:
    std::function<void(const QString&)> m_print;
};

// --record: what arrives from one member, into an AVI file. The file starts at the first
// picture decoded (its size is known then) with the frames since the key frame before it.
class ZephcastProbe::MediaSink final : public com::ComObject<IZephcastMediaObserver> {
public:
    MediaSink(std::string path, com::ComPtr<IZephcastMedia> media)
        : m_path(std::move(path)), m_media(std::move(media)) {}
    void follow(int32_t user) { m_user = user; }

    // Before the file exists, frames are kept starting from the latest key frame. A key frame
    // clears the buffer and starts it, and delta frames are kept only after one. The buffer is
    // emptied at 400 frames. Once recording runs, frames go straight to the file. m_user stays 0
    // until follow(), so earlier frames are dropped.
    HRESULT OnVideoFrame(int32_t user, const uint8_t* data, int32_t length, int32_t key) override {
        if (user != m_user || length <= 0) return S_OK;
        const video::ByteSpan bytes(data, std::size_t(length));
        if (!m_recorder.isRecording()) {
            if (key) m_pending.clear();
            if (key || !m_pending.empty())
                m_pending.push_back({{bytes.begin(), bytes.end()}, key != 0});
            if (m_pending.size() > 400) m_pending.clear();  // no picture decoded for too long
            return S_OK;
        }
        add(bytes, key != 0);
        return S_OK;
    }
    HRESULT OnAudioPacket(int32_t, const uint8_t*, int32_t) override { return S_OK; }
    HRESULT OnDecodedVideo(int32_t user, int32_t width, int32_t height, int32_t,
                           const uint8_t*) override {
        // Only the followed member's first decoded picture tries to open the file. If start fails,
        // m_error keeps the reason for finish(), and no further attempt is made.
        if (user != m_user || m_tried) return S_OK;
        m_tried = true;
        ZephcastVideoInfo info;
        m_media->GetVideoInfo(user, &info);
        video::AviVideoFormat format;
        format.width = width;
        format.height = height;
        // Example: 30000/1001 rounds to 30 and 15/1 gives 15. A zero or negative part leaves 0.
        format.framesPerSecond =
            info.frameRateNum > 0 && info.frameRateDen > 0
                ? int(std::lround(double(info.frameRateNum) / info.frameRateDen))
                : 0;  // the writer's fall-back applies
        if (!m_recorder.start(m_path, format, video::AviAudioFormat::pcm(m_rate, m_channels, 16),
                              &m_error))
            return S_OK;
        // Buffered frames are written first, so the file begins at the key frame kept in
        // m_pending.
        for (const auto& [bytes, key] : m_pending) add(bytes, key);
        m_pending.clear();
        return S_OK;
    }
    HRESULT OnDecodedAudio(int32_t user, const int16_t* samples, int32_t count, int32_t rate,
                           int32_t channels) override {
        // Sound in another format than the file's is left out.
        if (user != m_user || !m_recorder.isRecording() || count <= 0 || rate != int32_t(m_rate) ||
            channels != m_channels)
            return S_OK;
        // count is the number of 16-bit values, so 320 values become 640 bytes.
        m_recorder.addAudio(video::ByteSpan(reinterpret_cast<const std::uint8_t*>(samples),
                                            std::size_t(count) * sizeof(int16_t)));
        return S_OK;
    }

    // Stops the file and reports either an error line or "record FRAMES KEYS PATH". An error from
    // start() is reported in preference to one from stopping.
    QString finish() {
        const auto summary = m_recorder.stop();
        if (!m_error.empty() || !summary.error.empty())
            return QStringLiteral("error record ") +
                   QString::fromStdString(m_error.empty() ? summary.error : m_error);
        return QStringLiteral("record %1 %2 %3")
            .arg(m_frames)
            .arg(m_keys)
            .arg(QString::fromStdString(m_path));
    }

private:
    // Only frames the recorder accepted are counted, so the summary matches what the file holds.
    void add(video::ByteSpan bytes, bool key) {
        if (!m_recorder.addVideo(bytes, key)) return;
        ++m_frames;
        m_keys += key ? 1 : 0;
    }

    std::string m_path;
    com::ComPtr<IZephcastMedia> m_media;
    int32_t m_user = 0;
    bool m_tried = false;
    video::VideoRecorder m_recorder;
    // Copies of encoded frames, each with its key flag, waiting for the first decoded picture.
    std::vector<std::pair<std::vector<std::uint8_t>, bool>> m_pending;
    // The file's sound format: 16000 Hz, one channel, 16-bit PCM. Decoded audio in any other rate
    // or channel count is dropped.
    std::uint32_t m_rate = 16000;
    std::uint16_t m_channels = 1;
    int m_frames = 0, m_keys = 0;
    std::string m_error;
};

ZephcastProbe::ZephcastProbe(ProbeOptions options, std::function<void(const QString&)> print)
    : m_options(std::move(options)), m_print(std::move(print)) {}

// stop() returns at once when no control is held, so it may run both here and from the timer.
ZephcastProbe::~ZephcastProbe() {
    stop();
}

// The first creation failing with "class not registered" or "library not found" leads to
// registering the library in the program's folder, followed by exactly one retry. Any other
// failure is printed as an 8-digit hexadecimal code.
bool ZephcastProbe::start() {
    HRESULT hr = com::CoCreateInstance(kZephcastClsid, nullptr, _DZephcast::kIid, m_control.put());
    if (hr == com::REGDB_E_CLASSNOTREG || hr == com::CO_E_DLLNOTFOUND) {
        // Not registered yet (or moved): register the control installed beside this program.
        const QString library =
            QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kZephcastLibrary));
        const com::RegisterOutcome outcome = com::registerLibrary(library);
        if (!outcome.ok()) {
            m_print(QStringLiteral("error ") + outcome.message);
            return false;
        }
        hr = com::CoCreateInstance(kZephcastClsid, nullptr, _DZephcast::kIid, m_control.put());
    }
    if (hr != S_OK || !m_control) {
        m_print(QStringLiteral("error cannot create the video control (0x%1)")
                    .arg(quint32(hr), 8, 16, QLatin1Char('0')));
        return false;
    }
    // Sink posts its lines to this object, so event lines are printed on this object's thread.
    m_sink = com::ComPtr<_DZephcastEvents>(new Sink(this, m_print));
    m_control->Advise(m_sink.get());
    if (m_options.record) {
        // Checked before the session starts. stop() then releases the control created above.
        if (QFile::exists(*m_options.record)) {
            m_print(QStringLiteral("error the record file exists: ") + *m_options.record);
            stop();
            return false;
        }
        com::ComPtr<IZephcastMedia> media;
        if (m_control->QueryInterface(IZephcastMedia::kIid,
                                      reinterpret_cast<void**>(media.put())) != S_OK ||
            !media) {
            m_print(QStringLiteral("error the video control cannot record"));
            stop();
            return false;
        }
        // The observer is installed before any login, so no frame of the followed member can
        // arrive before it.
        m_mediaSink = com::ComPtr<MediaSink>(new MediaSink(m_options.record->toStdString(), media));
        media->SetMediaObserver(m_mediaSink.get());
    }

    // The plug-in's call sequence; errors of single calls are ignored as the plug-in does.
    QObject* self = this;
    // SetFortuneImage's result is read into this variable and not used.
    int16_t ignored = 0;
    m_control->ActiveCallLog(0);
    // The control copies the pointed-to QObject* at once, so passing the address of a local works.
    m_control->SetMessageNotifyHandle(&self);
    m_control->SetFortuneImage(u"", &ignored);
    m_control->SetSnapShotSavePath(u"");
    m_control->SetRecordFileSavePath(u"");
    // A port above 32767 wraps to a negative int16_t, and the control converts it back to
    // uint16_t. Example: 40000 becomes -25536, which comes back as 40000.
    m_control->StartVideoClient(u16(m_options.host), static_cast<int16_t>(m_options.port));
    m_control->RegisterUser(0, -1, u16(m_options.user), u16(m_options.password), 0);
    m_control->EnterRoom(m_options.room, u"", 0);

    // Example: --seconds 2.5 gives 2500 ms. finished carries 0 only when both the login and the
    // room entry succeeded.
    QTimer::singleShot(static_cast<int>(m_options.seconds * 1000), this, [this] {
        stop();
        emit finished(succeeded() ? 0 : 1);
    });
    return true;
}

bool ZephcastProbe::event(QEvent* e) {
    const VideoNotifyEvent* n = VideoNotifyEvent::from(e);
    // Any other event goes to QObject. Every control notification is consumed here and returns
    // true.
    if (!n) return QObject::event(e);
    m_print(NotificationLine(n->message(), n->wParam(), n->lParam()));
    // Only a login lParam of 0 marks success. A refused login, such as "login 0 1", leaves
    // m_loggedIn false.
    if (n->message() == kOnLoginSystem && n->lParam() == 0) m_loggedIn = true;
    if (n->message() == kOnUserAtRoom && n->lParam() == 1) memberSeen(n->wParam());
    if (n->message() == kOnReceiveOnlineUser && m_mediaSink && m_control) {
        // Members already in the room come with the list, not as entries.
        m_control->PrepaGetUserList();
        int32_t user = -1;
        // The list ends with -1. The loop also stops once memberSeen has chosen a member, since
        // m_recorded then becomes nonzero.
        while (m_control->FetchNextUserID(&user) == S_OK && user != -1 && m_recorded == 0)
            memberSeen(user);
    }
    // Only a successful entry into the room from the command line counts. m_said keeps the text to
    // one sending even if entry is reported again.
    if (n->message() == kOnEnterRoom && n->lParam() == 0 && n->wParam() == m_options.room) {
        m_entered = true;
        if (m_options.say && !m_said && m_control) {
            m_said = true;
            m_control->SendTextMessage(-1, 0, u16(*m_options.say), 1000);
        }
        if (m_options.sendVideo && m_control) {
            // The control opens the local camera only while the own panel (-1) exists, so the
            // panel is shown before the camera call.
            m_control->ShowUserPanel(-1, 0, 0, 0, 176, 144);
            m_control->UserCameraControl(-1, 1, nullptr, 0, 0, 0, 0);
        }
        if (m_options.sendAudio && m_control) m_control->UserSpeakControl(-1, 1);
    }
    return true;
}

// follow() comes before the panel call, so frames arriving as soon as the member's streams open
// are not dropped by MediaSink.
void ZephcastProbe::memberSeen(qint32 user) {
    // The first other member's panel (hidden) opens that member's video and voice.
    if (!m_mediaSink || m_recorded != 0 || !m_control || user == m_options.user.toInt()) return;
    m_recorded = user;
    m_mediaSink->follow(user);
    m_control->ShowUserPanelEx2(user, 0, 0, 0, 176, 144, 1, nullptr);
}

// The observer is removed before finish(), so no frame reaches the recorder while it stops. m_sink
// is released only after Advise(nullptr) has disconnected it.
void ZephcastProbe::stop() {
    if (!m_control) return;
    if (m_mediaSink) {
        com::ComPtr<IZephcastMedia> media;
        if (m_control->QueryInterface(IZephcastMedia::kIid,
                                      reinterpret_cast<void**>(media.put())) == S_OK &&
            media)
            media->SetMediaObserver(nullptr);
        m_print(m_mediaSink->finish());
        m_mediaSink.reset();
    }
    // The plug-in's teardown: close the own panel, leave, log out, release.
    m_control->CloseUserPanel(-1);
    m_control->LeaveRoom(m_options.room);
    m_control->UnRegisterUser(-1);
    m_control->ReleaseSession();
    m_control->Advise(nullptr);
    m_control.reset();
    m_sink.reset();
}

}  // namespace velmora::zephcast
