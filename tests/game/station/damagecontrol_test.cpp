// Damage control: its display tables, the loader's equal shares, repair macros and repair times.
#include "game/station/damagecontrol.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_repair.h"
#include "game/station/powermacro.h"
#include "tests/game/station/station_ship.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tests/support/ui_screen.h"
#include "game/station/damagecontrol_station.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "zwk/win.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class DamageControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        dir = testtmp::freshDir("damagemacro");
        testtmp::writeFile(dir / "patch" / "keep.txt", "");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        // The window system has a database of its own that stays current: the macros' is made so.
        DbDatabase* macros = db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0);
        ASSERT_NE(macros, nullptr);
        db_use_database(macros);
        small.build();
        testdebug::text.clear();
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(saved);
        small.free();
        db_close_all();
        stationReset();
        testui::stop();
    }
    std::filesystem::path user(int n) const
    {
        return dir / "patch" / "macros" / ("tship0" + std::to_string(n) + ".dmc");
    }
    Resource* find(const char* name) { return shipFindResource(small.ship, name); }
    std::filesystem::path dir;
    stationtest::SmallShip small;
    DebugOutputFn saved = nullptr;
};

TEST_F(DamageControlTest, LevelAndTimeTables)
{
    const struct {
        float c;
        const char* level;
    } levels[] = {{1.2f, "---"},      {1.0f, "---"},      {0.99f, "MINOR"},     {0.75f, "MINOR"},
                  {0.74f, "HEAVY"},   {0.35f, "HEAVY"},   {0.34f, "CRITICAL"},  {0.15f, "CRITICAL"},
                  {0.14f, "EXTENSIVE"}, {0.001f, "EXTENSIVE"}, {0.0f, "DESTROYED"}, {-1.0f, "DESTROYED"}};
    for (const auto& l : levels) {
        EXPECT_STREQ(damageLevelText(l.c), l.level) << l.c;
    }
    const struct {
        double t;
        const char* text;
    } times[] = {{-3.0, "---"},       {0.0, "---"},        {0.5, "< 1 sec"},    {1.0, "1 sec"},
                 {1.99, "1 sec"},     {2.0, "2 secs"},     {119.9, "119 secs"}, {120.0, "2 mins"},
                 {7199.0, "119 mins"}, {7200.0, "2 hours"}, {172799.0, "47 hours"}, {172800.0, "2 days"},
                 {1.0e30, "999999 days"}};
    for (const auto& t : times) {
        char text[32];
        formatRepairTime(text, sizeof text, t.t);
        EXPECT_STREQ(text, t.text) << t.t;
    }
}

