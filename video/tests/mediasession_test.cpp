// The session core driven through a fake transport, clock and host.
#include <gtest/gtest.h>

#include "sessionfakes.h"

namespace velmora::video::test {
namespace {

constexpr std::uint32_t kServer = 0x7F000001;
constexpr std::uint16_t kPort = 18200;
constexpr std::int32_t kMe = 10001;
constexpr std::int32_t kRoom = 4201;

// Dereferences the encode result, so it assumes encoding succeeds. The id can be overridden, which
// lets the same PeerHello be sent as a probe, an answer or a confirm.
template <class M>
Bytes wire(const M& m, PacketId id = M::kId) {
    return *encodeMessage(m, id);
}

// The nick is the decimal id. Passing kInvisibleManagerLevel as level makes the user invisible in
// the tests below.
UserRecord record(std::int32_t id, std::uint8_t level = 0) {
    UserRecord r;
    r.userId = id;
    r.nick = std::to_string(id);
    r.level = level;
    return r;
}

class Session : public ::testing::Test {
protected:
    // Feeds bytes to the session as if they came over the TCP link.
    void tcp(const Bytes& bytes) { m_session.onTcpData(bytes); }
    void udp(const Bytes& bytes, Endpoint from) { m_session.onUdpDatagram(bytes, from); }
    Endpoint server() const { return {kServer, kPort}; }

    // Status 0 in Challenge and in HandshakeDone means success. The session must be started and
    // connected before any data is fed.
    void handshake() {
        m_session.startVideoClient("127.0.0.1", kPort);
        m_session.onTcpConnected(true);
        tcp(wire(Challenge{0, 77}));
        tcp(wire(HandshakeDone{0}));
    }
    // The room is requested first and only kept as pending, then the name is stored, then the
    // handshake runs. The login answer triggers the room request, and the enter answer puts the
    // session in the room. Both take() calls empty the recorded traffic and notices, so each test
    // starts clean.
    void loginAndEnter() {
        m_session.enterRoom(kRoom, "", 0);
        m_session.registerUser(std::to_string(kMe), "", 0);
        handshake();
        tcp(wire(LoginAnswer{0, record(kMe)}));
        tcp(wire(EnterAnswer{kRoom, 0}));
        m_transport.take();
        m_host.take();
    }
    // Another user in the room with endpoints announced by the server.
    void addPeer(std::int32_t id, Endpoint pub, Endpoint local) {
        // The entry notice posted by UserEntered is cleared by the take() that follows.
        tcp(wire(UserEntered{{kRoom, record(id)}}));
        tcp(wire(PeerEndpoints{id, pub.address, pub.port, local.address, local.port}));
        m_host.take();
    }

    FakeTransport m_transport;
    FakeClock m_clock;
    RecordingHost m_host;
    // Declared after the fakes it references, so they are constructed first and destroyed last.
    MediaSession m_session{m_transport, m_clock, m_host};
};

TEST_F(Session, HandshakeAnswersTheChallengeAndLogsInWithTheStoredName) {
    m_session.registerUser("10001", "", 0);
    m_session.startVideoClient("127.0.0.1", kPort);
    // Starting the client connects once and arms both the link and the probe timers.
    EXPECT_EQ(m_transport.connects, 1);
    EXPECT_TRUE(m_clock.active(SessionTimer::Link));
    EXPECT_TRUE(m_clock.active(SessionTimer::Probe));
    m_session.onTcpConnected(true);
    ASSERT_EQ(m_transport.take(msg::kHello).size(), 1u);
    tcp(wire(Challenge{0, 0x12345678}));
    const auto answer = m_transport.take(msg::kChallengeAnswer);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(parseMessage<ChallengeAnswer>(answer[0].packet.payload)->answer,
              challengeAnswer(0x12345678));
    tcp(wire(HandshakeDone{0}));
    // A successful handshake posts OnConnect with 1, stops the link timer and sends the short
    // login carrying the name registered before the connect.
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnConnect, 1, 0}}));
    EXPECT_FALSE(m_clock.active(SessionTimer::Link));
    const auto login = m_transport.take(msg::kLogin);
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(parseMessage<Login>(login[0].packet.payload)->name, "10001");
}

