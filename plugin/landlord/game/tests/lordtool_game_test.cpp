// Black-box test of `lordtool game`: event scripts on standard input, the exact output.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Runs the built `lordtool game` binary from VELMORA_BIN_DIR through a shell, with the event
// script on standard input. It captures exit status, standard output and standard error in a
// ToolRun. Each test compares the whole output: one answer line per event, then the key=value
// report. The tests cover timeouts, the trustee, rules text, a voided deal, an idle abort, and bad
// arguments that must exit 1 with a single error line.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps the argument in single quotes so the shell passes it unchanged; each embedded quote
// becomes '\'' , so a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Returns status -1 with empty output if the variable is unset or popen fails.
ToolRun lordtoolGame(const std::vector<std::string>& args, const std::string& input) {
    ToolRun r;
    const char* dir = std::getenv("VELMORA_BIN_DIR");
    if (dir == nullptr) return r;
    // CTest runs these tests as parallel processes: each process has files of its own.
    const std::string stem = ::testing::TempDir() + "lordtool_game_" + std::to_string(getpid());
    const std::string inFile = stem + "_in.txt";
    const std::string errFile = stem + "_err.txt";
    // The temporary stream is flushed and closed at the end of this statement, before the command
    // reads the file.
    std::ofstream(inFile) << input;
    std::string command = std::string(dir) + "/lordtool game";
    for (const auto& a : args) command += " " + quoted(a);
    command += " <" + inFile + " 2>" + errFile;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.out += buffer;
    const int raw = pclose(pipe);
    // A child that did not exit normally is reported as -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::stringstream ss;
    ss << std::ifstream(errFile).rdbuf();
    r.err = ss.str();
    std::remove(inFile.c_str());
    std::remove(errFile.c_str());
    return r;
}

TEST(LordToolGame, TimeoutsTrusteeAndScore) {
    // Fails loudly when the tool directory is not set, rather than through a mismatched output.
    ASSERT_NE(std::getenv("VELMORA_BIN_DIR"), nullptr);
    // Seat 1 times out three times at 31 ticks each, giving timeouts 0,3,0. After that its trustee
    // plays within 5 ticks, empties its hand and ends the game, so the last play is refused. Bid
    // 3, multiplier 1 and no spring give 3 per farmer.
    const ToolRun r = lordtoolGame({"--hands", "CDEFG,Bb,Aa", "--bottom", "-", "--first", "0"},
                                   "bid 0 3\nplay 0 C\ntick 31\npass 2\nplay 0 D\ntick 31\npass 2\n"
                                   "play 0 E\ntick 31\npass 2\nplay 0 F\ntick 5\npass 2\npass 0\n"
                                   "tick 5\nplay 2 A\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "ok\nok\nforced pass 1 timeout\nok\nok\nforced pass 1 timeout\nok\nok\n"
              "forced pass 1 timeout\nok\nok\ntrustee play 1 B\nok\nok\ntrustee play 1 b\nrefused\n"
              "phase=over\nlandlord=0\nbid=3\nmultiplier=1\nturn=2\nlead=1\nhands=G,-,Aa\n"
              "table=b\nshown=0\nplays=4,2,0\ntimeouts=0,3,0\nresult=-6,3,3\n");
}

// The game is still running, so the report ends with result=none.
TEST(LordToolGame, ATrusteePassesWhatItCannotBeatAndLeadsWhenItMay) {
    // Seat 1 times out three times and its trustee takes over: against the big joker it passes,
    // and when it may lead it plays.
    const ToolRun r = lordtoolGame({"--hands", "1CDEFG,Bb,Aa", "--bottom", "-", "--first", "0"},
                                   "bid 0 3\nplay 0 C\ntick 31\npass 2\nplay 0 D\ntick 31\npass 2\n"
                                   "play 0 E\ntick 31\npass 2\nplay 0 1\ntick 5\npass 2\n"
                                   "play 0 F\ntick 5\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "ok\nok\nforced pass 1 timeout\nok\nok\nforced pass 1 timeout\nok\nok\n"
              "forced pass 1 timeout\nok\nok\ntrustee pass 1\nok\nok\ntrustee play 1 B\n"
              "phase=play\nlandlord=0\nbid=3\nmultiplier=1\nturn=2\nlead=1\nhands=G,b,Aa\n"
              "table=B\nshown=0\nplays=5,1,0\ntimeouts=0,3,0\nresult=none\n");
}

