/*
 * Tests hand these to the media session in place of its network, clock and host, then inspect
 * every effect. FakeTransport decodes each outgoing buffer at once and fails the running test on
 * bytes that do not decode. FakeClock only records which timers are running and with what
 * interval. RecordingHost turns each callback into a Notice or a one-line string. The transport's
 * take() and the host's take() return what has piled up and clear it, so each step of a test sees
 * only its own output.
 */
#pragma once
// Fakes for the session core: a transport that records what was sent, a clock whose timers a
// test fires by hand, and a host that records notifications and events.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "video/session/mediasession.h"

namespace velmora::video::test {

// For TCP sends udp stays false and to is the default Endpoint, because sendTcp passes {}.
struct Sent {
    Packet packet;
    bool udp = false;
    Endpoint to;
};

class FakeTransport : public IVideoTransport {
public:
    // Counts attempts and keeps only the latest host and port; no connection is opened.
    void connectTcp(const std::string& host, std::uint16_t port) override {
        ++connects;
        lastHost = host;
        lastPort = port;
    }
    void closeTcp() override { ++closes; }
    void sendTcp(const Bytes& packet) override { record(packet, false, {}); }
    void sendUdp(const Bytes& packet, Endpoint to) override { record(packet, true, to); }
    // Always the same endpoint, so packets that carry it have fixed expected values.
    Endpoint localUdp() const override { return {0x0A000002, 40000}; }

    // Sent packets of one pair (all when none given), then forgotten.
    std::vector<Sent> take(std::optional<PacketId> id = std::nullopt) {
        std::vector<Sent> out, keep;
        // Partitions sent in send order: matching packets go out and the rest stay; with no id
        // every packet matches and sent ends empty.
        for (Sent& s : sent) (!id || s.packet.id == *id ? out : keep).push_back(std::move(s));
        sent = std::move(keep);
        return out;
    }
    void record(const Bytes& bytes, bool udp, Endpoint to) {
        auto packet = decodeDatagram(bytes);
        // In a void function ASSERT_TRUE returns from record only: the test is marked failed and
        // the bad packet is not stored.
        ASSERT_TRUE(packet) << "the session produced a packet that does not decode";
        sent.push_back({std::move(*packet), udp, to});
    }

    std::vector<Sent> sent;
    int connects = 0;
    int closes = 0;
    std::string lastHost;
    std::uint16_t lastPort = 0;
};

class FakeClock : public ISessionClock {
public:
    // Restarting a running timer replaces its interval; stopping one that is not running changes
    // nothing.
    void startTimer(SessionTimer t, int ms) override { running[t] = ms; }
    void stopTimer(SessionTimer t) override { running.erase(t); }
    // Fixed draws: a bound of 10 gives 7, and a bound of 7 or less gives 0.
    int random(int bound) override { return bound > 7 ? 7 : 0; }
    bool active(SessionTimer t) const { return running.count(t) > 0; }
    std::map<SessionTimer, int> running;
};

struct Notice {
    int message;
    std::int32_t wParam, lParam;
    // Defaulted equality lets tests compare whole vectors of notices with EXPECT_EQ.
    friend bool operator==(const Notice&, const Notice&) = default;
};

class RecordingHost : public ISessionHost {
public:
    void notify(int message, std::int32_t w, std::int32_t l) override {
        notices.push_back({message, w, l});
    }
    void textMessage(std::int32_t from, std::int32_t to, bool secret, ByteSpan text) override {
        // A call from 7 to 9 marked secret with text hi is stored as "text 7 9 secret hi".
        events.push_back("text " + std::to_string(from) + " " + std::to_string(to) + " " +
                         (secret ? "secret " : "") + std::string(text.begin(), text.end()));
    }
    void whiteboardOperate(std::int32_t user, std::int32_t board, std::int32_t op,
                           ByteSpan info) override {
        // Only the size of info is kept, not its bytes.
        events.push_back("wb-op " + std::to_string(user) + " " + std::to_string(board) + " " +
                         std::to_string(op) + " " + std::to_string(info.size()));
    }
    void whiteboardDraw(std::int32_t user, std::int32_t board, std::int32_t type,
                        ByteSpan data) override {
        events.push_back("wb-draw " + std::to_string(user) + " " + std::to_string(board) + " " +
                         std::to_string(type) + " " + std::to_string(data.size()));
    }
    void transBuffer(std::int32_t user, ByteSpan data) override {
        events.push_back("buffer " + std::to_string(user) + " " +
                         std::string(data.begin(), data.end()));
    }
    void videoFrame(std::int32_t user, const AssembledFrame& frame) override {
        events.push_back("frame " + std::to_string(user) + " " + std::to_string(frame.number) +
                         " " + std::to_string(frame.data.size()));
    }
    void audioPacket(std::int32_t user, ByteSpan data) override {
        events.push_back("audio " + std::to_string(user) + " " + std::to_string(data.size()));
    }
    void log(const std::string& line) override { logLines.push_back(line); }

    // Returns the notices and leaves the vector empty; events and logLines are kept.
    std::vector<Notice> take() { return std::exchange(notices, {}); }

    std::vector<Notice> notices;
    std::vector<std::string> events;
    std::vector<std::string> logLines;
};

}  // namespace velmora::video::test
