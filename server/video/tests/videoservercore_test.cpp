// The video server's rules, driven without sockets.
#include "server/video/videoservercore.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora::server {
namespace {

using namespace video;

// Two distinct peer addresses. Members connect from kAddrA unless a test passes kAddrB, which lets
// a test check UDP registration against the member's TCP address.
constexpr std::uint32_t kAddrA = 0x7F000001, kAddrB = 0x7F000002;

class MemoryLogins : public VideoLoginCheck {
public:
    // Accepts only a name that memberIdFromName turns into an id, the password "token" followed by
    // that same name, and a non-empty address. For example, "10001" with "token10001" gives id
    // 10001, while "alice" fails before the password is looked at.
    std::optional<VideoAccount> check(const std::string& name, const std::string& password,
                                      const std::string& address) override {
        const auto id = memberIdFromName(name);
        if (!id || password != "token" + name || address.empty()) return std::nullopt;
        return VideoAccount{*id};
    }
};

// One recorded send. For UDP only endpoint is meaningful, and for TCP only the connection id is.
struct Out {
    bool udp = false;
    VideoConnectionId to = 0;
    Endpoint endpoint;
    Packet packet;
};

// Decodes every datagram the core sends back into a Packet, so the tests can compare message ids
// and parse payloads.
class RecordingOutput : public VideoServerOutput {
public:
    void sendTcp(VideoConnectionId to, const Bytes& b) override {
        sent.push_back({false, to, {}, *decodeDatagram(b)});
    }
    void sendUdp(Endpoint to, const Bytes& b) override {
        sent.push_back({true, 0, to, *decodeDatagram(b)});
    }
    void close(VideoConnectionId c) override { closed.push_back(c); }
    void log(const std::string&) override {}

    // Pairs sent over TCP to one connection, in order, then forgotten.
    std::vector<PacketId> pairsTo(VideoConnectionId c) {
        // Moves the TCP packet ids sent to c out of the log and keeps everything else. Repeated
        // calls therefore see only traffic that is new for that connection.
        std::vector<PacketId> out;
        std::vector<Out> keep;
        for (Out& o : sent) {
            if (!o.udp && o.to == c)
                out.push_back(o.packet.id);
            else
                keep.push_back(std::move(o));
        }
        sent = std::move(keep);
        return out;
    }
    // Returns the whole log and empties it. Tests use it to discard setup traffic before the step
    // under test.
    std::vector<Out> take() { return std::exchange(sent, {}); }

    std::vector<Out> sent;
    std::vector<VideoConnectionId> closed;
};

template <class M>
Packet packetOf(const M& m, PacketId id = M::kId) {
    // Round-trips the message through encodeMessage and decodeDatagram, so the core receives the
    // same Packet it would get off the wire.
    return *decodeDatagram(*encodeMessage(m, id));
}

class VideoServer : public ::testing::Test {
protected:
    // This port comes back in ServerSettings value 0 after each handshake.
    void SetUp() override { m_config.udpPort = 18200; }
    VideoServerCore& core() {
        // The core is built on first use, so a test can still change m_config before then. Its
        // random source always returns 0xCAFE, which makes the expected challenge answer fixed.
        if (!m_core)
            m_core = std::make_unique<VideoServerCore>(m_config, m_logins, m_out,
                                                       [] { return 0xCAFEu; });
        return *m_core;
    }
    void tcp(VideoConnectionId c, const Packet& p) { core().tcpPacket(c, p, m_now); }
    // Hello draws the challenge 0xCAFE, and the answer sent is challengeAnswer(0xCAFE), so this
    // handshake always succeeds.
    void handshake(VideoConnectionId c, std::uint32_t address) {
        core().connected(c, address, m_now);
        tcp(c, Packet{msg::kHello, {}});
        tcp(c, packetOf(ChallengeAnswer{challengeAnswer(0xCAFE)}));
    }
    // Logs in with the decimal id as name, "token" plus the id as password and encoding 0, then
    // enters the room (room 7 from kAddrA unless given).
    void member(VideoConnectionId c, std::int32_t user, std::int32_t room = 7,
                std::uint32_t address = kAddrA) {
        handshake(c, address);
        tcp(c, packetOf(Login{std::to_string(user), "token" + std::to_string(user), 0}));
        tcp(c, packetOf(EnterRoom{room, "", 0}));
    }
    void registerUdp(std::int32_t user, Endpoint from, std::int32_t room = 7) {
        // Registers `from` as the member's UDP endpoint and declares local port 5555, which later
        // comes back in PeerEndpoints as localPort.
        core().udpPacket(from, packetOf(UdpRegister{room, user, 0x0A000001, 5555}), m_now);
    }

