// The repair-rate model behind the engineering allocation screens, and the two screens run
// headless on a small ship.
#include "game/station/engineering_rates.h"

#include "game/station/engineering_alloc.h"
#include "game/station/engineering_panel.h"
#include "game/ui/window.h"
#include "tests/support/ui_screen.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <vector>

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/station.h"
#include "tests/game/station/station_ship.h"

#include <gtest/gtest.h>

namespace {

class RepairRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        small.build();
        // Three systems take part: shields by name, hull and warp by their parts on the model.
        for (Resource* r : small.tops) {
            r->repairRate = r->defaultRepairRate = 1000.0f;
            for (int32_t i = 0; i < r->numResources; ++i) {
                r->subresources[i]->repairRate = 1000.0f;
            }
        }
        small.ship->hull->modelPartCount = 1;
        small.ship->warp->modelPartCount = 1;
        engForgetSavedRates();
        ASSERT_EQ(engRatesList(small.ship), 3);
    }
    void TearDown() override
    {
        engRatesFree();
        engForgetSavedRates();
        for (Resource* r : small.tops) {
            r->modelPartCount = 0;
            for (int32_t i = 0; i < r->numResources; ++i) {
                r->subresources[i]->modelPartCount = 0;
            }
        }
        small.free();
    }
    float rate(int i) const { return engRatesSystem(i)->repairRate; }
    float total() const { return rate(0) + rate(1) + rate(2); }
    stationtest::SmallShip small;
};

TEST_F(RepairRateTest, ChangeSpreadsOverTheUnlockedAndKeepsTheTotal)
{
    EXPECT_EQ(engRatesSystem(0), small.ship->hull);
    // All the others' room down (2 x 500) is not enough to raise the first by 1000.
    engRateChange(0, 2000.0f);
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
    // Raise the first to 1800: the two others give 400 each.
    engRateChange(0, 1800.0f);
    EXPECT_FLOAT_EQ(rate(0), 1800.0f);
    EXPECT_FLOAT_EQ(rate(1), 600.0f);
    EXPECT_FLOAT_EQ(rate(2), 600.0f);
    EXPECT_FLOAT_EQ(engRateFraction(engRatesSystem(1)), 0.96f);
    EXPECT_FLOAT_EQ(engRateFraction(engRatesSystem(0)), 0.48f);
    // Locked: it keeps its rate, and the change goes to the one unlocked other.
    engRateSetLocked(1, true);
    engRateChange(1, 900.0f);
    EXPECT_FLOAT_EQ(rate(1), 600.0f);
    engRateChange(0, 1200.0f);
    EXPECT_FLOAT_EQ(rate(0), 1200.0f);
    EXPECT_FLOAT_EQ(rate(2), 1200.0f);
    EXPECT_FLOAT_EQ(total(), 3000.0f);
    // Subsystems not hidden follow their system.
    Resource* shields = small.ship->shields;
    ASSERT_EQ(engRatesSystem(2), shields);
    (void)shields;
    engRatesReset();
    EXPECT_FALSE(engRateLocked(1));
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
    EXPECT_FLOAT_EQ(rate(1), 1000.0f);
}

TEST_F(RepairRateTest, FractionsAndMountsFollow)
{
    Resource* bank = small.ship->weaponBanks[0];
    bank->subresources[0]->modelPartCount = 1;  // the bank holds one
    ASSERT_EQ(engRatesList(small.ship), 4);
    bank->subresources[1]->flags |= kResHiddenSystem;
    const int b = 3;
    ASSERT_EQ(engRatesSystem(b), bank);
    engRateSetFraction(b, 0.5f);  // half way to 3 B
    EXPECT_FLOAT_EQ(bank->repairRate, 1750.0f);
    EXPECT_FLOAT_EQ(bank->subresources[0]->repairRate, 1750.0f);
    EXPECT_FLOAT_EQ(bank->subresources[1]->repairRate, 1000.0f) << "hidden";
    EXPECT_FLOAT_EQ(total() + bank->repairRate, 4000.0f);
    bank->flags |= kResDestroyed;
    EXPECT_FLOAT_EQ(engRateFraction(bank), 0.0f);
}

TEST_F(RepairRateTest, RebalanceWithNothingUnlockedChangesNothing)
{
    for (int i = 0; i < 3; ++i) {
        engRateSetLocked(i, true);
    }
    small.ship->hull->repairRate = 700.0f;
    engRatesRebalance();
    EXPECT_FLOAT_EQ(rate(0), 700.0f);
    EXPECT_FLOAT_EQ(rate(1), 1000.0f);
    EXPECT_FLOAT_EQ(rate(2), 1000.0f);
    // Unlocked again: the missing 300 goes to the smallest.
    engRateSetLocked(0, false);
    engRatesRebalance();
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
}

