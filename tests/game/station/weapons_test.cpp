// The weapons station: its controls on a fixture ship in the window (tractor, bore sight, bank
// panels, mount levels), the viewer and subsystem list following the target, and the whole screen
// run by the station loop, also with its ship freed while it is up.
#include "game/station/weapons.h"

#include "game/shell/key.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_target.h"
#include "game/station/list.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "host/host_input.h"
#include "tests/support/ui_screen.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace weapons_test {

namespace {

// Makes a system that belongs to the ship but is not yet in any of its slots, so the caller has to
// store or free it. The range goes into functions[0], where plow is the output at power fraction 0
// and phigh the output at 1.
Resource* system_of(Ship* ship, const char* name, float low, float high)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->functions[0].plow = low;
    r->functions[0].phigh = high;
    return r;
}

// A bank group system with its mounts.
Resource* bank_of(Ship* ship, const char* name, int mounts)
{
    Resource* bank = system_of(ship, name, 0.0f, 0.0f);
    for (int i = 0; i < mounts; ++i) {
        // Each mount runs from 2 to 10, so a power fraction f asks for 2 + 8f: 0.25 gives 4 and
        // 1.0 gives 10. The expected outputs in the mount tests rest on these two numbers.
        resourceAddSubresource(bank, system_of(ship, "Mount", 2.0f, 10.0f));
    }
    return bank;
}

// Holds the ship under test and the target ships, and frees both. The tests call the station's
// functions directly on the global weaponsState(), so the fixture sets that state up and clears
// it. A test that frees the ship itself must set the ship member to null before TearDown.
class WeaponsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope
        // with a ship that was never made.
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        ship = shipNew();
        ASSERT_NE(ship, nullptr);
        ship->race = 't';
        // The state is global, so it is emptied first to keep values of an earlier test out.
        // Having viewed equal to ship is the situation without a target.
        weaponsState() = WeaponsState{};
        weaponsState().ship = ship;
        weaponsState().viewed = ship;
    }
    void TearDown() override
    {
        // The slider and the list are freed before the state is overwritten, since the state holds
        // the pointers to them. Both are null in a test that never built them or whose screen was
        // already torn down.
        scrollFree(weaponsState().tractor);
        listFree(weaponsState().list);
        weaponsState() = WeaponsState{};
        if (ship != nullptr) {
            free_systems(ship);
            shipFree(ship);
        }
        for (Ship* other : others) {
            free_systems(other);
            shipFree(other);
        }
        testui::stop();
    }
    // Systems are freed apart from the ship, and each slot is nulled so that the ship keeps no
    // pointer to freed memory. Only the slots named here are covered: a test that fills another
    // one must add it. It is static so that a script without captures can call it.
    static void free_systems(Ship* s)
    {
        Resource** slots[] = {&s->tractorBeam, &s->shields, &s->hull, &s->warp, &s->sensors};
        for (Resource** slot : slots) {
            resourceFree(*slot);
            *slot = nullptr;
        }
        for (Resource*& bank : s->weaponBanks) {
            resourceFree(bank);
            bank = nullptr;
        }
    }
    // A possible target with three systems, which the subsystem list shows as row 0 Hull, row 1
    // Warp and row 2 Sensors. The fixture keeps the pointer in others and frees the ship in
    // TearDown.
    Ship* other(const char* name)
    {
        Ship* s = shipNew();
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->hull = system_of(s, "Hull", 1.0f, 2.0f);
        s->warp = system_of(s, "Warp", 1.0f, 2.0f);
        s->sensors = system_of(s, "Sensors", 1.0f, 2.0f);
        others.push_back(s);
        return s;
    }

    Ship* ship = nullptr;
    std::vector<Ship*> others;
};

using WeaponsStation = WeaponsFixture;

TEST_F(WeaponsStation, WithoutATractorBeamThereAreNoTractorControls)
{
    weaponsAddTractor();
    EXPECT_EQ(weaponsState().tractor, nullptr);
    EXPECT_EQ(windowButtonFind("TractorOnBtn"), nullptr);
    EXPECT_EQ(windowButtonFind("TractorPriorityBtn"), nullptr);
}