    VideoServerConfig m_config;
    MemoryLogins m_logins;
    RecordingOutput m_out;
    std::unique_ptr<VideoServerCore> m_core;
    // A fixed clock that the tests advance by hand before calling tick.
    std::int64_t m_now = 1000;
};

// A correct answer yields challenge, HandshakeDone and settings, in that order. Answering with the
// raw challenge instead of challengeAnswer of it gets HandshakeDone status 1 and the connection
// closed.
TEST_F(VideoServer, HandshakeChecksTheChallengeAnswer) {
    handshake(1, kAddrA);
    EXPECT_EQ(m_out.pairsTo(1),
              (std::vector<PacketId>{msg::kChallenge, msg::kHandshakeDone, msg::kServerSettings}));
    core().connected(2, kAddrA, m_now);
    tcp(2, Packet{msg::kHello, {}});
    tcp(2, packetOf(ChallengeAnswer{0xCAFE}));
    const auto sent = m_out.take();
    // Only the challenge and the failing HandshakeDone are sent; no settings follow.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(parseMessage<HandshakeDone>(sent[1].packet.payload)->status, 1);
    EXPECT_EQ(m_out.closed, std::vector<VideoConnectionId>{2});
    // Nothing but the handshake is taken before it.
    core().connected(3, kAddrA, m_now);
    // A login before hello is logged and ignored, so nothing at all is sent.
    tcp(3, packetOf(Login{"10001", "token10001", 0}));
    EXPECT_TRUE(m_out.take().empty());
}

TEST_F(VideoServer, LoginAnswersCarryTheMemberIdAsName) {
    struct Case {
        const char* name;
        Packet login;
        std::uint16_t error;
    };
    const Case cases[] = {
        {"short form", packetOf(Login{"10001", "token10001", 0}), 0},
        {"long form", packetOf(LongLogin{0, "10001", "token10001"}), 0},
        {"wrong password", packetOf(Login{"10001", "nope", 0}), kVideoLoginRefused},
        {"name not a member id", packetOf(Login{"alice", "tokenalice", 0}), kVideoLoginRefused},
        {"unknown encoding", packetOf(Login{"10001", "token10001", 3}), kVideoLoginBadEncoding},
    };
    VideoConnectionId id = 1;
    for (const Case& c : cases) {
        handshake(id, kAddrA);
        // Discards the handshake traffic, so sent[0] is the LoginAnswer.
        m_out.take();
        tcp(id, c.login);
        const auto sent = m_out.take();
        ASSERT_FALSE(sent.empty()) << c.name;
        const auto answer = parseMessage<LoginAnswer>(sent[0].packet.payload);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->error, c.error) << c.name;
        if (c.error == 0) {
            // On success the nick is always the member id in decimal, whatever form of login was
            // used.
            EXPECT_EQ(answer->user.userId, 10001) << c.name;
            EXPECT_EQ(answer->user.nick, "10001") << c.name;
        }
        // Without this disconnect, the next case's login as 10001 would replace this connection.
        // Its NoReconnect would then be recorded ahead of the answer and break the sent[0] check.
        core().disconnected(id++);
    }
}

// The newcomer gets the room record, one RoomUser per present member, the list end, and then each
// member's flags and endpoints. Present members get UserEntered and the newcomer's flags.
TEST_F(VideoServer, EnteringFollowsTheOrderTheClientDependsOn) {
    member(1, 10001);
    // Only because 10001 registered UDP does kPeerEndpoints appear in the newcomer's sequence.
    registerUdp(10001, {kAddrA, 4000});
    m_out.take();
    member(2, 10002);
    EXPECT_EQ(m_out.pairsTo(2),
              (std::vector<PacketId>{msg::kChallenge, msg::kHandshakeDone, msg::kServerSettings,
                                     msg::kLoginAnswer, msg::kEnterAnswer, msg::kRoomRecord,
                                     msg::kRoomUser, msg::kRoomListDone, msg::kDeviceFlags,
                                     msg::kPeerEndpoints}));
    EXPECT_EQ(m_out.pairsTo(1), (std::vector<PacketId>{msg::kUserEntered, msg::kDeviceFlags}));
    EXPECT_EQ(core().roomMembers(7), 2u);
    // Leaving tells everyone, the leaver included.
    tcp(1, packetOf(LeaveRequest{7, 10001}));
    EXPECT_EQ(m_out.pairsTo(1), std::vector<PacketId>{msg::kLeave});
    EXPECT_EQ(m_out.pairsTo(2), std::vector<PacketId>{msg::kLeave});
    core().disconnected(2);
    // Disconnecting the last member erases the room, so the count reads 0.
    EXPECT_EQ(core().roomMembers(7), 0u);
}

