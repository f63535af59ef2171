/*
 * Fires the weapons of a ship built by the test helpers and checks when a shot is refused, what an
 * accepted one costs and when overload stresses the mounts. Each test starts with one beam mount
 * on bank 0 and the clock at 100.0, which the shell test later moves to age a shell. Shots enter
 * by ship and bank number, by mount, by a use step on the mount's resource, or as a repeat of
 * another machine's fire. Results are read from bank counters, arc charge, the phaser count, flags
 * and two captures, the debug text and g_stress, which SetUp empties first.
 */
#include "game/ship/weapon.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/math.h"
#include "game/base/clock.h"
#include "game/ship/phaser.h"
#include "game/ship/resource_state.h"
#include "game/ship/special.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

std::vector<float> g_stress;

// Damage callback that keeps only amounts reported with mode 2. Other modes leave no trace, so an
// empty g_stress means that no stress of that kind was dealt.
int recordStress(Resource*, int mode, float amount)
{
    if (mode == 2) {
        g_stress.push_back(amount);
    }
    return 0;
}

class WeaponFireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        testclock::install(1000);
        timeSetClock(100.0);
        mainSetFrameMs(16);
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        g_stress.clear();
        armed_ = weapontest::makeArmed("Raider", 0.0f);
        beam_ = weapontest::addMount(armed_, 0, "Phaser1", 0x80, weaponFireBeam);
    }
    void TearDown() override
    {
        weapontest::freeWorld({&armed_});
        debug_set_output(nullptr);
    }

    weapontest::Armed armed_;
    WeaponMount* beam_ = nullptr;
};

TEST_F(WeaponFireTest, RefusalsComeInOrderAndCountNoShot)
{
    // A reference, because shipFireWeapon counts down the ship's own bank and the test reads that
    // same counter.
    WeaponBank& bank = armed_.ship->banks[0];
    bank.shotsLeft = bank.shotsMax = 3;
    struct Case {
        uint32_t flags;
        uint32_t flags2;
        int mount;
        int bank;
        const char* line;  // the refusal line, or null
        int shotsAfter;
    };
    // The messages print the index as unsigned hex, so -1 reads ffffffff while 5 looks the same
    // either way. The whole captured text is compared, so a row without a line also fails if
    // anything is printed.
    const Case cases[] = {
        {kShipCloaked, 0, 0, 9, nullptr, 3},  // the cloak refuses before the bank is looked at
        {kShipCloaking, 0, 0, 0, nullptr, 3},
        {0x1000000, 0, 0, 0, nullptr, 3},
        {0, kShip2Caged, 0, 0, nullptr, 3},
        {0, kShip2WarpTransit, 0, 0, nullptr, 3},
        {0, 0, 0, 5, "Attempting to fire a weapon with invalid weapon category 5.", 3},
        {0, 0, 0, -1, "Attempting to fire a weapon with invalid weapon category ffffffff.", 3},
        {0, 0, 1, 0, "Weapon 1 doesn't exist on Raider.", 3},
        {0, 0, -1, 0, "Weapon ffffffff doesn't exist on Raider.", 3},
        {0, 0, 0, 0, nullptr, 2},  // accepted: one shot counted
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        armed_.ship->flags = c.flags;
        armed_.ship->flags2 = c.flags2;
        shipFireWeapon(armed_.ship, c.mount, c.bank, nullptr, nullptr);
        EXPECT_EQ(testdebug::text, c.line != nullptr ? c.line : "") << c.mount << " " << c.bank;
        EXPECT_EQ(bank.shotsLeft, c.shotsAfter) << c.mount << " " << c.bank;
        // The accepted case takes a shot, so the count goes back to 3 and a row's result does not
        // depend on the rows before it.
        bank.shotsLeft = 3;
    }
}

TEST_F(WeaponFireTest, ACountedBankRunsOutAndAnUnlimitedOneDoesNot)
{
    WeaponBank& bank = armed_.ship->banks[0];
    bank.shotsLeft = bank.shotsMax = 2;
    weaponMountFire(beam_);
    weaponMountFire(beam_);
    EXPECT_EQ(bank.shotsLeft, 0);
    // The two shots above may have set the duration. Zeroing it makes any set-up done by the
    // refused third fire visible.
    beam_->pulseDuration = 0;
    EXPECT_EQ(weaponMountFire(beam_), 0);
    EXPECT_EQ(beam_->pulseDuration, 0) << "an empty bank stops before the mount is set up";
    // INT32_MAX marks an unlimited bank: a fire leaves the counter as it is, where a bank of 2
    // would drop to 1.
    bank.shotsLeft = bank.shotsMax = INT32_MAX;
    weaponMountFire(beam_);
    EXPECT_EQ(bank.shotsLeft, INT32_MAX);
    EXPECT_EQ(beam_->pulseDuration, bank.pulseDuration);
    EXPECT_NE(beam_->flags & 0x1, 0u) << "a mount fire has no target point";
}

