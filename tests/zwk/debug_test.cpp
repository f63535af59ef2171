/*
 * Checks the debug output, where messages go to one installed target: the mono text screen held in
 * memory, a log file, or none. The fixture installs the mono screen before each test, and the
 * tests write text and then read back the cells, the cursor or a file. Target, screen and
 * environment belong to the whole process, so TearDown removes the target and the DEBUGACTIVE
 * variable.
 */
#include "zwk/debug.h"
#include "zwk/memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace debug_test {

namespace {

std::string row_text(int row)
{
    std::string s;
    for (int c = 0; c < kDebugScreenCols; ++c) {
        // A cell takes two bytes and the character is the first, so row 1 starts at byte 80 * 2 =
        // 160.
        s += static_cast<char>(debug_mono_cells()[(row * kDebugScreenCols + c) * 2]);
    }
    return s;
}

std::string scratch(const char* name)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    std::string dir = tmp != nullptr ? tmp : "/tmp";
    std::string cmd = "mkdir -p " + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir + "/" + name;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    // A missing file gives an empty string just as an empty one does, so tests for absence open
    // the file themselves.
    ss << in.rdbuf();
    return ss.str();
}

class DebugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        debug_set_output(nullptr);
        debug_use_mono();
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        unsetenv("DEBUGACTIVE");
    }
};

TEST_F(DebugTest, NoOutputReturnsMinusOne)
{
    debug_set_output(nullptr);
    EXPECT_EQ(debug_print("x%d", 1), -1);
    EXPECT_EQ(debug_write("x"), -1);
}

TEST_F(DebugTest, MonoCursorRules)
{
    int col = 0;
    int row = 0;
    struct Case {
        const char* text;
        int col;
        int row;
    };
    // The cases share one screen and each starts where the last one stopped, so their order is
    // part of the test. Six backspaces from column 5 stop at 0 and do not go back a row.
    const Case cases[] = {
        {"\t", 1, 0},            // a tab at column 0 goes to column 1
        {"\t", 5, 0},            // and from 1 to 5
        {"\b\b\b\b\b\b", 0, 0},  // backspace stops at column 0
        {"ab\r", 0, 0},         {"\n", 0, 1},
    };
    for (const Case& c : cases) {
        debug_write(c.text);
        debug_mono_cursor(&col, &row);
        EXPECT_EQ(col, c.col) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
    }
    EXPECT_EQ(row_text(0).substr(0, 3), "ab ");
}

TEST_F(DebugTest, WrapAndScroll)
{
    debug_write(std::string(80, 'x').c_str());
    int col = 0;
    int row = 0;
    debug_mono_cursor(&col, &row);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 1);
    // The 80th character has already wrapped the cursor to row 1, so 23 line feeds reach row 24,
    // the last one, without scrolling. The line feed after "last" then moves all rows up by one.
    for (int i = 0; i < 23; ++i) {
        debug_write("\n");
    }
    debug_write("last");
    debug_write("\n");
    debug_mono_cursor(&col, &row);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(row_text(23).substr(0, 4), "last");
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(row_text(0), std::string(80, ' '));  // the x row scrolled away
}

TEST_F(DebugTest, LogTargetKeepsPercentAndModeIsChecked)
{
    const std::string path = scratch("debug_test.log");
    debug_use_log(path.c_str(), "w");  // not a text mode: ignored
    EXPECT_EQ(debug_get_output(), debug_mono_output);
    debug_use_log(path.c_str(), "wt");
    EXPECT_EQ(debug_print("%s", "100% sure"), 0);
    EXPECT_EQ(debug_mono_output("ignored"), 0);  // not the installed target: writes nothing
    debug_close_log();
    EXPECT_EQ(slurp(path), "100% sure");
    EXPECT_EQ(debug_write("x"), -1);  // no file: every message fails, the target stays
}

TEST_F(DebugTest, EnvironmentChoices)
{
    struct Case {
        const char* value;
        DebugOutputFn expected;
    };
    const Case cases[] = {
        {"MONO", debug_mono_output},
        {"mono ", debug_screen_output},
        {"monochrome", debug_screen_output},
        {"Screen", debug_screen_output},
    };
    for (const Case& c : cases) {
        // Starting from the screen target shows that "mono " and "monochrome" change nothing: a
        // match on the first letters alone would install mono. For the real mono case the target
        // is cleared first, so the call has to set it.
        debug_set_output(debug_screen_output);
        if (c.expected == debug_mono_output) {
            debug_set_output(nullptr);
        }
        setenv("DEBUGACTIVE", c.value, 1);
        debug_from_environment();
        EXPECT_EQ(debug_get_output(), c.expected) << c.value;
    }
}

TEST_F(DebugTest, EnvironmentLogTruncates)
{
    const std::string dir = scratch("");
    char old[512];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The log is created as debug.log in the current directory, which belongs to the process, so
    // the old directory is saved above and restored at the end.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
        std::ofstream("debug.log") << "old text";
    }
    setenv("DEBUGACTIVE", "log", 1);
    debug_from_environment();
    debug_write("new");
    debug_close_log();
    EXPECT_EQ(slurp("debug.log"), "new");
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(DebugTest, MonoDumpWritesTheCells)
{
    debug_write("hello");
    const std::string path = scratch("mono.txt");
    ASSERT_EQ(debug_dump_mono(path.c_str()), 0);
    const std::string text = slurp(path);
    EXPECT_EQ(text.substr(0, 5), "hello");
    // 25 rows of 80 characters, each with a one-byte line end, make 2025 bytes.
    EXPECT_EQ(text.size(), static_cast<size_t>(25 * 81));
}

// The game's way out for the mono screen: the cells are written when the process exits, to the
// last name given; a null name cancels; a name too long to keep is refused. Each case exits a
// child process, which leaves its file behind.
TEST_F(DebugTest, MonoDumpAtExitWritesTheCellsWhenTheProcessEnds)
{
    const std::string written = scratch("mono_at_exit.txt");
    const std::string replaced = scratch("mono_replaced.txt");
    const std::string cancelled = scratch("mono_cancelled.txt");
    // Files left by an earlier run would satisfy or spoil the checks below, so they are removed
    // first.
    for (const std::string& path : {written, replaced, cancelled}) {
        std::remove(path.c_str());
    }
    EXPECT_EXIT(
        {
            debug_use_mono();
            debug_write("last words");
            debug_dump_mono_at_exit(replaced.c_str());
            debug_dump_mono_at_exit(written.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = slurp(written);
    EXPECT_EQ(text.substr(0, 10), "last words");
    EXPECT_EQ(text.size(), static_cast<size_t>(25 * 81));
    EXPECT_FALSE(std::ifstream(replaced).good()) << "only the last name is written";
    // This runs in a new child, so the name registered by the first one does not carry over.
    EXPECT_EXIT(
        {
            debug_dump_mono_at_exit(cancelled.c_str());
            debug_dump_mono_at_exit(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::ifstream(cancelled).good());
    EXPECT_EQ(debug_dump_mono_at_exit(std::string(600, 'x').c_str()), -1);
}

}  // namespace

}  // namespace debug_test