TEST_F(WeaponsStation, TractorOffResetsAndDisablesItsSlider)
{
    ship->tractorBeam = system_of(ship, "Tractor Beam", 4.0f, 20.0f);
    // Half of 100 is 50, well above the beam's own high of 20. The check at the full slider
    // therefore tells a scale taken from the generation from one taken from the beam's range.
    weaponsState().generation = 100.0;
    weaponsAddTractor();
    ScrollDevice* slider = weaponsState().tractor;
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->disabled) << "the tractor starts off";
    weaponsTractorButton(109, kEventPress);
    EXPECT_TRUE(weaponsState().tractorEnabled);
    EXPECT_FALSE(slider->disabled);
    // Moving the slider by code has to reach the beam's desired output too: position 0 stands for
    // 4 and position 101 for 50.
    scrollSetValue(slider, 101);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->tractorBeam), 50.0f) << "the full slider asks half of G";
    // The release does more than disable the slider: it moves it back to 0 first, and the beam's
    // request follows down from 50 to its low of 4, not to zero.
    weaponsTractorButton(109, kEventRelease);
    EXPECT_EQ(slider->position, 0);
    EXPECT_TRUE(slider->disabled);
    EXPECT_FALSE(weaponsState().tractorEnabled);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->tractorBeam), 4.0f) << "the slider at 0 asks power low";
}

TEST_F(WeaponsStation, WithoutGenerationTheTractorSliderAndBarStayEmpty)
{
    ship->tractorBeam = system_of(ship, "Tractor Beam", 4.0f, 20.0f);
    // Desired output and current power are above zero on purpose, so that slider and bar have
    // something they could show. With a span of 0 x 0.5 - 4 = -4, a plain (10 - 4) / -4 would give
    // -1.5, yet the position must be 0.
    ship->tractorBeam->desiredOutput = 10.0f;
    ship->tractorBeam->currentPower = 12.0f;
    weaponsState().generation = 0.0;  // G x 0.5 - powerLow is below 0
    weaponsAddTractor();
    ASSERT_NE(weaponsState().tractor, nullptr);
    EXPECT_EQ(weaponsState().tractor->position, 0);
    // The bar's area is painted white first, so that the erase has something to cover. One pixel
    // is then the reference for columns 283 to 361 of row 254, and a piece of bar left in that row
    // would differ from it.
    windowFillRect(283, 251, 79, 8, 1.0f, 1.0f, 1.0f);
    weaponsTractorErase(283, 251, 79, 8);
    const int black = testui::pixel(300, 254);
    for (int x = 283; x < 362; ++x) {
        ASSERT_EQ(testui::pixel(x, 254), black) << x;
    }
}

TEST_F(WeaponsStation, BoreSightMarksAllFiveBanksAndAutoClearsThem)
{
    // The marks sit in ship->banks, apart from the systems in weaponBanks, so a bank can be marked
    // even where no system is fitted. One system with four empty slots checks just that.
    ship->weaponBanks[0] = bank_of(ship, "Primary", 1);  // the only bank carried
    weaponsModeButton(107, kEventPress);
    for (const WeaponBank& bank : ship->banks) {
        EXPECT_NE(bank.flags & 0x2000u, 0u);
    }
    weaponsModeButton(106, kEventPress);
    for (const WeaponBank& bank : ship->banks) {
        EXPECT_EQ(bank.flags & 0x2000u, 0u);
    }
}

TEST_F(WeaponsStation, FireModesAndFiltersSetTheShip)
{
    // A -1 means that the case does not check that setting.
    struct Case {
        int value;
        int fireMode;
        int filter;
    };
    // The cases run in order on one ship, which gives the zeros a meaning: 103 must bring fireMode
    // back from 2 to 0, and 120 must bring targetingMode back from 4 to 0.
    const Case cases[] = {{104, 1, -1}, {105, 2, -1}, {103, 0, -1}, {116, -1, 1},
                          {117, -1, 2}, {118, -1, 5}, {119, -1, 4}, {120, -1, 0}};
    for (const Case& c : cases) {
        weaponsModeButton(c.value, kEventPress);
        if (c.fireMode >= 0) {
            EXPECT_EQ(ship->fireMode, c.fireMode) << c.value;
        }
        if (c.filter >= 0) {
            EXPECT_EQ(ship->targetingMode, c.filter) << c.value;
        }
    }
}

