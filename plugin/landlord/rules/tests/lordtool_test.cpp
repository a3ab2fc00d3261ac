// Black-box test of the built lordtool program.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// status stays -1 when the tool did not run or did not exit normally.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs VELMORA_BIN_DIR/lordtool through the shell, capturing stdout via popen and redirecting
// stderr to a file. The file is read after pclose, once the tool has exited. A missing variable or
// a failed popen returns status -1 with empty output.
ToolRun lordtool(const std::string& args) {
    const char* dir = std::getenv("VELMORA_BIN_DIR");
    ToolRun r;
    if (dir == nullptr) return r;
    // CTest runs these tests as parallel processes: each process has its own file.
    const std::string errFile =
        ::testing::TempDir() + "lordtool_err_" + std::to_string(getpid()) + ".txt";
    const std::string command = std::string(dir) + "/lordtool " + args + " 2>" + errFile;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.out += buffer;
    const int raw = pclose(pipe);
    // An exit by signal gives -1, which no test expects.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

TEST(LordTool, AnswersEachCommand) {
    // Fails here when the variable is unset, so a missing binary directory shows up as one clear
    // failure.
    ASSERT_NE(std::getenv("VELMORA_BIN_DIR"), nullptr);
    EXPECT_EQ(lordtool("classify CcPDdQEF").out, "PlaneWithTwo\n");
    EXPECT_EQ(lordtool("classify -").out, "Invalid\n");
    EXPECT_EQ(lordtool("compare 10 CcPp").out, "99\n");
    EXPECT_EQ(lordtool("compare D E").out, "-1\n");
    // The big joker is a single; the 6 is split from a pair, so it comes later.
    EXPECT_EQ(lordtool("hints CDdEFf1 E").out, "1\nF\n");
    EXPECT_EQ(lordtool("hints CD 10").out, "pass\n");
    // A "-" table gives no hints and still exits 0 with empty output.
    const ToolRun nothing = lordtool("hints CD -");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out, "");
    // The hands are comma-separated, and "-" stands for an empty table. The printed number differs
    // between a higher card, a lower card, a seat out of turn and a seat with an empty hand.
    EXPECT_EQ(lordtool("check --hands CDE,F,G --turn 0 --lead 1 --table D 0 E").out, "0\n");
    EXPECT_EQ(lordtool("check --hands CDE,F,G --turn 0 --lead 1 --table D 0 C").out, "5\n");
    EXPECT_EQ(lordtool("check --hands CDE,F,G --turn 1 --lead 1 --table - 0 C").out, "2\n");
    EXPECT_EQ(lordtool("check --hands CDE,,G --turn 0 --lead 0 --table - 0 C").out, "1\n");
}

TEST(LordTool, SeededDealIsReproducible) {
    const ToolRun a = lordtool("deal --seed 42");
    const ToolRun b = lordtool("deal --seed 42");
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    std::istringstream lines(a.out);
    std::string line, all;
    int count = 0;
    while (std::getline(lines, line)) {
        // The deal is three lines of 17 codes and one of 3.
        EXPECT_EQ(line.size(), count < 3 ? 17u : 3u);
        all += line;
        ++count;
    }
    EXPECT_EQ(count, 4);
    std::sort(all.begin(), all.end());
    // After sorting, unique returns end only if no code repeats; together with a size of 54, each
    // code appears once.
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.size(), 54u);
    EXPECT_NE(lordtool("deal --seed 43").out, a.out);
}

TEST(LordTool, BadArgumentsExitOneWithOneErrorLine) {
    // Covers missing, extra or unknown arguments, two hands, turn 5, a missing --table and a
    // repeated --table.
    for (const char* args :
         {"", "frobnicate", "classify", "classify C D", "classify C#", "compare C", "hints C",
          "deal --seed x", "deal --seed", "check --hands C,D --turn 0 --lead 0 --table - 0 C",
          "check --hands C,D,E --turn 5 --lead 0 --table - 0 C",
          "check --hands C,D,E --turn 0 --lead 0 0 C",
          "check --hands C,D,E --turn 0 --lead 0 --table - --table - 0 C"}) {
        const ToolRun r = lordtool(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.out, "") << args;
        // Exactly one newline on stderr means exactly one error line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

}  // namespace
