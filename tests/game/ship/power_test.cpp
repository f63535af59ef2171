/*
 * Checks how shipPowerPass() divides a ship's generator output among its systems, together with
 * charging, the response functions, the gauges and the charge dump. Each request goes into the
 * bucket of its priority, buckets are served from the lowest number up, and a bucket that cannot
 * be met in full is shared in proportion. Tests build ships with makeShip(), addTop() and
 * addSub(), set flags or priorities directly, run one function and read the result from the
 * resource.
 */
#include "game/ship/power.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/debug.h"

namespace {

class ShipPowerTest : public ::testing::Test {
protected:
    // The captured text is shared between tests, so it is cleared before the capture is installed.
    // Frames of 200 ms give the charge test its steps of 0.2 s.
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        mainSetFrameMs(200);
    }
    // The ships are freed first, while debug output is still captured; only then is the shared
    // output and frame state put back.
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        debug_set_output(nullptr);
        mainResetFrameState();
    }
};

TEST_F(ShipPowerTest, ShortBucketCutsEveryRequestByTheSameFraction)
{
    // 60 and 40 asked in one bucket with 50 to give: each gets half, whichever comes first.
    for (bool sixtyFirst : {true, false}) {
        Ship* ship = testship::makeShip(30.0f, 20.0f);
        Resource* a = testship::addTop(ship, sixtyFirst ? "A" : "B", sixtyFirst ? 60.0f : 40.0f);
        Resource* b = testship::addTop(ship, sixtyFirst ? "B" : "A", sixtyFirst ? 40.0f : 60.0f);
        // 50 available over 100 asked is a fraction of 0.5, so 60 becomes 30 and 40 becomes 20.
        // Serving in list order would give the 60 all of it when it comes first, and the swapped
        // second round would then differ.
        shipPowerPass(ship);
        Resource* sixty = sixtyFirst ? a : b;
        Resource* forty = sixtyFirst ? b : a;
        EXPECT_FLOAT_EQ(sixty->currentPower, 30.0f);
        EXPECT_FLOAT_EQ(forty->currentPower, 20.0f);
        EXPECT_FLOAT_EQ(ship->spareGeneration, 0.0f);
    }
}

TEST_F(ShipPowerTest, LowerBucketsWinAndARequestSplitsAtPowerLow)
{
    Ship* ship = testship::makeShip(50.0f);
    // 20 of its 50 at priority 1, the 30 above powerLow at priority 9.
    Resource* split = testship::addTop(ship, "Split", 50.0f, 1, 20.0f);
    split->abovePowerLowPriority = 9;
    Resource* middle = testship::addTop(ship, "Middle", 25.0f, 4);
    // Bucket 1 takes 20 of the 50 and bucket 4 takes 25. The remaining 5 go to the 30 asked in
    // bucket 9, so Split ends with 20 + 5 = 25.
    shipPowerPass(ship);
    EXPECT_FLOAT_EQ(split->currentPower, 25.0f);
    EXPECT_FLOAT_EQ(middle->currentPower, 25.0f);
}

TEST_F(ShipPowerTest, RequestAtPowerLowLandsWholeInItsBucket)
{
    Ship* ship = testship::makeShip(100.0f);
    Resource* r = testship::addTop(ship, "Sensors", 20.0f, 3, 20.0f);
    r->abovePowerLowPriority = 7;
    // The table is filled without running a power pass, so that the bucket contents can be read
    // directly. make_unique value-initialises it, which lets the counts start at zero.
    auto table = std::make_unique<PowerBucketTable>();
    OrganizePowerRequestsViaBucketsAux(ship, r, table.get());
    // With the desired output equal to powerLow there is nothing left above it: one entry of 20 in
    // bucket 3, and no entry of zero in bucket 7.
    EXPECT_EQ(table->counts[3], 1);
    EXPECT_EQ(table->counts[7], 0);
    EXPECT_FLOAT_EQ(table->entries[3][0].amount, 20.0f);
}

TEST_F(ShipPowerTest, NothingIsAskedBySystemsThatAreOffDestroyedOrHiddenByTheCloak)
{
    // An output of 100 covers all the requests together, so a current power of 0 means that
    // nothing was asked for, not that the power ran out.
    Ship* ship = testship::makeShip(100.0f);
    Resource* off = testship::addTop(ship, "Off", 10.0f);
    off->flags &= ~kResOn;
    Resource* destroyed = testship::addTop(ship, "Destroyed", 10.0f);
    destroyed->flags |= kResDestroyed;
    Resource* sensitive = testship::addTop(ship, "Phasers", 10.0f);
    sensitive->flags |= kResCloakSensitive;
    // Sensitive systems are held back once the ship has a cloak and kShipCloaking is set. The
    // cloak itself asks for nothing here.
    ship->cloak = testship::addTop(ship, "Cloak", 0.0f);
    ship->flags |= kShipCloaking;
    Resource* pending = testship::addTop(ship, "Pending", 10.0f);
    pending->flags &= ~kResOn;
    // A non-null pendingActivation is enough to make the switched-off system ask for its 10. The
    // pointer is cleared at the end of the test, before this local dies and TearDown() frees the
    // ship.
    int marker = 0;
    pending->pendingActivation = &marker;  // waiting out its delay: it already draws power
    shipPowerPass(ship);
    EXPECT_FLOAT_EQ(off->currentPower, 0.0f);
    EXPECT_FLOAT_EQ(destroyed->currentPower, 0.0f);
    EXPECT_FLOAT_EQ(sensitive->currentPower, 0.0f);
    EXPECT_FLOAT_EQ(pending->currentPower, 10.0f);
    pending->pendingActivation = nullptr;
}

