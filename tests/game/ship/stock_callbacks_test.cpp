/*
 * Checks the callbacks that ship systems run when they are switched, used, hit or fail, and the
 * ship functions tied to them: the life support check, probe launches, the boarding check and the
 * linking of weapon mounts. The fixture has one ship under a fake clock. Life support queues its
 * next check as a timed event, and wait() is what makes it happen: it advances the clock and then
 * runs the queue. Shield suppression, the queue and the captured debug text are global and are
 * cleared between tests.
 */
#include "game/ship/stock_callbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/power.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

namespace {

class StockCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        mainSetFrameMs(100);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship_ = testship::makeShip(100.0f);
    }
    void TearDown() override
    {
        // Suppression is not held in a ship, so freeing the ships would not undo it for the next
        // test.
        shieldsSetSuppressed(0);
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        debug_set_output(nullptr);
        mainResetFrameState();
        testclock::uninstall();
    }
    // A failed Life Support and a crew of n healthy.
    void lifeSupportDown(int n)
    {
        ship_->lifeSupport = testship::addTop(ship_, "Life Support", 0.0f);
        ship_->lifeSupport->efficiency = 0.0f;
        ship_->crew = peopleNew();
        PeopleSetQuantity(ship_->crew, kPeopleHealthy, n);
    }
    int healthy() const { return PeopleGetQuantity(ship_->crew, kPeopleHealthy); }
    void wait(uint32_t ms)
    {
        testclock::advance(ms);
        eventQueueRun();
    }

    Ship* ship_ = nullptr;
};

TEST_F(StockCallbacksTest, LifeSupportFailureWoundsOnePercentEveryThreeSeconds)
{
    struct Case {
        int crew;
        int perCheck;
    };
    // One percent is cut to a whole number but is at least one: 50 gives 1 and 250 gives 2. The
    // second check on the larger crew takes 2 of 248, so the total is 4.
    for (const Case c : {Case{50, 1}, Case{250, 2}}) {
        SetUp();
        lifeSupportDown(c.crew);
        lifeSupportOffline(ship_);
        EXPECT_EQ(healthy(), c.crew - c.perCheck);
        EXPECT_NE(testdebug::text.find(std::to_string(c.perCheck) +
                                       " people wounded as a result of life support inactivity."),
                  std::string::npos);
        ASSERT_NE(ship_->lifeSupportEvent, nullptr);
        // The next check is due 3000 ms after the call. One millisecond short of it nothing has
        // run, and the wait(1) below brings it on.
        wait(2999);
        EXPECT_EQ(healthy(), c.crew - c.perCheck);
        wait(1);
        EXPECT_EQ(healthy(), c.crew - 2 * c.perCheck);
        EXPECT_NE(ship_->lifeSupportEvent, nullptr);
        TearDown();
    }
}

TEST_F(StockCallbacksTest, DirectStartReplacesThePendingCheck)
{
    lifeSupportDown(50);
    lifeSupportOffline(ship_);
    wait(1500);
    // A direct call wounds at once, 49 to 48, and moves the next check to 1500 + 3000 = 4500 ms.
    // If the old check stayed queued, the crew would be at 47 by 3000 ms.
    lifeSupportOffline(ship_);
    EXPECT_EQ(healthy(), 48);
    wait(1500);  // the first check would have run here
    EXPECT_EQ(healthy(), 48);
    wait(1500);
    EXPECT_EQ(healthy(), 47);
}

TEST_F(StockCallbacksTest, LifeSupportFailureEndsWhenRestoredOrTheCrewIsGone)
{
    // With a crew of one, the minimum of one person empties the ship at the first check. It is
    // then disabled and no further check is queued.
    lifeSupportDown(1);
    lifeSupportOffline(ship_);
    EXPECT_EQ(healthy(), 0);
    EXPECT_EQ(ship_->lifeSupportEvent, nullptr);
    EXPECT_NE(ship_->flags & kShipDisabled, 0u);

    Ship* other = testship::makeShip(10.0f);
    // The helpers work on ship_, so the second ship is swapped in. TearDown frees the whole ship
    // list and does not need either pointer.
    std::swap(ship_, other);
    lifeSupportDown(50);
    ship_->lifeSupport->efficiency = 0.25f;
    lifeSupportOffline(ship_);
    EXPECT_EQ(healthy(), 50);
    EXPECT_EQ(ship_->lifeSupportEvent, nullptr);
}

