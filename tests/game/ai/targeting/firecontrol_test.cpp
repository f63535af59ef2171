/*
 * Follows a fire request from its class mask to a single mount's shot: which classes are ready,
 * which mount and spot are chosen, where the shot is aimed, and when it is refused or leaves
 * blind. The ships and their weapon banks are built in code, so each test controls ranges, cones,
 * charge and ammunition exactly. Shots are read back from the mounts themselves: a mount's aim is
 * all zero until it fires and keeps the last shot afterwards, so a test that fires one mount
 * repeatedly must clear it. A second fixture gives the target attack points with known spots, for
 * the tests of choice and scoring.
 */
#include "game/ai/targeting/firecontrol.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/barrelfire.h"
#include "game/ai/targeting/mountchoice.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/targetvalues.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_weapons.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// 30 degrees each side of a mount's axis, a cosine of about 0.866. The default target lies
// straight along the fore axis, at a cosine of 1.
constexpr float kHalfAngle = static_cast<float>(M_PI / 6);

// Two ships of the AI world: the shooter at the origin looking along +z and, 1000 units ahead,
// its target. Banks are made in code: each with fore and aft groups and mounts at the shooter's
// centre, beams by default, all on and charged.
struct FireControl : ::testing::Test {
    aiworld::World world;
    Ship* me = nullptr;
    Ship* foe = nullptr;

    void SetUp() override
    {
        // Different teams alone don't make the two ships enemies: a test that needs hostility
        // calls MakeEnemies itself.
        me = world.AddShip("Me", 1);
        foe = world.AddShip("Foe", 2, RVector(0, 0, 1000));
        // Firing is refused for a shooter without this flag, so it is set here for every test.
        me->flags |= kShipVisible;
        // Room for one system per bank. addBank fills the slots in call order and checks no bound,
        // so a test must not add more than kShipWeaponBanks banks.
        me->resources = static_cast<Resource**>(std::calloc(kShipWeaponBanks, sizeof(Resource*)));
    }
    // A bank with count mounts in the arc (0 fore, 1 aft) firing along axis z sign.
    WeaponBank& addBank(int b, int count, uint32_t kind = kBankBeam, float range = 5000.0f, int arc = 0)
    {
        // Builds the tree that the firing code walks: the bank's system, under it the two arc
        // groups, and under one group a resource for each mount. The reference returned points
        // into the ship's own banks, so it still holds after further banks are added.
        Resource* system = resourceNew("Bank", 0, 0.0f, 1.0f, nullptr, nullptr);
        system->ship = me;
        me->resources[me->resourceCount++] = system;
        me->weaponBanks[b] = system;
        WeaponBank& bank = me->banks[b];
        bank.ship = me;
        bank.flags = kind;
        bank.range = range;
        bank.maxSpeed = 5000.0f;
        // Only a plain beam gets no initial speed; a tractor bank gets 500 just as a projectile
        // bank does.
        bank.initialSpeed = kind == kBankBeam ? 0.0f : 500.0f;
        bank.pulseDuration = 2000;
        // The largest 32-bit int, so ammunition never runs out unless a test sets shotsLeft to 0.
        bank.shotsLeft = bank.shotsMax = 2147483647;
        // Both groups exist whichever arc is asked for; only the chosen one receives weapons, and
        // the other stays empty.
        for (int a = 0; a < 2; ++a) {
            Resource* group = resourceNew(a == 0 ? "Fore" : "Aft", 0, 0.0f, 1.0f, nullptr, nullptr);
            group->ship = me;
            group->flags = kResOnline | kResOperational;
            resourceAddSubresource(system, group);
            bank.arcSystems[a] = group;
        }
        // Zeroed memory matters: fired() takes an aim of all zeros to mean that the mount has not
        // shot.
        bank.mounts = static_cast<WeaponMount*>(std::calloc(static_cast<size_t>(count), sizeof(WeaponMount)));
        bank.mountCount = count;
        for (int i = 0; i < count; ++i) {
            Resource* weapon = resourceNew("Gun", 0, 0.0f, 1.0f, nullptr, nullptr);
            weapon->ship = me;
            weapon->flags = kResOnline | kResOperational;
            resourceAddSubresource(bank.arcSystems[arc], weapon);
            WeaponMount& m = bank.mounts[i];
            // An aft mount points along -z, so a target ahead is at a cosine of -1, far outside
            // its cone.
            m.axis[2] = arc == 0 ? 1.0f : -1.0f;
            m.arc = kHalfAngle;
            // The cosine is stored beside the angle, so the two must be changed together whenever
            // a test reshapes a cone.
            m.arcCos = std::cos(kHalfAngle);
            m.resource = weapon;
            m.bank = &bank;
            m.index = i;
        }
        return bank;
    }
    // A shot's direction has length 1 and so can't be all zero, which lets the aim double as the
    // fired mark. Nothing here clears it again.
    static bool fired(const WeaponMount& m) { return m.aim[0] != 0.0f || m.aim[1] != 0.0f || m.aim[2] != 0.0f; }
    void target(Ship* other) { shipSetTarget(me, other, 1); }
};

