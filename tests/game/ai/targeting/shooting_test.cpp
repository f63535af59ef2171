// The enemy choice and the shooting processes on ships made in code: the shooter at the origin
// looking along +z with banks at its centre, enemies placed around it.
#include "game/ai/targeting/shooting.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_weapons.h"
#include "tests/support/ai_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace shooting_test {

namespace {

using aiweapons::AddBank;
using aiweapons::AddSystem;
using aiweapons::SetCharging;

// A shot is read from the mount's aim vector: one non-zero component is enough. An aim left by an
// earlier step still counts, so a test that steps twice has to call clearAims in between.
bool fired(const WeaponMount& m)
{
    return m.aim[0] != 0.0f || m.aim[1] != 0.0f || m.aim[2] != 0.0f;
}

// Zeroes the aim of each of the bank's mounts, which fired() then reads as no shot since this
// call.
void clearAims(WeaponBank& bank)
{
    for (int i = 0; i < bank.mountCount; ++i) {
        bank.mounts[i].aim[0] = bank.mounts[i].aim[1] = bank.mounts[i].aim[2] = 0.0f;
    }
}

// Shared scene: me on team 1 at the origin and foe on team 2 at z = 1000, both of radius 50, so
// their surfaces lie 900 apart. No banks are mounted here; each test adds those it needs.
struct Shooting : ::testing::Test {
    aiworld::World world;
    Ship* me = nullptr;
    Ship* foe = nullptr;
    RShipAI* agent = nullptr;

    void SetUp() override
    {
        me = world.AddShip("Me", 1);
        foe = enemy("Foe", RVector(0, 0, 1000));
        me->radius = 50.0f;
        me->flags |= kShipVisible;
        aiworld::World::MakeEnemies(1, 2);
        agent = GetShipAI(me);
    }
    // Places a ship on team 2, which SetUp makes hostile to team 1. It is adopted with a null
    // attack point list; ShootingAtSpots later gives foe a real one.
    Ship* enemy(const char* name, const RVector& where)
    {
        Ship* s = world.AddShip(name, 2, where);
        s->radius = 50.0f;
        s->flags |= kShipVisible;
        attackInfoAdopt(s, nullptr);
        return s;
    }
    // Runs the process once for me's agent and hands back its state, so a test can move ships or
    // change flags between two steps.
    int16_t step(RProcess& p) { return aiworld::StepFor(agent, p); }
    // Wraps a weapon class mask in the cell the processes take: 0x1FF sets the nine lowest bits, 0
    // selects no class.
    static RRSVar* mask(int32_t m) { return NewIntCell(m); }
};

// The ship has no banks in this test, so RUNNING is also what a process returns when it has
// nothing to shoot with.
TEST_F(Shooting, ProcessesCarryTheirClassNames)
{
    std::unique_ptr<RProcess> processes[] = {
        std::make_unique<RShootAtEnemies>(mask(1)), std::make_unique<RShootPhaser1x>(mask(1)),
        std::make_unique<RShootPhoton1x>(mask(1)), std::make_unique<RBlindlyShoot>(mask(1)),
        std::make_unique<RShootAtWhatUserTargeted>(mask(1)),
    };
    const char* names[] = {"RShootAtEnemies", "RShootPhaser1x", "RShootPhoton1x", "RBlindlyShoot",
                           "RShootAtWhatUserTargeted"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(processes[i]->Name(), names[i]);
        EXPECT_EQ(step(*processes[i]), RProcess::RUNNING) << names[i] << ": shooting never ends a plan";
    }
}

TEST_F(Shooting, TheNearestEnemyABankBearsOnIsChosenAndTargeted)
{
    Ship* far = enemy("Far", RVector(0, 0, 2000));
    Ship* behind = enemy("Behind", RVector(0, 0, -300));
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 5000.0f);
    WeaponClassSet set{};
    // The set is filled once and reused for the choices below, since only the enemies change
    // between them, not the banks.
    GetReadyWeaponClasses(me, 0x1FF, &set);
    int can[kClassSlots] = {};
    EXPECT_EQ(ChooseEnemyToShoot(agent, set, can), foe) << "the ship behind is nearer but out of every cone";
    EXPECT_EQ(can[0], 1);
    foe->flags |= kShipCloaked;
    EXPECT_EQ(ChooseEnemyToShoot(agent, set, can), foe) << "being seen is not asked";
    // Hidden, unlike cloaked, takes foe out of the choice; the next candidate is Far at 2000,
    // still within the bank's 5000.
    foe->flags |= kShipHidden;
    EXPECT_EQ(ChooseEnemyToShoot(agent, set, can), far);
    // Foe has to be eligible again, or Twin at the same distance would win without a tie.
    foe->flags &= ~(kShipHidden | kShipCloaked);

