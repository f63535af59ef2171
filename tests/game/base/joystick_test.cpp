/*
 * Feeds made-up device readings through the host layer and checks what the joystick module makes
 * of them: raw and calibrated positions, the button word and the debug text for failed reads. The
 * fixture puts a centred stick in slot 0 and an unplugged one in slot 1 before joystickInit; a
 * test then injects a reading and calls a getter. SetUp resets the module, so a test that needs a
 * calibration sets its own.
 */
#include "game/base/joystick.h"

#include "host/host_joystick.h"
#include "zwk/debug.h"
#include "tests/support/debug_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        joystickReset();
        host_joystick_inject(0, 1, state(32768, 32768, 0), kHostJoyOk);
        host_joystick_inject(1, 0, state(0, 0, 0), kHostJoyUnplugged);
        joystickInit();
    }
    void TearDown() override
    {
        host_joystick_inject(-1, 0, {}, 0);
        joystickReset();
        debug_set_output(nullptr);
    }
    static HostJoystickState state(uint32_t x, uint32_t y, uint32_t buttons, uint32_t pov = kHostPovCentred)
    {
        return HostJoystickState{x, y, buttons, pov};
    }
    static void set(uint32_t x, uint32_t y, uint32_t buttons = 0, uint32_t pov = kHostPovCentred, int has_pov = 1)
    {
        host_joystick_inject(0, has_pov, state(x, y, buttons, pov), kHostJoyOk);
    }
};

TEST_F(JoystickTest, PresenceAndIds)
{
    EXPECT_EQ(joystickPresent(0), 1);
    EXPECT_EQ(joystickPresent(1), 0);
    EXPECT_EQ(joystickPresent(2), 0);
    int x = 1, y = 1, b = 1;
    joystickGetRawPosition(2, &x, &y, &b);
    EXPECT_EQ(x + y + b, 0);
    joystickGetPosition(0, &x, &y, &b);
    EXPECT_EQ(x + y + b, 0) << "not calibrated";
}

TEST_F(JoystickTest, ScalesWithDeadZone)
{
    // 49152 lies halfway from the centre to the upper limit yet gives 37, not 50, because travel
    // counts from the edge of the dead zone. A zone of one fifth fits: (0.5 - 0.2) / 0.8 = 0.375,
    // cut to 37. 39328 is just past that edge and still truncates to 0, while 70000 is clamped to
    // 100.
    joystickSetCalibration(0, 0, 0, 65535, 65535, 32768, 32768, 100, 100);
    EXPECT_EQ(joystickCalibrated(0), 1);
    struct Case {
        uint32_t raw;
        int expected;
    };
    const Case cases[] = {
        {65535, 99}, {0, -100},  {32768, 0},  {39320, 0},   {39328, 0},
        {26215, 0},  {26208, 0}, {49152, 37}, {16384, -37}, {70000, 100},
    };
    for (const Case& c : cases) {
        set(c.raw, 32768);
        int x = 0, y = 0, b = 0;
        joystickGetPosition(0, &x, &y, &b);
        EXPECT_EQ(x, c.expected) << c.raw;
        EXPECT_EQ(y, 0);
    }
}

TEST_F(JoystickTest, EqualLimitsAreWidened)
{
    joystickSetCalibration(0, 100, 100, 100, 100, 100, 100, 50, 50);
    set(200, 0);
    int x = 0, y = 0, b = 0;
    joystickGetPosition(0, &x, &y, &b);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, -50);
}

TEST_F(JoystickTest, ButtonWordAndHat)
{
    struct Case {
        uint32_t buttons;
        uint32_t pov;
        int has_pov;
        int expected;
    };
    // Raw bits 0 to 3 stay in place and bits 4 to 7 move up by four, so 0xFF becomes 0xF0F. The
    // gap, bits 4 to 7 of the result, holds the hat's up, right, down and left; a diagonal such as
    // 4500 sets none of them.
    const Case cases[] = {
        {0x1, kHostPovCentred, 1, 0x1},
        {0x20, kHostPovCentred, 1, 0x200},
        {0x8, 0, 1, 0x18},
        {0, 9000, 1, 0x20},
        {0, 18000, 1, 0x40},
        {0, 27000, 1, 0x80},
        {0, 4500, 1, 0},
        {0, 9000, 0, 0},
        {0xFF, kHostPovCentred, 1, 0xF0F},
    };
    for (const Case& c : cases) {
        set(0, 0, c.buttons, c.pov, c.has_pov);
        joystickReset();
        joystickInit();
        int b = -1;
        joystickGetButtons(0, &b);
        EXPECT_EQ(b, c.expected) << c.buttons << " " << c.pov;
    }
}

TEST_F(JoystickTest, ReadErrorsAreReported)
{
    struct Case {
        int error;
        const char* text;
    };
    const Case cases[] = {
        {kHostJoyUnplugged, "joystickGetRawPosition: joyGetPosEx returned JOYERR_UNPLUGGED"},
        {kHostJoyNoDriver, "joystickGetRawPosition: joyGetPosEx returned MMSYSERR_NODRIVER"},
        {42, "Unknown error 42 (2a)"},
    };
    for (const Case& c : cases) {
        host_joystick_inject(0, 1, state(5, 5, 1), c.error);
        testdebug::text.clear();
        // Nonzero starting values show that a failed read writes zeros instead of leaving the
        // caller's variables alone.
        int x = 1, y = 1, b = 1;
        joystickGetRawPosition(0, &x, &y, &b);
        EXPECT_EQ(x + y + b, 0);
        EXPECT_EQ(testdebug::text, c.text);
    }
}

}  // namespace