TEST_F(FireControl, ReadinessFollowsRequestsArcsAndAmmunition)
{
    addBank(0, 2);
    addBank(1, 1, kBankProjectile);
    addBank(4, 1, kBankTractor, 5000.0f, 1);
    WeaponClassSet set{};
    // The mask holds a bit for each class plus 0x20 for the fore arc: 0x37 is 0x20 with classes 0,
    // 1, 2 and 4. Each class gets its own mask back, 0x20 plus its bit, so class 4 becomes 0x20 +
    // 0x10 = 0x30.
    EXPECT_EQ(GetReadyWeaponClasses(me, 0x37, &set), 1);
    EXPECT_EQ(set.mask[0], 0x21u);
    EXPECT_EQ(set.mask[1], 0x22u);
    EXPECT_EQ(set.mask[4], 0x30u);
    EXPECT_EQ(set.ready[0], 1);
    EXPECT_EQ(set.ready[1], 1);
    EXPECT_EQ(set.ready[4], 0) << "the special mount lies aft";
    me->banks[1].shotsLeft = 0;
    GetReadyWeaponClasses(me, 0x22, &set);
    EXPECT_EQ(set.ready[1], 0) << "no ammunition: never ready";
    me->banks[0].mounts[0].resource->flags |= kResCharging;
    me->banks[0].mounts[1].resource->flags |= kResCharging;
    // With both mounts charging no class is ready and the call returns 0, yet the class is still
    // marked as requested: the caller can tell "asked for but not ready" from "not asked for".
    EXPECT_EQ(GetReadyWeaponClasses(me, 0x21, &set), 0);
    EXPECT_EQ(set.requested[0], 1);
}

TEST_F(FireControl, WithoutTargetTheFirstAcceptingMountFiresAlongItself)
{
    WeaponBank& bank = addBank(0, 2);
    // With no target there is no spot to choose a mount by, so mounts are tried in index order and
    // the first that accepts ends the search.
    FireWeaponClasses(me, 0x21);
    EXPECT_TRUE(fired(bank.mounts[0]));
    EXPECT_FLOAT_EQ(bank.mounts[0].aim[2], 1.0f);
    // Bit 0 of a mount's flags marks a shot that has a direction but no end point; while it is
    // set, the mount's target must not be relied on.
    EXPECT_NE(bank.mounts[0].flags & 1u, 0u) << "no end point";
    EXPECT_FALSE(fired(bank.mounts[1]));
}

TEST_F(FireControl, AllNeverFiresHeavy2)
{
    addBank(0, 1);
    WeaponBank& heavy2 = addBank(3, 1, kBankProjectile);
    // 0x37 leaves bit 3 (0x08) clear, so bank 3 is never requested although its mount is charged
    // and bears.
    FireWeaponClasses(me, 0x37);
    EXPECT_TRUE(fired(me->banks[0].mounts[0]));
    EXPECT_FALSE(fired(heavy2.mounts[0]));
}

TEST_F(FireControl, ATargetWithoutAttackPointsIsShotAtItsCentre)
{
    WeaponBank& bank = addBank(0, 1);
    target(foe);
    ASSERT_EQ(foe->attackPoints, nullptr);
    FireWeaponClasses(me, 0x21);
    ASSERT_TRUE(fired(bank.mounts[0]));
    EXPECT_EQ(bank.mounts[0].flags & 1u, 0u) << "aimed: an end point";
    EXPECT_NEAR(bank.mounts[0].target[2], 1000.0f, 10.0f);
    // The aim carries a small random error, so the sideways bound is wide: an error of 0.04 in a
    // component moves the end by about 40 units over 1000. The depth barely changes with such an
    // error, hence the tighter 10 above.
    EXPECT_NEAR(bank.mounts[0].target[0], 0.0f, 100.0f);
    EXPECT_NE(GetShipAI(me), nullptr) << "the first shot gives the shooter an agent";
}