TEST_F(VideoServer, TextGoesToTheRoomOrTheTargetUnderTheSendersOwnId) {
    member(1, 10001);
    member(2, 10002);
    member(3, 10003);
    member(4, 10004, 8);
    m_out.take();
    // Target -1 means the whole room except the sender. The forged sender 99999 is replaced with
    // 10001, and the room 8 member gets nothing, so exactly connections 2 and 3 receive it.
    tcp(1, packetOf(TextMessage{7, 99999, -1, 0, {'h', 'i'}}));  // a forged sender id
    auto sent = m_out.take();
    ASSERT_EQ(sent.size(), 2u);
    for (const Out& o : sent) {
        EXPECT_NE(o.to, 1u);
        EXPECT_NE(o.to, 4u);
        EXPECT_EQ(parseMessage<TextMessage>(o.packet.payload)->sender, 10001);
    }
    tcp(1, packetOf(TextMessage{7, 10001, 10003, 1, {'s'}}));
    // 10004 is in room 8, so inRoom finds nobody and the message is dropped without any notice.
    tcp(1, packetOf(TextMessage{7, 10001, 10004, 1, {'s'}}));  // another room: not delivered
    sent = m_out.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, 3u);
    EXPECT_EQ(parseMessage<TextMessage>(sent[0].packet.payload)->secret, 1);
    // The buffer's user field names the target, 10001. It is delivered to connection 1 only, with
    // the field rewritten to the sender 10002.
    tcp(2, packetOf(RawBuffer{10001, Bytes(1000, 'x')}));
    sent = m_out.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(parseMessage<RawBuffer>(sent[0].packet.payload)->user, 10002);
}

TEST_F(VideoServer, RelayCopiesGoToRequestedReceiversAndHonourPrivateChat) {
    member(1, 10001);
    member(2, 10002, 7, kAddrB);
    member(3, 10003);
    registerUdp(10001, {kAddrA, 4001});
    registerUdp(10002, {kAddrB, 4002});
    registerUdp(10003, {kAddrA, 4003});
    // Registration from another address than the member's TCP connection is refused.
    registerUdp(10002, {kAddrA, 4999});
    m_out.take();
    // The relay flag 1 with kind 0 asks for video copies to 10002 and 10003.
    tcp(1, packetOf(Relay{7, 10002, 1, 0}));
    tcp(1, packetOf(Relay{7, 10003, 1, 0}));
    // Target -1 makes the core fan the chunk out over the sender's relay set, and each copy goes
    // by UDP to the receiver's registered endpoint.
    const Packet chunk = packetOf(VideoChunk{7, 10001, -1, {5, 1, 0x80}, Bytes(900, 1)});
    core().udpPacket({kAddrA, 4001}, chunk, m_now);
    auto sent = m_out.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].endpoint, (Endpoint{kAddrB, 4002}));
    EXPECT_EQ(sent[1].endpoint, (Endpoint{kAddrA, 4003}));
    // From an endpoint that is not the sender's registered one: dropped.
    core().udpPacket({kAddrA, 4003}, chunk, m_now);
    EXPECT_TRUE(m_out.take().empty());
    // 10001 and 10003 chat privately: 10002 gets no copies, 10003 still does.
    tcp(1, packetOf(PrivateChat{7, 1, 10001, 10003, 0}));
    tcp(3, packetOf(PrivateChat{7, 2, 10003, 10001, 0}));
    tcp(1, packetOf(ChatMode{7, 10001, 1}));
    m_out.take();
    core().udpPacket({kAddrA, 4001}, chunk, m_now);
    sent = m_out.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].endpoint, (Endpoint{kAddrA, 4003}));
    // Stopping the relay stops the copies.
    tcp(1, packetOf(Relay{7, 10003, 0, 0}));
    core().udpPacket({kAddrA, 4001}, chunk, m_now);
    EXPECT_TRUE(m_out.take().empty());
}

TEST_F(VideoServer, EndpointsAreAnnouncedBothWaysAfterUdpRegistration) {
    member(1, 10001);
    member(2, 10002, 7, kAddrB);
    registerUdp(10001, {kAddrA, 4001});
    m_out.take();
    registerUdp(10002, {kAddrB, 4002});
    const auto sent = m_out.take();
    // Three packets: the UDP acknowledgement to 4002, 10002's endpoints to connection 1, and
    // 10001's endpoints back to connection 2 because 10001 had registered already.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].udp);
    EXPECT_EQ(sent[0].packet.id, msg::kUdpRegistered);
    const auto toFirst = parseMessage<PeerEndpoints>(sent[1].packet.payload);
    EXPECT_EQ(sent[1].to, 1u);
    EXPECT_EQ(toFirst->userId, 10002);
    EXPECT_EQ(toFirst->publicPort, 4002);
    EXPECT_EQ(toFirst->localPort, 5555);
    EXPECT_EQ(sent[2].to, 2u);
    EXPECT_EQ(parseMessage<PeerEndpoints>(sent[2].packet.payload)->userId, 10001);
}

