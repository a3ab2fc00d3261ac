// libFuzzer target: a table session fed a sequence of frames. The input is a list of frames,
// each a 16-bit little-endian length and that many bytes. The share starts each run with four
// members seated (so that deep states are reached), and its hall hands every table frame the
// share sends straight back down, as the room's relay does, up to a bound.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contract/PluginFrames.h"
#include "platform/com/comobject.h"
#include "plugin/framework/PluginShare50.h"
#include "plugin/framework/RecordingPluginClient.h"

namespace {

using namespace velmora;

// A hall stub whose callbacks all return S_OK; only onGetAppPath and onPrepOrder do anything.
// onPrepOrder plays the room's relay, handing table frames the share sends back to it.
class EchoHall final : public com::ComObject<contract::IHallInterfaceReq> {
public:
    // Set after the share exists and cleared before it is destroyed at the end of the run, so a
    // call reaching the hall then does not touch it.
    plugin::TPluginShare50* share = nullptr;
    // Counts the frames handed back; each run makes a new hall, so the bound of 64 holds per input
    // and stops a reply that provokes another reply from looping without end.
    int echoes = 0;
    using HRESULT = com::HRESULT;
    HRESULT onGetHallVer(std::int32_t*) override { return com::S_OK; }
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
    HRESULT onClosedCOM(std::int64_t) override { return com::S_OK; }
    HRESULT onDisplayUserInfo(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onGetAppPath(std::int64_t, char* path) override {
        std::strcpy(path, "/");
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
    HRESULT onPrepOrder(std::int64_t, std::int64_t, std::int32_t len,
                        const std::uint8_t* data) override {
        // len > 0 is checked before data[0] is read; only frames whose first byte is the table
        // kind are relayed.
        if (share && len > 0 && data[0] == contract::FrameKind::kTable && echoes < 64) {
            ++echoes;
            share->PrepCommand(QByteArray(reinterpret_cast<const char*>(data), len));
        }
        return com::S_OK;
    }
};

// A minimal record: one-byte name, seat and player flag, every other field zero.
contract::STRU_PLUGIN_USERINFO member(std::int64_t id, int seat, bool player) {
    contract::STRU_PLUGIN_USERINFO u{};
    u.UserId = id;
    std::memcpy(u.NickName, "m", 1);
    u.SeatIndex = std::uint8_t(seat);
    u.IsPlayer = player ? 1 : 0;
    return u;
}

}  // namespace

// Dropped frames are logged; the fuzzer's output would drown in those lines.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every Qt message is discarded for the whole fuzzing process.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new share for each input, so no state from one run reaches the next.
    plugin::TPluginShare50 share{plugin::ShareIdentity{}};
    plugin::RecordingPluginClient view;
    view.echoRequests = true;
    share.setPluginClient(&view);
    com::ComPtr<EchoHall> hall(new EchoHall);
    hall->share = &share;
    share.setHallInterface(hall.get());
    plugin::SessionParams params;
    params.ownUserId = 1;
    share.initialize(params);
    // Three players at seats 0, 1 and 2, one of them the own member 1, and member 4 at seat 0
    // without the player flag.
    share.PrepCommand(contract::buildUserList(
        {member(1, 0, true), member(2, 1, true), member(3, 2, true), member(4, 0, false)}));

    std::size_t at = 0;
    // Each frame is a 16-bit little-endian length and its bytes: 03 00 41 42 43 gives one 3-byte
    // frame. A length past the end takes only what remains, and a single byte left over is
    // dropped.
    while (at + 2 <= size) {
        const std::size_t len = std::size_t(data[at]) | (std::size_t(data[at + 1]) << 8);
        at += 2;
        const std::size_t take = len < size - at ? len : size - at;
        share.PrepCommand(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(take)));
        at += take;
    }
    // Both links are cut before the locals go, so nothing reaches the view or the share after the
    // run.
    share.setPluginClient(nullptr);
    hall->share = nullptr;
    return 0;
}