TEST_F(WeaponsStation, OpeningABankPanelClosesTheOneOpen)
{
    // The banks differ in size so that leftover buttons show. Four shield mounts give BankBtn00 to
    // BankBtn03, two primary mounts only BankBtn00 and BankBtn01.
    ship->shields = bank_of(ship, "Shields", 4);
    ship->weaponBanks[0] = bank_of(ship, "Primary", 2);
    weaponsAddBankRows();
    // The shields take row 0 and the fitted bank row 1; the empty weapon slots get no row.
    ASSERT_EQ(weaponsState().rowCount, 2);
    EXPECT_TRUE(weaponsState().firstIsShields);
    weaponsExpandButton(0, kEventPress);
    EXPECT_TRUE(weaponsState().openIsShields);
    EXPECT_NE(windowButtonFind("BankBtn03"), nullptr);
    // No release for row 0 comes before this press, so opening row 1 has to close the shields'
    // panel by itself.
    weaponsExpandButton(1, kEventPress);
    EXPECT_EQ(weaponsState().openRow, 1);
    EXPECT_FALSE(weaponsState().openIsShields);
    EXPECT_NE(windowButtonFind("BankBtn01"), nullptr);
    EXPECT_EQ(windowButtonFind("BankBtn02"), nullptr) << "the shields' mount buttons went with their panel";
    weaponsExpandButton(1, kEventRelease);
    EXPECT_EQ(weaponsState().openRow, -1);
    EXPECT_EQ(windowButtonFind("BankBtn00"), nullptr);
}

TEST_F(WeaponsStation, MountModesAndLevelsCycle)
{
    ship->weaponBanks[0] = bank_of(ship, "Primary", 1);
    Resource* mount = ship->weaponBanks[0]->subresources[0];
    // Set before the panel opens, because opening it reads the mount's power back into mountMode
    // and mountLevel. The percentage is 100 plus 100 times the fraction.
    resourceSetPowerFraction(mount, 1.0f);  // 200%
    weaponsAddBankRows();
    weaponsExpandButton(0, kEventPress);
    EXPECT_EQ(weaponsState().mountMode[0], 2);
    EXPECT_EQ(weaponsState().mountLevel[0], 7);
    weaponsMountLevelButton(0, kEventPress);
    EXPECT_EQ(weaponsState().mountLevel[0], 2) << "200% steps to 125%";
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(mount), 4.0f);
    // A weapon mount's levels go round as 2, 5, 6, 7 and back to 2; levels 3 and 4 are not part of
    // this ring. The loop ends at level 2, which is 125%.
    const int levels[] = {5, 6, 7, 2};
    for (int level : levels) {
        weaponsMountLevelButton(0, kEventPress);
        EXPECT_EQ(weaponsState().mountLevel[0], level);
    }
    // Mode: overload -> off -> charge -> overload at 125%.
    weaponsMountModeButton(0, kEventPress);
    EXPECT_EQ(weaponsState().mountMode[0], 0);
    // Off asks for 0, which lies below the mount's low of 2, so it is not the same as power
    // fraction 0.
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(mount), 0.0f);
    weaponsMountModeButton(0, kEventPress);
    weaponsMountModeButton(0, kEventPress);
    EXPECT_EQ(weaponsState().mountMode[0], 2);
    EXPECT_FLOAT_EQ(resourceGetPowerFraction(mount), 0.25f);
}

TEST_F(WeaponsStation, ShieldLevelsFollowTheirOwnCycle)
{
    ship->shields = bank_of(ship, "Shields", 1);
    // Fraction 0.5 is 150%, which the open panel reads as level 5.
    resourceSetPowerFraction(ship->shields->subresources[0], 0.5f);
    weaponsAddBankRows();
    weaponsExpandButton(0, kEventPress);
    EXPECT_EQ(weaponsState().mountLevel[0], 5);
    // From 5 the shields wrap to 0 and then climb through 1, 3 and 4 back to 5. Level 2, where the
    // weapon ring starts again, is left out.
    const int levels[] = {0, 1, 3, 4, 5};
    for (int level : levels) {
        weaponsMountLevelButton(0, kEventPress);
        EXPECT_EQ(weaponsState().mountLevel[0], level);
    }
}