TEST_F(DamageControlTest, ConditionColours)
{
    const struct {
        float c, r, g, b;
    } cases[] = {{1.0f, 0.0f, 0.7f, 0.0f}, {0.8f, 0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f},
                 {0.1f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.7f, 0.7f}};
    for (const auto& c : cases) {
        float r = -1.0f, g = -1.0f, b = -1.0f;
        conditionColour(&r, &g, &b, c.c);
        EXPECT_FLOAT_EQ(r, c.r) << c.c;
        EXPECT_FLOAT_EQ(g, c.g) << c.c;
        EXPECT_FLOAT_EQ(b, c.b) << c.c;
    }
    float r = 0.0f, g = 1.0f, b = 1.0f;
    conditionColour(&r, &g, &b, 0.2f);  // the pulsing red
    EXPECT_GE(r, 0.1f);
    EXPECT_LE(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
}


TEST_F(DamageControlTest, EqualSharesCountSystemsAndMounts)
{
    // 13 systems of the table (ECM, scanners and damage control are not repaired by share), two
    // banks, and the banks' first four mounts that are not placeholders: 4 + 2, one a placeholder.
    small.ship->weaponBanks[0]->subresources[2]->flags |= kResMarker;
    resetDamageShares(small.ship);
    const float share = 1.0f / 20.0f;
    EXPECT_FLOAT_EQ(find("Hull")->dcProportion, share);
    EXPECT_FLOAT_EQ(small.ship->weaponBanks[1]->dcProportion, share);
    EXPECT_FLOAT_EQ(small.ship->weaponBanks[0]->subresources[3]->dcProportion, share);
    EXPECT_FLOAT_EQ(small.ship->weaponBanks[0]->subresources[2]->dcProportion, 0.0f);
    EXPECT_FLOAT_EQ(find("ECM")->dcProportion, 0.0f);
    DamageRowSpec rows[kDamageMaxRows];
    ASSERT_EQ(damageRowSpecs(small.ship, rows), 20);
    EXPECT_STREQ(rows[13].label, "Phasers");
    EXPECT_EQ(rows[13].y, 355 + 15 * 3);
    EXPECT_EQ(rows[15].kind, 2);
    EXPECT_EQ(rows[15].bank, small.ship->weaponBanks[0]);
}

TEST_F(DamageControlTest, MacroSetsSharesAndLocksSkippingWhatTheShipLacks)
{
    Resource* warp = find("Warp");
    warp->flags |= kResShareLocked;
    testtmp::writeFile(user(0), "Repair\n#c\nHull:0.5:1\nGone:0.3:1\nWarp: 0.25: 0\nImpulse:x:1\nShields:0.1\n");
    loadDamageMacro(small.ship, 0);
    EXPECT_FLOAT_EQ(find("Hull")->dcProportion, 0.5f) << testdebug::text;
    EXPECT_NE(find("Hull")->flags & kResShareLocked, 0u);
    EXPECT_FLOAT_EQ(warp->dcProportion, 0.25f);
    EXPECT_EQ(warp->flags & kResShareLocked, 0u);
    EXPECT_FLOAT_EQ(find("Impulse")->dcProportion, 0.0f);
    EXPECT_NE(testdebug::text.find("Error - Couldn't find resource Gone for damage macro!"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Bad macro line! (Impulse:x:1)"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Bad macro line! (Shields:0.1)"), std::string::npos);

    // Recorded and read back, name included; 4 is out of range.
    find("Impulse")->dcProportion = 0.125f;
    ASSERT_EQ(saveDamageMacro(small.ship, 3, "Engines first"), 1);
    std::ifstream in(user(3), std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text.rfind("Engines first\nHull:0.500000:1\nWarp:0.250000:0\nImpulse:0.125000:0\n", 0), 0u) << text;
    char name[kMacroNameSize];
    damageMacroName(name, small.ship, 3);
    EXPECT_STREQ(name, "Engines first");
    damageMacroName(name, small.ship, 4);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(saveDamageMacro(small.ship, 4, "x"), 0);
    testdebug::text.clear();
    loadDamageMacro(small.ship, 4);
    EXPECT_NE(testdebug::text.find("Error - Macro number out of range! (4)"), std::string::npos);
}

TEST_F(DamageControlTest, RepairTimes)
{
    Ship* ship = small.ship;
    ship->damageControl->output = 2.0f;
    Resource* hull = find("Hull");
    Resource* warp = find("Warp");
    hull->efficiency = 0.5f;
    hull->dcProportion = 0.5f;
    warp->efficiency = 0.8f;
    warp->dcProportion = 0.5f;
    // Speed 0.5 x 2 / 1 = 1; (1 - 0.5) / rate 1 / 1 = 0.5 s.
    EXPECT_NEAR(damageRepairSeconds(ship, hull, 1.0f), 0.5, 1e-6);
    EXPECT_NEAR(damageRepairSeconds(ship, hull, 4.0f), 0.125, 1e-6);
    hull->repairRate = 0.0f;
    EXPECT_EQ(damageRepairSeconds(ship, hull, 1.0f), 0.0) << "a rate of 0 shows ---";
    hull->repairRate = 1.0f;
    hull->maxEfficiency = 0.5f;
    EXPECT_EQ(damageRepairSeconds(ship, hull, 1.0f), -1.0) << "MAX";
    EXPECT_EQ(damageRepairSeconds(ship, find("Impulse"), 1.0f), 0.0) << "full condition";
    ship->damageControl->output = 0.0f;
    EXPECT_EQ(damageRepairSeconds(ship, warp, 1.0f), 0.0);
}

// The time shown is the time the repair pass takes: a hull of 300 hit points at 20 % (CRITICAL),
// alone under repair with the crews' output 2, mends in 0.8 x 300 / 2 = 120 s, not in a moment.
TEST_F(DamageControlTest, TheRepairTimeShownIsTheTimeTheRepairTakes)
{
    Ship* ship = small.ship;
    ship->damageControl->output = 2.0f;
    Resource* hull = find("Hull");
    hull->efficiency = 0.2f;
    hull->dcProportion = 0.5f;
    hull->damageModifier = 1.0f / 300.0f;
    hull->repairRate = 1000.0f;
    const double shown = damageRepairSeconds(ship, hull, 1.0f);
    EXPECT_NEAR(shown, 120.0, 0.01);
    // The ship update's repair pass, in half-second frames.
    const auto repair_for = [&](double seconds) {
        for (double t = 0.0; t < seconds; t += 0.5) {
            const float sum = shipRepairWeightSum(ship->resources, ship->resourceCount);
            if (sum <= 0.0f) {
                return;
            }
            const float capacity = ship->damageControl->output * ship->dcCapacity;
            for (int32_t i = ship->resourceCount - 1; i >= 0; --i) {
                Resource* top = ship->resources[i];
                shipRepairTree(top, capacity, 0.5f, 1.0f / sum);
                shipRepairList(top->subresources, top->numResources, capacity, 0.5f, 1.0f / sum);
            }
        }
    };
    repair_for(shown * 0.9);
    EXPECT_LT(hull->efficiency, 0.95f) << "repaired well before the time shown";
    repair_for(shown * 0.1 + 1.0);
    EXPECT_GE(hull->efficiency, 0.999f) << "not repaired by the time shown";
}

TEST_F(DamageControlTest, SharesMoveBetweenTheUnlockedRows)
{
    // Rows: 15 system rows, then the mounts (4 + 2).
    resetDamageShares(small.ship);
    for (int i = 0; i < 21; ++i) {
        small.ship->weaponBanks[0]->subresources[0]->dcProportion = 0.05f;
    }
    Resource* hull = small.ship->hull;
    Resource* warp = small.ship->warp;
    Resource* impulse = small.ship->impulse;
    DamageRowSpec rows[kDamageMaxRows];
    const int count = damageRowSpecs(small.ship, rows);
    ASSERT_EQ(count, 21);
    for (int i = 0; i < count; ++i) {
        rows[i].resource->dcProportion = 0.0f;
    }
    hull->dcProportion = 0.5f;
    warp->dcProportion = 0.3f;
    impulse->dcProportion = 0.025f;
    small.ship->auxiliary->dcProportion = 0.175f;
    damageStationEnter(small.ship);
    EXPECT_EQ(damageStationSliderPosition(0), 100) << "a quarter of the effort fills a slider";
    EXPECT_EQ(damageStationSliderPosition(2), 10);
    EXPECT_FALSE(damageStationRowVisible(16)) << "mount rows wait for their bank's panel";

    // Hull up by 0.1: the excess 0.1 is taken from the 20 others smallest first; those with less
    // than their part give all they have (the empty rows and impulse's 0.025), the rest is split.
    damageShareChange(0, 0.6f);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        sum += rows[i].resource->dcProportion;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(impulse->dcProportion, 0.0f);
    EXPECT_NEAR(small.ship->auxiliary->dcProportion, 0.1375f, 1e-5f);
    EXPECT_NEAR(warp->dcProportion, 0.2625f, 1e-5f);

    // Down by 0.2: the freed 0.2 goes in equal parts to the 20 others, hidden mounts included.
    damageShareChange(0, 0.4f);
    EXPECT_NEAR(small.ship->weaponBanks[1]->subresources[1]->dcProportion, 0.01f, 1e-6f);

    // Every other row locked: nothing else moves and the limit is what is left.
    for (int i = 1; i < count; ++i) {
        rows[i].resource->flags |= kResShareLocked;
    }
    const float warpShare = warp->dcProportion;
    damageShareChange(0, 0.1f);
    EXPECT_FLOAT_EQ(warp->dcProportion, warpShare);
    damageApplyLockLimits();
    damageStationLeave();
}

// A click on a toggle button of the station: its state, then its callback.
void click(const char* name, int event)
{
    const WindowButton* b = windowButtonFind(name);
    ASSERT_NE(b, nullptr) << name;
    win_set_button_state(b->buttonId, event == kEventPress ? 1 : 0, 0);
    const WindowButtonCallback callback = b->callback;
    callback(b->value, event);
}

TEST_F(DamageControlTest, LocksBankPanelAndMacrosOnTheStation)
{
    resetDamageShares(small.ship);
    testtmp::writeFile(user(0), "Hull\nHull:0.25:0\nWarp:0.1:0\n");
    damageStationEnter(small.ship);
    // Lock the warp row: its bit is set.
    click("1Lock", kEventPress);
    EXPECT_NE(small.ship->warp->flags & kResShareLocked, 0u);
    // The Phasers' bank button opens its mounts.
    click("13Bank", kEventPress);
    EXPECT_TRUE(damageStationRowVisible(15));
    EXPECT_NE(windowButtonFind("15SubLock"), nullptr);
    EXPECT_FALSE(damageStationRowVisible(19)) << "the torpedoes' mounts stay hidden";
    click("13Bank", kEventRelease);
    EXPECT_FALSE(damageStationRowVisible(15));
    EXPECT_EQ(windowButtonFind("15SubLock"), nullptr);
    // A macro from the F9 button sets shares and locks; the station's sliders follow.
    click("F9", kEventPress);
    EXPECT_FLOAT_EQ(small.ship->hull->dcProportion, 0.25f);
    EXPECT_EQ(small.ship->warp->flags & kResShareLocked, 0u);
    EXPECT_EQ(damageStationSliderPosition(0), 100);
    EXPECT_EQ(win_is_button_down(windowButtonGetId("F9")), 1) << "applying keeps the selection";
    damageStationFrame(0);
    damageStationLeave();
    // Leaving writes the panel's names into the macros that have files.
    std::ifstream in(user(0), std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Hull");
}

}  // namespace