TEST_F(Session, LoginUsesTheShortFormUpTo30Characters) {
    struct Case {
        std::string name, password;
        PacketId expected;
    };
    // 30 characters for both fields still uses the short form. A 31-character name or a
    // 43-character password switches to the long form.
    const Case cases[] = {
        {std::string(30, 'n'), std::string(30, 'p'), msg::kLogin},
        {std::string(31, 'n'), "", msg::kLongLogin},
        {"10001", std::string(43, 'T'), msg::kLongLogin},
    };
    for (const Case& c : cases) {
        // Each case gets its own transport, so take() sees only that session's traffic.
        FakeTransport transport;
        MediaSession session(transport, m_clock, m_host);
        session.startVideoClient("127.0.0.1", kPort);
        session.onTcpConnected(true);
        session.onTcpData(wire(Challenge{0, 1}));
        session.onTcpData(wire(HandshakeDone{0}));
        session.registerUser(c.name, c.password, 0);
        const auto sent = transport.take(c.expected);
        ASSERT_EQ(sent.size(), 1u) << c.name.size();
        if (c.expected == msg::kLongLogin) {
            const auto l = parseMessage<LongLogin>(sent[0].packet.payload);
            ASSERT_TRUE(l);
            EXPECT_EQ(l->name, c.name);
            EXPECT_EQ(l->password, c.password);
        }
    }
}

TEST_F(Session, FailedHandshakeReportsAndTheLinkTimerStartsAfresh) {
    m_session.startVideoClient("127.0.0.1", kPort);
    m_session.onTcpConnected(true);
    // A nonzero status in Challenge fails the handshake and posts OnConnect with 0.
    tcp(wire(Challenge{1, 0}));
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnConnect, 0, 0}}));
    // One tick discards the client, the next connects: one attempt every 20 s.
    m_session.onTimer(SessionTimer::Link);
    EXPECT_EQ(m_transport.connects, 1);
    m_session.onTimer(SessionTimer::Link);
    EXPECT_EQ(m_transport.connects, 2);

    MediaSession named(m_transport, m_clock, m_host);
    named.startVideoClient("video.example", kPort);  // not a dotted address: fails at once
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnConnect, 0, 0}}));
}

TEST_F(Session, PendingRoomIsEnteredAfterEveryLogin) {
    m_session.enterRoom(kRoom, "", 0);
    // Before login, entering a room only stores it as pending and sends nothing.
    EXPECT_TRUE(m_transport.take(msg::kEnterRoom).empty());
    m_session.registerUser(std::to_string(kMe), "", 0);
    handshake();
    m_transport.take();
    tcp(wire(LoginAnswer{0, record(kMe)}));
    // After the login answer the session sends its device flags with its own id, then the pending
    // room request, and posts OnConnect followed by OnLoginSystem.
    const auto flags = m_transport.take(msg::kDeviceFlags);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(parseMessage<DeviceFlags>(flags[0].packet.payload)->userId, kMe);
    ASSERT_EQ(m_transport.take(msg::kEnterRoom).size(), 1u);
    EXPECT_EQ(m_host.take(),
              (std::vector<Notice>{{notify::kOnConnect, 1, 0}, {notify::kOnLoginSystem, kMe, 0}}));

    // An answer for another room changes nothing and posts nothing.
    tcp(wire(EnterAnswer{kRoom + 1, 0}));
    EXPECT_FALSE(m_session.inRoom());
    EXPECT_TRUE(m_host.take().empty());

    tcp(wire(EnterAnswer{kRoom, 0}));
    EXPECT_TRUE(m_session.inRoom());
    EXPECT_TRUE(m_clock.active(SessionTimer::KeepAlive));
    const auto reg = m_transport.take(msg::kUdpRegister);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_TRUE(reg[0].udp);
    EXPECT_EQ(reg[0].to, server());
    const auto r = parseMessage<UdpRegister>(reg[0].packet.payload);
    EXPECT_EQ(r->localAddress, 0x0A000002u);
    EXPECT_EQ(r->localPort, 40000);

    // The link closes: the room is left locally, the pending room kept and entered again.
    m_session.onTcpClosed();
    EXPECT_FALSE(m_session.inRoom());
    // Closing the link posts a leave for the room (OnEnterRoom with 0), then OnLinkClose, and
    // rearms the link timer. Two ticks bring the connect count from 1 to 2.
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnEnterRoom, kRoom, 0},
                                                  {notify::kOnLinkClose, 0, 0}}));
    EXPECT_TRUE(m_clock.active(SessionTimer::Link));
    m_session.onTimer(SessionTimer::Link);
    m_session.onTimer(SessionTimer::Link);
    EXPECT_EQ(m_transport.connects, 2);
    m_session.onTcpConnected(true);
    tcp(wire(Challenge{0, 5}));
    tcp(wire(HandshakeDone{0}));
    tcp(wire(LoginAnswer{0, record(kMe)}));
    // A fresh login enters the still-pending room again.
    EXPECT_EQ(m_transport.take(msg::kEnterRoom).size(), 1u);
}

