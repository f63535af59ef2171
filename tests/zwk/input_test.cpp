/*
 * Drives the input layer without a real keyboard or clock: tests push key events into the host
 * layer, move a fake clock and pump messages, then read the codes that come out. Other tests call
 * the code ring, the background task list, the key table and the keyboard filter directly. The
 * fixture sets the clock and the host state before it starts input, and stops input before it
 * gives the clock back.
 */
#include "host/host_input.h"
#include "tests/support/fake_clock.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(100000);
        app_state.active = 1;
        host_input_reset();
        ASSERT_EQ(input_start(0), 0);
    }
    void TearDown() override
    {
        input_stop();
        testclock::uninstall();
    }
};

TEST_F(InputTest, RingHoldsFortyCodesInOrder)
{
    // 41 codes go in and 40 come out: 1040 is dropped and the oldest code is kept.
    for (int code = 1000; code < 1041; ++code) {
        input_push_code(code);
    }
    for (int code = 1000; code < 1040; ++code) {
        ASSERT_EQ(input_pop_code(), code);
    }
    EXPECT_EQ(input_pop_code(), kInputNone);
    input_push_code(kInputNone);
    EXPECT_EQ(input_pop_code(), kInputNone);
}

int g_calls[3];

void task_a()
{
    ++g_calls[0];
}

void task_removes_itself()
{
    ++g_calls[1];
    // Removes the task while input_run_tasks is still walking the list, so the walk has to survive
    // losing the node it is on.
    input_remove_background_task(task_removes_itself);
}

TEST_F(InputTest, BackgroundTasks)
{
    g_calls[0] = g_calls[1] = 0;
    input_add_background_task(task_a);
    input_add_background_task(task_a);  // one node only
    input_add_background_task(task_removes_itself);
    input_run_tasks();
    EXPECT_EQ(g_calls[0], 1);
    EXPECT_EQ(g_calls[1], 1);
    input_run_tasks();
    EXPECT_EQ(g_calls[0], 2);
    EXPECT_EQ(g_calls[1], 1);

    input_disable_background();
    input_run_tasks();
    // While disabled, tasks stay on the list but do not run.
    EXPECT_EQ(g_calls[0], 2);
    input_enable_background();

    // Adding a task that is marked for removal keeps it.
    input_remove_background_task(task_a);
    input_add_background_task(task_a);
    input_run_tasks();
    EXPECT_EQ(g_calls[0], 3);
    // The task already took itself off during the first run, so nothing is found.
    EXPECT_EQ(input_remove_background_task(task_removes_itself), nullptr);
}

// Empties the whole queue, so a count covers just the keys since the previous call.
int count_key(int code)
{
    int n = 0;
    for (int k = keyboard_next_key(); k != kKeyNone; k = keyboard_next_key()) {
        n += k == code ? 1 : 0;
    }
    return n;
}

TEST_F(InputTest, AutoRepeatAfterDelayThenInterval)
{
    host_keyboard_push(30, 1);  // 'a' held
    input_pump_messages();
    EXPECT_EQ(count_key('a'), 1);

    testclock::advance(500);
    input_pump_messages();
    EXPECT_EQ(count_key('a'), 0);  // only after more than 500 ms
    // 501 ms after the press gives the first repeat. From then on the gap must exceed 80 ms, so 80
    // gives nothing and 81 gives the next one.
    testclock::advance(1);
    input_pump_messages();
    EXPECT_EQ(count_key('a'), 1);

    testclock::advance(80);
    input_pump_messages();
    EXPECT_EQ(count_key('a'), 0);
    testclock::advance(1);
    input_pump_messages();
    EXPECT_EQ(count_key('a'), 1);

    host_keyboard_push(30, 0);
    input_pump_messages();
    testclock::advance(1000);
    input_pump_messages();
    EXPECT_EQ(count_key('a'), 0);
}

TEST_F(InputTest, KeyTableFollowsLayout)
{
    struct Case {
        int layout;
        int code;
        int scan;
    };
    // Columns are layout, code and expected scan code: code 16 stays 16 in layout 0 but becomes 30
    // in layout 1.
    const Case cases[] = {
        {0, 16, 16},  {1, 16, 30},   {2, 21, 44},   {3, 41, 0}, {4, 53, 8},
        {0, 183, 84}, {0, 219, 255}, {0, 200, 200}, {0, 84, 0}, {0, 87, 87},
    };
    for (const Case& c : cases) {
        input_build_key_table(c.layout);
        EXPECT_EQ(input_key_table_entry(c.code), c.scan) << c.layout << " " << c.code;
    }
    // The table outlives the test, so layout 0 is put back.
    input_build_key_table(0);
}

TEST_F(InputTest, KeyboardFilterPassesOnlySystemCombinations)
{
    // The arguments are the Windows virtual key, then Alt, then Ctrl. The same Escape key gives 0
    // with Ctrl and 1 without it.
    EXPECT_EQ(input_keyboard_hook(46, 1, 1), 0);  // Ctrl+Alt+Delete
    EXPECT_EQ(input_keyboard_hook(27, 0, 1), 0);  // Ctrl+Escape
    EXPECT_EQ(input_keyboard_hook(9, 1, 0), 0);   // Alt+Tab
    EXPECT_EQ(input_keyboard_hook(91, 0, 0), 1);  // the Windows key is swallowed
    EXPECT_EQ(input_keyboard_hook(20, 0, 0), 2);  // lock keys pass on
    EXPECT_EQ(input_keyboard_hook(27, 0, 0), 1);
}

TEST_F(InputTest, TickDifferenceWraps)
{
    EXPECT_EQ(input_tick_diff(10, 5), 5u);
    // When the first tick is smaller the result is a fixed large value, not the modular difference
    // 0xFFFFFFFB.
    EXPECT_EQ(input_tick_diff(5, 10), 0x7FFFFFFFu);
}

}  // namespace
