// The station switcher: the loop's entry and exit around a fixture screen that follows the screen
// contract, the edge strips and the select strip driven by host mouse and key events, the ship
// callbacks, and the slider sound's pitch.
#include "game/station/station.h"

#include "game/script/interpret.h"
#include "game/shell/key.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/resource.h"
#include "game/ship/ship_draw.h"
#include "game/sound/mousemgr.h"
#include "game/space/starmap.h"
#include "game/station/bridge.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "host/host_input.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace station_test {

namespace {

constexpr uint8_t kScanEscape = 1;

std::function<void(int)> g_script;
int g_pass = 0;

// Runs at every input read: the regions react to the mouse as the game's frame lets them.
void task()
{
    ++g_pass;
    windowRegionsTick();
    if (g_script) {
        g_script(g_pass);
    }
    if (g_pass > 400) {
        stationLeaveForGood();  // a runaway loop ends the test instead of hanging it
    }
}

void tap(uint8_t scan)
{
    host_keyboard_push(scan, 1);
    host_keyboard_push(scan, 0);
}

// Moves the pointer's hot spot to a screen point.
void move_to(int x, int y)
{
    int hx = 0;
    int hy = 0;
    mouse_get_position(&hx, &hy);
    host_mouse_push_motion(x - hx, y - hy);
}

class StationSwitcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        windowRegionsOn();
        host_input_reset();
        app_state.active = 1;
        stationReset();
        bridgeReset();
        keySetFireEnabled(1);
        g_pass = 0;
        g_script = nullptr;
        input_add_background_task(task);
        ship = shipNew();
        ASSERT_NE(ship, nullptr);
        ship->race = 't';
    }
    void TearDown() override
    {
        input_remove_background_task(task);
        g_script = nullptr;
        stationReset();
        bridgeReset();
        shipFree(ship);
        testui::stop();
    }

    // A station screen of the fixture: the contract around an input loop that does nothing else.
    void screen()
    {
        ++screens;
        stationScreenBegin(ship, stationCurrent, "comm.gfx");
        stationScreenReady();
        while (stationLeaveScreen == 0) {
            stationGetKey();
            if (stationLeftForGood != 0) {
                break;
            }
        }
        stationScreenEnd();
    }

    // The station loop with the fixture screen for every station.
    void run(int id, std::function<void(int)> script)
    {
        g_script = std::move(script);
        g_pass = 0;
        stationCurrent = id;
        stationLoopEnter(ship);
        up_during = stationScreenIsUp();
        fire_during = keyFireEnabled();
        script_keys_during = interpretKeysEnabled();
        do {
            screen();
        } while (stationEndLoop == 0);
        left_for_good = stationLeftForGood;
        stationLoopLeave(ship);
        g_script = nullptr;
    }

    Ship* ship = nullptr;
    int screens = 0;
    int up_during = -1;
    int fire_during = -1;
    int script_keys_during = -1;
    int left_for_good = -1;
};