TEST_F(Session, LeavingAndLoggingOutTellTheServer) {
    loginAndEnter();
    tcp(wire(UserEntered{{kRoom, record(22)}}));
    // -1 means the current room. Leaving also clears the pending room and the user list, and stops
    // the keep-alive timer.
    m_session.leaveRoom(-1);
    const auto leave = m_transport.take(msg::kLeave);
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(parseMessage<LeaveRequest>(leave[0].packet.payload)->room, kRoom);
    EXPECT_FALSE(m_session.inRoom());
    EXPECT_EQ(m_session.pendingRoom(), -1);
    EXPECT_TRUE(m_session.users().empty());
    EXPECT_FALSE(m_clock.active(SessionTimer::KeepAlive));
    m_session.unregisterUser();
    EXPECT_EQ(m_transport.take(msg::kLogout).size(), 1u);
    EXPECT_FALSE(m_session.loggedIn());
    // Logged out, nothing that needs a login is sent.
    m_session.sendText(-1, false, Bytes{'x'});
    m_session.enterRoom(kRoom, "", 0);
    EXPECT_TRUE(m_transport.take().empty());
}

TEST_F(Session, NoReconnectNoticeKeepsTheLinkDown) {
    loginAndEnter();
    // After the notice named by the test arrives, closing the link leaves the link timer off, so
    // no reconnect is scheduled.
    tcp(Bytes{0x01, 1, 14, 1, 0, 1});
    m_session.onTcpClosed();
    EXPECT_FALSE(m_clock.active(SessionTimer::Link));
}

TEST_F(Session, RoomListCountsVisibleUsersAndTracksEntriesAndLeaves) {
    loginAndEnter();
    // Of the two listed users, 21 is invisible, and the list-done notice reports 2. Entry of
    // invisible user 23 posts nothing, but both leaves post OnUserAtRoom with 0. The user list
    // keeps invisible 21 alongside 22, in arrival order.
    tcp(wire(RoomUser{kRoom, record(20)}));
    tcp(wire(RoomUser{kRoom, record(21, kInvisibleManagerLevel)}));
    tcp(wire(RoomListDone{kRoom}));
    tcp(wire(UserEntered{{kRoom, record(22)}}));
    tcp(wire(UserEntered{{kRoom, record(23, kInvisibleManagerLevel)}}));
    tcp(wire(UserLeft{kRoom, 20}));
    tcp(wire(UserLeft{kRoom, 23}));
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnReceiveOnlineUser, 2, kRoom},
                                                  {notify::kOnUserAtRoom, 22, 1},
                                                  {notify::kOnUserAtRoom, 20, 0},
                                                  {notify::kOnUserAtRoom, 23, 0}}));
    ASSERT_EQ(m_session.users().size(), 2u);
    EXPECT_EQ(m_session.users()[0].user.userId, 21);
    EXPECT_EQ(m_session.users()[1].user.userId, 22);
    // A leave naming our own id takes the session out of the room.
    tcp(wire(UserLeft{kRoom, kMe}));
    EXPECT_FALSE(m_session.inRoom());
}