TEST_F(FireControl, BeyondRangeOneMountFiresBlind)
{
    // A range of 500 against a target at 1000: the aimed shot is out of reach, and the class falls
    // back to the blind shot, again from one mount only.
    WeaponBank& bank = addBank(0, 2, kBankBeam, 500.0f);
    target(foe);
    FireWeaponClasses(me, 0x21);
    EXPECT_TRUE(fired(bank.mounts[0]));
    EXPECT_NE(bank.mounts[0].flags & 1u, 0u) << "along its own direction";
    EXPECT_FALSE(fired(bank.mounts[1]));
}

TEST_F(FireControl, ATractorOutOfRangeFiresNothingAndAnObjectTargetHoldsFire)
{
    // The same distances as for a beam that would fire blind, but a tractor has no such fallback.
    WeaponBank& tractor = addBank(4, 1, kBankTractor, 500.0f);
    target(foe);
    FireWeaponClasses(me, 0x30);
    EXPECT_FALSE(fired(tractor.mounts[0]));

    WeaponBank& bank = addBank(0, 1);
    // A target object that is not a ship differs from no target at all: with nothing targeted this
    // beam would fire along its axis, while here it holds.
    me->targetShip = nullptr;
    me->target = foe->model;
    me->targetKind = 2;
    FireWeaponClasses(me, 0x21);
    EXPECT_FALSE(fired(bank.mounts[0]));
}

TEST_F(FireControl, AManualBankIsBarrelFiredAlongTheAimLine)
{
    // The range of 800 falls short of the target at 1000, yet the shot below still gets its end
    // point on the target.
    WeaponBank& bank = addBank(0, 1, kBankBeam, 800.0f);
    shipSetBankManualFire(me, 0, 1);
    me->aiming[2] = 1.0f;
    target(foe);
    FireWeaponClasses(me, 0x21);
    ASSERT_TRUE(fired(bank.mounts[0]));
    EXPECT_NEAR(bank.mounts[0].aim[2], 1.0f, 1e-5);
    EXPECT_NEAR(bank.mounts[0].target[2], 1000.0f, 1.0f) << "WhereToAim's point on the target";

    // Aiming behind the cone: the shot leaves along the cone's nearest edge.
    WeaponBank& aft = addBank(1, 1, kBankBeam, 800.0f);
    // This bank faces fore despite the variable's name. The aim line (1, 0, -1) is 135 degrees
    // from its axis and the cone allows 30, so the shot turns only as far as the edge on that
    // side, about (0.5, 0, 0.866). The target is cleared so that the aim line alone decides.
    shipSetBankManualFire(me, 1, 1);
    me->aiming[0] = 1.0f;
    me->aiming[2] = -1.0f;
    me->targetShip = nullptr;
    FireWeaponClasses(me, 0x22);
    ASSERT_TRUE(fired(aft.mounts[0]));
    const float* a = aft.mounts[0].aim;
    EXPECT_NEAR(a[2], std::cos(kHalfAngle), 1e-4);
    EXPECT_GT(a[0], 0.0f);
}

TEST_F(FireControl, TheKeysPickTheGunneryArc)
{
    const struct {
        float x, z;
        uint32_t arc;
    } cases[] = {{0, 1, kArcFore}, {0.2f, -1, kArcAft}, {1, 1, kArcStarboard}, {1, 0.5f, kArcStarboard}, {-2, 1, kArcPort}};
    // The larger of |x| and |z| decides between side and fore or aft, and its sign picks which.
    // The tie at (1, 1) goes to the side arc, and (-2, 1) is port because 2 > 1.
    for (const auto& c : cases) {
        const float aim[3] = {c.x, 0.0f, c.z};
        EXPECT_EQ(shipGunneryArcOf(aim), c.arc) << c.x << "," << c.z;
    }
    WeaponBank& aft = addBank(0, 1, kBankBeam, 5000.0f, 1);
    me->aiming[2] = -1.0f;
    // The request carries the fore bit in both calls, yet the second fires the aft mount: the arc
    // comes from the gunnery view and the aim line, not from the mask handed in.
    shipFireInGunneryArc(me, 0x21);
    EXPECT_FALSE(fired(aft.mounts[0])) << "view not attached: fore";
    me->flags2 |= kShip2GunneryView;
    shipFireInGunneryArc(me, 0x21);
    EXPECT_TRUE(fired(aft.mounts[0]));
}