TEST_F(RepairRateTest, HooksRestoreSuspendAndForget)
{
    engRateChange(0, 1600.0f);  // saved: 1600, 700, 700
    engRatesFree();
    for (Resource* r : small.tops) {
        r->repairRate = 1000.0f;
    }
    std::snprintf(small.ship->name, sizeof small.ship->name, "External Camera");
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1000.0f) << "the observer takes nothing";
    std::snprintf(small.ship->name, sizeof small.ship->name, "Enterprise");
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1600.0f);
    EXPECT_FLOAT_EQ(small.ship->warp->repairRate, 700.0f);
    EXPECT_EQ(engRatesCount(), 0) << "the list it opened is freed";

    // While restoring (or after the player died) changes are not saved.
    engineeringShipReplaced();
    engRatesList(small.ship);
    engRatesReset();
    engRatesFree();
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1600.0f);

    engForgetSavedRates();
    small.ship->hull->repairRate = 1000.0f;
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1000.0f) << "nothing saved";
}

// The screens over the same three systems (hull, warp, shields).
class RepairRateScreens : public RepairRateTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        RepairRateTest::SetUp();
        engRatesFree();
    }
    void TearDown() override
    {
        RepairRateTest::TearDown();
        stationReset();
        testui::stop();
    }
    // A click on a button as the platform gives it: a toggle changes state, then its callback.
    static void press(const char* name, int event)
    {
        const WindowButton* b = windowButtonFind(name);
        ASSERT_NE(b, nullptr) << name;
        win_set_button_state(b->buttonId, event == kEventPress ? 1 : 0, 0);
        b->callback(b->value, event);
    }
    static void click(const char* name)
    {
        press(name, kEventPress);
        press(name, kEventRelease);
    }
    static std::string fraction(int i) { return engAllocView().fraction[i]; }
};

TEST_F(RepairRateScreens, DamageScreenKeysLocksAndReset)
{
    engDamageScreenEnter(small.ship);
    ASSERT_EQ(engAllocView().screen, 2);
    ASSERT_EQ(engAllocView().systems, 3);
    engDamageScreenFrame(0);
    EXPECT_EQ(fraction(0), "080%") << "1 - (1000 - 500) / (3000 - 500)";
    // The right arrow raises the selected system's share by 0.05; the others give up the rate.
    click("engsys0");
    EXPECT_EQ(engAllocView().selected, 0);
    engDamageScreenFrame(333);
    EXPECT_EQ(fraction(0), "085%");
    EXPECT_FLOAT_EQ(rate(0), 875.0f);
    EXPECT_FLOAT_EQ(total(), 3000.0f);
    engDamageScreenFrame(331);
    engDamageScreenFrame(331);
    EXPECT_EQ(fraction(0), "075%");
    // A locked system keeps its rate whatever the keys say.
    press("sliderwin0", kEventPress);
    EXPECT_TRUE(engRateLocked(0));
    const float held = rate(0);
    engDamageScreenFrame(333);
    EXPECT_FLOAT_EQ(rate(0), held);
    // Reset unlocks and gives every system its base rate, and keeps doing so for three frames.
    click("Reset");
    EXPECT_FALSE(engRateLocked(0));
    EXPECT_FALSE(engButtonDown("sliderwin0"));
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
    engRateSetFraction(1, 0.6f);
    engDamageScreenFrame(0);
    EXPECT_FLOAT_EQ(rate(1), 1000.0f) << "undone by the reset countdown";
    engDamageScreenFrame(0);
    engDamageScreenFrame(0);
    engRateSetFraction(1, 0.6f);
    engDamageScreenFrame(0);
    EXPECT_FLOAT_EQ(rate(1), 1500.0f) << "after three frames changes hold";
    engAllocScreenLeave();
    EXPECT_EQ(windowButtonFind("Reset"), nullptr);
    EXPECT_EQ(engRatesCount(), 0);
}

TEST_F(RepairRateScreens, DestroyedSystemGivesUpItsShareAndLock)
{
    // Hull and shields at 2000 have the room to take warp's 2000 more.
    for (Resource* r : {small.ship->hull, small.ship->shields}) {
        r->defaultRepairRate = r->repairRate = 2000.0f;
    }
    engDamageScreenEnter(small.ship);
    press("sliderwin1", kEventPress);
    small.ship->warp->flags |= kResDestroyed;
    engDamageScreenFrame(0);
    EXPECT_FALSE(engRateLocked(1));
    EXPECT_FLOAT_EQ(rate(1), 3000.0f);
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
    EXPECT_FLOAT_EQ(rate(2), 1000.0f);
    EXPECT_EQ(fraction(1), "000%");
    engAllocScreenLeave();
}