TEST_F(WeaponsStation, ABankOfSevenMountsListsSix)
{
    ship->weaponBanks[0] = bank_of(ship, "Primary", 7);
    weaponsAddBankRows();
    weaponsUpdate();  // the indicators of the closed panel
    weaponsExpandButton(0, kEventPress);
    // Button names count from 00, so BankBtn05 is the sixth mount. The seventh exists in the bank
    // but gets no button, and asking for it by index 6 gives null.
    EXPECT_NE(windowButtonFind("BankBtn05"), nullptr);
    EXPECT_EQ(windowButtonFind("BankBtn06"), nullptr);
    EXPECT_EQ(weaponsOpenMount(6), nullptr);
    weaponsExpandButton(0, kEventRelease);
}

TEST_F(WeaponsStation, PowerFractionAndIndicatorsNeverReadNaN)
{
    // With low equal to high, (desired - low) / (high - low) divides by zero, and at 5 it is 0 /
    // 0, a NaN. The expected results are -1 below the single value and 1 at or above it.
    Resource* flat = system_of(ship, "Flat", 5.0f, 5.0f);
    struct Case {
        float desired;
        float fraction;
    };
    const Case cases[] = {{4.0f, -1.0f}, {5.0f, 1.0f}, {9.0f, 1.0f}};
    for (const Case& c : cases) {
        flat->desiredOutput = c.desired;
        EXPECT_FLOAT_EQ(resourceGetPowerFraction(flat), c.fraction) << c.desired;
    }
    // This system was never put into a ship slot, so TearDown would not find it.
    resourceFree(flat);
    EXPECT_FLOAT_EQ(resourceGetPowerFraction(nullptr), -1.0f);
    // A NaN compares false with every threshold, so it has to end at indicator 0. The second
    // argument moves the thresholds: 0.2 reads as 2 with true but as 1 with false.
    EXPECT_EQ(weaponsIndicator(std::nanf(""), false), 0);
    EXPECT_EQ(weaponsIndicator(0.1f, true), 1);
    EXPECT_EQ(weaponsIndicator(0.2f, true), 2);
    EXPECT_EQ(weaponsIndicator(0.2f, false), 1);
    EXPECT_EQ(weaponsIndicator(0.75f, false), 3);
}

// ---- Displays ----

using WeaponsDisplays = WeaponsFixture;

TEST_F(WeaponsDisplays, WithoutATargetTheListIsTheOwnShipsAndPicksNothing)
{
    ship->hull = system_of(ship, "Hull", 1.0f, 2.0f);
    weaponsBuildList();
    weaponsFollowTarget();
    EXPECT_EQ(weaponsState().viewed, ship);
    EXPECT_EQ(weaponsState().itemCount, 1);
    // Row 0 is the ship's own hull, and picking it must not make the ship its own subtarget.
    weaponsSubsystemSelect(0);
    EXPECT_EQ(ship->subtarget, nullptr);
    EXPECT_EQ(ship->subtargetKind, 0);
}

TEST_F(WeaponsDisplays, ATargetChangeRebuildsTheListAndKeepsItsSubtarget)
{
    Ship* first = other("First");
    Ship* second = other("Second");
    weaponsBuildList();
    shipSetTarget(ship, first, kTargetShip);
    weaponsFollowTarget();
    EXPECT_EQ(weaponsState().viewed, first);
    ASSERT_EQ(weaponsState().itemCount, 3);
    weaponsSubsystemSelect(2);  // Sensors
    EXPECT_EQ(ship->subtarget, first->sensors);
    shipSetTarget(ship, second, kTargetShip);
    // The subtarget is set after the new target but before the list follows. The rebuild must
    // therefore find Warp already chosen and select its row 1 instead of clearing the choice.
    shipSetSubtarget(ship, second->warp, 1);
    weaponsFollowTarget();
    EXPECT_EQ(weaponsState().viewed, second);
    EXPECT_EQ(listGetSelected(weaponsState().list), 1) << "Warp of the new target stays picked";
    shipSetTarget(ship, nullptr, 0);
    weaponsFollowTarget();
    EXPECT_EQ(weaponsState().viewed, ship);
}