TEST_F(FireControl, AimingRefusalsAndTheAimLine)
{
    WeaponBank& bank = addBank(0, 1);
    testdebug::text.clear();
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    float aim[3] = {};
    double travel = 0.0;
    int steps = -1;
    int index = -1;
    // 0x3 names classes 0 and 1 together; the call accepts one class, so it refuses and prints the
    // message checked next.
    EXPECT_EQ(WhereToAim(me, 0x3, aim, &travel, &steps, &index), 0);
    EXPECT_NE(testdebug::text.find("Error: WhereToAim given more than one weapon type at a time!\n"),
              std::string::npos);
    debug_set_output(saved);

    me->aiming[0] = 1.0f;
    // A return of 0 still fills in aim: the point 5000 units out along the aim line, with no lead
    // steps. Callers get a usable line even without a target.
    EXPECT_EQ(WhereToAim(me, 0x21, aim, &travel, &steps, &index), 0) << "no target";
    EXPECT_FLOAT_EQ(aim[0], 5000.0f);
    EXPECT_EQ(steps, 0);

    // A point at the mount itself has no direction: refused, nothing fired.
    const double atMount[3] = {0.0, 0.0, 0.0};
    // The spot coincides with the mount, so the difference between them has length 0 and can't be
    // made into a unit direction.
    EXPECT_EQ(FireMountAtTarget(me, &bank.mounts[0], foe, atMount, 0, 0), 0);
    EXPECT_FALSE(fired(bank.mounts[0]));
    // An invisible shooter never fires.
    me->flags &= ~static_cast<uint32_t>(kShipVisible);
    const double ahead[3] = {0.0, 0.0, 1000.0};
    // The point lies dead ahead inside the cone, so the cleared visible flag is the only ground
    // for refusal.
    EXPECT_EQ(FireMountAtTarget(me, &bank.mounts[0], foe, ahead, 0, 0), 0);
}

TEST(ProjectileSolution, TheShotSweepsThroughTheAimedPoint)
{
    const double S[3] = {0.0, 0.0, 5.0};
    const double still[3] = {0.0, 0.0, 0.0};
    double d[3];
    ASSERT_EQ(SolveProjectileDirection(S, still, still, 10.0, 0.0, d), 1);
    EXPECT_NEAR(d[2], 1.0, 1e-9) << "a still origin aims straight";

    const double moved[3] = {1.0, 0.0, 0.0};
    // With the origin displaced sideways the answer is no longer simply S normalised, so it is
    // judged by its properties instead: a perfect sweep score of 1 and unit length.
    ASSERT_EQ(SolveProjectileDirection(S, moved, still, 10.0, 2.0, d), 1);
    EXPECT_NEAR(ScoreSweep(S, moved, still, 10.0, 2.0, d), 1.0, 1e-9);
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0, 1e-9);

    const double far[3] = {0.0, 0.0, 1000.0};
    EXPECT_EQ(SolveProjectileDirection(far, moved, still, 0.0, 0.0, d), 0) << "no sweep reaches";
    // Nothing moves and both distances are 1, so the sweep shrinks to a single point. That case is
    // defined to score exactly 1, hence the comparison without a tolerance.
    EXPECT_EQ(ScoreSweep(S, still, still, 1.0, 1.0, d), 1.0) << "both ends equal";
}

TEST_F(FireControl, ABarrelProjectileThatNeverMovesKeepsItsFirstDirection)
{
    WeaponBank& bank = addBank(1, 1, kBankProjectile);
    // addBank gives projectiles speed, so both values have to be zeroed to get a shot that never
    // moves.
    bank.initialSpeed = 0.0f;
    bank.maxSpeed = 0.0f;
    const double q[3] = {0.0, 300.0, 400.0};
    double d[3];
    double seconds = -1.0;
    // The point is 500 from the mount (300, 400, 500), which gives the direction (0, 0.6, 0.8).
    // The time starts at -1 so that the 0 checked below must have been written by the call.
    ComputeBarrelProjectileShot(me, &bank.mounts[0], q, d, &seconds);
    EXPECT_EQ(seconds, 0.0);
    EXPECT_NEAR(d[1], 0.6, 1e-9);
    EXPECT_NEAR(d[2], 0.8, 1e-9);
}

}  // namespace

