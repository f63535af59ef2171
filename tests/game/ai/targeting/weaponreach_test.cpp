/*
 * Checks the queries that tell a ship how far its weapons reach, how long they take to charge,
 * what they bear on and how soon they break a target's facing. The fixture places two hostile
 * ships on one axis; the tests arm them with banks, then change range, ammunition, charge or flags
 * between expectations. Those changes accumulate, so an expectation depends on the steps above it
 * in the same test.
 */
#include "game/ai/targeting/weaponreach.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_weapons.h"
#include "tests/support/ai_world.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace weaponreach_test {

namespace {

using aiweapons::AddBank;
using aiweapons::AddSystem;
using aiweapons::SetCharging;
using aiweapons::SetFunction;

// The ship at the origin looking along +z; the enemy 1000 ahead, looking the same way (so the ship
// sees its aft). Radii 50.
struct WeaponQueries : ::testing::Test {
    aiworld::World world;
    Ship* me = nullptr;
    Ship* foe = nullptr;

    void SetUp() override
    {
        me = world.AddShip("Me", 1);
        foe = world.AddShip("Foe", 2, RVector(0, 0, 1000));
        me->radius = foe->radius = 50.0f;
        // The last test makes these teams friendly, so hostility is set again before each test.
        aiworld::World::MakeEnemies(1, 2);
    }
};

TEST_F(WeaponQueries, ReachOfTheBanks)
{
    EXPECT_EQ(GetMaxWeaponRange(me), 0.0);
    EXPECT_EQ(GetEngagementRange(me), 30000.0) << "no banks";

    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 4000.0f);
    SetCharging(beam, 10.0f, 2.0f);  // full in 5 s: fired to its full range
    EXPECT_EQ(GetEngagementRange(me), 4000.0);
    beam.shotsLeft = 0;
    EXPECT_EQ(GetMaxWeaponRange(me), 0.0) << "the only bank is out of ammunition";
    EXPECT_EQ(GetEngagementRange(me), 30000.0);
    EXPECT_EQ(GetMaxArcWeaponRange(me), 4000.0) << "arc reach ignores ammunition";
    beam.shotsLeft = INT_MAX;
    EXPECT_EQ(GetMaxWeaponRange(me), 4000.0) << "unlimited ammunition counts as some left";

    // The beam still reaches 4000, yet the torpedo decides the results below, so engagement range
    // is not simply the longest reach. Dissipation gives 3000 * 0.75 = 2250; without that flag the
    // full 3000 counts.
    WeaponBank& torpedo = AddBank(me, 1, 1, kBankProjectile | kWeaponDissipating, 3000.0f);
    SetCharging(torpedo, 10.0f, 2.0f);
    EXPECT_EQ(GetEngagementRange(me), 2250.0) << "a dissipating weapon counts three quarters";
    torpedo.flags = kBankProjectile;
    EXPECT_EQ(GetEngagementRange(me), 3000.0);
    SetCharging(torpedo, 100.0f, 2.0f);  // 50 s to charge
    EXPECT_EQ(GetEngagementRange(me), 2250.0) << "a slow weapon counts three quarters";
    SetCharging(torpedo, 100.0f, 0.0f);
    EXPECT_EQ(WeaponFullChargeSeconds(torpedo.mounts[0].resource), 1e30);

    me->flags2 |= kShip2Hulk;
    EXPECT_EQ(GetMaxArcWeaponRange(me), 0.0) << "hidden";
    me->flags2 = 0;
    me->flags |= kShipDestroyed;
    EXPECT_EQ(GetMaxArcWeaponRange(me), 0.0) << "dead";
    me->flags &= ~kShipDestroyed;  // the world frees only live ships
}