TEST_F(VideoServer, MicrophoneSlotsAreGrantedAndGivenBack) {
    member(1, 10001);
    member(2, 10002);
    m_out.take();
    tcp(1, packetOf(MicAsk{}));
    // An ask from a member that already holds a slot is ignored.
    tcp(1, packetOf(MicAsk{}));  // holds one already
    EXPECT_EQ(m_out.pairsTo(1), (std::vector<PacketId>{msg::kMicGranted, msg::kMicChanged}));
    EXPECT_EQ(m_out.pairsTo(2), std::vector<PacketId>{msg::kMicChanged});
    member(3, 10003);
    const auto late = m_out.pairsTo(3);
    // A member entering later learns of the held slot during the room listing.
    EXPECT_NE(std::find(late.begin(), late.end(), msg::kMicInitial), late.end());
    m_out.take();
    tcp(1, packetOf(MicGiveBack{}));
    const auto sent = m_out.take();
    // Giving the slot back sends MicChanged with user -1 to all three members.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(parseMessage<MicChanged>(sent[0].packet.payload)->userId, -1);
}

TEST_F(VideoServer, PingsSilentAndUnauthenticatedConnectionsAreDropped) {
    member(1, 10001);
    core().connected(2, kAddrA, m_now);
    m_out.take();
    // After 30000 ms the member is pinged. The next tick, 1 ms later, closes connection 2 for
    // never logging in.
    m_now += 30000;
    core().tick(m_now);
    EXPECT_EQ(m_out.pairsTo(1), std::vector<PacketId>{msg::kPing});
    m_now += 1;
    core().tick(m_now);
    EXPECT_EQ(m_out.closed, std::vector<VideoConnectionId>{2});
    m_now += 60000;
    // A client ping only refreshes lastSeen. The test relies on the silence limit lying above
    // 89000 ms and below 91000 ms.
    tcp(1, Packet{msg::kPing, {}});
    m_now += 89000;
    core().tick(m_now);
    EXPECT_EQ(m_out.closed.size(), 1u);
    m_now += 2000;
    core().tick(m_now);
    EXPECT_EQ(m_out.closed, (std::vector<VideoConnectionId>{2, 1}));
    // The drop goes through disconnected, so the member leaves and the room is erased.
    EXPECT_EQ(core().roomMembers(7), 0u);
}

TEST_F(VideoServer, ANewerLoginReplacesTheOlderConnection) {
    member(1, 10001);
    m_out.take();
    member(2, 10001);
    // The older connection gets NoReconnect and then its own UserLeft before it is closed; the
    // room keeps only the new member.
    EXPECT_EQ(m_out.pairsTo(1), (std::vector<PacketId>{msg::kNoReconnect, msg::kLeave}));
    EXPECT_EQ(m_out.closed, std::vector<VideoConnectionId>{1});
    EXPECT_EQ(core().roomMembers(7), 1u);
}

TEST_F(VideoServer, MalformedPacketsChangeNothing) {
    member(1, 10001);
    member(2, 10002);
    m_out.take();
    const Packet bad[] = {
        Packet{msg::kText, {7, 0, 0, 0}},
        Packet{msg::kText, Bytes(13, 0xFF)},
        Packet{msg::kRelay, Bytes(12, 0)},
        Packet{msg::kPrivateChat, Bytes(40, 1)},
        Packet{msg::kEnterRoom, Bytes(3, 0)},
        Packet{msg::kMicAsk,
               {}},  // no payload check needed, but in a full room state it is harmless
        Packet{{9, 9}, Bytes(5, 0)},
        Packet{msg::kVideoChunk, Bytes(20, 0)},
        Packet{msg::kWhiteboardDraw, Bytes(14, 0xFF)},
    };
    // Each packet is malformed for its id, has an unknown id, or is a MicAsk, which reads no
    // payload.
    for (const Packet& p : bad) tcp(2, p);
    for (const Out& o : m_out.take())
        EXPECT_TRUE(o.packet.id == msg::kMicGranted || o.packet.id == msg::kMicChanged);
    EXPECT_EQ(core().roomMembers(7), 2u);
    // The UdpRegister payload is too short to parse, and the audio payload has fewer than the 8
    // bytes needed to read the sender.
    core().udpPacket({kAddrA, 1}, Packet{msg::kUdpRegister, Bytes(3, 0)}, m_now);
    core().udpPacket({kAddrA, 1}, Packet{msg::kAudio, Bytes(2, 0)}, m_now);
    EXPECT_TRUE(m_out.take().empty());
}

}  // namespace
}  // namespace velmora::server