namespace {

// The target carries a Hull spot at its centre and, on a Hull child, a spot 600 units to its
// starboard. Its nearest attack point (toward the shooter) holds the centre spot, the far one the
// side spot.
struct MountAndSpot : FireControl {
    Object3D centrePart{};
    Object3D sidePart{};
    Polygon centrePolygon{};
    Polygon sidePolygon{};
    Resource* hull = nullptr;
    Resource* side = nullptr;
    RTargetInfo* centreEntry = nullptr;
    RTargetInfo* sideEntry = nullptr;

    void SetUp() override
    {
        FireControl::SetUp();
        // One polygon for each part is enough, as both spots refer to polygon 0 of their part.
        centrePart.polygons = &centrePolygon;
        centrePart.polygonCount = 1;
        sidePart.polygons = &sidePolygon;
        sidePart.polygonCount = 1;
        // Parented to the target's model, the parts move with it: the centre spot lies at (0, 0,
        // 1000) in the world and the side spot at (600, 0, 1000).
        centrePart.parent = foe->model;
        sidePart.parent = foe->model;
        sidePart.position = Vec3{600, 0, 0};
        hull = aiweapons::LocatedSystem(foe, "Hull", &centrePart);
        side = aiweapons::LocatedSystem(foe, "Plating", &sidePart);
        // The plating hangs under the Hull, so an entry's path {0, -1} stops at top system 0, the
        // Hull, and {0, 0} goes on to its first child, the plating.
        resourceAddSubresource(hull, side);
        foe->resources = static_cast<Resource**>(std::calloc(1, sizeof(Resource*)));
        foe->resources[0] = hull;
        foe->resourceCount = 1;
        foe->hull = hull;
        auto* near = new AttackInfo;
        auto* far = new AttackInfo;
        // Relative to the target the shooter stands at z = -1000, so this point is 2000 from it
        // and the other 4000.
        near->position[2] = -3000;
        far->position[2] = 3000;
        near->next = far;
        centreEntry = aiweapons::AddEntry(near, {0, -1});
        sideEntry = aiweapons::AddEntry(far, {0, 0});
        // Adopting the head hands over both points, as the second hangs on its next pointer; the
        // fixture doesn't delete them.
        attackInfoAdopt(foe, near);
        // Mount 0 holds the centre spot at a cosine of 0.8 and misses the side; mount 1 points
        // straight at the side spot and misses the centre.
        WeaponBank& bank = addBank(0, 2);
        // A 40 degree cone needs a cosine of at least 0.766. The centre spot gives 0.8 and is
        // held; the side spot, in direction (0.514, 0, 0.857), gives about 0.38 and is missed.
        setAxis(bank.mounts[0], RVector(-0.6, 0, 0.8), 40);
        // The side spot is at a cosine of 1. The centre is about 31 degrees off this axis, well
        // outside the 10 allowed.
        setAxis(bank.mounts[1], RVector::Normalized(RVector(600, 0, 1000)), 10);
        target(foe);
    }
    static void setAxis(WeaponMount& m, const RVector& axis, double degrees)
    {
        m.axis[0] = static_cast<float>(axis.x);
        m.axis[1] = static_cast<float>(axis.y);
        m.axis[2] = static_cast<float>(axis.z);
        m.arc = static_cast<float>(degrees * M_PI / 180);
        m.arcCos = std::cos(m.arc);
    }
    // The parts are members of this fixture and are destroyed before the world in the base, so the
    // systems must let go of them here.
    void TearDown() override
    {
        // The parts belong to the fixture; the systems go with the ship.
        hull->modelParts[0].object = nullptr;
        side->modelParts[0].object = nullptr;
    }
    // Readiness is worked out afresh on each call, so a test may change the subtarget or a flag
    // and simply choose again.
    MountSpotChoice choose()
    {
        WeaponClassSet set{};
        GetReadyWeaponClasses(me, 0x21, &set);
        MountSpotChoice choice{};
        ChooseMountsAndSpots(me, foe, set, &choice);
        return choice;
    }
};

TEST_F(MountAndSpot, TheNearestAttackPointWinsOverABetterConeElsewhere)
{
    MountSpotChoice choice = choose();
    // Mount 1 would hold the side spot at a perfect cosine of 1 against 0.8 here, but the nearness
    // of the attack point is weighed before the fit of the cone.
    EXPECT_EQ(choice.mount[0], &me->banks[0].mounts[0]);
    EXPECT_EQ(choice.entry[0], centreEntry);

    // The side system as subtarget: only the far point's spot is eligible, and mount 1 reaches it.
    me->subtarget = side;
    choice = choose();
    EXPECT_EQ(choice.mount[0], &me->banks[0].mounts[1]);
    EXPECT_EQ(choice.entry[0], sideEntry);

    // A destroyed subtarget gives way to the Hull, and so does a target that is not the current one.
    side->flags |= kResDestroyed;
    // me->subtarget still names the plating throughout: the destroyed flag is read on each call,
    // so clearing it makes the plating the choice again.
    EXPECT_EQ(ChoiceSubtarget(me, foe), hull);
    side->flags &= ~kResDestroyed;
    EXPECT_EQ(ChoiceSubtarget(me, foe), side);
    me->targetShip = nullptr;
    EXPECT_EQ(ChoiceSubtarget(me, foe), hull);
}

}  // namespace

