// A recorded game kept as a golden file: every frame the table delivered, in order, and the
// watcher's state after it. The replay feeds the frames to a fresh watcher and compares its
// state after each one, so any change in how a frame is applied shows up here.
//
// VELMORA_UPDATE_GOLDEN=1 rewrites the file from a fresh recording instead of checking it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/lordgame.h"
#include "game/tablesimulation.h"

namespace velmora::lord {
namespace {

// The recording reads member 3, and the replay plays that same watcher under user id kWatcher + 1.
constexpr int kWatcher = 3;

// Gives the names used in the golden file. channelFromName searches this same list, so a channel
// missing from either side makes recorded lines fail to parse.
const char* channelName(Channel c) {
    switch (c) {
        case Channel::Request:
            return "request";
        case Channel::Result:
            return "result";
        case Channel::Snapshot:
            return "snapshot";
        case Channel::Backup:
            return "backup";
        case Channel::Resync:
            return "resync";
        case Channel::GameStart:
            return "start";
        case Channel::GameOver:
            return "over";
        case Channel::KindText:
            return "text";
        case Channel::Ready:
            return "ready";
    }
    return "?";
}

// Searches every channel in turn. An unknown name returns false and leaves out untouched, and the
// replay's ASSERT then fails on that line.
bool channelFromName(const std::string& name, Channel& out) {
    for (Channel c :
         {Channel::Request, Channel::Result, Channel::Snapshot, Channel::Backup, Channel::Resync,
          Channel::GameStart, Channel::GameOver, Channel::KindText, Channel::Ready}) {
        if (name == channelName(c)) {
            out = c;
            return true;
        }
    }
    return false;
}

// Writes two lowercase digits per byte. An empty payload is written as "-" so that every F line
// keeps five words and the >> reads in the replay never shift.
std::string toHex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out.empty() ? "-" : out;
}

// Reverses toHex: "-" gives an empty payload, and a trailing odd digit is ignored. std::stoi
// throws on a pair that is not hex.
std::string fromHex(const std::string& text) {
    std::string out;
    if (text == "-") return out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// VELMORA_GAME_TESTDATA chooses the directory; when it is unset, the current directory is used.
std::string goldenPath() {
    const char* dir = std::getenv("VELMORA_GAME_TESTDATA");
    return std::string(dir ? dir : ".") + "/playthrough.txt";
}

// One game in a room with grabbing and shown cards; every frame is delivered at once.
std::string record() {
    // A fixed seed and no random delays make the recording reproducible, so regenerating the
    // golden without a code change yields the same file.
    SimulationConfig config;
    config.options.grabMode = true;
    config.options.mayShowCards = true;
    config.seed = 77;
    config.games = 1;
    config.randomDelays = false;
    TableSimulation sim(config);
    std::ostringstream out;
    out << "# frame: F channel sender user payload-hex; host assigned: H id; watcher state: S\n";
    std::int64_t host = 0;
    // For each delivered frame, this writes an F line, then an H line if the host changed, then an
    // S line with the watcher's snapshot. The replay reads them back in that same order.
    sim.onDelivered = [&](const TableFrame& f) {
        out << "F " << channelName(f.channel) << ' ' << f.senderId << ' ' << f.userId << ' '
            << toHex(f.data) << '\n';
        const LordGame& w = sim.table().member(kWatcher);
        // An H line is written only when the watcher's host changes to a nonzero id. host is still
        // updated on every frame, so a drop back to 0 is tracked but not written.
        if (w.roles().hostId != host && w.roles().hostId != 0)
            out << "H " << w.roles().hostId << '\n';
        host = w.roles().hostId;
        out << "S " << w.snapshotText() << '\n';
    };
    sim.run();
    return out.str();
}

TEST(Playthrough, ReplayGivesTheRecordedStates) {
    // Rewrite mode records, writes and then skips, so a run with the variable set never compares
    // anything.
    if (std::getenv("VELMORA_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(goldenPath()) << record();
        GTEST_SKIP() << "rewrote " << goldenPath();
    }
    std::ifstream in(goldenPath());
    ASSERT_TRUE(in) << goldenPath();

    LordGame watcher;
    // The two items use the same bytes that snapshot_test names grab and show, each set to 1. This
    // matches grabMode and mayShowCards in record().
    watcher.applyRoomRules("\xc7\xc0\xb5\xd8\xd6\xf7=1;\xbf\xc9\xc3\xf7\xc5\xc6=1");
    TableRoles& r = watcher.roles();
    // User ids are seat + 1: seats 0 to 2 are users 1 to 3, and the watcher is user 4, which is
    // also the master.
    r.ownUserId = kWatcher + 1;
    r.seatUser = {1, 2, 3};
    r.masterId = 4;
    int frames = 0, states = 0;
    bool sawResult = false;
    Effects out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "H") {
            std::int64_t id = 0;
            words >> id;
            watcher.onHostAssigned(id);
        } else if (tag == "S") {
            // substr(2) drops the "S " tag. The ASSERT stops the replay at the first frame whose
            // resulting state differs.
            ASSERT_EQ(line.substr(2), watcher.snapshotText()) << "after frame " << frames;
            ++states;
        } else if (tag == "F") {
            std::string name, hex;
            std::int64_t sender = 0, user = 0;
            words >> name >> sender >> user >> hex;
            Channel channel{};
            ASSERT_TRUE(channelFromName(name, channel)) << line;
            const std::string data = fromHex(hex);
            ++frames;
            switch (channel) {
                case Channel::Request:
                    watcher.onHostRequest(data, user, out);
                    break;
                case Channel::Result:
                    watcher.onPeerData(data, out);
                    break;
                case Channel::Snapshot:
                    // A snapshot is applied only when it is broadcast (user 0) or addressed to
                    // this watcher; snapshots meant for other users are skipped.
                    if (user == 0 || user == r.ownUserId) watcher.onTableData(data, false, out);
                    break;
                case Channel::Backup:
                    break;
                case Channel::Resync:
                    watcher.onUserJoined(user, out);
                    break;
                case Channel::GameStart:
                    watcher.onGameStart();
                    break;
                case Channel::GameOver:
                    // This is read before onGameOver runs, so it reflects the result the watcher
                    // held when the game-over frame arrived.
                    sawResult = watcher.lastResult().has_value();
                    watcher.onGameOver(out);
                    break;
                case Channel::KindText:
                    break;
                case Channel::Ready:
                    // Ready frames carry a user id, and subtracting 1 maps users 1 to 3 onto seats
                    // 0 to 2.
                    watcher.onUserReady(static_cast<int>(user - 1));
                    break;
            }
            // A watcher of a clean game never needs to ask for a resync.
            for (const auto& e : out) EXPECT_NE(e.kind, EffectKind::RequestResync) << line;
            out.clear();
        }
    }
    // Every F line must be followed by an S line. More than 50 frames rules out a truncated file,
    // and sawResult shows the game reached a result.
    EXPECT_EQ(frames, states);
    EXPECT_GT(frames, 50);
    EXPECT_TRUE(sawResult);
}

}  // namespace
}  // namespace velmora::lord
