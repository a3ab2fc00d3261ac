// libFuzzer entry points for the video protocol: the TCP framer with the message readers, the
// control's dispatcher (MediaSession) and the stand-in server's rules. Each target is built from
// this file with FUZZ_TARGET set to one of the numbers below.
#include <cstddef>
#include <cstdint>

#include "server/video/videoservercore.h"
#include "video/protocol/framereassembler.h"
#include "video/protocol/streamframer.h"
#include "video/session/mediasession.h"

namespace {

using namespace velmora::video;

class NullTransport : public IVideoTransport, public ISessionClock, public ISessionHost {
public:
    void connectTcp(const std::string&, std::uint16_t) override {}
    void closeTcp() override {}
    void sendTcp(const Bytes& packet) override { check(packet); }
    void sendUdp(const Bytes& packet, Endpoint) override { check(packet); }
    Endpoint localUdp() const override { return {0x7F000001, 4000}; }
    void startTimer(SessionTimer, int) override {}
    void stopTimer(SessionTimer) override {}
    int random(int) override { return 0; }
    void notify(int, std::int32_t, std::int32_t) override {}
    void textMessage(std::int32_t, std::int32_t, bool, ByteSpan text) override {
        if (text.size() > kMaxData) __builtin_trap();
    }
    void whiteboardOperate(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void whiteboardDraw(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void transBuffer(std::int32_t, ByteSpan data) override {
        if (data.size() > kMaxData) __builtin_trap();
    }
    void videoFrame(std::int32_t, const AssembledFrame& frame) override {
        if (frame.data.size() > kMaxFrameBytes) __builtin_trap();
    }
    void audioPacket(std::int32_t, ByteSpan) override {}
    void log(const std::string&) override {}
    // Whatever the session sends must be a packet within the limits.
    static void check(const Bytes& packet) {
        if (!decodeDatagram(packet)) __builtin_trap();
    }
};

class NullServerOutput : public velmora::server::VideoServerOutput,
                         public velmora::server::VideoLoginCheck {
public:
    void sendTcp(velmora::server::VideoConnectionId, const Bytes& p) override {
        NullTransport::check(p);
    }
    void sendUdp(Endpoint, const Bytes& p) override { NullTransport::check(p); }
    void close(velmora::server::VideoConnectionId) override {}
    void log(const std::string&) override {}
    std::optional<velmora::server::VideoAccount> check(const std::string& name, const std::string&,
                                                       const std::string&) override {
        const auto id = velmora::server::memberIdFromName(name);
        if (!id) return std::nullopt;
        return velmora::server::VideoAccount{*id};
    }
};

// Splits the input into pieces: a first byte chooses how (TCP read sizes or datagrams).
template <class Each>
void pieces(const uint8_t* data, size_t size, Each each) {
    size_t at = 0;
    while (at < size) {
        const uint8_t how = data[at++];
        const size_t len = std::min<size_t>(1 + (how % 97) * 11, size - at);
        each(how, ByteSpan(data + at, len));
        at += len;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
#if FUZZ_TARGET == 1
    // Framer and readers: every packet that comes out must be within the limits, and every
    // message that parses must encode back to the same payload.
    StreamFramer framer;
    FrameReassembler panel;
    pieces(data, size, [&](uint8_t, ByteSpan piece) {
        framer.feed(piece);
        while (auto packet = framer.next()) {
            if (packet->payload.size() > kMaxPayload) __builtin_trap();
            if (framer.buffered() > kMaxPacket + piece.size()) __builtin_trap();
            if (const auto chunk = parseMessage<VideoChunk>(packet->payload)) {
                // The three reserved bytes of the chunk header are read over and written as zeros.
                Bytes expected = packet->payload;
                std::fill(expected.begin() + 18, expected.begin() + 21, 0);
                const auto again = encodeMessage(*chunk);
                if (!again ||
                    !std::equal(again->begin() + 5, again->end(), expected.begin(), expected.end()))
                    __builtin_trap();
                panel.add(chunk->chunk, chunk->data);
            }
            if (const auto text = parseMessage<TextMessage>(packet->payload)) {
                const auto again = encodeMessage(*text);
                if (!again || again->size() != packet->payload.size() + 5) __builtin_trap();
            }
        }
    });
#elif FUZZ_TARGET == 2
    // The control's dispatcher after a completed handshake, login and entry: TCP stream pieces
    // and UDP datagrams from the server's endpoint or a peer's.
    NullTransport ports;
    MediaSession session(ports, ports, ports);
    session.startVideoClient("127.0.0.1", 18200);
    session.onTcpConnected(true);
    session.onTcpData(*encodeMessage(Challenge{0, 1}));
    session.onTcpData(*encodeMessage(HandshakeDone{0}));
    session.registerUser("10001", "", 0);
    UserRecord self;
    self.userId = 10001;
    session.enterRoom(7, "", 0);
    session.onTcpData(*encodeMessage(LoginAnswer{0, self}));
    session.onTcpData(*encodeMessage(EnterAnswer{7, 0}));
    pieces(data, size, [&](uint8_t how, ByteSpan piece) {
        if (how & 1)
            session.onUdpDatagram(
                piece, how & 2 ? Endpoint{0x7F000001, 18200} : Endpoint{0xC0A80001, 5000});
        else
            session.onTcpData(piece);
        if (how == 0xFE) session.onTimer(SessionTimer::Probe);
        if (how == 0xFC) session.sendVideoFrame(piece, true);
    });
#elif FUZZ_TARGET == 3
    // The server's rules with two members in one room: TCP packets from either, and datagrams.
    NullServerOutput out;
    velmora::server::VideoServerCore core({}, out, out, [] { return 5u; });
    for (velmora::server::VideoConnectionId c : {1, 2}) {
        core.connected(c, 0x7F000001, 0);
        core.tcpPacket(c, Packet{msg::kHello, {}}, 0);
        core.tcpPacket(c, *decodeDatagram(*encodeMessage(ChallengeAnswer{challengeAnswer(5)})), 0);
        core.tcpPacket(c, *decodeDatagram(*encodeMessage(Login{std::to_string(10000 + c), "", 0})),
                       0);
        core.tcpPacket(c, *decodeDatagram(*encodeMessage(EnterRoom{7, "", 0})), 0);
    }
    StreamFramer framer;
    std::int64_t now = 0;
    pieces(data, size, [&](uint8_t how, ByteSpan piece) {
        now += how;
        if (how & 1) {
            if (const auto p = decodeDatagram(piece))
                core.udpPacket({0x7F000001, std::uint16_t(4000 + (how & 2))}, *p, now);
            return;
        }
        framer.feed(piece);
        while (auto p = framer.next()) core.tcpPacket(1 + (how >> 7), *p, now);
        if (how == 0xF0) core.tick(now * 1000);
    });
#endif
    return 0;
}