TEST_F(WeaponFireTest, OneShotEmptiesTheArcGroupForEveryMountUnderIt)
{
    // Both mounts hang under the same arc, so the charge spent by the first is missing for the
    // second.
    WeaponMount* second = weapontest::addMount(armed_, 0, "Phaser2", 0x80, weaponFireBeam);
    EXPECT_EQ(weaponUseStep(beam_->resource, 0, 0), 1);
    EXPECT_EQ(phaserCount(), 1);
    EXPECT_EQ(armed_.arc->charge, 0.0f);
    EXPECT_EQ(weaponUseStep(second->resource, 0, 0), 0) << "the group must recharge first";
    EXPECT_EQ(weaponUseStep(second->resource, 0x4, 0), 0) << "a refusal bit fires nothing";
    second->flags |= 0x8;  // a peer's replicated fire skips the charge test
    EXPECT_EQ(weaponUseStep(second->resource, 0, 0), 1);
    EXPECT_EQ(phaserCount(), 2);
    // With the group full again and the mount ready, the call answers 1. Charge and phaser count
    // must still stand, as the second argument asks only whether the mount could fire.
    armed_.arc->charge = armed_.arc->maxCharge;
    EXPECT_EQ(weaponFireBeam(beam_, 1), 1);
    EXPECT_EQ(armed_.arc->charge, armed_.arc->maxCharge) << "a test-only call changes nothing";
    EXPECT_EQ(phaserCount(), 2);
}