TEST_F(StationSwitcher, EscInAScreenReturnsToTheSpaceView)
{
    run(kStationComm, [](int pass) {
        if (pass == 3) {
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(up_during, 1);
    EXPECT_EQ(fire_during, 0) << "no weapon fire while a station is up";
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(stationShip, nullptr);
    EXPECT_EQ(keyFireEnabled(), 1);
    EXPECT_EQ(ship->pushedCount, 0) << "the interface frame is popped";
    EXPECT_EQ(bridgeShownShip(), ship) << "the bridge view is back";
}

// A mission's window over the view would stay drawn over every station screen: the loop hides
// the windows shown over "fullscreen" and shows them again as it ends; a hidden one stays hidden.
TEST_F(StationSwitcher, MissionWindowsAreHiddenWhileTheStationsAreUp)
{
    ASSERT_GE(windowCreate("mission", 424, 8, 208, 104, 0, 0), 0);
    ASSERT_GE(windowSelect("mission"), 0);
    const int mission = windowGetCurrentId();
    ASSERT_GE(windowCreate("hiddenone", 0, 0, 40, 40, 0, 0), 0);
    ASSERT_GE(windowSelect("hiddenone"), 0);
    const int hidden = windowGetCurrentId();
    win_hide_window(hidden);
    ASSERT_GE(windowSelect("fullscreen"), 0);
    static int s_mission = -1;
    static int s_during = -1;
    s_mission = mission;
    s_during = -1;
    run(kStationComm, [](int pass) {
        if (pass == 3) {
            s_during = (win_find_window(s_mission)->flags & WIN_HIDDEN) != 0 ? 1 : 0;
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(s_during, 1);
    EXPECT_EQ(win_find_window(mission)->flags & WIN_HIDDEN, 0u);
    EXPECT_NE(win_find_window(hidden)->flags & WIN_HIDDEN, 0u);
}

// A mission binds Escape to leaving the mission: inside a station the key only leaves the station,
// so the script's keys are off while the screen is up and come back as they were.
TEST_F(StationSwitcher, MissionKeysAreOffWhileAStationIsUp)
{
    const auto esc = [](int pass) {
        if (pass == 3) {
            tap(kScanEscape);
        }
    };
    for (const int before : {1, 0}) {
        interpretSetKeysEnabled(before);
        run(kStationScience, esc);
        EXPECT_EQ(script_keys_during, 0);
        EXPECT_EQ(interpretKeysEnabled(), before);
    }
    interpretSetKeysEnabled(1);
}

// The game's frame runs inside the screen's key wait; a mission script selecting its own window
// there left the screen's later drawing (panel refreshes) going to that hidden window.
TEST_F(StationSwitcher, TheScreensWindowIsCurrentAgainAfterTheGameFrame)
{
    ASSERT_GE(windowCreate("mission", 424, 8, 208, 104, 0, 0), 0);
    static int s_mission = -1;
    s_mission = windowSelect("mission");
    ASSERT_GE(windowSelect("fullscreen"), 0);
    const int screenWindow = windowGetCurrent();
    static std::vector<int> s_after;
    s_after.clear();
    g_script = [](int pass) {
        if (pass == 2) {
            windowSelectIndex(s_mission);
        }
        if (pass == 4) {
            tap(kScanEscape);
        }
    };
    stationCurrent = kStationComm;
    stationLoopEnter(ship);
    stationScreenBegin(ship, stationCurrent, "comm.gfx");
    stationScreenReady();
    while (stationLeaveScreen == 0) {
        stationGetKey();
        s_after.push_back(windowGetCurrent());
    }
    stationScreenEnd();
    stationLoopLeave(ship);
    g_script = nullptr;
    ASSERT_FALSE(s_after.empty());
    for (const int w : s_after) {
        EXPECT_EQ(w, screenWindow);
    }
}

TEST_F(StationSwitcher, EscInTheSelectStripOnlyClosesIt)
{
    static int strip_open = -1;
    static int strip_after = -1;
    static uint8_t leave_after = 9;
    run(kStationComm, [](int pass) {
        if (pass == 3) {
            move_to(100, 1);  // onto the top edge: the strip drops down
        } else if (pass == 8) {
            strip_open = windowExists("StationSelect");
            tap(kScanEscape);
            move_to(320, 300);  // off the edge, or the strip would drop again
        } else if (pass == 14) {
            strip_after = windowExists("StationSelect");
            leave_after = stationLeaveScreen;
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(strip_open, 1);
    EXPECT_EQ(strip_after, 0);
    EXPECT_EQ(leave_after, 0) << "the station stays up";
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(stationGetCurrent(), kStationComm);
}

TEST_F(StationSwitcher, MouseLeavingTheStripClosesItWithoutChangingStation)
{
    static int strip_after = -1;
    run(kStationDamage, [](int pass) {
        if (pass == 3) {
            move_to(100, 1);
        } else if (pass == 8) {
            move_to(320, 300);
        } else if (pass == 14) {
            strip_after = windowExists("StationSelect");
            tap(kScanEscape);
        }
    });
    EXPECT_EQ(strip_after, 0);
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(stationGetCurrent(), kStationDamage);
}

TEST_F(StationSwitcher, SelectButtonOnTheShownStationRestartsItAndHudLeaves)
{
    run(kStationComm, [this](int pass) {
        // "Comm" lies at (76, 9) of the strip, which lies at (31, 0); "Hud" at (508, 10).
        // A button reacts to a press once the pointer rests over it.
        if (pass == 3 || pass == 20) {
            move_to(100, 1);
        } else if (pass == 6) {
            move_to(31 + 76 + 10, 9 + 10);
        } else if (pass == 8 || pass == 28) {
            host_mouse_push_button(0, 1);
        } else if (pass == 9 || pass == 29) {
            host_mouse_push_button(0, 0);
        } else if (pass == 25) {
            EXPECT_EQ(screens, 2) << "the same station's screen started again";
            move_to(31 + 508 + 20, 10 + 20);
        }
    });
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(stationGetCurrent(), kStationSpace);
    EXPECT_EQ(stationScreenIsUp(), 0);
}

TEST_F(StationSwitcher, DeletedStationShipEndsForGoodAndDyingOneRestoresTheBridge)
{
    run(kStationScience, [this](int pass) {
        if (pass == 3) {
            shipCallDeleteCallbacks(ship);
        }
    });
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(left_for_good, 1);
    EXPECT_EQ(ship->pushedCount, 1) << "no bridge restore for a freed ship";
    EXPECT_EQ(bridgeShownShip(), nullptr);
    EXPECT_EQ(keyFireEnabled(), 1) << "fire keys on again";
    EXPECT_EQ(stationLeftForGood, 0);
    shipPopInterface(ship);

    screens = 0;
    run(kStationScience, [this](int pass) {
        if (pass == 3) {
            shipCallDiedCallbacks(ship);
        }
    });
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(left_for_good, 0);
    EXPECT_EQ(ship->pushedCount, 0);
    EXPECT_EQ(bridgeShownShip(), ship);

    // Outside the loop the callbacks are gone: another ship's events change nothing.
    shipCallDeleteCallbacks(ship);
    EXPECT_EQ(stationLeftForGood, 0);
}

TEST_F(StationSwitcher, LeaveStripEndsTheLoopAndEscLeavesTheHelm)
{
    static int frame_inside = -1;
    run(kStationMedical, [](int pass) {
        if (pass == 3) {
            move_to(320, 479);  // the bottom two rows
        } else if (pass == 6) {
            frame_inside = mouseGetFrame();
            host_mouse_push_button(0, 1);
        } else if (pass == 7) {
            host_mouse_push_button(0, 0);
        }
    });
    EXPECT_EQ(frame_inside, 12) << "the pointer's leave frame over the strip";
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(stationEndLoop, 1);

    // The helm has a screen of its own: it stays up until Esc leaves it.
    static int helm_up = -1;
    g_pass = 0;
    g_script = [](int pass) {
        if (pass == 5) {
            helm_up = stationScreenIsUp();
            tap(kScanEscape);
        }
    };
    stationEnterHelm(ship);
    g_script = nullptr;
    EXPECT_EQ(helm_up, 1);
    EXPECT_LT(g_pass, 400) << "Esc left the helm";
    EXPECT_EQ(stationGetCurrent(), kStationHelm);
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(keyFireEnabled(), 1);
    EXPECT_EQ(ship->pushedCount, 0);
}

TEST_F(StationSwitcher, SelectStripCopyStaysInsideANarrowWindow)
{
    // A window narrower and shorter than the strip: the copy of what lies below is cut to it.
    ASSERT_GE(windowCreate("narrow", 0, 0, 300, 40, 0, 0), 0);
    ASSERT_GE(windowSelect("narrow"), 0);
    stationLeaveScreen = 1;  // the strip closes as soon as it has opened
    stationSelectScreen(kStationComm);
    EXPECT_EQ(windowExists("StationSelect"), 0);
    EXPECT_STREQ(windowGetName(), "narrow");
}

TEST_F(StationSwitcher, NudgeButtonsSpeedUpWhileHeldAndStopOnRelease)
{
    starmapReset();
    struct Step {
        int direction, event;
        float spinX, spinY, zoom;
    };
    // Each press adds 5 to the spin step (from 2) and 0.05 to the zoom rate (from 0.05).
    const Step steps[] = {
        {0, 0, 0.0f, -2.0f, 1.0f},  {1, 0, 0.0f, 7.0f, 1.0f},  {3, 0, 12.0f, 0.0f, 1.0f},
        {3, 1, 0.0f, 0.0f, 1.0f},   {2, 0, -2.0f, 0.0f, 1.0f}, {4, 0, -2.0f, 0.0f, 0.95f},
        {4, 0, -2.0f, 0.0f, 0.855f}, {5, 1, -2.0f, 0.0f, 0.855f}, {5, 0, -2.0f, 0.0f, 0.89775f},
    };
    for (const Step& s : steps) {
        stationStarmapButton(s.direction, s.event);
        float x = 0.0f;
        float y = 0.0f;
        starmapGetSpin(&x, &y);
        EXPECT_FLOAT_EQ(x, s.spinX) << s.direction << "/" << s.event;
        EXPECT_FLOAT_EQ(y, s.spinY) << s.direction << "/" << s.event;
        EXPECT_NEAR(starmapGetZoom(), s.zoom, 1e-5) << s.direction << "/" << s.event;
    }
    // The step stops at 100.
    for (int i = 0; i < 30; ++i) {
        stationStarmapButton(3, 0);
    }
    float x = 0.0f;
    starmapGetSpin(&x, nullptr);
    EXPECT_FLOAT_EQ(x, 100.0f);
}

TEST_F(StationSwitcher, ConditionColoursByThreshold)
{
    std::vector<uint8_t> palette(768, 0);
    const uint8_t entries[4][3] = {{0, 0, 0}, {0, 252, 0}, {252, 252, 0}, {252, 0, 0}};
    std::memcpy(palette.data(), entries, sizeof entries);
    ASSERT_EQ(color_build_table_from_palette(palette.data(), nullptr), 0);
    Resource* system = resourceNew("Sensors", 0, 0.0f, 1.0f, nullptr, nullptr);
    struct Case {
        float condition;
        int colour;
    };
    const Case cases[] = {{1.0f, 1}, {0.75f, 1}, {0.74f, 2}, {0.5f, 2}, {0.49f, 3}, {0.0f, 3}};
    for (const Case& c : cases) {
        system->efficiency = c.condition;
        EXPECT_EQ(stationConditionColour(system), c.colour) << c.condition;
    }
    resourceFree(system);
}

class StationSlider : public sfxtest::SfxFixture {
protected:
    void TearDown() override
    {
        stationReset();
        SfxFixture::TearDown();
    }
};

TEST_F(StationSlider, PitchRisesWithTheValueAndRangeZeroChangesNothing)
{
    load(sfxtest::line("INTERFACE_SLIDER", "DETAIL_LOW", "NO_ALTERNATE", "slider:40"));
    sfxtest::g_disk["slider.efx"] = std::vector<uint8_t>(400, 128);
    EXPECT_EQ(stationSliderSoundPitch(50, 101), 0) << "nothing plays yet";
    stationSliderSoundStart();

    struct Case {
        int value, range;
        uint32_t hz;
    };
    ASSERT_NE(stationSliderSound(), nullptr);
    const auto pitch = [] {
        uint32_t hz = 0;
        host_dsb_get_frequency(stationSliderSound()->buffer, &hz);
        return hz;
    };
    // 5000 x 50 / 101 = 2475.2: the product is cut before it is added.
    const Case cases[] = {{0, 101, 22050}, {50, 101, 24525}, {101, 101, 27050}, {-50, 101, 19575}};
    for (const Case& c : cases) {
        EXPECT_EQ(stationSliderSoundPitch(c.value, c.range), 1);
        EXPECT_EQ(pitch(), c.hz) << c.value;
    }
    stationSliderSoundPitch(50, 101);
    EXPECT_EQ(stationSliderSoundPitch(7, 0), 1);
    EXPECT_EQ(pitch(), 24525u) << "range 0 leaves the pitch";
    stationSliderSoundStop();
    EXPECT_EQ(stationSliderSoundPitch(0, 101), 0);
}

TEST_F(StationSlider, OneAmbientSoundPlaysAtATime)
{
    load(sfxtest::line("ENGSTATION_AMBIENT", "DETAIL_LOW", "NO_ALTERNATE", "eng:40") +
         sfxtest::line("MEDSTATION_AMBIENT", "DETAIL_LOW", "NO_ALTERNATE", "med:40"));
    // Ambient sounds are stereo effect files.
    sfxtest::g_disk["eng.sfx"] = std::vector<uint8_t>(4000, 128);
    sfxtest::g_disk["med.sfx"] = std::vector<uint8_t>(4000, 128);
    const int eng = sfxIdFromName("ENGSTATION_AMBIENT");
    const int med = sfxIdFromName("MEDSTATION_AMBIENT");
    EXPECT_EQ(stationAmbientStart(eng, 2), 1);
    EXPECT_EQ(sfxPlayingCount(), 1);
    EXPECT_EQ(stationAmbientStart(eng, 2), 0) << "the playing slot is left alone";
    EXPECT_EQ(sfxPlayingCount(), 1);
    EXPECT_EQ(stationAmbientStart(med, 4), 1);
    EXPECT_EQ(sfxPlayingCount(), 1) << "the engineering sound was stopped";
    stationAmbientStart(-1, -1);
    EXPECT_EQ(sfxPlayingCount(), 0);
    stationAmbientStop();
}

}  // namespace

}  // namespace station_test