    // Ties keep the earlier ship in the list.
    Ship* twin = enemy("Twin", RVector(0, 0, 1000));
    EXPECT_EQ(ChooseEnemyToShoot(agent, set, can), foe);
    (void)twin;
    (void)behind;

    // The process makes the same choice by itself, and within one step both stores it in
    // targetShip and fires at it.
    RShootAtEnemies shooter(mask(0x1FF));
    step(shooter);
    EXPECT_EQ(me->targetShip, foe);
    EXPECT_TRUE(fired(beam.mounts[0]));
}

// Range is measured from surface to surface: both ships' radii count, to the unit.
TEST_F(Shooting, AnEnemyIsInRangeUpToTheSurfaceDistance)
{
    AddBank(me, 0, 1, kBankBeam, 1000.0f);
    WeaponClassSet set{};
    GetReadyWeaponClasses(me, 0x1FF, &set);
    struct Case {
        float radius;
        float centre;
        bool chosen;
    } cases[] = {{50.0f, 1099.0f, true}, {50.0f, 1101.0f, false}, {400.0f, 1449.0f, true}, {400.0f, 1451.0f, false}};
    for (const Case& c : cases) {
        foe->radius = c.radius;
        foe->model->position.z = c.centre;
        // Cleared for each case, so that a 1 from the case before cannot pass for a result of this
        // one.
        int can[kClassSlots] = {};
        EXPECT_EQ(ChooseEnemyToShoot(agent, set, can), c.chosen ? foe : nullptr) << c.radius << " at " << c.centre;
        EXPECT_EQ(can[0], c.chosen ? 1 : 0);
    }
    // A ship of the own team in reach is never chosen.
    world.AddShip("Friend", 1, RVector(0, 0, 500));
    // Foe still stands at 1451, just out of range, so the friend is the only ship within reach and
    // only its team can rule it out.
    int can[kClassSlots] = {};
    EXPECT_EQ(ChooseEnemyToShoot(agent, set, can), nullptr);
}

TEST_F(Shooting, ChargingClassesLeaveTheTargetAlone)
{
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 5000.0f);
    // The charging flag sits on the mount's resource. With its only class not ready, the process
    // must not even set a target, though foe is in range and ahead.
    beam.mounts[0].resource->flags |= kResCharging;
    RShootAtEnemies shooter(mask(0x1FF));
    step(shooter);
    EXPECT_EQ(me->targetShip, nullptr);
    EXPECT_FALSE(fired(beam.mounts[0]));
    RShootAtEnemies none(mask(0));
    // The weapon is made ready again first, so that the empty mask alone accounts for the idle
    // step.
    beam.mounts[0].resource->flags &= ~kResCharging;
    step(none);
    EXPECT_EQ(me->targetShip, nullptr) << "mask 0 does nothing";
}

