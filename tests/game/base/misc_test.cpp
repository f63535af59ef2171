/*
 * Checks the mission number and the polling that turns held keypad keys and joystick lines into
 * input codes. A call to miscPollInput hands back the code it is given, or with -1 the oldest code
 * in its own queue, while new presses are added to that queue. Time comes from a fake clock, so
 * repeats happen only when a test advances it.
 */
#include "game/base/misc.h"

#include "game/base/clock.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "host/host_joystick.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MiscTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        timeReset();
        timeGetMs();
        keyboard_stop();
        ASSERT_EQ(keyboard_start(), 0);
        miscResetInput();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        keyboard_stop();
        mainJoystickOff();
        host_joystick_inject(-1, 0, {}, 0);
        joystickReset();
        miscClearMission();
        testclock::uninstall();
        debug_set_output(nullptr);
    }
    static void set_buttons(uint32_t buttons, uint32_t pov = kHostPovCentred)
    {
        host_joystick_inject(0, 1, HostJoystickState{32768, 32768, buttons, pov}, kHostJoyOk);
        joystickInit();
    }
};

TEST_F(MiscTest, MissionNumber)
{
    EXPECT_EQ(miscGetCurrentMission(), -1);
    // The sign is dropped, so -3 selects mission 3. This also keeps -1 free to mean that no
    // mission is set.
    EXPECT_EQ(miscSetCurrentMission(-3), 1);
    EXPECT_EQ(miscGetCurrentMission(), 3);
    EXPECT_EQ(testdebug::text, "Setting current mission to 3");
    miscClearMission();
    EXPECT_EQ(miscGetCurrentMission(), -1);
}

TEST_F(MiscTest, HeldKeypadKeyRepeatsEveryHalfSecond)
{
    keyboard_feed_scancode(72);
    std::vector<int> got;
    for (int ms = 0; ms <= 1200; ms += 100) {
        got.push_back(miscPollInput(-1));
        testclock::advance(100);
    }
    // At 0, then once 500 ms have passed (at 600), then at 1200.
    const std::vector<int> expected = {519, -1, -1, -1, -1, -1, 519, -1, -1, -1, -1, -1, 519};
    // The poll at exactly 500 ms still gives -1: the interval must be exceeded. The next wait
    // counts from the repeat at 600, so 1100 gives nothing either.
    EXPECT_EQ(got, expected);
    keyboard_feed_scancode(72 | 0x80);
    testclock::advance(1000);
    EXPECT_EQ(miscPollInput(-1), -1);

    // Keypad 5 gives the translator's own code; either Alt gives ALT.
    keyboard_feed_scancode(76);
    EXPECT_EQ(miscPollInput(-1), 332);
    // 224 is the prefix for extended keys; with it, scan code 56 is the right Alt.
    keyboard_feed_scancode(224);
    keyboard_feed_scancode(56);
    EXPECT_EQ(miscPollInput(-1), 527);
}

TEST_F(MiscTest, QueuedCodeTakesPrecedence)
{
    keyboard_feed_scancode(82);
    EXPECT_EQ(miscPollInput('x'), 'x');
    // The key press was seen during the previous call and waited in the queue. The key is still
    // down, but the clock has not moved, so the next poll finds no repeat.
    EXPECT_EQ(miscPollInput(-1), 512);
    EXPECT_EQ(miscPollInput(-1), -1);
}

TEST_F(MiscTest, FullQueueDropsNewCodes)
{
    // Each pass with an input code queues a fresh press of one key: after 31 the ring is full.
    std::vector<int> scans = {181, 55, 74, 78, 83, 82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    int queued = 0;
    for (int round = 0; round < 3; ++round) {
        for (int scan : scans) {
            if (scan >= 128) {
                keyboard_feed_scancode(224);
            }
            keyboard_feed_scancode(static_cast<uint8_t>(scan & 0x7F));
            miscPollInput('k');
            if (scan >= 128) {
                keyboard_feed_scancode(224);
            }
            keyboard_feed_scancode(static_cast<uint8_t>((scan & 0x7F) | 0x80));
            // Polling after the release lets the module see the key up, so the next round counts
            // as a fresh press. Passing a code keeps the queue from being emptied.
            miscPollInput('k');
            ++queued;
        }
    }
    // 45 presses meet room for 31, so the last 14 are dropped. The survivors are two full rounds
    // of 15 and one more, which puts the first key's code at places 0 and 15.
    EXPECT_EQ(queued, 45);
    EXPECT_NE(testdebug::text.find("miscPollInput: input queue full, code"), std::string::npos);
    std::vector<int> got;
    for (int code = miscPollInput(-1); code != -1; code = miscPollInput(-1)) {
        got.push_back(code);
    }
    ASSERT_EQ(got.size(), 31u);
    EXPECT_EQ(got.front(), 526) << "the oldest codes survive";
    EXPECT_EQ(got[15], 526);
}

TEST_F(MiscTest, JoystickLines)
{
    set_buttons(0x1, 18000);
    EXPECT_EQ(miscPollInput(-1), 529);
    EXPECT_EQ(miscPollInput(-1), 535);
    // Polling delivers joystick codes even now; only the held query depends on mainJoystickOn.
    EXPECT_EQ(miscLineHeld(256), 0) << "joystick input is off";
    mainJoystickOn(0);
    EXPECT_EQ(miscLineHeld(256), 1);
    EXPECT_EQ(miscLineHeld(262), 1);
    EXPECT_EQ(miscLineHeld(257), 0);
    EXPECT_EQ(miscLineHeld(72), 0);
    set_buttons(0x100);  // button 5 is not a line
    miscPollInput(-1);
    EXPECT_EQ(miscLineHeld(256), 0);
    EXPECT_EQ(miscPollInput(-1), -1);
}

}  // namespace