TEST_F(Session, MalformedPacketsAreDroppedAndTheStreamGoesOn) {
    loginAndEnter();
    tcp(wire(UserEntered{{kRoom, record(22)}}));
    m_host.take();
    Bytes badText = wire(TextMessage{kRoom, 22, -1, 0, {'h', 'i'}});
    badText[5 + 13] = 9;  // inner length 9 in a packet that carries 2
    // Slot 10 in a mic change makes this packet malformed.
    Bytes badSlot = wire(MicChanged{{kRoom, 10, 22}});
    Bytes stream = {0xEE, 0x01, 0x02, 0x03, 0x00, 0x04};  // garbage and a false start
    for (const Bytes* b : {&badText, &badSlot}) stream.insert(stream.end(), b->begin(), b->end());
    const Bytes good = wire(TextMessage{kRoom, 22, -1, 1, {'o', 'k'}});
    stream.insert(stream.end(), good.begin(), good.end());
    tcp(stream);
    EXPECT_EQ(m_host.events, std::vector<std::string>{"text 22 -1 secret ok"});
    EXPECT_TRUE(m_host.take().empty());
    // Only the two malformed packets count as dropped. The leading garbage is skipped without
    // being counted, and no mic slot was set.
    EXPECT_EQ(m_session.droppedPackets(), 2u);
    for (std::int32_t slot : m_session.micSlots()) EXPECT_EQ(slot, -1);
}

TEST_F(Session, PingIsAnsweredAndTcpOnlyMessagesAreRefusedOverUdp) {
    loginAndEnter();
    tcp(emptyPacket(msg::kPing));
    EXPECT_EQ(m_transport.take(msg::kPing).size(), 1u);
    // A text message and a leave arriving by UDP from the server are both ignored.
    udp(wire(TextMessage{kRoom, 22, -1, 0, {'x'}}), server());
    udp(wire(UserLeft{kRoom, kMe}), server());
    EXPECT_TRUE(m_host.events.empty());
    EXPECT_TRUE(m_session.inRoom());
}

TEST_F(Session, PeerThatNeverAnswersGetsExactlyFiveProbeRounds) {
    loginAndEnter();
    const Endpoint pub{0xC0A80001, 5000}, local{0x0A000009, 6000};
    addPeer(22, pub, local);
    // Nine ticks yield 5 rounds of 3 probes each (public endpoint, local endpoint, local port + 1)
    // plus 5 probe requests to the server, after which the peer is marked Failed.
    for (int tick = 0; tick < 9; ++tick) m_session.onTimer(SessionTimer::Probe);
    const auto probes = m_transport.take(msg::kProbe);
    ASSERT_EQ(probes.size(), 15u);
    EXPECT_EQ(probes[0].to, pub);
    EXPECT_EQ(probes[1].to, local);
    EXPECT_EQ(probes[2].to, (Endpoint{local.address, 6001}));
    EXPECT_EQ(m_transport.take(msg::kProbeRequest).size(), 5u);
    EXPECT_EQ(m_session.findUser(22)->peerState, PeerState::Failed);
    // A new announcement starts over.
    tcp(wire(PeerEndpoints{22, pub.address, pub.port, local.address, local.port}));
    m_session.onTimer(SessionTimer::Probe);
    EXPECT_EQ(m_transport.take(msg::kProbe).size(), 3u);
}