TEST_F(WeaponQueries, BankChargeTimeAtHighPower)
{
    WeaponBank& bank = AddBank(me, 1, 2, kBankProjectile, 3000.0f);
    EXPECT_EQ(GetBankChargeTime(&bank), 0.0) << "no weapon with a maximum charge";
    // Each function is given by two points, at power 1 and power 2. At power 2 the weapon holds 30
    // and gains 3 a second, hence 10 s; the low-power points would give 5 / 1 = 5 s.
    SetFunction(bank.mounts[1].resource, kResFunctionMaxCharge, 1.0f, 5.0f, 2.0f, 30.0f);
    SetFunction(bank.mounts[1].resource, kResFunctionChargeRate, 1.0f, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(GetBankChargeTime(&bank), 10.0) << "the first mount without a maximum charge is passed over";
    SetFunction(bank.mounts[1].resource, kResFunctionChargeRate, 1.0f, 1.0f, 2.0f, 0.0f);
    EXPECT_EQ(GetBankChargeTime(&bank), 1e30);
}

TEST_F(WeaponQueries, ConesWidenAndCover)
{
    WeaponBank& bank = AddBank(me, 0, 1, kBankBeam, 400.0f, 0, 0.5f);
    const WeaponMount* m = &bank.mounts[0];
    const double ahead[3] = {0, 0, 1000};
    const double side[3] = {1000, 0, 1000};  // 45 degrees off
    const double behind[3] = {0, 0, -1000};
    // The side point is about 0.785 rad off the axis: a half-angle of 0.5 misses it, 0.5 + 0.3 =
    // 0.8 takes it in. The last case shows that a cone widened to a right angle counts as bearing
    // even on a point straight behind.
    struct Case {
        const double* point;
        double margin;
        int bears;
    } cases[] = {
        {ahead, 0.0, 1},           {side, 0.0, 0},   {side, 0.3, 1},
        {behind, 0.0, 0},          {behind, 1.0, 0},  // 1.5 rad: still narrower than a right angle
        {behind, M_PI / 2 - 0.5, 1},                  // the widened half-angle reaches pi/2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPointInWidenedCone(me, c.point, m, c.margin), c.bears)
            << c.point[0] << "," << c.point[2] << " margin " << c.margin;
    }
    EXPECT_EQ(CanAnyMountBearOnShip(me, foe, 0.0), 1);
    bank.mounts[0].resource->flags |= kResDestroyed;
    EXPECT_EQ(CanAnyMountBearOnShip(me, foe, 0.0), 0) << "a destroyed weapon bears on nothing";
    bank.mounts[0].resource->flags &= ~kResDestroyed;

    // Cover: range + both radii + 500 must reach the centre distance of 1000.
    EXPECT_EQ(IsUnderWeaponCoverOf(foe, me, 0.0), 1);
    // At 400 the sum is 400 + 50 + 50 + 500 = 1000, which just suffices; 399 gives 999 and fails.
    // The first argument is the ship under cover, the second the one whose bank provides it.
    bank.range = 399.0f;
    EXPECT_EQ(IsUnderWeaponCoverOf(foe, me, 0.0), 0);
    bank.range = 400.0f;
    bank.shotsLeft = 0;
    EXPECT_EQ(IsUnderWeaponCoverOf(foe, me, 0.0), 0) << "no ammunition";
}

TEST_F(WeaponQueries, FirepowerAndTimeToBreak)
{
    // Group output 6 at power low; weapons full in 10 / 2 = 5 s: 1.2 a mount a second.
    WeaponBank& bank = AddBank(me, 0, 2, kBankBeam, 4000.0f);
    // The group puts out 6 at power 1 and 12 at power 2. Each mount delivers 6 / 5 = 1.2 a second,
    // so two give 2.4; using the high-power output would double that.
    SetFunction(bank.arcSystems[0], 0, 1.0f, 6.0f, 2.0f, 12.0f);
    SetCharging(bank, 10.0f, 2.0f);
    EXPECT_NEAR(ArcFirepower(me, 0), 2.4, 1e-9);
    EXPECT_EQ(ArcFirepower(me, 1), 0.0);

    Resource* aftShield = AddSystem(foe, "ShieldAft");
    aftShield->charge = 20.0f;
    foe->shieldFacings[1] = aftShield;
    foe->hull = AddSystem(foe, "Hull");
    foe->hull->efficiency = 0.8f;
    foe->hull->damageModifier = 0.02f;  // 40 points of hull
    // The shield's 20 points and the hull's 0.8 / 0.02 = 40 make 60, so this facing lasts 60 / 2.4
    // = 25 s, and the hull alone about 16.7 s. The tolerance allows for 0.8f and 0.02f being
    // inexact.
    EXPECT_NEAR(TimeToBreakFacing(me, 0, foe, 1), 60.0 / 2.4, 1e-4);
    EXPECT_NEAR(TimeToBreakFacing(me, 0, foe, 0), 40.0 / 2.4, 1e-4) << "no fore facing: the hull alone";
    EXPECT_EQ(TimeToBreakFacing(me, 4, foe, 1), 1e30) << "no arc 4";
    bank.mounts[0].resource->flags |= kResDestroyed;
    bank.mounts[1].resource->flags |= kResDestroyed;
    EXPECT_EQ(TimeToBreakFacing(me, 0, foe, 1), 1e30) << "no live mounts in the arc";
}

TEST_F(WeaponQueries, FirepowerAdvantageComparesFacingTowardEachOther)
{
    // The foe shows the ship its aft (facing 1); the foe's aft arc shoots back.
    WeaponBank& mine = AddBank(me, 0, 1, kBankBeam, 4000.0f, 0);
    SetCharging(mine, 10.0f, 2.0f);
    WeaponBank& theirs = AddBank(foe, 0, 1, kBankBeam, 4000.0f, 1);
    SetCharging(theirs, 10.0f, 2.0f);
    for (Ship* s : {me, foe}) {
        s->hull = AddSystem(s, "Hull");
        s->shieldFacings[1] = AddSystem(s, "ShieldAft");
        s->shieldFacings[1]->charge = 10.0f;
    }
    RShipAI* agent = GetShipAI(me);
    EXPECT_EQ(agent->FacingSideTowardMe(foe), 1);
    EXPECT_EQ(HasFirepowerAdvantage(agent, foe), 0) << "equal firepower, equal facings";
    foe->shieldFacings[1]->charge = 5.0f;  // the ship breaks the foe sooner
    EXPECT_EQ(IsWinningAgainst(agent, foe), 1);
    theirs.mounts[0].resource->flags |= kResDestroyed;
    // The ship now needs far longer to break this shield, but that finite time still beats the
    // endless time of a foe that cannot fire.
    foe->shieldFacings[1]->charge = 1000.0f;
    EXPECT_EQ(HasFirepowerAdvantage(agent, foe), 1) << "a foe without firepower never breaks the ship";
}

TEST_F(WeaponQueries, CanFireAtEnemySoonNeedsAnAimedWeaponOnAnEnemy)
{
    EXPECT_EQ(CanFireAtEnemySoon(me, 0x1FF), 0) << "no weapons";
    // The low five bits of the mask pick weapon classes and the next four pick arcs, so 0x1FF
    // includes the tractor's class 4. It is refused for its kind, not by the mask.
    WeaponBank& tractor = AddBank(me, 4, 1, kBankTractor, 4000.0f);
    EXPECT_EQ(CanFireAtEnemySoon(me, 0x1FF), 0) << "a tractor special weapon is not a gun";
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 4000.0f);
    EXPECT_EQ(CanFireAtEnemySoon(me, 0), 0) << "mask 0";
    EXPECT_EQ(CanFireAtEnemySoon(me, 0x1FF), 1);
    // 0x1C1 is class 0 with the aft, port and starboard bits; the fore bit, 0x20, is absent.
    EXPECT_EQ(CanFireAtEnemySoon(me, 0x1C1), 0) << "the fore arc is not asked for";
    // The class counts as ready within two frames, but the enemy choice needs a mount ready now.
    beam.mounts[0].resource->flags |= kResCharging;
    beam.mounts[0].resource->chargeRate = 1.0f;
    beam.mounts[0].resource->maxCharge = 10.0f;
    // At a rate of 1 this is only 0.01 s short of full.
    beam.mounts[0].resource->charge = 9.99f;
    EXPECT_EQ(CanFireAtEnemySoon(me, 0x1FF), 0);
    beam.mounts[0].resource->flags &= ~kResCharging;
    teamSetRelationship(1, 2, kTeamFriendly);
    EXPECT_EQ(CanFireAtEnemySoon(me, 0x1FF), 0) << "no enemy";
    (void)tractor;
}

}  // namespace

}  // namespace weaponreach_test
