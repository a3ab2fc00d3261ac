/*
 * Implements the hall's callback object that a plug-in calls into. Most notifications answer S_OK
 * at once. The calls that do work wrap their body in com::safeCall, so a ComError thrown inside
 * comes back as the call's HRESULT, for example E_POINTER for a null out-pointer. Answers are
 * written in the byte forms the plug-in reads: GBK for the folder and the nickname, UTF-8 for the
 * advertisement address. Frames and session ends pass to the IPluginRoomClient given at
 * construction. The object keeps only a reference to that client, so the client must outlive it.
 */
#include "TITryPluginInterface.h"

#include <QDebug>
#include <cstring>

#include "contract/PluginPublic50.h"
#include "platform/codepage/codepage.h"
#include "platform/com/comptr.h"

namespace velmora::hall {

using com::ComError;
using com::HRESULT;
using com::S_OK;

TITryPluginInterface::TITryPluginInterface(IPluginRoomClient& room, QString appPath, QString adUrl)
    : m_room(room), m_appPath(std::move(appPath)), m_adUrl(adUrl.toUtf8()) {}

HRESULT TITryPluginInterface::onGetHallVer(std::int32_t*) {
    // The version stays as the caller set it.
    return com::safeCall(this, [] {});
}

// This and the other empty handlers read none of their arguments and always answer S_OK.
HRESULT TITryPluginInterface::onAskJoinCOM(std::int32_t, std::int32_t, std::int32_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onAnswerJoinCOM(std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t, std::int32_t, std::int32_t,
                                              std::int32_t, std::int32_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onQuitCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onCreatedCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t) {
    return S_OK;
}

HRESULT TITryPluginInterface::onFilterWord(std::int64_t, const char*, std::int32_t, bool*) {
    // No word filter: Allowed stays as the caller set it.
    return S_OK;
}

HRESULT TITryPluginInterface::onChangedCOMProperty(std::int32_t, std::int32_t, std::int32_t,
                                                   std::int32_t, std::int32_t, std::int32_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onChangedCOMStatus(std::int32_t, std::int32_t, std::int32_t,
                                                 std::int32_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onAskUserInvite(std::int64_t, std::int32_t, std::int32_t) {
    return S_OK;
}

HRESULT TITryPluginInterface::onAskUserInfo(std::int64_t, std::int64_t userId) {
    return com::safeCall(this, [&] {
        // An id that is not in the current room ends the call with S_OK, and the plug-in hears
        // nothing.
        const auto member = m_room.findRoomMember(userId);
        if (!member) return;
        // Held for the call: the plug-in may end its session from inside SetUserName.
        const com::ComPtr<contract::IHallInterface> plugin(m_room.plugin());
        // With no plug-in open there is nowhere to send the name, and the call still succeeds.
        if (!plugin) return;
        // The buffer is zero-filled and one byte longer than kNickNameSize. A name cut to at most
        // kNickNameSize bytes therefore stays zero-terminated after the memcpy.
        char name[contract::kNickNameSize + 1] = {};
        const QByteArray cut = platform::gbkCut(member->nameGbk, contract::kNickNameSize);
        std::memcpy(name, cut.constData(), size_t(cut.size()));
        // SetUserName takes the id by pointer, so it is copied into a local first.
        const std::int64_t id = userId;
        // com::check turns a failing result into an error that safeCall returns. The tests use
        // this to show a face number the plug-in refuses coming back as a failure.
        com::check(plugin->SetUserName(&id, name, member->faceNum, 0, 0), "SetUserName");
    });
}

HRESULT TITryPluginInterface::onClosedCOM(std::int64_t cookie) {
    // The room client may release the last outside reference to this object here. The tests check
    // that the object is destroyed once this call returns.
    return com::safeCall(this, [&] { m_room.onClosedCOM(cookie); });
}

HRESULT TITryPluginInterface::onDisplayUserInfo(std::int64_t, std::int64_t) {
    return S_OK;
}

HRESULT TITryPluginInterface::onGetAppPath(std::int64_t, char* path) {
    return com::safeCall(this, [&] {
        if (!path) throw ComError(com::E_POINTER, "onGetAppPath");
        QString folder = m_appPath;
        // A separator is added only when missing, so "/opt/velmora" and "/opt/velmora/" both
        // answer "/opt/velmora/".
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        const QByteArray bytes = platform::toGbk(folder);
        // The folder must fit whole with its zero: a cut path would name another folder.
        if (m_appPath.isEmpty() || bytes.size() >= contract::kAppPathBufferSize) {
            // On refusal the buffer still receives an empty string, so a caller that ignores the
            // result reads no stale bytes.
            path[0] = '\0';
            throw ComError(com::E_FAIL,
                           "onGetAppPath: the hall's folder does not fit in 260 bytes");
        }
        std::memcpy(path, bytes.constData(), size_t(bytes.size()));
        // bytes.size() is below kAppPathBufferSize here, so the terminating zero also lands inside
        // the buffer.
        path[bytes.size()] = '\0';
    });
}

HRESULT TITryPluginInterface::onGetPhotoFile(std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onAddFriend(std::int64_t, std::int64_t) {
    return S_OK;
}
HRESULT TITryPluginInterface::onRunFun(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                       std::int32_t) {
    return S_OK;
}

HRESULT TITryPluginInterface::onRequestAd(std::int64_t, std::int32_t, const char** url) {
    return com::safeCall(this, [&] {
        // A null out-pointer is refused with E_POINTER, and the stored address is left untouched.
        if (!url) throw ComError(com::E_POINTER, "onRequestAd");
        *url = m_adUrl.constData();
    });
}

HRESULT TITryPluginInterface::onPrepOrder(std::int64_t cookie, std::int64_t toUser,
                                          std::int32_t len, const std::uint8_t* data) {
    return com::safeCall(this, [&] {
        // A length of zero or below means there is no frame. It succeeds without reading data, so
        // a null data pointer is accepted in that case.
        if (len <= 0) return;
        if (!data) throw ComError(com::E_POINTER, "onPrepOrder");
        // Frames longer than kMaxUserListFrame are logged and refused with E_INVALIDARG, and
        // nothing is relayed.
        if (len > contract::kMaxUserListFrame) {
            qWarning("onPrepOrder: frame of %d bytes dropped", len);
            throw ComError(com::E_INVALIDARG, "onPrepOrder: frame too long");
        }
        // The bytes are copied, so the room client may keep the frame after the plug-in's buffer
        // is gone.
        const QByteArray frame(reinterpret_cast<const char*>(data), len);
        // Only std::exception from the relay is caught and logged here. Because len is at least 1,
        // frame[0] exists for the log line.
        try {
            m_room.onPrepOrder(cookie, toUser, frame);
        } catch (const std::exception& e) {
            // The relay's failures lose the frame, not the session.
            qWarning("onPrepOrder: frame of kind %d failed: %s", int(quint8(frame[0])), e.what());
        }
    });
}

}  // namespace velmora::hall