TEST_F(StockCallbacksTest, FreeingTheShipDropsItsPendingCheck)
{
    lifeSupportDown(50);
    lifeSupportOffline(ship_);
    // ship_ is not read after this point; TearDown goes through the ship list instead.
    shipFree(ship_);
    wait(3000);  // a check left queued would read the freed ship
    SUCCEED();
}

TEST_F(StockCallbacksTest, ShieldsRefuseToComeOnWhileSuppressedOrCloaked)
{
    Resource* shields = testship::addTop(ship_, "Shields", 0.0f);
    EXPECT_EQ(actShields(shields, 1), 0);
    shieldsSetSuppressed(1);
    // A result of 1 refuses and 0 accepts. Suppression turns down a call with 1 but lets one with
    // 0 pass, while a cloaking ship is refused even with 0.
    EXPECT_EQ(actShields(shields, 1), 1);
    EXPECT_EQ(actShields(shields, 0), 0);
    shieldsSetSuppressed(0);
    ship_->flags |= kShipCloaking;
    EXPECT_EQ(actShields(shields, 0), 1);
}

TEST_F(StockCallbacksTest, ActivationEmptiesASystemThatDoesNotRecharge)
{
    Resource* r = testship::addTop(ship_, "Probe", 0.0f);
    r->charge = 3.0f;
    // A charge rate of zero marks a system that does not recharge. The call with 0 leaves its
    // charge alone and the call with 1 empties it.
    r->chargeRate = 0.0f;
    EXPECT_EQ(actDefault(r, 0), 0);
    EXPECT_FLOAT_EQ(r->charge, 3.0f);
    EXPECT_EQ(actDefault(r, 1), 0);
    EXPECT_FLOAT_EQ(r->charge, 0.0f);
}

TEST_F(StockCallbacksTest, ShieldHitsComeOffTheChargeScaledByArmourAndModifier)
{
    Resource* facing = testship::addTop(ship_, "Fore", 0.0f);
    facing->charge = 100.0f;
    facing->maxCharge = 100.0f;
    facing->damageModifier = 0.5f;
    ship_->armourFactor = 2.0f;
    // The armour factor of 2.0 and the modifier of 0.5 cancel out, so the full 10 comes off 100.
    damResShields(facing, 0, 10.0f);
    EXPECT_FLOAT_EQ(facing->charge, 90.0f);
    // A negative hit is ignored; it must not add charge.
    damResShields(facing, 1, -5.0f);
    EXPECT_FLOAT_EQ(facing->charge, 90.0f);
}

TEST_F(StockCallbacksTest, ProbeUseWithoutTargetOnlySetsThePendingLaunch)
{
    Resource* probe = testship::addTop(ship_, "Probe", 0.0f);
    // Use just raises the flag and returns 0. The launch is a separate step, shipLaunchProbe,
    // which the next test calls.
    EXPECT_EQ(useProbe(probe, 0), 0);
    EXPECT_NE(ship_->flags & kShipProbeLaunchPending, 0u);
    EXPECT_EQ(useTrans(probe, 0), 1);
}

TEST_F(StockCallbacksTest, SixthProbeIsNotLaunched)
{
    ship_->probe = testship::addTop(ship_, "Probe", 0.0f);
    ship_->probeName = static_cast<char*>(std::calloc(1, 8));
    std::strcpy(ship_->probeName, "probe");
    ship_->probeCount = 10;
    // Ships count as probes out when they are marked as probes and name this ship as launcher.
    // Five of them fill the limit.
    for (int i = 0; i < 5; ++i) {
        Ship* out = shipNew();
        out->launcher = ship_;
        out->isProbe = 1;
    }
    ship_->flags |= kShipProbeLaunchPending;
    shipLaunchProbe(ship_, 300.0f);
    // The refused launch costs no probe but still clears the pending flag, so it is not tried
    // again. The six ships are the launcher and its five probes.
    EXPECT_EQ(ship_->probeCount, 10);
    EXPECT_EQ(ship_->flags & kShipProbeLaunchPending, 0u);
    int ships = 0;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        ++ships;
    }
    EXPECT_EQ(ships, 6);
    // While towing the launch waits, flag and all.
    ship_->flags |= kShipProbeLaunchPending;
    ship_->flags2 |= kShip2HoldsCage;
    shipLaunchProbe(ship_, 300.0f);
    EXPECT_NE(ship_->flags & kShipProbeLaunchPending, 0u);
}