TEST_F(Shooting, ATractorIsNeverFiredAndARunningGDDSHoldsTheMiddleClasses)
{
    WeaponBank& tractor = AddBank(me, 4, 1, kBankTractor, 5000.0f);
    RShootAtEnemies shooter(mask(0x1FF));
    step(shooter);
    EXPECT_FALSE(fired(tractor.mounts[0]));
    EXPECT_EQ(me->targetShip, nullptr) << "a tractor beyond the maximum tractor range makes no candidate";

    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 5000.0f);
    WeaponBank& torpedo = AddBank(me, 1, 1, kBankProjectile, 5000.0f);
    // Assigned rather than or-ed in, so the same bank stops being a tractor and becomes the GDDS;
    // it is not running yet, so the torpedo may still fire.
    tractor.flags = kBankGDDS;
    step(shooter);
    EXPECT_TRUE(fired(beam.mounts[0]));
    EXPECT_TRUE(fired(torpedo.mounts[0]));
    EXPECT_FALSE(fired(tractor.mounts[0])) << "the GDDS is not aimed like a gun";

    // The step before left both aims set; without clearing them the checks below would read old
    // shots.
    clearAims(beam);
    clearAims(torpedo);
    // Engaging the mount's resource is what makes IsGDDSOn report 1. The torpedo in class 1 is
    // then held back while the beam in class 0 still fires.
    tractor.mounts[0].resource->flags |= kWeaponEngaged;
    EXPECT_EQ(IsGDDSOn(me), 1);
    step(shooter);
    EXPECT_TRUE(fired(beam.mounts[0]));
    EXPECT_FALSE(fired(torpedo.mounts[0])) << "no middle class while the GDDS runs";
}

// Calls the veto directly with one condition changed at a time. The range is 1000, so the bands
// end at surface distances of 350 and 750: centres at 900, 500 and 400 give 800, 400 and 300,
// which is beyond, between and close.
TEST_F(Shooting, ADissipatingSlowTorpedoIsHeldByDistanceBand)
{
    WeaponBank& torpedo = AddBank(me, 1, 1, kBankProjectile | kWeaponDissipating, 1000.0f, 0, 0.6f);
    SetCharging(torpedo, 100.0f, 2.0f);  // 50 s to charge
    const WeaponMount* m = &torpedo.mounts[0];
    me->model->localVelocity.z = 100.0f;  // closing on the foe ahead
    struct Case {
        double z;        // the foe's centre; the surface distance is z - 100
        double spotX;    // the spot's offset across
        float speed;     // the ship's forward speed
        int veto;
        const char* why;
    } cases[] = {
        {900.0, 0.0, 100.0f, 1, "beyond 75 % of the range"},
        {500.0, 0.0, 100.0f, 0, "between 35 % and 75 %"},
        {400.0, 0.0, 100.0f, 1, "close, closing, spot mid-cone"},
        {400.0, 0.0, -100.0f, 0, "close but opening"},
        {400.0, 200.0, 100.0f, 0, "close, the spot off the middle of the cone"},
    };
    for (const Case& c : cases) {
        foe->model->position.z = static_cast<float>(c.z);
        me->model->localVelocity.z = c.speed;
        // The spot is given apart from the foe's centre: 200 across at 400 ahead is about 0.46 rad
        // off the axis, enough to lift the veto on a cone of 0.6.
        const double spot[3] = {c.spotX, 0.0, c.z};
        EXPECT_EQ(VetoDissipatingShot(me, m, foe, spot), c.veto) << c.why;
    }
    const double spot[3] = {0.0, 0.0, 400.0};
    // The loop leaves foe at 400 and the ship closing at 100, and this spot is dead ahead: the
    // third case again, which was vetoed. Only the narrower arc differs.
    torpedo.mounts[0].arc = 0.3f;
    EXPECT_EQ(VetoDissipatingShot(me, m, foe, spot), 0) << "a narrow cone is never held close in";
    torpedo.mounts[0].arc = 0.6f;
    // The arc is back at 0.6, so the charge time alone decides: 10 / 2 = 5 s instead of 50 s.
    SetCharging(torpedo, 10.0f, 2.0f);
    EXPECT_EQ(VetoDissipatingShot(me, m, foe, spot), 0) << "a quick weapon is never held";
}