TEST_F(ShipPowerTest, FullBucketDropsTheExtraRequestWithAnError)
{
    Ship* ship = testship::makeShip(1000.0f);
    Resource* group = testship::addTop(ship, "Group", 0.0f);
    // Each mount asks for exactly its powerLow, so it makes a single entry in bucket 7, and the
    // last mount is the one too many.
    for (int i = 0; i < kPowerBucketEntries + 1; ++i) {
        testship::addSub(group, "Mount", 1.0f, 7, 1.0f);
    }
    shipPowerPass(ship);
    // Entries are taken in subresource order: the first kPowerBucketEntries mounts get their full
    // 1, and the last gets nothing although the others were not cut.
    for (int i = 0; i < kPowerBucketEntries; ++i) {
        ASSERT_FLOAT_EQ(group->subresources[i]->currentPower, 1.0f) << i;
    }
    EXPECT_FLOAT_EQ(group->subresources[kPowerBucketEntries]->currentPower, 0.0f);
    EXPECT_NE(testdebug::text.find("ERROR: Buckets too small in function OrganizePowerRequestsViaBucketsAux!\n"),
              std::string::npos);
}

TEST_F(ShipPowerTest, WithoutGenerationAnOnlineSystemGoesOffline)
{
    Ship* ship = testship::makeShip(0.0f);
    Resource* r = testship::addTop(ship, "Impulse", 10.0f, 5, 5.0f);
    // Marked online by hand so that the pass has something to take away: a power of 0 is below the
    // powerLow of 5.
    r->flags |= kResOnline;
    shipPowerPass(ship);
    EXPECT_FLOAT_EQ(r->currentPower, 0.0f);
    EXPECT_EQ(r->flags & kResOnline, 0u);
}

TEST_F(ShipPowerTest, FocusedSystemLeavesThePassAtItsAbovePowerLowPriority)
{
    Ship* ship = testship::makeShip(10.0f);
    Resource* other = testship::addTop(ship, "Other", 10.0f, 1);
    Resource* focus = testship::addTop(ship, "Shields", 10.0f, 5);
    focus->abovePowerLowPriority = 9;
    Resource* facing = testship::addSub(focus, "Fore", 0.0f, 2);
    facing->abovePowerLowPriority = 200;
    // The focus applies only for the length of the pass. Afterwards both priorities hold the value
    // for power above powerLow, here 9, and the former 5 is not restored. The facing below it is
    // treated the same way, except that its 200 comes back as 128.
    ship->focus = focus;
    shipPowerPass(ship);
    // Priority 0 during the pass: the focus beat the priority-1 request.
    EXPECT_FLOAT_EQ(focus->currentPower, 10.0f);
    EXPECT_FLOAT_EQ(other->currentPower, 0.0f);
    EXPECT_EQ(focus->powerLowPriority, 9);
    EXPECT_EQ(focus->abovePowerLowPriority, 9);
    EXPECT_EQ(facing->powerLowPriority, 128);
    EXPECT_EQ(facing->abovePowerLowPriority, 128);
}

TEST_F(ShipPowerTest, ChargeWaitsOutItsDelayThenChargesTheOvershoot)
{
    Ship* ship = testship::makeShip(10.0f);
    Resource* r = testship::addTop(ship, "Photons", 0.0f);
    testship::setFunctions(r, 0.0f, 100.0f, 10.0f, 100.0f);
    r->chargeDelay = 0.5f;
    // The delay of 0.5 s is passed in the third frame, at 0.6 s. The 0.1 s beyond it already
    // charges 1, and the fourth frame adds a full 0.2 x 10 = 2.
    const float expected[] = {0.0f, 0.0f, 1.0f, 3.0f};  // frames of 0.2 s at 10 a second
    for (float charge : expected) {
        resourceUpdateCharge(r);
        EXPECT_NEAR(r->charge, charge, 1e-4f);
    }
    EXPECT_NE(r->flags & kResCharging, 0u);
    // A frame would add 2 and give 101.5, so the charge is held at the maximum of 100 and the
    // charging flag goes off.
    r->charge = 99.5f;
    resourceUpdateCharge(r);
    EXPECT_FLOAT_EQ(r->charge, 100.0f);
    EXPECT_EQ(r->flags & kResCharging, 0u);
    // With kResNoCharging the charge stays where it is, although 5 is far below the maximum.
    r->flags |= kResNoCharging;
    r->charge = 5.0f;
    resourceUpdateCharge(r);
    EXPECT_FLOAT_EQ(r->charge, 5.0f);
}