namespace {

TEST_F(MountAndSpot, EntryScoresWeighShieldsDamageAndThePreferredSystem)
{
    // Gives the Hull and the plating under it the same value, 2, so later differences in score
    // come from damage, shields and preference. An undamaged, unshielded entry of value 2 scores
    // 3.
    SetTargetValueTree(hull, 2.0f);
    RShipAI* agent = GetShipAI(me);
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, centreEntry), 3.0);
    hull->efficiency = 0.5f;
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, centreEntry), 3.6) << "half damaged: 1.2 times";
    hull->efficiency = 1.0f;

    // The shooter lies behind the target, so the target's aft facing is the one that counts.
    Resource* shield = resourceNew("ShieldAft", 0, 0.0f, 1.0f, nullptr, nullptr);
    shield->flags |= kResOn;
    shield->output = 1.0f;
    // The slot decides which side a shield covers, not the resource's name: slot 0 is the fore
    // facing, away from the shooter, and slot 1 the aft one.
    foe->shieldFacings[0] = shield;
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, centreEntry), 3.0) << "a shield on the far side counts for nothing";
    foe->shieldFacings[0] = nullptr;
    foe->shieldFacings[1] = shield;
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, centreEntry), 1.5) << "a full shield halves it";
    // Unhooked before it is freed, so the ship never holds a pointer to a dead shield.
    foe->shieldFacings[1] = nullptr;
    resourceFree(shield);

    // Written in lower case on purpose: the system is named "Plating", so the match must ignore
    // case.
    std::snprintf(agent->preferredChoice, sizeof agent->preferredChoice, "plating");
    // Ten times the plain score of 3 for the preferred system. With the exclusive flag the result
    // is no longer a product: 1000 for that system and 0 for others.
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, sideEntry), 30.0);
    agent->flags |= RShipAI::kExclusiveTarget;
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, sideEntry), 1000.0);
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, centreEntry), 0.0) << "only the preferred system";
    agent->flags &= ~RShipAI::kExclusiveTarget;
    hull->flags |= kResDestroyed;
    EXPECT_DOUBLE_EQ(ScoreTargetEntry(agent, foe, centreEntry), 0.0);
    hull->flags &= ~kResDestroyed;
}

TEST_F(MountAndSpot, TheAttackPointsOwnChoiceFavoursTheHullAndSkipsWhatIsGone)
{
    SetTargetValueTree(hull, 2.0f);
    // A local point that no ship adopts; ChooseEntry is called on it directly, with the ship
    // passed in only to resolve the paths.
    AttackInfo point;
    RTargetInfo* centre = aiweapons::AddEntry(&point, {0, -1});
    RTargetInfo* plating = aiweapons::AddEntry(&point, {0, 0});
    foe->warp = side;  // the plating's path holds Warp: halved, while the centre's Hull doubles
    EXPECT_EQ(point.ChooseEntry(foe), centre);
    hull->flags |= kResDestroyed;
    // The plating is still eligible although its path runs through the destroyed Hull: only the
    // entry's own system has to be intact.
    EXPECT_EQ(point.ChooseEntry(foe), plating);
    hull->flags &= ~kResDestroyed;
    foe->warp = nullptr;

    // A type without attack points is aimed at at its centre.
    FreeAllAttackInfoLists();
    attackInfoAdopt(foe, nullptr);
    // Filled with ones so that the 0 checked below proves that the call wrote it.
    double aim[3] = {1, 1, 1};
    AimPointOnShip(me, foe, aim);
    EXPECT_EQ(aim[0], 0.0);
    EXPECT_EQ(aim[2], 1000.0);
    EXPECT_EQ(FindNearestAttackPoint(me, foe), nullptr);
}

}  // namespace

