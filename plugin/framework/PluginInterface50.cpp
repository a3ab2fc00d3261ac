/*
 * Implements the plug-in's COM entry object and a name-keyed registry of form factories. The
 * constructor looks up kPluginFormClass in that registry, creates the form and takes the form's
 * share. Each hall call then checks its pointers and ranges, copies the hall's zero-terminated
 * texts with bounded reads, and passes the result to the share. Errors are raised as ComError
 * inside com::safeCall.
 */
#include "PluginInterface50.h"

#include <QDebug>
#include <cstring>
#include <map>

#include "contract/PluginPublic50.h"
#include "platform/codepage/codepage.h"

namespace velmora::plugin {
namespace {

using com::ComError;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::HRESULT;
using com::S_OK;

std::map<QString, PluginFormFactory>& formClasses() {
    // A function-local static is built on first use, so registrations made during the static
    // initialization of other files still find it.
    static std::map<QString, PluginFormFactory> classes;
    return classes;
}

// A zero-terminated parameter, read no further than its terminator or `limit` bytes.
QByteArray paramText(const char* text, qsizetype limit = kMaxParamText) {
    // A null pointer reads as empty; without a terminator within limit bytes, the text is cut at
    // limit.
    if (!text) return {};
    return QByteArray(text, qsizetype(strnlen(text, size_t(limit))));
}

std::uint16_t faceNumber(std::int32_t face) {
    if (face < 0 || face > 65535) throw ComError(E_INVALIDARG, "face number out of range");
    return std::uint16_t(face);
}

}  // namespace

void registerPluginFormClass(const QString& name, PluginFormFactory factory) {
    // Registering a name again replaces its factory.
    formClasses()[name] = std::move(factory);
}

void unregisterPluginFormClass(const QString& name) {
    formClasses().erase(name);
}

PluginFormFactory findPluginFormClass(const QString& name) {
    const auto it = formClasses().find(name);
    return it == formClasses().end() ? PluginFormFactory() : it->second;
}

TPluginInterface50::TPluginInterface50() {
    if (const PluginFormFactory factory = findPluginFormClass(kPluginFormClass)) {
        // A factory that returns null leaves both form and share null, so every method below does
        // nothing.
        m_form = factory();
        if (m_form) m_share = m_form->share();
    }
}

TPluginInterface50::~TPluginInterface50() = default;

HRESULT TPluginInterface50::QueryInterface(const com::IID& iid, void** out) {
    // A null out skips this branch and is left to the base QueryInterface.
    if (out && iid == contract::IGameStateProbe::kIid) {
        *out = static_cast<contract::IGameStateProbe*>(this);
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(iid, out);
}

// Copies the form's state text with a terminator. For example, text abc with size 4 writes four
// bytes and answers S_OK; with size 3 it writes nothing, answers E_INVALIDARG and still sets
// *length to 3, so the caller needs *length + 1 bytes. Empty text gives S_FALSE.
HRESULT TPluginInterface50::GetGameState(char* buffer, std::int32_t size, std::int32_t* length) {
    return com::safeCall(unknown(), [&]() -> HRESULT {
        // A null buffer is allowed only with size 0, to ask for the length alone.
        if (!length || (!buffer && size > 0) || size < 0) throw ComError(E_POINTER, "GetGameState");
        const QByteArray text = m_form ? m_form->gameStateText() : QByteArray();
        *length = std::int32_t(text.size());
        if (text.size() >= size) {
            // Here size is 0 and the text is empty, so nothing is written.
            if (text.isEmpty()) return com::S_FALSE;
            return E_INVALIDARG;
        }
        std::memcpy(buffer, text.constData(), size_t(text.size()));
        buffer[text.size()] = '\0';
        return text.isEmpty() ? com::S_FALSE : S_OK;
    });
}

HRESULT TPluginInterface50::GetPluginVersion(std::int32_t* version) {
    return com::safeCall(unknown(), [&] {
        if (!version) throw ComError(E_POINTER, "GetPluginVersion");
        *version = m_share ? m_share->interfaceVersion() : -1;
    });
}

HRESULT TPluginInterface50::SetHallInterface(contract::IHallInterfaceReq* req) {
    return com::safeCall(unknown(), [&] {
        if (m_share) m_share->setHallInterface(req);
    });
}

HRESULT TPluginInterface50::InitializePlugin(std::int64_t cookie, const char* caption,
                                             const char* homeUrl, const void* userInfo,
                                             const char* userName, std::int32_t faceNum,
                                             std::int64_t, contract::TVideoInfo video,
                                             const char* dataDir, std::int32_t) {
    return com::safeCall(unknown(), [&] {
        // Without a share nothing is read, not even the user record.
        if (!m_share) return;
        // Only the first 8 bytes of the hall's user record are read: the player's id.
        if (!userInfo) throw ComError(E_POINTER, "InitializePlugin: no user record");
        SessionParams p;
        p.caption = paramText(caption);
        p.homeUrl = paramText(homeUrl);
        p.cookie = cookie;
        // The id is taken in host byte order.
        std::memcpy(&p.ownUserId, userInfo, sizeof p.ownUserId);
        p.ownNickName = paramText(userName);
        p.ownFaceNum = faceNumber(faceNum);
        p.videoPort = video.Port;
        p.videoRoom = video.Room;
        p.videoServer = paramText(video.Server);
        p.dataDir = paramText(dataDir);
        // Caption and show come first, so the window handle stored in the session is taken from
        // the shown form.
        m_form->setCaption(p.caption);
        m_form->show();
        p.ownWindow = m_form->windowHandle();
        m_share->initialize(p);
    });
}

HRESULT TPluginInterface50::Reserved4(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {
    // Reserved slots accept any arguments and do nothing.
    return S_OK;
}
HRESULT TPluginInterface50::Reserved5(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {
    return S_OK;
}
HRESULT TPluginInterface50::Reserved6(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t) {
    return S_OK;
}
HRESULT TPluginInterface50::Reserved7(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t) {
    return S_OK;
}
HRESULT TPluginInterface50::Reserved11(std::int32_t, std::int32_t, std::int32_t) {
    return S_OK;
}

HRESULT TPluginInterface50::FinalizePlugin(std::int32_t) {
    return com::safeCall(unknown(), [&] {
        if (m_share) m_share->finalize();
    });
}

HRESULT TPluginInterface50::ShowPlugin(std::int32_t state) {
    return com::safeCall(unknown(), [&] {
        // Only state 2 brings the form forward; other states are ignored.
        if (m_form && m_share && state == 2) m_form->bringToFront();
    });
}

HRESULT TPluginInterface50::SetUserName(const std::int64_t* userId, const char* name,
                                        std::int32_t faceNum, std::int32_t, std::int32_t) {
    return com::safeCall(unknown(), [&] {
        // Pointers and face number are checked before the share, so a bad call fails even without
        // one.
        if (!userId || !name) throw ComError(E_POINTER, "SetUserName");
        const std::uint16_t face = faceNumber(faceNum);
        if (!m_share) return;
        // Read at most one byte past the field to know whether it must be cut; never past the
        // terminator. The cut keeps whole GBK characters.
        const QByteArray text = paramText(name, contract::kNickNameSize + 1);
        m_share->setUserName(*userId, platform::gbkCut(text, contract::kNickNameSize), face);
    });
}

HRESULT TPluginInterface50::ShowChatText(std::int32_t len, const char* text) {
    return com::safeCall(unknown(), [&] {
        // A zero length is accepted with a null text; only a positive length needs the pointer.
        if (len < 0) throw ComError(E_INVALIDARG, "ShowChatText: negative length");
        if (len == 0) return;
        if (!text) throw ComError(E_POINTER, "ShowChatText");
        if (!m_share) return;
        // One byte more than Len tells whether the cut would split a GBK character.
        m_share->showChatText(platform::gbkCut(paramText(text, qsizetype(len) + 1), len));
    });
}

HRESULT TPluginInterface50::PrepCommand(std::int32_t len, const std::uint8_t* data) {
    return com::safeCall(unknown(), [&] {
        // Zero and negative lengths are ignored, not rejected.
        if (len <= 0) return;
        if (!data) throw ComError(E_POINTER, "PrepCommand");
        // Over-long frames are logged and rejected before the share check, even when there is no
        // share.
        if (len > contract::kMaxUserListFrame) {
            qWarning("PrepCommand: frame of %d bytes dropped (longest is %d)", len,
                     contract::kMaxUserListFrame);
            throw ComError(E_INVALIDARG, "PrepCommand: frame too long");
        }
        if (!m_share) return;
        // The hall's bytes are copied into the QByteArray, so the share never reads the hall's
        // buffer.
        m_share->prepCommand(QByteArray(reinterpret_cast<const char*>(data), len));
    });
}

}  // namespace velmora::plugin