TEST_F(Shooting, SingleShotProcessesStopAfterOneAcceptedShot)
{
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 5000.0f);
    // About 87 degrees off the nose. The step finds no shot, and that must not use up the single
    // one the process has.
    foe->model->position = Vec3{2000, 0, 100};  // outside the cone
    RShootPhaser1x phaser(mask(0x1FF));
    step(phaser);
    EXPECT_FALSE(fired(beam.mounts[0]));
    foe->model->position = Vec3{0, 0, 1000};
    step(phaser);
    EXPECT_TRUE(fired(beam.mounts[0])) << "it kept trying";
    EXPECT_EQ(me->targetShip, foe);
    // Foe stays in the cone and the beam stays ready, so an aim still zero after the next step
    // shows that the process itself has stopped.
    clearAims(beam);
    EXPECT_EQ(step(phaser), RProcess::RUNNING);
    EXPECT_FALSE(fired(beam.mounts[0])) << "idle once a shot was accepted";

    WeaponBank& torpedo = AddBank(me, 2, 1, kBankProjectile, 5000.0f);
    // Each process keeps its own count: the phaser process being spent does not stop this one from
    // taking its shot.
    RShootPhoton1x photon(mask(0x1FF));
    step(photon);
    EXPECT_TRUE(fired(torpedo.mounts[0]));
    clearAims(torpedo);
    step(photon);
    EXPECT_FALSE(fired(torpedo.mounts[0]));
}

// Both banks reach 10000, so range never holds the torpedo back. The limit runs between centres
// and includes 3000 itself: at 3001 the surfaces are only 2901 apart, yet the torpedo stays
// silent.
TEST_F(Shooting, TheUserTargetedShooterKeepsMiddleClassesWithin3000)
{
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 10000.0f);
    WeaponBank& torpedo = AddBank(me, 1, 1, kBankProjectile, 10000.0f);
    RShootAtWhatUserTargeted shooter(mask(0x1FF));
    step(shooter);
    EXPECT_FALSE(fired(beam.mounts[0])) << "no target set";
    // This process does not pick an enemy: foe was in range and ahead in the step before, and
    // nothing fired until a target was set.
    shipSetTarget(me, foe, kTargetShip);
    foe->model->position.z = 3001.0f;
    step(shooter);
    EXPECT_TRUE(fired(beam.mounts[0]));
    EXPECT_FALSE(fired(torpedo.mounts[0])) << "3001 units away";
    foe->model->position.z = 3000.0f;
    step(shooter);
    EXPECT_TRUE(fired(torpedo.mounts[0]));
}

TEST_F(Shooting, BlindShotsGoAlongTheMounts)
{
    // The last argument gives a mount that faces aft, while the enemy is ahead. An aim of -1 along
    // z can therefore only come from the mount, not from a target.
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 5000.0f, 1);
    RBlindlyShoot shooter(mask(0x1FF));
    step(shooter);
    EXPECT_TRUE(fired(beam.mounts[0]));
    EXPECT_FLOAT_EQ(beam.mounts[0].aim[2], -1.0f) << "the aft mount's own direction";
}

// A target type with one attack point of two entries on the Hull and a plating below it.
struct ShootingAtSpots : Shooting {
    // One model part with one polygon serves both systems. It belongs to the fixture, and the
    // systems only point to it.
    Object3D part{};
    Polygon polygon{};
    Resource* hull = nullptr;
    Resource* plating = nullptr;
    RTargetInfo* first = nullptr;