TEST_F(WeaponFireTest, AnOldShellIsDroppedInsteadOfFiring)
{
    WeaponMount* gdds = weapontest::addMount(armed_, 4, "Shell", 0x400, weaponFireGDDS);
    // The shell is born at clock 100.0. The ship's next fire comes at age 0 and keeps it; at 102.5
    // the shell is 2.5 old and is dropped, and that call returns 0 instead of firing.
    armed_.arc->charge = 30.0f;
    EXPECT_EQ(weaponFireGDDS(gdds, 0), 1);
    ASSERT_NE(armed_.ship->gdds, nullptr);
    EXPECT_EQ(shipFireWeapon(armed_.ship, 0, 0, nullptr, nullptr), 0);
    EXPECT_NE(armed_.ship->gdds, nullptr) << "a young shell stays";
    timeSetClock(102.5);
    const int32_t before = armed_.ship->banks[0].shotsLeft;
    EXPECT_EQ(shipFireWeapon(armed_.ship, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(armed_.ship->gdds, nullptr) << "any bank of the AI's fire path drops an old shell";
    EXPECT_EQ(armed_.ship->banks[0].shotsLeft, before) << "unlimited banks count nothing";
    EXPECT_EQ(weaponFireGDDS(gdds, 0), 1);
    // The second shell was fired at 102.5, so it is again 2.5 old here.
    timeSetClock(105.0);
    EXPECT_EQ(weaponMountFire(gdds), 0);
    EXPECT_EQ(armed_.ship->gdds, nullptr) << "the shell bank's own fire drops it too";
}

// A fire another machine reported repeats there as it was: the named target, no charge test, the
// sender's shell decision; the peer bits are gone afterwards.
TEST_F(WeaponFireTest, APeersFireRepeatsAsTheSenderDecidedIt)
{
    // This second ship is not part of the fixture, so the test releases it itself at the end.
    weapontest::Armed other = weapontest::makeArmed("Other", 300.0f);
    // An empty group would refuse a local fire, so the 1 returned below can only come from
    // skipping the charge test.
    armed_.arc->charge = 0.0f;
    EXPECT_EQ(weaponPeerFire(beam_, other.ship), 1) << "the sender paid for the shot";
    EXPECT_EQ(phaserCount(), 1);
    EXPECT_EQ(armed_.ship->targetKind, 1);
    EXPECT_EQ(armed_.ship->targetShip, other.ship);
    // 0x1C covers the bits 0x4, 0x8 and 0x10. If 0x8 stayed set, the next local fire would skip
    // the charge test as well.
    EXPECT_EQ(beam_->flags & 0x1Cu, 0u);
    EXPECT_EQ(weaponUseStep(beam_->resource, 0, 0), 0) << "a local fire still waits for the charge";

    WeaponMount* gdds = weapontest::addMount(armed_, 4, "Shell", 0x400, weaponFireGDDS);
    armed_.arc->charge = 30.0f;
    ASSERT_EQ(weaponFireGDDS(gdds, 0), 1);
    ASSERT_NE(armed_.ship->gdds, nullptr);
    EXPECT_EQ(gdds->flags & 0x2u, 0u);
    // The clock has not moved since the shell was fired, so its age cannot be what drops it; this
    // bit alone does.
    gdds->flags |= 0x2;  // the sender dropped its shell
    EXPECT_EQ(weaponPeerFire(gdds, nullptr), 1);
    EXPECT_EQ(armed_.ship->gdds, nullptr) << "a young shell goes when the sender says so";
    EXPECT_EQ(armed_.ship->targetKind, 0);
    EXPECT_EQ(weaponPeerFire(nullptr, nullptr), 0);
    weapontest::release(other);
}

TEST_F(WeaponFireTest, TractorWithoutAShipTargetStopsTheUse)
{
    WeaponMount* tractor = weapontest::addMount(armed_, 4, "Tractor", 0x200, weaponFireTractor);
    // Set by hand so that the real call has something to clear. The test-only call comes first and
    // must leave it set.
    tractor->resource->flags |= kResInUse;
    EXPECT_EQ(weaponFireTractor(tractor, 1), 0);
    EXPECT_NE(tractor->resource->flags & kResInUse, 0u) << "a test-only call changes nothing";
    EXPECT_EQ(weaponFireTractor(tractor, 0), 0);
    EXPECT_EQ(tractor->resource->flags & kResInUse, 0u);
}

TEST_F(WeaponFireTest, OverloadStressFollowsThePowerRatio)
{
    armed_.arc->damageCallback = recordStress;
    armed_.arc->damageModifier = 0.5f;
    weapontest::addMount(armed_, 0, "Phaser2", 0x80, weaponFireBeam);  // two unmarked members
    // The first value is plow, here 10. The expected bases follow 0.24 x (power / plow - 1): power
    // 17.5 gives a ratio of 1.75 and 0.24 x 0.75 = 0.18.
    testship::setFunctions(armed_.arc, 10.0f, 110.0f, 0.0f, 0.0f);
    struct Case {
        float power;
        float low;  // the base of the stress, before the random hundredth
    };
    const Case cases[] = {{20.0f, 0.24f}, {17.5f, 0.18f}, {15.0f, 0.12f}, {12.5f, 0.06f}};
    for (const Case& c : cases) {
        g_stress.clear();
        armed_.arc->currentPower = c.power;
        weaponOverloadStress(beam_->resource);
        ASSERT_FALSE(g_stress.empty()) << c.power;
        // Two members share the stress, hence the factor 2, and dividing by a modifier of 0.5
        // doubled it, hence the 0.5. For power 20 the result must lie between 0.239 and 0.251.
        const float scaled = g_stress[0] * 2.0f * 0.5f;  // undo 1/n and 1/damageModifier
        EXPECT_GE(scaled, c.low - 1e-3f) << c.power;
        EXPECT_LE(scaled, c.low + 0.01f + 1e-3f) << c.power;
    }
    g_stress.clear();
    armed_.arc->currentPower = 12.0f;
    weaponOverloadStress(beam_->resource);
    EXPECT_TRUE(g_stress.empty()) << "below 1.25 x plow nothing happens";
}

TEST_F(WeaponFireTest, NoStressWithoutARatioToStressBy)
{
    armed_.arc->damageCallback = recordStress;
    armed_.arc->currentPower = 50.0f;
    testship::setFunctions(armed_.arc, 0.0f, 100.0f, 0.0f, 0.0f);  // a handicapped group: plow 0
    weaponOverloadStress(beam_->resource);
    EXPECT_TRUE(g_stress.empty());
    // Plow is 10 again with power still at 50, a ratio of 5 that is far above 1.25. Only the
    // marker set next can keep the stress away.
    testship::setFunctions(armed_.arc, 10.0f, 110.0f, 0.0f, 0.0f);
    beam_->resource->flags |= kResMarker;  // no unmarked member left
    weaponOverloadStress(beam_->resource);
    EXPECT_TRUE(g_stress.empty());
}

}  // namespace