namespace {

TEST_F(FireControl, EnemyCandidatesAndBearingMounts)
{
    // The level starts at an impossible -1, so the later check for 0 or more shows that a
    // successful call fills it in.
    double level = -1.0;
    EXPECT_EQ(IsEnemyCandidate(me, me, &level), 0);
    EXPECT_EQ(IsEnemyCandidate(me, foe, &level), 0) << "not hostile";
    aiworld::World::MakeEnemies(1, 2);
    EXPECT_EQ(IsEnemyCandidate(me, foe, &level), 1);
    EXPECT_GE(level, 0.0);
    foe->flags2 |= 0x8000;
    EXPECT_EQ(IsEnemyCandidate(me, foe, &level), 0) << "hidden";
    foe->flags2 &= ~0x8000u;

    WeaponBank& bank = addBank(0, 2);
    // Turning mount 0 away makes the answer index 1, which shows that the search goes on past a
    // mount that does not bear.
    bank.mounts[0].axis[2] = -1.0f;  // faces away from the target
    int index = -1;
    WeaponMount* mount = nullptr;
    EXPECT_EQ(FindBearingMount(me, 0x21, &index, &mount), 0) << "no target";
    target(foe);
    EXPECT_EQ(FindBearingMount(me, 0x21, &index, &mount), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(mount, &bank.mounts[1]);
    const double ahead[3] = {0, 0, 1};
    const double tilted[3] = {0, std::sin(0.5), std::cos(0.5)};
    // The tilt is exactly 0.5 radians; the extra 1e-9 absorbs rounding in the sine and cosine.
    EXPECT_EQ(IsWithinAngle(ahead, tilted, 0.5 + 1e-9), 1);
    EXPECT_EQ(IsWithinAngle(ahead, tilted, 0.49), 0);
}

}  // namespace

namespace {

TEST_F(FireControl, TheBeamLeadStopsAtTheFirstStepThatReaches)
{
    // A still target 910 ahead, a beam of 1000 units a second, 60 steps a second: nothing is
    // recorded at the first step, and the loop ends at t = 55 dt, the first travel beyond 910.
    WeaponBank& bank = addBank(0, 1);
    bank.maxSpeed = 1000.0f;
    foe->model->position = Vec3{0, 0, 910};
    target(foe);
    float aim[3] = {};
    double travel = 0.0;
    int steps = -1;
    int index = -1;
    ASSERT_EQ(WhereToAim(me, 0x21, aim, &travel, &steps, &index), 1);
    EXPECT_EQ(index, 0);
    // After 54 steps the beam has gone 54 / 60 * 1000 = 900, short of 910; at 55 it has gone about
    // 916.7 and the loop stops. The count is one lower than that because the first step isn't
    // recorded, and travel is the overshooting 916.7, not the distance.
    EXPECT_EQ(steps, 54);
    EXPECT_NEAR(travel, 55.0 / 60.0 * 1000.0, 1e-6);
    EXPECT_FLOAT_EQ(aim[2], 910.0f);
}

TEST_F(FireControl, TheConesEdgeFires)
{
    // A shot exactly along a cone of half-angle 0 fires; a hair off, it is refused.
    WeaponBank& other = addBank(1, 1, kBankTractor);
    WeaponMount& m = other.mounts[0];
    m.arc = 0.0f;
    m.arcCos = 1.0f;
    const double along[3] = {0.0, 0.0, 700.0};
    // This is about 1.4e-6 radians off the axis, a cosine only some 1e-12 below 1. A float would
    // round that to 1 and let the shot through, so the cone test has to stay in double precision.
    const double off[3] = {0.001, 0.0, 700.0};
    EXPECT_EQ(FireMountAtTarget(me, &m, foe, off, 0, 0), 0);
    ASSERT_EQ(FireMountAtTarget(me, &m, foe, along, 0, 0), 1);
    EXPECT_NEAR(m.aim[2], 1.0f, 1e-3);
}

}  // namespace

namespace {

int refuseUse(Resource*, int)
{
    // Nonzero from a use callback means that the weapon refuses to be used.
    return 1;
}

TEST_F(FireControl, BlindPrimaryPassesOverARefusingMountAndReadinessWaits)
{
    WeaponBank& bank = addBank(0, 2);
    bank.mounts[0].resource->useCallback = refuseUse;
    FireWeaponClasses(me, 0x21);
    EXPECT_FALSE(fired(bank.mounts[0]));
    EXPECT_TRUE(fired(bank.mounts[1]));

    // Both mounts charging, the sooner done in 2 s: ready within 3 s, not within 1 s.
    for (int i = 0; i < 2; ++i) {
        Resource* r = bank.mounts[i].resource;
        r->flags |= kResCharging;
        r->chargeRate = 1.0f;
        // Time to ready is the missing charge over the rate: 4 / 1 = 4 s for mount 0 and 2 / 1 = 2
        // s for mount 1. One mount done in time is enough for the class.
        r->maxCharge = i == 0 ? 4.0f : 2.0f;
        r->charge = 0.0f;
    }
    WeaponClassSet set{};
    EXPECT_EQ(GetWeaponClassesReadyWithin(me, 0x21, 1.0, &set), 0);
    EXPECT_EQ(GetWeaponClassesReadyWithin(me, 0x21, 3.0, &set), 1);
    EXPECT_EQ(set.ready[0], 1);
}

}  // namespace

namespace {

TEST_F(FireControl, AProjectileThatLivesNoLongerThanAStepIsFiredStraight)
{
    WeaponBank& bank = addBank(1, 1, kBankProjectile);
    WeaponMount& m = bank.mounts[0];
    // The duration is in milliseconds: 10 against a step of about 16.7.
    bank.pulseDuration = 10;  // under one 1/60 s step: no lead step at all
    const double point[3] = {0.0, 0.0, 1000.0};
    ASSERT_EQ(FireMountAtTarget(me, &m, foe, point, 0, 1), 1);
    EXPECT_NEAR(m.aim[2], 1.0f, 1e-3) << "straight at the point";
    std::memset(m.aim, 0, sizeof m.aim);
    bank.pulseDuration = 0;
    EXPECT_EQ(FireMountAtTarget(me, &m, foe, point, 0, 1), 0) << "the reach test refuses a lifetime of 0";
    // Only the last argument differs from the refused call above: it switches the reach test on,
    // and without it even a lifetime of 0 is fired.
    EXPECT_EQ(FireMountAtTarget(me, &m, foe, point, 0, 0), 1);
}

}  // namespace

namespace {

// A projectile leaves its mount at its own speed only: the shooter's motion must not bend the
// aim. A still target dead ahead is hit by a shot straight along the nose, whether the shooter
// stands or slides sideways fast enough that a lead assuming the shot kept its velocity would
// turn the shot outside the cone.
TEST_F(FireControl, TheShootersOwnMotionDoesNotBendAProjectilesAim)
{
    WeaponBank& bank = addBank(1, 1, kBankProjectile);
    WeaponMount& m = bank.mounts[0];
    const double point[3] = {0.0, 0.0, 1000.0};
    target(foe);
    float aim[3] = {};
    double travel = 0.0;
    int standing = -1;
    int index = -1;
    // The step count with the shooter at rest is taken first, as the baseline for each pass of the
    // loop.
    ASSERT_EQ(WhereToAim(me, 0x22, aim, &travel, &standing, &index), 1);
    // The slides are large beside the projectile's starting speed of 500: cancelling 400 at that
    // speed would tilt the shot by about 53 degrees, well outside the 30 degree cone, and it would
    // be refused.
    for (const float sideways : {0.0f, 400.0f, -600.0f}) {
        SCOPED_TRACE(sideways);
        me->model->localVelocity = Vec3{sideways, 0.0f, 0.0f};
        // Cleared on each pass, so the checks can't succeed on the aim left by the previous shot.
        std::memset(m.aim, 0, sizeof m.aim);
        ASSERT_EQ(FireMountAtTarget(me, &m, foe, point, 0, 0), 1);
        EXPECT_NEAR(m.aim[0], 0.0f, 0.06f) << "no more than the aim error of a dim sensor reading";
        EXPECT_GT(m.aim[2], 0.99f);
        int steps = -1;
        ASSERT_EQ(WhereToAim(me, 0x22, aim, &travel, &steps, &index), 1);
        EXPECT_EQ(steps, standing) << "the shot needs as long to arrive";
    }
}

}  // namespace
