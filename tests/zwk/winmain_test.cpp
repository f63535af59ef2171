/*
 * Checks how a command line is cut into an argument vector and how the main window procedure
 * answers a few messages. The vector tests go through one helper that builds, copies and frees;
 * the message test calls the procedure directly and reads the global application state.
 */
#include "host/host_window.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the words out before args_free clears the vector. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::vector<std::string> split(const char* line)
{
    ArgVector v;
    EXPECT_EQ(args_build(&v, line), 1);
    std::vector<std::string> words;
    for (int i = 0; i < v.count; ++i) {
        words.emplace_back(v.args[i]);
    }
    args_free(&v);
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.args, nullptr);
    return words;
}

TEST(WinMain, ArgumentVector)
{
    const std::vector<std::string> only_spaces = split("   \t  ");
    ASSERT_EQ(only_spaces.size(), 1u);
    EXPECT_NE(only_spaces[0].find('/'), std::string::npos);  // the program's full path

    EXPECT_EQ(split("").size(), 1u);

    // Quotes have no meaning: they stay in the words and do not join them.
    const std::vector<std::string> quoted = split("-n \"Ada Lovelace\"");
    // The program's path comes first, so three words make four.
    ASSERT_EQ(quoted.size(), 4u);
    EXPECT_EQ(quoted[1], "-n");
    EXPECT_EQ(quoted[2], "\"Ada");
    EXPECT_EQ(quoted[3], "Lovelace\"");

    const std::vector<std::string> spaced = split("  -s\t-dm  ");
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[2], "-dm");
}

TEST(WinMain, WindowProcedureRefusesScreenSaverAndKeepsActiveFlag)
{
    EXPECT_EQ(main_window_proc(HM_SYSCOMMAND, kSysCommandScreenSave, 0), 0);
    // Extra low bits in the command must not change the answer.
    EXPECT_EQ(main_window_proc(HM_SYSCOMMAND, kSysCommandMonitorPower | 0x2, 0), 0);
    EXPECT_EQ(main_window_proc(HM_SETCURSOR, kMainWindowHandle, 0), 1);
    EXPECT_EQ(main_window_proc(HM_SETCURSOR, 77, 0), 0);
    EXPECT_EQ(check_windows_version(), 1);

    // Ends on active, so the global flag is left set.
    main_window_proc(HM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(app_state.active, 0);
    main_window_proc(HM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(app_state.active, 1);
}

}  // namespace