    void SetUp() override
    {
        // Has to come first, because it creates the foe that everything below is attached to.
        Shooting::SetUp();
        part.polygons = &polygon;
        part.polygonCount = 1;
        part.parent = foe->model;
        hull = aiweapons::LocatedSystem(foe, "Hull", &part);
        plating = aiweapons::LocatedSystem(foe, "Plating", &part);
        resourceAddSubresource(hull, plating);
        foe->resources = static_cast<Resource**>(std::calloc(1, sizeof(Resource*)));
        // Only the hull is listed on the ship; the plating is reached through it as its
        // subresource.
        foe->resources[0] = hull;
        foe->resourceCount = 1;
        foe->hull = hull;
        auto* point = new AttackInfo;
        point->position[2] = -3000;
        // An entry is a path of indices from the ship's resources: {0, 0} leads to the plating
        // under the hull, while {0, -1} stops at the hull.
        aiweapons::AddEntry(point, {0, 0});
        first = aiweapons::AddEntry(point, {0, -1});  // the head of the list
        // Foe already adopted a null list in enemy(), so the lists are emptied before the real
        // point is adopted.
        FreeAllAttackInfoLists();
        attackInfoAdopt(foe, point);
    }
    void TearDown() override
    {
        // The part is a member of this derived fixture and is destroyed before the world in the
        // base. Unhooking it here keeps the systems from pointing at a dead object during the
        // world's cleanup.
        hull->modelParts[0].object = nullptr;
        plating->modelParts[0].object = nullptr;
    }
};

TEST_F(ShootingAtSpots, EntriesThatAllScoreZeroAimAtTheFirst)
{
    // With both systems destroyed neither entry earns a score. The shooter must still settle on a
    // spot and fire rather than drop the target.
    hull->flags |= kResDestroyed;
    plating->flags |= kResDestroyed;
    WeaponBank& beam = AddBank(me, 0, 1, kBankBeam, 5000.0f);
    RShootAtEnemies shooter(mask(0x1FF));
    step(shooter);
    EXPECT_EQ(me->subtarget, hull) << "the first entry's system";
    EXPECT_TRUE(fired(beam.mounts[0]));
}

}  // namespace

namespace {

// The waiting ship at the origin, facing +z; A = 1000, B = 500.
struct EnemyChoice : Shooting {
    std::unique_ptr<FindEnemyTarget> finder;

    void SetUp() override
    {
        Shooting::SetUp();
        foe->model->position = Vec3{0, 0, 20000};  // far off: outside the cube, inside a slab
        finder = std::make_unique<FindEnemyTarget>(NewDoubleCell(1000.0), NewDoubleCell(500.0), NewIntCell(0));
    }
};

TEST_F(EnemyChoice, NothingInTheCubeKeepsWatching)
{
    EXPECT_STREQ(finder->Name(), "FindEnemyTarget");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(step(*finder), RProcess::RUNNING);
    }
    EXPECT_EQ(agent->target, nullptr);
    // Each coordinate is below B = 500, though the distance is about 864: the trigger is a cube,
    // not a sphere. The same finder succeeds after three idle steps, so waiting does not wear it
    // out.
    foe->model->position = Vec3{499, -499, 499};
    EXPECT_EQ(step(*finder), RProcess::SUCCEEDED);
    EXPECT_EQ(agent->target, foe);
}

TEST_F(EnemyChoice, ScoringStartsAtTheFirstEnemyInsideTheCube)
{
    // The head enemy, straight ahead at 600, would outscore the one in the cube's corner, but it
    // lies outside the cube and before the trigger in the list.
    foe->model->position = Vec3{0, 0, 600};
    // About 849 away, farther than the head enemy at 600, but inside the cube on all three axes.
    Ship* corner = enemy("Corner", RVector(490, 490, 490));
    Ship* far = enemy("Far", RVector(5000, 0, 50000));  // in the y slab: scored, but far
    EXPECT_EQ(step(*finder), RProcess::SUCCEEDED);
    EXPECT_EQ(agent->target, corner);
    (void)far;
}

// Both ships stand well inside the cube and foe is far outside it, so RUNNING means that each of
// the two was passed over.
TEST_F(EnemyChoice, FriendsAndHiddenShipsDoNotTrigger)
{
    Ship* friendShip = world.AddShip("Friend", 1, RVector(0, 0, 100));
    Ship* hidden = enemy("Hidden", RVector(0, 0, 200));
    // The ship is ruled out by the hulk bit in flags2, not by the kShipHidden bit in flags that
    // the shooting tests use.
    hidden->flags2 |= kShip2Hulk;
    EXPECT_EQ(step(*finder), RProcess::RUNNING);
    (void)friendShip;
}

}  // namespace

}  // namespace shooting_test
