// The engineering station run headless on a small ship: rows, sliders, switches, mounts, medical,
// gauges, power macros from the panel and the self-destruct sequence.
#include "game/station/engineering.h"

#include "game/base/clock.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/engineering_station.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "tests/game/station/station_ship.h"
#include "tests/support/scratch.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Fixture that gives each test a headless screen, a small ship and three generators. A test sets
// fields on the ship's systems, enters the station, drives it through button callbacks or slider
// calls, and then reads both the view and the systems. Entry reads the systems, so values a test
// wants shown on entry must be set before it, and each test leaves the station itself before
// TearDown frees the ship.
class EngineeringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The window has to exist and be selected before a station is entered, as press() later
        // finds the station's buttons by name. A failed ASSERT here skips the test body, but
        // TearDown still runs.
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        small.build();
        for (int i = 0; i < 3; ++i) {
            generators[i] = Generator{};
            generators[i].output = 40.0f;  // total generation 120: a general slider spans 2..60
            small.ship->generators[i] = &generators[i];
        }
        small.ship->maxVelocity = 10.0f;
    }
    void TearDown() override
    {
        // The generators are members of this fixture, so the ship's pointers to them are cleared
        // before the ship is freed.
        for (Generator*& g : small.ship->generators) {
            g = nullptr;
        }
        small.free();
        stationReset();
        testui::stop();
    }
    // A click on a button as the platform gives it: a toggle changes state, then its callback.
    static void press(const char* name, int event)
    {
        // A missing name ends only this helper, not the calling test; the test is still marked as
        // failed.
        const WindowButton* b = windowButtonFind(name);
        ASSERT_NE(b, nullptr) << name;
        win_set_button_state(b->buttonId, event == kEventPress ? 1 : 0, 0);
        b->callback(b->value, event);
    }
    Resource* find(const char* name) { return shipFindResource(small.ship, name); }
    stationtest::SmallShip small;
    Generator generators[3] = {};
};

// Follows values from the systems to the panel and back: positions, priorities and the focus are
// worked out from the ship on entry, and the desired outputs are then written again from the
// positions.
TEST_F(EngineeringTest, EntrySetsSlidersAndPrioritiesFromTheSystems)
{
    Resource* dc = small.ship->damageControl;   // row 0, general
    Resource* security = small.ship->security;  // row 1, general, at powerLow
    Resource* impulse = small.ship->impulse;
    dc->flags |= kResOn;
    dc->desiredOutput = 31.0f;  // (31 - 2) x 150 / 58 = 75
    security->desiredOutput = 2.0f;
    impulse->desiredOutput = 0.0f;
    small.ship->warp->desiredOutput = 0.0f;
    small.ship->scanners->abovePowerLowPriority = 3;
    small.ship->focus = small.ship->transporter;
    Resource* phasers = small.ship->weaponBanks[0];
    phasers->abovePowerLowPriority = 7;
    engineeringStationEnter(small.ship);
    const EngStationView v = engineeringStationView();
    // 7 general or medical rows, impulse, warp, cloak, shields and two banks.
    ASSERT_EQ(v.rows, 13);
    EXPECT_EQ(v.slider[0], 75);
    EXPECT_FLOAT_EQ(dc->desiredOutput, 2.0f + 75.0f * 58.0f / 150.0f) << "set again from the position";
    EXPECT_EQ(v.slider[1], 0);
    EXPECT_FLOAT_EQ(security->desiredOutput, 2.0f) << "position 0 runs no change";
    EXPECT_EQ(v.slider[3], -1) << "the sick bay has no slider";
    // The panel shows 9 minus the stored priority, so the scanners' 3 reads as 6.
    EXPECT_EQ(v.priority[4], 9 - 3);
    EXPECT_EQ(v.priority[2], 9) << "the focus shows as 0";
    EXPECT_EQ(small.ship->focus, small.ship->transporter) << "entry keeps the focus";
    // Only the bank was given 7 before entry; finding it in both priority fields of a mount shows
    // that entry copied it down.
    EXPECT_EQ(phasers->subresources[2]->abovePowerLowPriority, 7) << "mounts take their bank's priority";
    EXPECT_EQ(phasers->subresources[2]->powerLowPriority, 7);
    EXPECT_EQ(v.destructState, 0);
    engineeringStationLeave();
}

