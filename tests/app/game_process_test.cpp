// Runs the real executable headless: it starts, runs frames, and ends on a termination request;
// a second copy started meanwhile ends at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/free_ports.h"

namespace {

std::string game_folder()
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/game_process";
    const std::string cmd = "rm -rf " + dir + " && " VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir;
}

pid_t start_game(const std::string& dir, const char* extra = nullptr, const std::string& errors = "")
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (!errors.empty()) {
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
        }
        const std::string exe = dir + "/vornhall";
        if (extra != nullptr) {
            execl(exe.c_str(), exe.c_str(), extra, static_cast<char*>(nullptr));
        } else {
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return pid;
}

// Waits for the process up to the time limit; -1 when it is still running.
int wait_exit(pid_t pid, int limit_ms)
{
    for (int waited = 0; waited < limit_ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

TEST(GameProcess, RunsHeadlessAndEndsOnTermination)
{
    const std::string dir = game_folder();
    const pid_t game = start_game(dir);
    ASSERT_GT(game, 0);
    EXPECT_EQ(wait_exit(game, 1500), -1) << "the game ended by itself";

    // A second copy ends at once, with a box that says why (its text on standard error too).
    const std::string errors = dir + "/second.txt";
    const pid_t second = start_game(dir, nullptr, errors);
    EXPECT_EQ(wait_exit(second, 30000), 1) << "a second copy must end at once";
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Tarvesh Vornhall: Tarvesh Vornhall is already running"), std::string::npos)
        << text.str();

    kill(game, SIGTERM);
    EXPECT_EQ(wait_exit(game, 30000), 0);
}

TEST(GameProcess, HelpPrintsUsageAndEnds)
{
    const std::string dir = game_folder();
    const pid_t game = start_game(dir, "-h");
    EXPECT_EQ(wait_exit(game, 30000), 0);
    // An unknown switch is refused with the usage, and a failing exit code.
    const pid_t bad = start_game(dir, "-w3");
    EXPECT_EQ(wait_exit(bad, 30000), 2);
}

// Data that is missing or does not read whole ends the start-up with a message box (its text is
// also on standard error, which is all a headless run shows) and a non-zero exit code; a packed
// file cut in half must not start a game with its texts missing.
TEST(GameProcess, MissingOrDamagedDataIsReportedAndEndsTheStart)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* how;
        const char* box;  // the message box's line on standard error: "title: text"
    };
    const Case cases[] = {
        {"missing", "Tarvesh Vornhall: The data file data.dat is missing: it was looked for in "},
        {"cut in half", "Tarvesh Vornhall: The data file data.dat is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string dir = game_folder();
        const fs::path data = fs::path(dir) / "data.dat";
        ASSERT_TRUE(fs::exists(data));
        if (std::string(c.how) == "missing") {
            fs::remove(data);
        } else {
            fs::resize_file(data, fs::file_size(data) / 2);
        }
        const std::string errors = dir + "/errors.txt";
        const pid_t game = start_game(dir, nullptr, errors);
        ASSERT_GT(game, 0);
        const int code = wait_exit(game, 30000);
        if (code == -1) {
            kill(game, SIGKILL);
            wait_exit(game, 5000);
        }
        EXPECT_EQ(code, 1);
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.box), std::string::npos) << text.str();
        if (std::string(c.how) == "missing") {
            EXPECT_NE(text.str().find(fs::canonical(dir).string()), std::string::npos) << "which folder";
        }
    }
}

// The game's debug log in its folder, read whole.
std::string read_log(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
            text.append(block, n);
        }
        std::fclose(f);
    }
    return text;
}

size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// User and system time of a process so far, in seconds.
double cpu_seconds(pid_t pid)
{
    const std::string stat = read_log("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1.0;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::stoull(field);
        } else if (i == 15) {
            system = std::stoull(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A joiner started from the command line with no host there: the lobby's connecting page tries
// again once a frame, and frames go at the display's pace, so the copy waits between its tries
// rather than knocking thousands of times a second (each try is a line of its debug log).
TEST(GameProcess, AJoinerWithNoHostTriesOnceAFrameAndWaitsBetween)
{
    const std::string dir = game_folder();
    const char* own = std::getenv("VH_NET_ADDRESS");
    std::string host = own != nullptr ? own : "127.0.92.1";
    host = host.substr(0, host.rfind('.') + 1) + "9";  // nobody listens there
    // Ports of this test's own: a copy listening on every address at the game's port would answer.
    const std::string port = std::to_string(freeports::base());
    const pid_t game = fork();
    if (game == 0) {
        setenv("VH_NET_PORT", port.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string exe = dir + "/vornhall";
        execl(exe.c_str(), exe.c_str(), "-dfjoiner.dbg", "-c", host.c_str(), "-n", "Early",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(game, 0);
    const std::string log = dir + "/joiner.dbg";
    const std::string failure = "SockStream::ConnectBlocking";
    for (int i = 0; i < 600 && count_of(read_log(log), failure) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto from = std::chrono::steady_clock::now();
    const size_t tries_before = count_of(read_log(log), failure);
    const double cpu_before = cpu_seconds(game);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const size_t tries = count_of(read_log(log), failure) - tries_before;
    const double cpu = cpu_seconds(game) - cpu_before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    kill(game, SIGTERM);
    EXPECT_EQ(wait_exit(game, 30000), 0);

    ASSERT_GT(tries_before, 0u) << "the joiner never tried";
    EXPECT_GT(tries, 0u) << "it stopped trying";
    // At most one try a frame of a display of up to 75 Hz (a busy machine only lowers it).
    EXPECT_LE(static_cast<double>(tries), wall * 75.0 + 5.0) << tries << " tries in " << wall << " s";
    // A spinning copy takes a whole core; this one mostly sleeps (generous: a sanitizer build on a
    // busy machine).
    EXPECT_LT(cpu, wall * 0.6) << cpu << " s of processor time in " << wall << " s";
    std::fprintf(stderr, "GameProcess: %zu tries and %.2f s of processor time in %.2f s\n", tries, cpu, wall);
}

}  // namespace