TEST_F(Session, ProbesFromAnnouncedEndpointsConnectThePeer) {
    loginAndEnter();
    const Endpoint pub{0xC0A80001, 5000}, local{0x0A000009, 6000};
    addPeer(22, pub, local);
    addPeer(23, {0xC0A80002, 5000}, {0x0A00000A, 6000});
    // A probe claiming to be 22 from somewhere else is ignored.
    udp(wire(PeerHello{kRoom, 22}, msg::kProbe), {0x01020304, 5000});
    EXPECT_TRUE(m_transport.take().empty());
    // From its public endpoint: probe and answer go back to the source.
    udp(wire(PeerHello{kRoom, 22}, msg::kProbe), pub);
    const auto back = m_transport.take();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].packet.id, msg::kProbe);
    EXPECT_EQ(back[1].packet.id, msg::kProbeAnswer);
    EXPECT_EQ(back[1].to, pub);
    // 23 answers our probe: we confirm and ask the server to stop relaying to it.
    udp(wire(PeerHello{kRoom, 23}, msg::kProbeAnswer), {0x0A00000A, 6001});
    EXPECT_EQ(m_transport.take(msg::kProbeConfirm).size(), 1u);
    EXPECT_EQ(m_transport.take(msg::kRelay).size(), 2u);
    EXPECT_EQ(m_session.findUser(23)->peerState, PeerState::Connected);
    EXPECT_EQ(m_session.findUser(23)->peerEndpoint, (Endpoint{0x0A00000A, 6001}));
    udp(wire(PeerHello{kRoom, 22}, msg::kProbeConfirm), pub);
    EXPECT_EQ(m_session.findUser(22)->peerState, PeerState::Connected);
    // Keep-alive: each connected peer, then the server.
    m_session.onTimer(SessionTimer::KeepAlive);
    const auto alive = m_transport.take(msg::kKeepAlive);
    // Two connected peers and the server make 3 keep-alives, with the server last.
    ASSERT_EQ(alive.size(), 3u);
    EXPECT_EQ(alive[2].to, server());
}

TEST_F(Session, VideoGoesDirectToConnectedPeersAndOnceByRelayForTheRest) {
    loginAndEnter();
    const Endpoint pub{0xC0A80001, 5000};
    addPeer(22, pub, {0x0A000009, 6000});
    addPeer(23, {0xC0A80002, 5000}, {0x0A00000A, 6000});
    addPeer(24, {0xC0A80003, 5000}, {0x0A00000B, 6000});
    // Only 22 is connected. 23 and 24 remain reachable only through the server.
    udp(wire(PeerHello{kRoom, 22}, msg::kProbeConfirm), pub);
    for (std::int32_t u : {22, 23, 24}) tcp(wire(StreamOpen{kRoom, u, kMe, 1, 0}));
    const auto relays = m_transport.take(msg::kRelay);
    ASSERT_EQ(relays.size(), 4u);  // two stops for the new peer 22, starts for 23 and 24
    EXPECT_EQ(parseMessage<Relay>(relays[3].packet.payload)->relay, 1);

    m_session.sendVideoFrame(Bytes(2500, 7), true);
    const auto chunks = m_transport.take(msg::kVideoChunk);
    // 2500 bytes split into 3 chunks. The relay copy goes once to the server with target -1 and
    // covers both 23 and 24.
    ASSERT_EQ(chunks.size(), 6u);  // three direct to 22, three relay copies with target -1
    for (int i = 0; i < 3; ++i) {
        const auto direct = parseMessage<VideoChunk>(chunks[i].packet.payload);
        EXPECT_EQ(chunks[i].to, pub);
        EXPECT_EQ(direct->target, 22);
        EXPECT_EQ(direct->chunk.count, 3);
        EXPECT_EQ(direct->chunk.index(), i);
        const auto relay = parseMessage<VideoChunk>(chunks[3 + i].packet.payload);
        EXPECT_EQ(chunks[3 + i].to, server());
        EXPECT_EQ(relay->target, -1);
    }
    // The key frame is cached whole so it can be resent when someone opens the video later.
    EXPECT_EQ(m_session.cachedKeyFrameBytes(), 2500u);

    // Private chat: only partners receive; a skipped receiver causes no relay copy.
    tcp(wire(PrivateChat{kRoom, 2, 23, kMe, 0}));  // 23 accepted our request
    EXPECT_EQ(m_session.chatMode(), 1);
    m_transport.take();
    m_session.sendVideoFrame(Bytes(10, 1), false);
    const auto privateChunks = m_transport.take(msg::kVideoChunk);
    ASSERT_EQ(privateChunks.size(), 1u);
    EXPECT_EQ(parseMessage<VideoChunk>(privateChunks[0].packet.payload)->target, -1);
}

