/*
 * Checks the game's start-up and per-frame functions: command line parsing, the usage text, the
 * disk space limit, language settings, joystick switching, the frame clock and joystick steering.
 * The command line tests build an argv, pass it to the parser with a MainOptions and then look
 * both there and in the network request state, which lives outside the options. The frame tests
 * replace the real clock with one that moves only when told, so each expected step is exact. Much
 * of the state is global to the process, so the tests that change it reset it before they finish.
 */
#include "game/qvnet/session.h"
#include "game/base/clock.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/ship/ship.h"
#include "game/station/letterbox.h"
#include "game/ui/optionpage.h"
#include "game/ui/options.h"
#include "game/ui/window_text.h"
#include "host/host_joystick.h"
#include "game/shell/main.h"
#include "tests/support/fake_clock.h"
#include "tests/support/leave_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Owns the words of a command line and presents them as the mutable char** that the parser takes.
// The pointers in argv lead into words, so words must not be changed after construction, and a
// copied Args would still point at the strings of the one it was copied from.
struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;

    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (std::string& s : words) {
            argv.push_back(s.data());
        }
        // The closing null matches what main() receives. argc() counts words, so the null is not
        // included: two words give argc 2 and three entries in argv.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

// Both flags start true because the switches under test turn them off; from an all-zero struct, a
// switch that did nothing would look the same as one that worked.
MainOptions defaults()
{
    MainOptions o{};
    o.hardware_3d_sound = true;
    o.ship_loader_flag = true;
    return o;
}