// ---- The whole screen through the station loop ----

std::function<void(int)> g_script;
int g_pass = 0;

// Runs as a background task inside the station loop, which gives the test its only chance to act
// while stationEnterWeapons has control. The script is global because the task takes no arguments.
void task()
{
    ++g_pass;
    windowRegionsTick();
    if (g_script) {
        g_script(g_pass);
    }
    // Ends a run whose script never leaves the screen, so that the test fails on its checks
    // instead of hanging.
    if (g_pass > 200) {
        stationLeaveForGood();
    }
}

// Runs the real station loop on a ship with two shield mounts, a seven-mount bank and a tractor
// beam. A test passes its actions to run() as a script that gets the pass number, counted from 1.
class WeaponsScreenRun : public WeaponsFixture {
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        windowRegionsOn();
        host_input_reset();
        app_state.active = 1;
        stationReset();
        keySetFireEnabled(1);
        input_add_background_task(task);
        ship->shields = bank_of(ship, "Shields", 2);
        ship->weaponBanks[0] = bank_of(ship, "Primary", 7);
        ship->tractorBeam = system_of(ship, "Tractor Beam", 4.0f, 20.0f);
        // Set before the screen is entered, so a button found down reflects the ship's setting and
        // not a press.
        ship->fireMode = 2;
    }
    void TearDown() override
    {
        // The task goes first, so that no later input request can call it while the station and
        // the ship are taken down.
        input_remove_background_task(task);
        g_script = nullptr;
        stationReset();
        WeaponsFixture::TearDown();
    }
    // Returns only when the station loop has ended, so checks placed after it see the state the
    // screen left behind.
    void run(std::function<void(int)> script)
    {
        g_script = std::move(script);
        g_pass = 0;
        stationEnterWeapons(ship);
        g_script = nullptr;
    }
};

TEST_F(WeaponsScreenRun, ShowsTheShipsSettingsAndTearsDown)
{
    static int cease_down = -1;
    static int auto_down = -1;
    static int rows = -1;
    // The buttons exist only while the screen is up, so their state is read inside the loop and
    // checked afterwards. The -1 start values tell a script that never reached pass 3 from a
    // button that was up.
    run([](int pass) {
        if (pass == 3) {
            cease_down = win_is_button_down(windowButtonGetId("CeaseFire"));
            auto_down = win_is_button_down(windowButtonGetId("Auto"));
            rows = weaponsState().rowCount;
            weaponsExpandButton(1, kEventPress);  // left open at the end
            stationRequestLeave();
        }
    });
    EXPECT_LT(g_pass, 200);
    EXPECT_EQ(cease_down, 1);
    EXPECT_EQ(auto_down, 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(weaponsState().ship, nullptr);
    EXPECT_EQ(weaponsState().tractor, nullptr);
    EXPECT_EQ(weaponsState().list, nullptr);
}

TEST_F(WeaponsScreenRun, AFreedStationShipEndsTheScreenWithoutTouchingIt)
{
    static Ship* doomed = nullptr;
    doomed = ship;
    run([](int pass) {
        if (pass == 3) {
            WeaponsFixture::free_systems(doomed);
            // The callbacks run while the ship's memory is still valid, and they are how the
            // screen learns that its ship is going. No leave is requested, so the loop has to end
            // by itself.
            shipCallDeleteCallbacks(doomed);
            shipFree(doomed);
        }
    });
    // The script already freed the ship, and TearDown would free it a second time.
    ship = nullptr;
    EXPECT_EQ(stationScreenIsUp(), 0);
    EXPECT_EQ(weaponsState().ship, nullptr);
}

}  // namespace

}  // namespace weapons_test
