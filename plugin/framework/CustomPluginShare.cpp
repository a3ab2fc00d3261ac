/*
 * Keeps the hall side of a plug-in session. setHallInterface stores the hall and asks its version;
 * initialize stores the session, asks the hall's folder and announces the user to the table;
 * finalize sends the leave frame and releases the plug-in once. PrepCommand queues inbound frames
 * for ProcessCommand, which subclasses override, and every outbound frame goes through sendFrame,
 * which needs a hall.
 */
#include "CustomPluginShare.h"

#include <QDebug>
#include <cstring>

#include "contract/PluginFrames.h"
#include "platform/codepage/codepage.h"
#include "platform/com/comobject.h"

namespace velmora::plugin {

TCustomPluginShare::~TCustomPluginShare() = default;

void TCustomPluginShare::setHallInterface(contract::IHallInterfaceReq* hall) {
    m_hall = com::ComPtr<contract::IHallInterfaceReq>(hall);
    // onSetInterface runs before the version query, even when hall is null.
    if (onSetInterface) onSetInterface();
    if (m_hall) com::check(m_hall->onGetHallVer(&m_hallVersion), "onGetHallVer");
}

void TCustomPluginShare::storeSession(const SessionParams& params) {
    m_session = params;
    // The video server name is cut to 20 bytes, keeping whole GBK characters.
    m_session.videoServer = platform::gbkCut(params.videoServer, 20);
    // Cleared so that a share reused for a new session can finalize again.
    m_finalized = false;
}

void TCustomPluginShare::askHallDir() {
    if (!m_hall) return;
    // The buffer is zeroed and read only up to its size: a hall that writes no terminator
    // cannot make us read past it.
    char path[contract::kAppPathBufferSize];
    std::memset(path, 0, sizeof path);
    com::check(m_hall->onGetAppPath(m_session.cookie, path), "onGetAppPath");
    m_hallDir = platform::readGbkZ(path, sizeof path);
    m_hallDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first, so a lone backslash from the hall turns into '/' and is
    // mapped to '../'; C:\Game ends as C:/Game/.
    if (m_hallDir == QLatin1String("/")) m_hallDir = QStringLiteral("../");
    if (!m_hallDir.isEmpty() && !m_hallDir.endsWith(QLatin1Char('/')))
        m_hallDir += QLatin1Char('/');
}

void TCustomPluginShare::closeSession() {
    // The hall releases the plug-in from here on; the COM object's own reference keeps it alive
    // until this call has returned.
    if (m_hall) com::check(m_hall->onClosedCOM(m_session.cookie), "onClosedCOM");
}

void TCustomPluginShare::initialize(const SessionParams& params) {
    storeSession(params);
    askHallDir();
    // The user-list refresh goes out before the user-joined table frame.
    sendFrame(contract::buildRefreshUsers(m_session.ownUserId));
    sendFrame(
        *contract::buildTableFrame(m_session.ownUserId, contract::SubCode::kUserJoined, {}, false));
}

void TCustomPluginShare::finalize() {
    // Repeat calls do nothing: the leave frame and onClosedCOM go out once per session.
    if (m_finalized) return;
    m_finalized = true;
    if (m_hall) {
        // Leave frame: the kind byte, then the own id's 8 bytes in host order, with the rest of
        // kMemberIdFrame zeroed.
        QByteArray leave(contract::kMemberIdFrame, '\0');
        leave[0] = char(contract::FrameKind::kLeaveTable);
        std::memcpy(leave.data() + 1, &m_session.ownUserId, 8);
        sendFrame(leave);
    }
    if (onFinalize) onFinalize();
    // Closing comes last because the hall may release the plug-in from then on.
    closeSession();
}

bool TCustomPluginShare::setUserName(std::int64_t userId, const QByteArray& name,
                                     std::uint16_t faceNum) {
    for (auto& m : m_members) {
        if (m.UserId != userId) continue;
        // Zeroing first clears the old name's tail; a name that fills the field is stored without
        // a terminator.
        std::memset(m.NickName, 0, sizeof m.NickName);
        std::memcpy(m.NickName, name.constData(),
                    size_t(std::min<qsizetype>(name.size(), sizeof m.NickName)));
        m.FaceNum = faceNum;
        return true;
    }
    return false;
}

void TCustomPluginShare::showChatText(const QByteArray& text) {
    if (onChatText) onChatText(text);
}

void TCustomPluginShare::PrepCommand(const QByteArray& frame) {
    if (frame.isEmpty()) return;
    ++m_commandCount;
    if (onPrepCommand) onPrepCommand(frame);
    // QByteArray shares its data; detach so that the caller's buffer is never read again.
    QByteArray copy(frame.constData(), frame.size());
    m_inbound.push_back(std::move(copy));
    // A nested call from inside a handler only queues its frame; the outer loop below handles it.
    if (m_dispatching) return;
    m_dispatching = true;
    while (!m_inbound.empty()) {
        // Taken off the queue before the handler runs, since the handler may append to it.
        const QByteArray current = std::move(m_inbound.front());
        m_inbound.pop_front();
        try {
            ProcessCommand(current);
        } catch (const std::exception& e) {
            // A frame whose handling fails is dropped; the session goes on.
            qWarning("plug-in frame of kind %d dropped: %s", int(quint8(current[0])), e.what());
        } catch (...) {
            qWarning("plug-in frame of kind %d dropped", int(quint8(current[0])));
        }
    }
    m_dispatching = false;
}

void TCustomPluginShare::ProcessCommand(const QByteArray&) {}

void TCustomPluginShare::sendFrame(const QByteArray& frame, std::int64_t target) {
    if (!m_hall || frame.isEmpty()) return;
    com::check(m_hall->onPrepOrder(m_session.cookie, target, std::int32_t(frame.size()),
                                   reinterpret_cast<const std::uint8_t*>(frame.constData())),
               "onPrepOrder");
}

}  // namespace velmora::plugin
