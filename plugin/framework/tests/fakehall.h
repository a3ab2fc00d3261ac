/*
 * Stubs every hall callback. The callbacks a plug-in check cares about are logged into calls, with
 * their cookie where one is given, and each onPrepOrder payload is copied into frames, so both can
 * be compared with an expected sequence.
 */
#pragma once
// A hall callback object for plug-in tests: records the calls it receives.

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <functional>
#include <vector>

#include "contract/HallInterface_TLB.h"
#include "platform/com/comobject.h"

namespace velmora::plugin::test {

class FakeHall final : public com::ComObject<contract::IHallInterfaceReq> {
public:
    // Entries are method names, with ":cookie" appended for onClosedCOM, onGetAppPath and
    // onPrepOrder.
    QStringList calls;
    std::vector<QByteArray> frames;
    // Value handed back by onGetHallVer.
    std::int32_t hallVersion = 7;
    // Copied by onGetAppPath with its terminator.
    QByteArray appPath = "/opt/velmora/";
    // Runs inside onClosedCOM after the call is logged, so a caller can release references in the
    // middle of the call.
    std::function<void()> whenClosed;

    using HRESULT = com::HRESULT;
    HRESULT onGetHallVer(std::int32_t* v) override {
        calls << "onGetHallVer";
        // A null pointer is still logged, but nothing is written.
        if (v) *v = hallVersion;
        return com::S_OK;
    }
    HRESULT onAskJoinCOM(std::int32_t, std::int32_t, std::int32_t) override { return com::S_OK; }
    HRESULT onAnswerJoinCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onQuitCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onCreatedCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onFilterWord(std::int64_t, const char*, std::int32_t, bool*) override {
        return com::S_OK;
    }
    HRESULT onChangedCOMProperty(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onChangedCOMStatus(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onAskUserInvite(std::int64_t, std::int32_t, std::int32_t) override { return com::S_OK; }
    HRESULT onAskUserInfo(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onClosedCOM(std::int64_t cookie) override {
        calls << QStringLiteral("onClosedCOM:%1").arg(cookie);
        if (whenClosed) whenClosed();
        return com::S_OK;
    }
    HRESULT onDisplayUserInfo(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onGetAppPath(std::int64_t cookie, char* path) override {
        calls << QStringLiteral("onGetAppPath:%1").arg(cookie);
        // QByteArray keeps a zero after its data, so size()+1 bytes copy the terminator too; the
        // caller's buffer must hold that many.
        std::memcpy(path, appPath.constData(), size_t(appPath.size()) + 1);
        return com::S_OK;
    }
    HRESULT onGetPhotoFile(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onAddFriend(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onRunFun(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onRequestAd(std::int64_t, std::int32_t, const char**) override { return com::S_OK; }
    HRESULT onPrepOrder(std::int64_t cookie, std::int64_t, std::int32_t len,
                        const std::uint8_t* data) override {
        calls << QStringLiteral("onPrepOrder:%1").arg(cookie);
        // The bytes are copied, so later reuse of the plug-in's buffer does not change what is
        // compared.
        frames.emplace_back(reinterpret_cast<const char*>(data), len);
        return com::S_OK;
    }
};

}  // namespace velmora::plugin::test
