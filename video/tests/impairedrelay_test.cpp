// Video frames relayed through the stand-in while it drops, duplicates and reorders the
// datagrams it sends: the receiver may miss frames but never gets a wrong, partial or repeated one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <map>

#include "server/video/videoserverhost.h"
#include "testsupport/videotokenlogins.h"
#include "video/control/qtsessionports.h"

namespace velmora::video {
namespace {

using AnyMember = testsupport::VideoAnyMemberLogins;

// One session on the real Qt ports, acting as its own host. It keeps every reassembled video frame
// and ignores all other events.
class Peer : public ISessionHost {
public:
    Peer() : session(ports, ports, *this) { ports.attach(&session); }
    // Detaches the ports in the destructor body, which runs before the session member is
    // destroyed, so no late socket callback reaches a half-destroyed session.
    ~Peer() override { ports.attach(nullptr); }
    void notify(int, std::int32_t, std::int32_t) override {}
    void textMessage(std::int32_t, std::int32_t, bool, ByteSpan) override {}
    void whiteboardOperate(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void whiteboardDraw(std::int32_t, std::int32_t, std::int32_t, ByteSpan) override {}
    void transBuffer(std::int32_t, ByteSpan) override {}
    void videoFrame(std::int32_t, const AssembledFrame& frame) override { frames.push_back(frame); }
    void audioPacket(std::int32_t, ByteSpan) override {}
    void log(const std::string&) override {}

    zephcast::QtSessionPorts ports;
    MediaSession session;
    std::vector<AssembledFrame> frames;
};

// Size and content depend only on the number, so the receiver can check each frame exactly. Sizes
// run from 500 to 6499; for example, frame 1 is 1297 bytes with byte i equal to (1 + 13i) mod 256.
Bytes frameBytes(std::uint32_t number) {
    Bytes b(500 + (number * 797) % 6000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(number + i * 13);
    return b;
}

TEST(ImpairedRelay, ReceiverGetsOnlyWholeFramesInOrder) {
    static int argc = 1;
    static char name[] = "video_relay_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

    AnyMember logins;
    server::VideoHostConfig config;
    config.port = 0;
    // With probing off, every chunk goes through the server, where the configured impairments
    // apply.
    config.core.probingOff = true;  // everything goes through the server
    ASSERT_TRUE(server::ParseVideoImpairments(QStringLiteral("drop=15,dup=15,reorder=15,seed=3"),
                                              &config.impairments));
    server::VideoServerHost host(config, logins);
    QString error;
    ASSERT_TRUE(host.listen(&error)) << error.toStdString();

    Peer a, b;
    for (auto [peer, id] : {std::pair{&a, 10001}, std::pair{&b, 10002}}) {
        peer->session.enterRoom(7, "", 0);
        peer->session.registerUser(std::to_string(id), "", 0);
        peer->session.startVideoClient("127.0.0.1", host.port());
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a.session.users().size() == 1 && b.session.users().size() == 1; }, 5000));
    // b opens a's video; the wait ends once a has handled b's open and added b to its video
    // receivers.
    b.session.openUserStream(10001, true, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.session.videoReceivers().empty(); }, 5000));

    constexpr std::uint32_t kFrames = 300;
    for (std::uint32_t n = 0; n < kFrames; ++n) {
        // Every tenth frame is a key frame, and events are processed between sends so sockets keep
        // flowing.
        a.session.sendVideoFrame(frameBytes(n), n % 10 == 0);
        QCoreApplication::processEvents();
    }
    // Key frames follow until one arrives: then everything before it has been dealt with.
    bool closed = false;
    // Sends key frames until b's latest reassembled frame is exactly the one just sent. There are
    // at most 100 tries, each waiting 200 ms.
    for (std::uint32_t n = kFrames; n < kFrames + 100 && !closed; ++n) {
        a.session.sendVideoFrame(frameBytes(n), true);
        closed =
            QTest::qWaitFor([&] { return !b.frames.empty() && b.frames.back().number == n; }, 200);
    }
    ASSERT_TRUE(closed);

    ASSERT_FALSE(b.frames.empty());
    std::int64_t last = -1;
    // Frame numbers must strictly rise, and each frame's bytes and key flag must match what was
    // sent for that number.
    for (const AssembledFrame& f : b.frames) {
        EXPECT_GT(std::int64_t(f.number), last);
        last = f.number;
        EXPECT_EQ(f.data, frameBytes(f.number)) << f.number;
        EXPECT_EQ(f.key, f.number % 10 == 0 || f.number >= kFrames) << f.number;
    }
    EXPECT_LT(b.frames.size(), kFrames);  // the impairments did bite
    EXPECT_GT(b.frames.size(), kFrames / 10);
}

}  // namespace
}  // namespace velmora::video