TEST(LordToolGame, RulesTextTurnsOnGrabbingAndShowing) {
    // The rules text switches on grabbing and showing for this run.
    const ToolRun r = lordtoolGame(
        {"--rules", "抢地主=1;可明牌=1;出牌时间=30", "--hands", "G,Ddq,H", "--bottom", "Q",
         "--first", "0"},
        "bid 0 1\nbid 1 4\nbid 2 4\ngrab 1 2\ngrab 2 1\ngrab 0 1\ndouble 0 2\nshow 1\ndouble 1 2\n"
        "tick 8\nplay 1 DdqQ\n");
    EXPECT_EQ(r.status, 0);
    // Showing needs a landlord's hand of 20 cards; seat 2 never decides and keeps factor 1.
    EXPECT_EQ(r.out,
              "ok\nok\nok\nok\nok\nok\nok\nrefused\nok\ndoubles closed\nok\n"
              "phase=over\nlandlord=1\nbid=1\nmultiplier=4\nturn=2\nlead=1\nhands=G,-,H\n"
              "table=DdqQ\nshown=0\nplays=0,1,0\ntimeouts=0,0,0\nresult=-32,48,-16\n");
}

TEST(LordToolGame, AVoidedDealEndsTheRun) {
    // Seat 1 no-bids, seat 2 is forced to no-bid after 31 ticks, and seat 0 no-bids. The deal is
    // void: nothing more is accepted, and the hands are reported as dealt.
    const ToolRun r =
        lordtoolGame({"--hands", "tsuPSYnmiBgGvbHOe,TCQFUf0dhoLcKDWzk,aRVljExZJIrXN1yqA",
                      "--bottom", "wpM", "--first", "1"},
                     "bid 1 4\ntick 31\nbid 0 4\ntick\nbid 1 1\n");
    EXPECT_EQ(r.out,
              "ok\nforced bid 2 4\nok\nrefused\nrefused\nphase=void\nlandlord=-1\nbid=0\n"
              "multiplier=1\nturn=0\nlead=1\n"
              "hands=tsuPSYnmiBgGvbHOe,TCQFUf0dhoLcKDWzk,aRVljExZJIrXN1yqA\ntable=-\nshown=0\n"
              "plays=0,0,0\ntimeouts=0,0,0\nresult=none\n");
}

TEST(LordToolGame, AbortAfterAnIdleTable) {
    // The idle table aborts during "tick 3"; every event after that, the blank line included, is
    // refused.
    const ToolRun r = lordtoolGame(
        {"--rules", "出牌时间=200", "--hands", "C,D,E", "--bottom", "-", "--first", "2"},
        "tick 124\ntick 3\ntick\n\nbid 2 1\n");
    EXPECT_EQ(r.out,
              "ok\nabort\nrefused\nrefused\nrefused\nphase=over\nlandlord=-1\nbid=0\n"
              "multiplier=1\nturn=2\nlead=2\nhands=C,D,E\ntable=-\nshown=0\nplays=0,0,0\n"
              "timeouts=0,0,0\nresult=none\n");
}

TEST(LordToolGame, BadArgumentsExitOneWithOneErrorLine) {
    // Each case breaks one rule of the arguments: a missing option, the wrong number of hands, a
    // repeated card, a bad bottom or first seat, a repeated option, a missing or unreadable rules
    // value, an extra argument, or an oversized hand.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--hands", "C,D,E", "--bottom", "-"},
        {"--hands", "C,D", "--bottom", "-", "--first", "0"},
        {"--hands", "C,D,E,F", "--bottom", "-", "--first", "0"},
        {"--hands", "C,C,E", "--bottom", "-", "--first", "0"},
        {"--hands", "C,D,E", "--bottom", "E", "--first", "0"},
        {"--hands", "C,D,E", "--bottom", "FGHI", "--first", "0"},
        {"--hands", "C#,D,E", "--bottom", "-", "--first", "0"},
        {"--hands", "C,D,E", "--bottom", "-", "--first", "3"},
        {"--hands", "C,D,E", "--bottom", "-", "--first", "x"},
        {"--hands", "C,D,E", "--bottom", "-", "--first", "0", "--first", "1"},
        {"--hands", "C,D,E", "--bottom", "-", "--first", "0", "--rules"},
        {"--hands", "C,D,E", "--bottom", "-", "--first", "0", "--rules", "\xff\xfe"},
        {"--hands", "C,D,E", "--bottom", "-", "--first", "0", "extra"},
        {"--hands", "ABCDEFGHIJKLMabcdefg,D,E", "--bottom", "F", "--first", "0"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        const ToolRun r = lordtoolGame(args, "bid 0 3\n");
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        // Exactly one newline, so the error is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << r.err;
    }
}

}  // namespace