// Button and slider act on the same desired output: a press switches the system on at its low
// output of 2, the slider raises it, and the release drops both output and position again.
TEST_F(EngineeringTest, SwitchesAndSlidersSetTheSystems)
{
    Resource* dc = small.ship->damageControl;
    Resource* impulse = small.ship->impulse;
    engineeringStationEnter(small.ship);
    // Off button of a general system: off, desired output powerLow, slider at 0 and disabled.
    press("OnBtn00", kEventPress);
    EXPECT_NE(dc->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(dc->desiredOutput, 2.0f);
    // 150 is the top of the slider: 2 + 150 x 58 / 150 = 60, half of the total generation of 120.
    engineeringStationSetSlider(0, 150);
    EXPECT_FLOAT_EQ(dc->desiredOutput, 60.0f);
    press("OnBtn00", kEventRelease);
    EXPECT_EQ(dc->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(dc->desiredOutput, 2.0f);
    EXPECT_EQ(engineeringStationView().slider[0], 0);
    // Impulse at 0 is off.
    impulse->flags |= kResOn;
    // Going to 30 first makes the step to 0 a real change of position, whatever position entry
    // left.
    engineeringStationSetSlider(7, 30);
    engineeringStationSetSlider(7, 0);
    EXPECT_EQ(impulse->flags & kResOn, 0u);
    engineeringStationLeave();
}

// With no generators the top of a general slider, half the generation, is 0 and so lies below the
// low output of 2. A desired output of 30 then has no place on the scale, and position 0 is
// expected. The gauges' split by total generation would likewise have a total of 0 to divide by.
TEST_F(EngineeringTest, NoGenerationGivesEmptySlidersAndGauges)
{
    for (Generator*& g : small.ship->generators) {
        g = nullptr;
    }
    small.ship->maxVelocity = 0.0f;
    Resource* dc = small.ship->damageControl;
    dc->flags |= kResOn;
    dc->desiredOutput = 30.0f;
    small.ship->impulse->desiredOutput = 5.0f;
    engineeringStationEnter(small.ship);
    const EngStationView v = engineeringStationView();
    EXPECT_EQ(v.slider[0], 0);
    engineeringStationFrame(0);  // draws every slider and both gauges
    const EngGaugeCounts c = engineeringGaugeCounts(small.ship, 0.0);
    EXPECT_EQ(c.generation + c.consumption, 0);
    engineeringStationLeave();
}

// The lamp counts are cumulative: the "One" count includes the "Two" count, so each part's own
// lamps are the difference between neighbours. For generation that gives 42 - 35 = 7, 35 - 21 = 14
// and 21, matching outputs of 10, 20 and 30.
TEST_F(EngineeringTest, GaugeLampsSplitByGeneratorAndGroup)
{
    generators[0].output = 10.0f;
    generators[1].output = 20.0f;
    generators[2].output = 30.0f;  // total 60, all served
    small.ship->spareGeneration = 0.0f;
    small.ship->impulse->currentPower = 10.0f;                    // A
    small.ship->weaponBanks[0]->subresources[0]->currentPower = 10.0f;  // B
    small.ship->security->currentPower = 10.0f;                   // C
    const EngGaugeCounts c = engineeringGaugeCounts(small.ship, 60.0);
    EXPECT_EQ(c.generation, 42);
    EXPECT_EQ(c.generationTwo, 21);  // 42 x 30 / 60
    EXPECT_EQ(c.generationOne, 35);  // 42 x (20 + 30) / 60
    // Consumption uses the same scale as generation: 30 used of 60 lights 42 x 30 / 60 = 21 lamps,
    // and each group's 10 takes 7 of them.
    EXPECT_EQ(c.consumption, 21);
    EXPECT_EQ(c.consumptionTwo, 7);
    EXPECT_EQ(c.consumptionOne, 14);
}

TEST_F(EngineeringTest, MountPanelAndMedicalButton)
{
    Resource* phasers = small.ship->weaponBanks[0];
    engineeringStationEnter(small.ship);
    press("OnBank01", kEventPress);  // the shields' row holds OnBank00
    EXPECT_EQ(engineeringStationView().mountRows, 4);
    Resource* fore = phasers->subresources[0];
    fore->output = -1.0f;
    press("WBank100", kEventPress);  // OFF -> CHARGE
    EXPECT_NE(fore->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(fore->desiredOutput, 2.0f);
    // Releasing the bank button closes the panel, so the view counts no mount rows.
    press("OnBank01", kEventRelease);
    EXPECT_EQ(engineeringStationView().mountRows, 0);

    // Medical: nothing while off; from OFFLINE to STANDBY, then the alert states.
    Resource* m = small.ship->medical;
    press("Critical", kEventPress);
    EXPECT_EQ(m->flags & kResOn, 0u);
    press("OnBtn03", kEventPress);  // damage control, security, transporters, then the sick bay
    engineeringStationFrame(0);
    EXPECT_EQ(engineeringStationView().medicalState, 1);
    // Each press of the same button moves one step on, and the desired output goes 2, 6, 10 and
    // back to 2.
    press("Critical", kEventPress);
    EXPECT_FLOAT_EQ(m->desiredOutput, 6.0f);
    press("Critical", kEventPress);
    EXPECT_FLOAT_EQ(m->desiredOutput, 10.0f);
    press("Critical", kEventPress);
    EXPECT_FLOAT_EQ(m->desiredOutput, 2.0f);
    engineeringStationLeave();
}

// Walks the sequence twice: armed and left to lapse, which must leave the ship unharmed, then
// armed again and confirmed by a second press of the same button.
TEST_F(EngineeringTest, SelfDestructArmsTimesOutAndConfirms)
{
    engineeringStationEnter(small.ship);
    press("Destruct", kEventPress);
    engineeringStationFrame(0);  // no animation file: armed at once
    EXPECT_EQ(engineeringStationView().destructState, 2);
    // Moves the arming time 6 seconds into the past, beyond the 5 second limit, so that the test
    // need not wait.
    engineeringStationSetDestructTime(timeGetSystemSeconds() - 6.0);
    engineeringStationFrame(0);
    engineeringStationFrame(0);
    EXPECT_EQ(engineeringStationView().destructState, 0) << "not confirmed within 5 seconds";
    EXPECT_EQ(small.ship->flags2 & kShip2BrokenDown, 0u);
    // Arming again from state 0 shows that a lapsed sequence can be restarted; the frame between
    // the two presses lets the first one arm before the second confirms.
    press("Destruct", kEventPress);
    engineeringStationFrame(0);
    press("Destruct", kEventPress);
    EXPECT_NE(small.ship->flags2 & kShip2BrokenDown, 0u);
    EXPECT_EQ(stationLeaveScreen, 1);
    engineeringStationLeave();
}

}  // namespace