TEST_F(ShipPowerTest, OnlyFunctionsThatWeighTheCrewAreScaledByIt)
{
    // Half the crew fit: a crew factor of 0.5. A function of crew weight 0.25 keeps
    // 0.25 + 0.5 * 0.75 of its value; the others, of weight 1, keep the whole, whichever of the
    // three weighs the crew.
    for (int weighing = 0; weighing < kResFunctions; ++weighing) {
        SCOPED_TRACE(weighing);
        Ship* ship = testship::makeShip(10.0f);
        ship->crew = peopleNew();
        PeopleSetQuantity(ship->crew, kPeopleHealthy, 5);
        ship->maxCrew = 10;
        Resource* r = testship::addTop(ship, "Phasers", 0.0f);
        testship::setFunctions(r, 0.0f, 100.0f, 4.0f, 8.0f);
        // One function per round gets the lower crew weight, so its value alone drops: 1 to 0.625,
        // 4 to 2.5, or 8 to 5.
        r->functions[weighing].crew = 0.25f;
        float values[kResFunctions];
        resourceFunctionValues(r, 50.0f, values);
        const float whole[kResFunctions] = {1.0f, 4.0f, 8.0f};
        for (int i = 0; i < kResFunctions; ++i) {
            const float expected = i == weighing ? whole[i] * 0.625f : whole[i];
            EXPECT_FLOAT_EQ(values[i], expected) << i;
            // An exact comparison of floats on purpose: evaluating one function and evaluating all
            // three together must agree to the last bit.
            EXPECT_EQ(resourceFunctionValue(r, &r->functions[i], 50.0f), values[i]) << i;
        }
    }
}

TEST_F(ShipPowerTest, GaugesShowGenerationWeaponChargesAndEmptyOverNothing)
{
    Ship* ship = testship::makeShip(40.0f, 60.0f);
    // Generator 0 drives the warp system at efficiency 0.5, so it counts for 20 of its 40.
    // Generator 1 drives nothing and counts for all 60. Gauge 1 therefore shows 80 of 100.
    ship->generators[0]->drives = testship::addTop(ship, "Warp", 0.0f);
    ship->generators[0]->drives->efficiency = 0.5f;
    ship->warp = ship->generators[0]->drives;
    Resource* bank = testship::addTop(ship, "Secondary", 0.0f);
    Resource* fore = testship::addSub(bank, "Fwd", 0.0f);
    Resource* foreMount = testship::addSub(fore, "F1", 0.0f);
    Resource* aft = testship::addSub(bank, "Aft", 0.0f);
    Resource* aftMount = testship::addSub(aft, "A1", 0.0f);
    ship->weaponBanks[1] = bank;
    foreMount->charge = 5.0f;
    // A maximum charge of 0 would mean dividing by zero; the gauge has to read 0 instead, even
    // with a charge of 5.
    foreMount->functions[kResFunctionMaxCharge].ohigh = 0.0f;
    aftMount->charge = 5.0f;
    // 5 of 20 is the 0.25 on gauge 9. Together with the 0 of the other mount the mean is 0.125,
    // the value on gauge 2.
    aftMount->functions[kResFunctionMaxCharge].ohigh = 20.0f;
    shipFillPowerGauges(ship);
    EXPECT_FLOAT_EQ(hudGetGauge(1), 0.8f);
    EXPECT_FLOAT_EQ(hudGetGauge(2), 0.125f);
    EXPECT_FLOAT_EQ(hudGetGauge(5), 0.0f);
    EXPECT_FLOAT_EQ(hudGetGauge(9), 0.25f);
    EXPECT_FLOAT_EQ(hudGetGauge(4), 0.0f);
}

TEST_F(ShipPowerTest, DumpListsEveryResourceOfEveryShip)
{
    const std::filesystem::path dir = testtmp::freshDir("power");
    const std::filesystem::path back = std::filesystem::current_path();
    // shipDumpCharges() writes ships.dmp to the current directory, so the test moves into a
    // scratch directory for the call and goes back before it reads the file by its path.
    std::filesystem::current_path(dir);
    Ship* ship = testship::makeShip(10.0f);
    Resource* top = testship::addTop(ship, "Photons", 0.0f);
    testship::addSub(top, "Tube", 0.0f);
    // (30 - 10) / 5 gives the 4 seconds left and 30 / 5 the 6 in total. The tube has no
    // kResCharging and is listed as recharged.
    top->flags |= kResCharging;
    top->charge = 10.0f;
    top->maxCharge = 30.0f;
    top->chargeRate = 5.0f;
    shipDumpCharges();
    std::filesystem::current_path(back);
    std::ifstream in(dir / "ships.dmp");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Photons recharging, time left 4.000000, total time to recharge 6.000000"),
              std::string::npos);
    EXPECT_NE(text.str().find("Tube recharged\n"), std::string::npos);
}

}  // namespace
