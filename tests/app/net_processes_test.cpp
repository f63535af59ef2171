// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// Copies of the showcase meet in a network game on this test's own loopback machines: the host
// on 127.a.b.1, joiners on .2 and .3. A wrong password is refused, the right one joins, the
// joiners lock their slots and the host's record shows it, and when the host is killed both
// joiners report the lost connection. Three copies also start a game and fly in it together.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/free_ports.h"
#include "tests/support/scratch.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits (at most about 60 s) until the file holds the text.
bool wait_for(const std::string& path, const std::string& text)
{
    for (int i = 0; i < 600; ++i) {
        if (read_file(path).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// 127.a.b.0 of this test program (ctest gives it VH_NET_ADDRESS 127.a.b.1).
std::string network()
{
    const char* own = std::getenv("VH_NET_ADDRESS");
    std::string base = own != nullptr ? own : "127.0.85.1";
    return base.substr(0, base.rfind('.') + 1);
}

class NetSessionProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = testtmp::freshDir("netproc").string();
        // Each copy its own folder of the game; the programs are links to the build's, not copies.
        for (const char* copy : {"a", "b", "c"}) {
            const std::string layout = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir_ + "/" + copy +
                                       " showcase >/dev/null 2>&1 && mkdir -p " + dir_ + "/" + copy + "/run";
            ASSERT_EQ(std::system(layout.c_str()), 0);
        }
    }
    void TearDown() override
    {
        // Only the copies this test started, by their ids.
        for (const char* copy : {"a", "b", "c"}) {
            const std::string pid = dir_ + "/" + copy + ".pid";
            const std::string cmd = "test -f " + pid + " && kill $(cat " + pid + ") 2>/dev/null; true";
            std::system(cmd.c_str());
        }
    }

    // Starts a copy in the background; its output goes to <copy>.out, its exit code to <copy>.rc
    // once it ended.
    void start(const char* copy, int machine, const std::string& args)
    {
        const std::string folder = dir_ + "/" + copy;
        std::remove(rc(copy).c_str());
        // exec: the id written is the showcase's own.
        const std::string cmd = "(cd " + folder + " && sh -c 'echo $$ > " + dir_ + "/" + copy +
                                ".pid; exec env XDG_RUNTIME_DIR=" + folder + "/run VH_NET_PORT=" +
                                std::to_string(freeports::base()) + " VH_NET_ADDRESS=" + network() +
                                std::to_string(machine) + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./showcase " +
                                args + "' > " + out(copy) + " 2>/dev/null; echo $? > " + rc(copy) + ") &";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The id is written by the copy's own shell: wait for it.
        for (int i = 0; i < 600 && read_file(dir_ + "/" + copy + ".pid").empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::string out(const char* copy) const { return dir_ + "/" + copy + ".out"; }
    std::string rc(const char* copy) const { return dir_ + "/" + copy + ".rc"; }

    // Waits (at most about 60 s) until the copy last started in this folder has exited. A copy
    // prints its end line before it shuts down; until it is gone it holds the folder's
    // single-instance lock and its address's ports, and the next copy started there would stop
    // at once ("Program already running.").
    bool wait_gone(const char* copy) const
    {
        const pid_t pid = static_cast<pid_t>(std::atol(read_file(dir_ + "/" + copy + ".pid").c_str()));
        if (pid <= 0) {
            return false;
        }
        for (int i = 0; i < 600; ++i) {
            // A copy nobody reaps yet stays a zombie: its locks and sockets are already released.
            const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
            const size_t close = stat.rfind(')');
            const bool zombie = close != std::string::npos && stat.compare(close + 1, 3, " Z ") == 0;
            if ((::kill(pid, 0) != 0 && errno == ESRCH) || zombie) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string dir_;
};

TEST_F(NetSessionProcesses, PlayersMeetInTheirSlotsAndSeeTheHostGo)
{
    const std::string host = network() + "1";
    start("a", 1, "--net host PilotA --password Tarvos --frames 3600");
    ASSERT_TRUE(wait_for(out("a"), "hosting")) << read_file(out("a"));

    start("b", 2, "--net join " + host + " PilotB --password wrong --frames 60");
    ASSERT_TRUE(wait_for(out("b"), "net join: frames")) << read_file(out("b"));
    EXPECT_NE(read_file(out("b")).find("net join: password refused"), std::string::npos) << read_file(out("b"));
    // Refused, it ends at once and fails; without --players its end line has no game figures.
    const std::string refused = read_file(out("b"));
    const size_t end = refused.find("net join: frames ");
    EXPECT_NE(refused.find(" locked 0\n", end), std::string::npos) << refused;
    EXPECT_EQ(refused.find(" phase ", end), std::string::npos) << refused;
    EXPECT_LT(std::atoi(refused.c_str() + end + 17), 60) << refused;
    ASSERT_TRUE(wait_gone("b")) << "the refused copy did not exit";
    EXPECT_TRUE(wait_for(rc("b"), "\n"));
    EXPECT_EQ(read_file(rc("b")), "1\n");

    start("b", 2, "--net join " + host + " PilotB --password Tarvos --frames 1800");
    ASSERT_TRUE(wait_for(out("b"), "PilotB joined slot 1")) << read_file(out("b"));
    start("c", 3, "--net join " + host + " PilotC --password Tarvos --frames 1800");
    ASSERT_TRUE(wait_for(out("c"), "PilotC locked slot 2")) << read_file(out("c"));
    ASSERT_TRUE(wait_for(out("b"), "PilotB locked slot 1")) << read_file(out("b"));
    // Every copy shows every name in its slot.
    for (const char* copy : {"a", "b", "c"}) {
        ASSERT_TRUE(wait_for(out(copy), "PilotC joined slot 2")) << copy << ":\n" << read_file(out(copy));
        const std::string log = read_file(out(copy));
        EXPECT_NE(log.find("PilotA joined slot 0"), std::string::npos) << copy << ":\n" << log;
        EXPECT_NE(log.find("PilotB joined slot 1"), std::string::npos) << copy << ":\n" << log;
    }

    const std::string kill = "kill $(cat " + dir_ + "/a.pid)";
    ASSERT_EQ(std::system(kill.c_str()), 0);
    for (const char* copy : {"b", "c"}) {
        EXPECT_TRUE(wait_for(out(copy), "net join: Connection to host lost")) << copy << ":\n" << read_file(out(copy));
    }
    const std::string stop = "kill $(cat " + dir_ + "/b.pid) $(cat " + dir_ + "/c.pid)";
    std::system(stop.c_str());
}

// Three copies start a game: the host once both joiners locked, one joiner refusing peer
// connections so that the host relays for it. Each holds the others' warships moving and their
// greetings; a copy killed in the game is reported to the others.
using NetGameProcesses = NetSessionProcesses;

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Waits (at most about 60 s) until the file holds the text at least n times.
bool wait_count(const std::string& path, const std::string& text, int n)
{
    for (int i = 0; i < 600; ++i) {
        if (countOf(read_file(path), text) >= n) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST_F(NetGameProcesses, ThreeCopiesFlyTogetherAndChat)
{
    const std::string host = network() + "1";
    start("a", 1, "--net host PilotA --players 2 --frames 3000");
    ASSERT_TRUE(wait_for(out("a"), "hosting")) << read_file(out("a"));
    start("b", 2, "--net join " + host + " PilotB --frames 3000");
    start("c", 3, "--net join " + host + " PilotC --refuse-peers --frames 3000");
    for (const char* copy : {"a", "b", "c"}) {
        ASSERT_TRUE(wait_for(out(copy), "game started")) << copy << ":\n" << read_file(out(copy));
    }
    for (const char* copy : {"a", "b", "c"}) {
        EXPECT_TRUE(wait_count(out(copy), " moved to ", 2)) << copy << ":\n" << read_file(out(copy));
        EXPECT_TRUE(wait_count(out(copy), ": hello from Pilot", 3)) << copy << ":\n" << read_file(out(copy));
    }
    const std::string kill = "kill $(cat " + dir_ + "/c.pid)";
    ASSERT_EQ(std::system(kill.c_str()), 0);
    for (const char* copy : {"a", "b"}) {
        EXPECT_TRUE(wait_for(out(copy), "chat: Connection lost (")) << copy << ":\n" << read_file(out(copy));
    }
    const std::string stop = "kill $(cat " + dir_ + "/a.pid) $(cat " + dir_ + "/b.pid)";
    std::system(stop.c_str());
}

// Two copies fight: the host adds a computer slot escorting the joiner, flown by the joiner's
// copy; each warship fires at the other's, the joiner's weak one dies on both copies, the joiner
// is offered its escort and takes it, and the mission script's callbacks run on both.
using NetCombatProcesses = NetSessionProcesses;

TEST_F(NetCombatProcesses, TwoCopiesAgreeOnTheFightThePromptAndTheCallbacks)
{
    const std::string host = network() + "1";
    start("a", 1, "--net host PilotA --players 1 --fight --frames 1500");
    ASSERT_TRUE(wait_for(out("a"), "hosting")) << read_file(out("a"));
    start("b", 2, "--net join " + host + " PilotB --fight --frames 1500");
    for (const char* copy : {"a", "b"}) {
        ASSERT_TRUE(wait_for(out(copy), "netdemo.int runs")) << copy << ":\n" << read_file(out(copy));
    }
    EXPECT_TRUE(wait_for(out("a"), "escort for slot 1 in slot")) << read_file(out("a"));
    EXPECT_TRUE(wait_for(out("b"), "flying PilotB escort in slot")) << read_file(out("b"));
    // The joiner's warship dies on both copies, its hull gone on both; the joiner takes its escort.
    for (const char* copy : {"a", "b"}) {
        EXPECT_TRUE(wait_for(out(copy), "PilotB died (hull 0.00")) << copy << ":\n" << read_file(out(copy));
        EXPECT_TRUE(wait_for(out(copy), "chat: netdemo: callback")) << copy << ":\n" << read_file(out(copy));
    }
    EXPECT_TRUE(wait_for(out("b"), "took PilotB escort")) << read_file(out("b"));
    EXPECT_TRUE(wait_for(out("a"), "ping to player 1: ")) << read_file(out("a"));
    EXPECT_TRUE(wait_for(out("b"), "ping to player 0: ")) << read_file(out("b"));
    EXPECT_TRUE(wait_for(out("a"), "chat: netdemo: a player switched ship")) << read_file(out("a"));
    // Each ran the frames it was given, no more.
    ASSERT_TRUE(wait_for(out("b"), "net join: frames")) << read_file(out("b"));
    ASSERT_TRUE(wait_for(out("a"), "net host: frames")) << read_file(out("a"));
    EXPECT_NE(read_file(out("b")).find("net join: frames 1500 "), std::string::npos) << read_file(out("b"));
    EXPECT_NE(read_file(out("a")).find("net host: frames 1500 "), std::string::npos) << read_file(out("a"));
    const std::string joiner = read_file(out("b"));
    EXPECT_NE(joiner.find("prompt 1 switched 1"), std::string::npos) << joiner;
    EXPECT_EQ(joiner.find(" seen 0 "), std::string::npos) << joiner;
    // Each copy ran its own callback and the other's.
    EXPECT_NE(joiner.find("callbacks 2"), std::string::npos) << joiner;
    EXPECT_NE(read_file(out("a")).find("callbacks 2"), std::string::npos) << read_file(out("a"));
    EXPECT_NE(joiner.find("netdemo: callback from player 0"), std::string::npos) << joiner;
}

}  // namespace