TEST_F(Session, OpeningVideoSendsTheCachedKeyFrameWhileItIsFresh) {
    loginAndEnter();
    addPeer(22, {0xC0A80001, 5000}, {0x0A000009, 6000});
    // A 1500-byte key frame is followed by 15 small frames.
    m_session.sendVideoFrame(Bytes(1500, 1), true);
    for (int i = 0; i < 15; ++i) m_session.sendVideoFrame(Bytes(10, 1), false);
    m_transport.take();
    // 15 frames since the key, interval 20: 15 + 5 <= 20, the key frame goes out numbered 15.
    tcp(wire(StreamOpen{kRoom, 22, kMe, 1, 0}));
    const auto sent = m_transport.take(msg::kVideoChunk);
    // The cached 1500-byte key frame goes out as 2 chunks.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(parseMessage<VideoChunk>(sent[0].packet.payload)->chunk.frame, 15u);
    EXPECT_TRUE(parseMessage<VideoChunk>(sent[0].packet.payload)->chunk.key());
    tcp(wire(StreamOpen{kRoom, 22, kMe, 0, 0}));
    m_session.sendVideoFrame(Bytes(10, 1), false);
    tcp(wire(StreamOpen{kRoom, 22, kMe, 1, 0}));  // 16 + 5 > 20: too old
    EXPECT_TRUE(m_transport.take(msg::kVideoChunk).empty());
}

TEST_F(Session, ReceivedChunksAreReassembledPerSenderFromAllowedSources) {
    loginAndEnter();
    const Endpoint pub{0xC0A80001, 5000};
    addPeer(22, pub, {0x0A000009, 6000});
    const Bytes frame(1500, 3);
    // The two chunks of this 1500-byte frame are sent from different sources. Chunk 0 from an
    // unknown address is dropped. Chunk 1 from the server is accepted but completes nothing. Chunk
    // 0 from the public endpoint then completes the frame.
    const auto chunks = chunkFrame(0, true, frame);
    auto chunkPacket = [&](int i) {
        return wire(VideoChunk{kRoom, 22, kMe, chunks[i].header,
                               Bytes(chunks[i].data.begin(), chunks[i].data.end())});
    };
    udp(chunkPacket(0), {0x01020304, 9});  // not an announced endpoint: dropped
    udp(chunkPacket(1), server());
    EXPECT_TRUE(m_host.events.empty());
    udp(chunkPacket(0), pub);
    EXPECT_EQ(m_host.events, std::vector<std::string>{"frame 22 0 1500"});
}

TEST_F(Session, WhiteboardAndBufferMessagesRaiseTheirEvents) {
    loginAndEnter();
    WhiteboardOperate op{kRoom, 22, 3, 2, {}};
    tcp(wire(op));
    tcp(wire(WhiteboardDraw{kRoom, 22, 3, 4, Bytes(1008, 1)}));
    tcp(wire(RawBuffer{22, Bytes{'d', 'a', 't', 'a'}}));
    // An operate message with empty info still reports 28 info bytes.
    EXPECT_EQ(m_host.events, (std::vector<std::string>{"wb-op 22 3 2 28", "wb-draw 22 3 4 1008",
                                                       "buffer 22 data"}));
    // Sending: whiteboard data over what a packet holds is not sent, nor over 1024 bytes.
    m_session.whiteboardDraw(-1, 3, 4, Bytes(1008, 0));
    m_session.whiteboardDraw(-1, 3, 4, Bytes(1009, 0));
    m_session.whiteboardDraw(-1, 3, 4, Bytes(1025, 0));
    EXPECT_EQ(m_transport.take(msg::kWhiteboardDraw).size(), 1u);
    // Only the first byte is 9; the rest are zero.
    std::uint8_t info[28] = {9};
    m_session.whiteboardOperate(-1, 3, 0x1FF, info);
    const auto sent = m_transport.take(msg::kWhiteboardOperate);
    ASSERT_EQ(sent.size(), 1u);
    const auto back = parseMessage<WhiteboardOperate>(sent[0].packet.payload);
    EXPECT_EQ(back->operation, 0xFF);  // the low byte
    EXPECT_EQ(back->info[0], 9);
}