TEST_F(StockCallbacksTest, BoardingCheckCodes)
{
    Ship* b = testship::makeShip(10.0f);
    b->team = 1;
    // One system on every facing: whichever faces the other ship is the one tested.
    Resource* theirShield = testship::addTop(ship_, "Fore", 0.0f);
    for (Resource*& facing : ship_->shieldFacings) {
        facing = theirShield;
    }
    Resource* ownShield = testship::addTop(b, "Fore", 0.0f);
    for (Resource*& facing : b->shieldFacings) {
        facing = ownShield;
    }
    // Starts as non-null to show that the check itself clears it when no shield is to blame.
    Resource* out = ownShield;

    EXPECT_EQ(boardingCheck(ship_, nullptr, &out), 5);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(boardingCheck(ship_, b, &out), 3);  // no transporter
    b->transporter = testship::addTop(b, "Transporter", 0.0f);
    b->transporter->output = 0.7f;
    EXPECT_EQ(boardingCheck(ship_, b, &out), 3);  // too weak
    b->transporter->output = 1.0f;
    // A transporter output of 0.7 was too weak and 1.0 is enough. With both shields down no
    // obstacle is left, and the result is 4.
    EXPECT_EQ(boardingCheck(ship_, b, &out), 4);
    ownShield->flags |= kResOnline;
    ownShield->charge = 1.0f;
    EXPECT_EQ(boardingCheck(ship_, b, &out), 1);
    EXPECT_EQ(out, ownShield);
    theirShield->flags |= kResOnline;
    theirShield->charge = 1.0f;
    // Both shields are up now, and the code changes from 1 to 2: the other ship's shield is
    // reported ahead of the boarder's own.
    EXPECT_EQ(boardingCheck(ship_, b, &out), 2);
    b->team = ship_->team;
    // Equal teams give 5 even with both shields up, so the team is tested before them.
    EXPECT_EQ(boardingCheck(ship_, b, &out), 5);
}

TEST_F(StockCallbacksTest, LinkedArcGroupSwitchesItsMountsOnAndOff)
{
    Resource* bankSystem = testship::addTop(ship_, "Primary", 0.0f);
    // The systems start switched off, so that a set kResOn later can be put down to the group and
    // not to how they were made.
    bankSystem->flags &= ~kResOn;
    Resource* group = testship::addSub(bankSystem, "FwdPhasers", 0.0f, 5, 1.0f);
    group->flags &= ~kResOn;
    Resource* mount = testship::addSub(group, "P1", 0.0f, 5, 1.0f);
    mount->flags &= ~kResOn;
    WeaponBank& bank = ship_->banks[0];
    bank.mounts = static_cast<WeaponMount*>(std::calloc(2, sizeof(WeaponMount)));
    bank.mountCount = 2;
    // Differs in case from the system P1, since mount names are matched without regard to case.
    bank.mounts[0].name = strdup("p1");
    bank.mounts[1].name = strdup("Missing");
    shipLinkWeaponMounts(ship_);
    EXPECT_EQ(bank.mounts[0].resource, mount);
    // The link runs both ways: the mount points at its system and the system's data points back at
    // the mount. The group above it is entered as the bank's first arc system.
    EXPECT_EQ(mount->data.p, &bank.mounts[0]);
    EXPECT_EQ(bank.arcSystems[0], group);
    EXPECT_NE(testdebug::text.find("Error:  can't find resource Missing for shotLocation.\n"), std::string::npos);

    // Switched on with its power already there, the group comes online a pass later.
    resourceActivate(group);
    shipPowerPass(ship_);
    EXPECT_EQ(group->flags & kResOnline, 0u);
    shipPowerPass(ship_);
    EXPECT_NE(group->flags & kResOnline, 0u);
    EXPECT_NE(mount->flags & kResOn, 0u);
    // Coming online passed the switch down to the group's mounts in the power pass. Switching off
    // reaches them in this call, without another pass.
    resourceDeactivate(group, 0);
    EXPECT_EQ(mount->flags & kResOn, 0u);
}

}  // namespace