TEST(MainCommandLine, SwitchTable)
{
    struct Case {
        std::vector<std::string> args;
        int result;
        int debug_target;
        const char* debug_file;
    };
    // Each row is one command line with its expected result. A bare -df picks the default file
    // name, while text joined to it becomes the name, cut to 12 characters: "a_very_long_name.txt"
    // is kept as "a_very_long_". Later switches override earlier ones, so -dm followed by -d- ends
    // with no debug target.
    const Case cases[] = {
        {{"/x/vornhall"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-s"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-dm"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_MONO, ""},
        {{"/x/vornhall", "-d+"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_MONO, ""},
        {{"/x/vornhall", "-dw"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_WINDOW, ""},
        {{"/x/vornhall", "-dd"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_DEBUGGER, ""},
        {{"/x/vornhall", "-dm", "-d-"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-dm", "-dq"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_MONO, ""},  // unknown letter: unchanged
        {{"/x/vornhall", "-df"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_FILE, "qvdbg.txt"},
        {{"/x/vornhall", "-dfa_very_long_name.txt"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_FILE, "a_very_long_"},
        {{"/x/vornhall", "-Dall", "-E"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-h"}, MAIN_CMD_USAGE_RETURN, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-?"}, MAIN_CMD_USAGE_RETURN, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-w3"}, MAIN_CMD_USAGE_EXIT, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "-c"}, MAIN_CMD_USAGE_EXIT, MAIN_DEBUG_NONE, ""},  // nothing to consume
        {{"/x/vornhall", "-n"}, MAIN_CMD_USAGE_EXIT, MAIN_DEBUG_NONE, ""},
        {{"/x/vornhall", "file", "-q"}, MAIN_CMD_CONTINUE, MAIN_DEBUG_NONE, ""},  // reading stops at a plain word
    };
    for (const Case& c : cases) {
        // Every row gets a new Args and new options, so a debug target set by one row cannot carry
        // over into the next.
        Args a(c.args);
        MainOptions o = defaults();
        EXPECT_EQ(mainParseCommandLine(a.argc(), a.argv.data(), &o), c.result) << a.words.back();
        EXPECT_EQ(o.debug_target, c.debug_target) << a.words.back();
        // The name is compared only for the rows that give one.
        if (c.debug_file[0] != '\0') {
            EXPECT_STREQ(o.debug_file, c.debug_file);
        }
    }
}

TEST(MainCommandLine, ValueSwitchesAndFlags)
{
    // The -c, -n and -se requests are kept by the network module, not in the options, so they
    // outlive a parse and have to be reset around each use.
    netResetCommandLine();
    Args a({"/x/vornhall", "-c", "host.example", "-n", "Kestrel", "-se", "-3", "-t", "-F"});
    MainOptions o = defaults();
    ASSERT_EQ(mainParseCommandLine(a.argc(), a.argv.data(), &o), MAIN_CMD_CONTINUE);
    EXPECT_TRUE(netCommandLineRequests().join);
    EXPECT_STREQ(netCommandLineRequests().join_host, "host.example");
    EXPECT_STREQ(netCommandLineRequests().player_name, "Kestrel");
    EXPECT_TRUE(netCommandLineRequests().host);
    EXPECT_EQ(IsPlayerNameFromCommandLine(), 1);
    EXPECT_FALSE(o.hardware_3d_sound);
    EXPECT_FALSE(o.ship_loader_flag);
    EXPECT_TRUE(o.second_debug_file);
    netResetCommandLine();

    // -s is the beginning of -se, so the two must be told apart: the parse above had -se, which
    // asks for hosting and leaves silent off, and the one below has -s, which does the reverse.
    // The same options object serves both, so silent has to be false at this point.
    EXPECT_FALSE(o.silent);
    Args s({"/x/vornhall", "-s"});
    ASSERT_EQ(mainParseCommandLine(s.argc(), s.argv.data(), &o), MAIN_CMD_CONTINUE);
    EXPECT_FALSE(netCommandLineRequests().host);
    EXPECT_TRUE(o.silent);
}

// A mistyped switch or a value switch without its value says what was wrong on standard error.
TEST(MainCommandLine, ErrorsSayWhatWasWrong)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"/x/vornhall", "-w3"}, "unknown switch -w3\n"},
        {{"/x/vornhall", "--help"}, "unknown switch --help\n"},
        {{"/x/vornhall", "-n", "Kite", "-c"}, "-c needs a host address after it\n"},
        {{"/x/vornhall", "-n"}, "-n needs a name after it\n"},
    };
    for (const auto& c : cases) {
        // In the third case "-n Kite" is read before -c fails, so a name may already be recorded
        // when the parse gives up; the reset keeps it out of the next case.
        netResetCommandLine();
        Args a(c.args);
        MainOptions o = defaults();
        // Capturing starts right before the parse and the whole captured text is compared, so an
        // additional line on standard error would fail the case too.
        testing::internal::CaptureStderr();
        EXPECT_EQ(mainParseCommandLine(a.argc(), a.argv.data(), &o), MAIN_CMD_USAGE_EXIT);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    netResetCommandLine();
}

TEST(MainCommandLine, UsageText)
{
    testing::internal::CaptureStdout();
    mainPrintUsage("/opt/games/vornhall");
    const std::string usage = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test. It also shows that the directory is dropped from the program path.
    EXPECT_EQ(usage.rfind("Usage: vornhall [-{switch}]\nValid switches:\n", 0), 0u) << usage;
    // Every switch the game reads is listed; the weapons switch it rejects is not.
    for (const char* listed : {"-h", "-?", "-s ", "-se", "-c HOST", "-n NAME", "-df", "-dm", "-d+", "-dw", "-dd", "-d-",
                               "-F", "-3", "-t", "-D", "-E"}) {
        // "-s " is listed with its trailing space so that the "-se" line cannot satisfy the search
        // for it.
        EXPECT_NE(usage.find(listed), std::string::npos) << listed;
    }
    // The listed -dw does not trip this search, because there the dash is followed by d.
    EXPECT_EQ(usage.find("-w"), std::string::npos);
}

TEST(MainStartUp, DiskSpaceThreshold)
{
    // 0xC00000 is 12 x 1048576 = 12582912 bytes, and exactly that much is enough. The 2^40 case
    // guards the 64-bit parameter: its low 32 bits are all zero, so a size cut to 32 bits would
    // count as too little.
    EXPECT_EQ(mainDiskSpaceTooLow(0xC00000 - 1), 1);
    EXPECT_EQ(mainDiskSpaceTooLow(0xC00000), 0);
    EXPECT_EQ(mainDiskSpaceTooLow(uint64_t(1) << 40), 0);
}

// The configured language: any language but the first fits button and wrapped texts to their
// boxes, never below the game's first font; the first leaves the texts as they are.
TEST(MainStartUp, LanguagesButTheFirstFitTextsToTheirBoxes)
{
    struct Case {
        int language;
        int autoFit;
        int floor;
    };
    windowResetText();
    // The floor is read after a reset, because language 0 is expected to leave exactly this value
    // in place.
    const int startFloor = windowGetAutoFitFloor();
    const Case cases[] = {{0, 0, startFloor}, {1, 1, 100}, {4, 1, 100}};
    for (const Case& c : cases) {
        // Without a reset for each case, the fitting switched on for one language could still be
        // set when the next is checked.
        windowResetText();
        mainSetLanguage(c.language);
        EXPECT_EQ(windowGetAutoFit(), c.autoFit) << "language " << c.language;
        EXPECT_EQ(windowGetAutoFitFloor(), c.floor) << "language " << c.language;
    }
    windowResetText();
    mainSetLanguage(0);
}

// Joystick input switched on for a joystick without a calibration asks the option pages for
// one; a calibrated joystick is used as it is.
TEST(MainStartUp, AnUncalibratedJoystickSwitchedOnAsksForACalibration)
{
    mainInstallDriverServices();
    host_joystick_inject(0, 0, HostJoystickState{32768, 32768, 0, kHostPovCentred}, kHostJoyOk);
    joystickInit();
    optionPageReset();
    mainJoystickOn(0);
    EXPECT_EQ(mainJoystickEnabled(), 1);
    EXPECT_EQ(optionCalibrationStep(), 1) << "the calibration's first step is asked for";
    mainJoystickOn(0);
    EXPECT_EQ(optionCalibrationStep(), 1) << "asked once: a calibration under way is not restarted";

    // The step is cleared first, so the 0 expected below shows that switching on asked for
    // nothing, and is not left from the request above.
    optionPageReset();
    mainJoystickOff();
    joystickSetCalibration(0, 0, 0, 65535, 65535, 32768, 32768, 64, 64);
    mainJoystickOn(0);
    EXPECT_EQ(mainJoystickEnabled(), 1);
    EXPECT_EQ(optionCalibrationStep(), 0) << "a calibrated joystick is not calibrated again";

    optionPageReset();
    mainJoystickOff();
    joystickReset();
    host_joystick_inject(-1, 0, HostJoystickState{}, kHostJoyOk);
}

TEST(MainFrame, TimeRateRules)
{
    // The first two calls differ only in the third argument, which brings the requested 2.0 down
    // to 0.4. The third call gets 1.0 although 2.0 was passed, and a negative result stands for
    // "no rate to set".
    EXPECT_DOUBLE_EQ(mainComputeTimeRate(false, true, true, false, 2.0), 0.4);
    EXPECT_DOUBLE_EQ(mainComputeTimeRate(false, true, false, false, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(mainComputeTimeRate(false, false, true, true, 2.0), 1.0);
    EXPECT_LT(mainComputeTimeRate(true, true, true, false, 2.0), 0.0);  // network games keep their rate
}

TEST(MainFrame, FirstFrameStepsTenMsAndEmptyFramesCarryOver)
{
    // The clock starts at 50000 ms and moves only through advance(), so the steps below are 10,
    // 16, 0, 7 and 10 ms whatever the speed of the machine.
    testclock::install(50000);
    timeReset();
    mainResetFrameState();
    timeGetMs();
    testclock::advance(3000);  // whatever passed before the first frame
    mainFrame();
    EXPECT_EQ(mainGetFrameMs(), 10u);
    EXPECT_EQ(mainGetFrameCount(), 1);

    testclock::advance(16);
    mainFrame();
    EXPECT_EQ(mainGetFrameMs(), 16u);
    EXPECT_DOUBLE_EQ(mainGetFrameSeconds(), 0.016);

    mainFrame();  // same millisecond: no simulation, the time goes to the next frame
    EXPECT_EQ(mainGetFrameMs(), 0u);
    EXPECT_EQ(mainGetFrameCount(), 2);
    testclock::advance(7);
    mainFrame();
    EXPECT_EQ(mainGetFrameMs(), 7u);
    EXPECT_EQ(mainGetFrameCount(), 3);

    // After a clock reset the next frame counts as a first frame again and steps 10 ms, not the
    // 500 that passed. The frame count is kept and goes from 3 to 4.
    mainResetFrameClock();
    testclock::advance(500);
    mainFrame();
    EXPECT_EQ(mainGetFrameMs(), 10u);

    // A suspended frame does not raise the count, which stays at 4 though 5 ms have passed.
    EXPECT_EQ(mainSuspendFrame(), 1);
    testclock::advance(5);
    mainFrame();
    EXPECT_EQ(mainGetFrameCount(), 4);
    mainResumeFrame();
    mainResetFrameState();
    testclock::uninstall();
}

}  // namespace

// Joystick 0 steers the player's ship while joystick input is on: its reading times the turn
// limits sets the turn rates; in the gunnery view with dual control it aims the guns instead,
// leaving an aim the keys already set; letterbox mode and joystick input off leave all alone.
TEST(MainFrame, TheJoystickSteersThePlayersShipOrAimsItsGuns)
{
    host_joystick_inject(0, 0, HostJoystickState{60000, 10000, 0, kHostPovCentred}, kHostJoyOk);
    joystickInit();
    joystickSetCalibration(0, 0, 0, 65535, 65535, 32768, 32768, 64, 64);
    Ship* ship = shipNew();
    ship->maxAngularVelocity[0] = 4.0f;
    ship->maxAngularVelocity[1] = 3.0f;
    shipSetPlayer(ship);
    int x = 0;
    int y = 0;
    int buttons = 0;
    joystickGetPosition(0, &x, &y, &buttons);
    // The expected rates below are computed from x and y, so their signs are checked first; a
    // reading of zero would make those comparisons pass without any steering.
    ASSERT_GT(x, 0);
    ASSERT_LT(y, 0);

    mainJoystickSteering();
    EXPECT_EQ(ship->angularVelocity[0], 0.0f) << "joystick input is off at start";
    mainJoystickOn(0);
    letterboxStart();
    mainJoystickSteering();
    EXPECT_EQ(ship->angularVelocity[1], 0.0f) << "not in letterbox mode";
    letterboxStop();

    mainJoystickSteering();
    // The factor is 1/32, so a reading of 32 asks for the full turn limit and anything beyond is
    // held there: with a limit of 3, x = 16 gives 1.5 and x = 40 gives 3, not 3.75. The y axis is
    // negated, so a negative y gives a positive rate.
    EXPECT_FLOAT_EQ(ship->angularVelocity[0], std::min(4.0f, 4.0f * y * -0.03125f));
    EXPECT_FLOAT_EQ(ship->angularVelocity[1], std::min(3.0f, 3.0f * x * 0.03125f));

    // Cleared so that the zero expected after aiming cannot be confused with the rates just set by
    // steering.
    ship->angularVelocity[0] = ship->angularVelocity[1] = 0.0f;
    ship->flags2 |= kShip2GunneryView;
    optionMap()[optionMapFind("DualControl")].set(1);
    // Only this axis holds a command before the call. It must stay at 0.5, while the other, still
    // zero, takes the joystick's value: y = -20 would give 0.261875.
    ship->gunneryCommand[0] = 0.5f;  // the keys' yaw this frame
    mainJoystickSteering();
    EXPECT_FLOAT_EQ(ship->gunneryCommand[0], 0.5f);
    EXPECT_FLOAT_EQ(ship->gunneryCommand[1], y * -0.01309375f);
    EXPECT_EQ(ship->angularVelocity[0], 0.0f) << "aiming turns no ship";

    optionMapReset();
    mainJoystickOff();
    joystickReset();
    host_joystick_inject(-1, 0, HostJoystickState{}, kHostJoyOk);
    // The player is unset before the ship is freed, so the game does not go on referring to a
    // freed ship.
    shipSetPlayer(nullptr);
    shipFree(ship);
    shipReleaseFreed();
    leaveSpace();  // making the player's ship entered it
}