TEST_F(RepairRateScreens, DamageTint)
{
    Resource* r = small.ship->hull;
    r->flags |= kResOperational;
    const struct {
        float efficiency;
        float red, green;
    } cases[] = {
        {1.0f, 0.0f, 1.0f},   // undamaged: green
        {0.5f, 1.0f, 0.5f},   // V = 0.75
        {0.75f, 0.87097f, 1.0f},  // V = 0.4375: red 0.875 as a 5-bit level
        {0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        r->efficiency = c.efficiency;
        const EngTint t = engDamageTint(r, 0);
        EXPECT_NEAR(t.r, c.red, 0.02f) << c.efficiency;
        EXPECT_NEAR(t.g, c.green, 0.02f) << c.efficiency;
        EXPECT_EQ(t.b, 0.0f);
    }
    // A damaged part counts; a hidden one does not.
    r->efficiency = 1.0f;
    Resource* bank = small.ship->weaponBanks[0];
    bank->flags |= kResOperational;
    bank->subresources[0]->efficiency = 0.0f;
    bank->subresources[0]->flags |= kResHiddenSystem;
    EXPECT_NEAR(engDamageTint(bank, 0).g, 1.0f, 0.02f);
    bank->subresources[1]->efficiency = 0.0f;
    EXPECT_NEAR(engDamageTint(bank, 0).g, 0.0f, 0.02f);
    // Down and nearly gone: no green, a red that follows the clock; destroyed: black.
    r->flags &= ~kResOperational;
    r->efficiency = 0.0f;
    EXPECT_NEAR(engDamageTint(r, 250).r, 0.5f, 0.02f);
    EXPECT_EQ(engDamageTint(r, 250).g, 0.0f);
    r->flags |= kResDestroyed;
    const EngTint black = engDamageTint(r, 250);
    EXPECT_EQ(black.r + black.g + black.b, 0.0f);
}

TEST_F(RepairRateScreens, EnergyScreenAlertsAndSystems)
{
    small.ship->hull->activateTime = 0;
    engAllocationScreenEnter(small.ship);
    ASSERT_EQ(engAllocView().screen, 1);
    press("RedAlert", kEventPress);
    EXPECT_EQ(engAllocView().alert, 2);
    press("YellowAlert", kEventPress);
    EXPECT_EQ(engAllocView().alert, 1);
    EXPECT_FALSE(engButtonDown("RedAlert")) << "one alert button down";
    EXPECT_TRUE(engButtonDown("YellowAlert"));
    // Engage switches the selected system on while down.
    press("EngageSystem", kEventPress);
    EXPECT_EQ(small.ship->hull->flags & kResOn, 0u) << "no system selected";
    click("engsys0");
    press("EngageSystem", kEventPress);
    EXPECT_NE(small.ship->hull->flags & kResOn, 0u);
    // Selecting a system shows whether it is powered.
    small.ship->shields->flags |= kResOnline;
    click("engsys2");
    EXPECT_TRUE(engButtonDown("EngageSystem"));
    click("engsys1");
    EXPECT_FALSE(engButtonDown("EngageSystem"));
    EXPECT_TRUE(engButtonDown("engsys1"));
    EXPECT_FALSE(engButtonDown("engsys2"));
    engAllocScreenLeave();
}

// The run passes between the screens by their buttons until Esc.
std::vector<int> g_seen;
void step_screens()
{
    const int screen = engAllocView().screen;
    if (screen == 0 || (!g_seen.empty() && g_seen.back() == screen)) {
        return;
    }
    g_seen.push_back(screen);
    if (g_seen.size() >= 3) {
        stationRequestLeave();
        return;
    }
    const WindowButton* b = windowButtonFind(screen == 1 ? "GotoDamage" : "GotoEnergy");
    if (b != nullptr) {
        b->callback(b->value, kEventRelease);
    }
}

TEST_F(RepairRateScreens, EachScreenLeavesForTheOther)
{
    const int active = app_state.active;
    app_state.active = 1;  // key reads wait while the application is inactive
    g_seen.clear();
    input_add_background_task(step_screens);
    engAllocationScreenRun(small.ship);
    input_remove_background_task(step_screens);
    app_state.active = active;
    EXPECT_EQ(g_seen, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(engAllocView().screen, 0);
    EXPECT_EQ(windowButtonFind("GotoEnergy"), nullptr);
    EXPECT_EQ(windowButtonFind("GotoDamage"), nullptr);
}

}  // namespace