TEST_F(Session, PrivateChatReturnCodes) {
    // Returns 3 before login. Returns 403 for -1 or our own id, and 0 for a user in the room.
    EXPECT_EQ(m_session.privateChatRequest(22), 3);
    loginAndEnter();
    tcp(wire(UserEntered{{kRoom, record(22)}}));
    EXPECT_EQ(m_session.privateChatRequest(-1), 403);
    EXPECT_EQ(m_session.privateChatRequest(kMe), 403);
    EXPECT_EQ(m_session.privateChatRequest(22), 0);
    tcp(wire(PrivateChat{kRoom, 1, 22, kMe, 0}));
    tcp(wire(PrivateChat{kRoom, 1, 22, kMe, 0}));  // a second request while one is pending
    m_host.take();
    // Answering a request from 22 with kind 2 gives 420, kind 1 gives 0 and sets the chat mode to
    // 1, and an unknown kind gives 421.
    EXPECT_EQ(m_session.privateChatEcho(22, 2, true), 420);
    EXPECT_EQ(m_session.privateChatEcho(22, 1, true), 0);
    EXPECT_EQ(m_session.chatMode(), 1);
    EXPECT_EQ(m_session.privateChatEcho(22, 99, true), 421);
    // Exiting with a user who is not a partner returns 0 but posts nothing. Only the exit with 22
    // posts OnPrivateExit.
    EXPECT_EQ(m_session.privateChatExit(30), 0);
    EXPECT_EQ(m_session.privateChatExit(22), 0);
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnChatModeChange, kMe, 1},
                                                  {notify::kOnPrivateExit, 22, 0}}));
    m_session.changeChatMode(0x101);  // only the low byte counts: mode 1, unchanged
    EXPECT_TRUE(m_host.take().empty());
}

TEST_F(Session, MicrophoneSlotsFollowTheServer) {
    loginAndEnter();
    // With speak permission 0, asking for the microphone sends nothing.
    m_session.speakControl(true);  // speak permission 0: nothing asked
    EXPECT_TRUE(m_transport.take(msg::kMicAsk).empty());
    RoomRecord room;
    room.values[0] = kRoom;
    // values[0] is the room id, and values[13] set to 1 enables microphone requests.
    room.values[13] = 1;
    tcp(wire(room));
    m_session.speakControl(true);
    EXPECT_EQ(m_transport.take(msg::kMicAsk).size(), 1u);
    tcp(wire(MicGranted{{kRoom, 2, kMe}}));
    tcp(wire(MicChanged{{kRoom, 2, kMe}}));
    // After the grant and the change, slot 2 holds our id.
    EXPECT_EQ(m_session.micSlots()[2], kMe);
    m_session.speakControl(true);  // already holds one
    EXPECT_TRUE(m_transport.take(msg::kMicAsk).empty());
    tcp(wire(MicChanged{{kRoom, 2, -1}}));
    // Taking the slot posts mic state 1, and freeing slot 2 posts 0.
    EXPECT_EQ(m_host.take(), (std::vector<Notice>{{notify::kOnMicStateChange, kMe, 1},
                                                  {notify::kOnMicStateChange, kMe, 0}}));
}

}  // namespace
}  // namespace velmora::video::test
