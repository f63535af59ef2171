// The headless AI simulator as CI runs it: exit 0, every ship given its plan, nothing left over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/support/scratch.h"

namespace {

// Runs the built simulator through the shell and returns its standard output and error as one
// text. The pipe is read to its end before pclose, which waits for the process and gives its
// status. *exitCode is the program's exit code, or -1 with an empty text when the pipe can't be
// opened.
std::string RunSim(const std::string& arguments, int* exitCode)
{
    const std::string command = std::string(VH_BINARY_DIR) + "/aisim " + arguments + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *exitCode = -1;
        return out;
    }
    char buf[512];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    *exitCode = WEXITSTATUS(pclose(pipe));
    return out;
}

TEST(AILifetimeSimulator, RunsCleanlyAndLeavesNothing)
{
    int code = -1;
    const std::string out = RunSim("--ships 5 --frames 12", &code);
    EXPECT_EQ(code, 0) << out;
    for (const char* line : {"Ship 1 given plan WaitPlan\n", "Ship 5 given plan WaitPlan\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    // The bare word is searched for, so a message that contains "left" for another reason would
    // fail the test too.
    EXPECT_EQ(out.find("left"), std::string::npos) << out;
    // The other team's ships targeted ship 1: deleting it gives each a new wait.
    size_t given = 0;
    // The search goes on one character past the last match; from the same place it would find that
    // match again without end.
    for (size_t at = out.find("Ship 2 given plan"); at != std::string::npos;
         at = out.find("Ship 2 given plan", at + 1)) {
        ++given;
    }
    // One plan comes at the start and one after ship 1 is deleted, so two are the least.
    EXPECT_GE(given, 2u);

    // The comma operator runs the simulator first and then yields the code it stored; the text is
    // dropped.
    EXPECT_EQ((RunSim("--ships 1", &code), code), 1) << "two ships at least";
    EXPECT_EQ((RunSim("--frames x", &code), code), 1);
}

TEST(AILifetimeSimulator, OrdersGiveTheirPlansAndLeaveNothing)
{
    int code = -1;
    const std::string out = RunSim("--ships 4 --frames 12 --orders", &code);
    EXPECT_EQ(code, 0) << out;
    // The lines come in pairs, the order and the plan it gives, so an order that is announced but
    // gives no plan fails.
    for (const char* line : {"Ship 1 ordered to attack Ship 2\n", "Ship 1 given plan FightPlan\n",
                             "Ship 3 ordered to follow Ship 1\n", "Ship 3 given plan FollowShipEvenIntoWarpPlan\n",
                             "Ship 4 ordered to warp to Ship 2 (in same system)\n",
                             "Ship 4 given plan WarpToLocationInSameSystemPlan\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    }
    EXPECT_EQ(out.find("left"), std::string::npos) << out;
}

TEST(AILifetimeSimulator, ADuelLearnsAndKeepsWhatItLearned)
{
    // A fresh directory means that the first duel starts with no memory file to read.
    const std::string dir = testtmp::freshDir("aisim").string();
    int code = -1;
    std::string out = RunSim("--learn " + dir + " --frames 200", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Writing file ships\\duel\\frigcrui.mem.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("left"), std::string::npos) << out;

    // The simulator names the file with backslashes, but on disk it lies under ordinary
    // directories, hence the slashes here.
    const std::string memtool = std::string(VH_BINARY_DIR) + "/memtool dump " + dir + "/ships/duel/frigcrui.mem";
    std::string dump;
    FILE* pipe = popen(memtool.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    for (size_t n = 0; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        dump.append(buf, n);
    }
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << dump;
    for (const char* line : {"directory ships\\duel\n", "file frigcrui\n", "node CloseIn\n", "node StandOff\n"}) {
        EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
    }
    // A weight that went out of range while learning would be printed as nan or inf.
    EXPECT_EQ(dump.find("nan"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("inf"), std::string::npos) << dump;

    // The next duel starts from what the first one learned.
    out = RunSim("--learn " + dir + " --frames 10", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Reading file ships\\duel\\frigcrui.mem\n"), std::string::npos) << out;
}

}  // namespace
