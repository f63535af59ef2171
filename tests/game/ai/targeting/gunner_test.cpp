// The crew gunner and the special-weapon processes on ships made in code.
#include "game/ai/targeting/gunner.h"

#include "engine/object.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/specialweapons.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/team.h"
#include "game/ship/weapon.h"
#include "tests/support/ai_weapons.h"
#include "tests/support/ai_world.h"

#include <gtest/gtest.h>

namespace gunner_test {

namespace {

using aiweapons::AddBank;
using aiweapons::AddSystem;

// A shot leaves its aim vector in the mount, so any non-zero component is taken as proof of
// firing. The mark stays until clearAim wipes it, so a check for a second shot has to clear it
// first.
bool fired(const WeaponMount& m)
{
    return m.aim[0] != 0.0f || m.aim[1] != 0.0f || m.aim[2] != 0.0f;
}

void clearAim(WeaponMount& m)
{
    m.aim[0] = m.aim[1] = m.aim[2] = 0.0f;
}

// The ship at the origin facing +z with a fore and an aft beam bank; the foe 1000 behind it.
struct Gunner : ::testing::Test {
    aiworld::World world;
    Ship* me = nullptr;
    Ship* foe = nullptr;
    RShipAI* agent = nullptr;
    WeaponBank* fore = nullptr;
    WeaponBank* aft = nullptr;

    void SetUp() override
    {
        me = world.AddShip("Me", 1);
        foe = world.AddShip("Foe", 2, RVector(0, 0, -1000));
        for (Ship* s : {me, foe}) {
            s->radius = 50.0f;
            s->flags |= kShipVisible;
            attackInfoAdopt(s, nullptr);
        }
        aiworld::World::MakeEnemies(1, 2);
        agent = GetShipAI(me);
        // The two banks differ only in their index and in the argument that makes one fore (0) and
        // the other aft (1), so when one fires and the other does not, the arc is the cause.
        fore = &AddBank(me, 0, 1, kBankBeam, 5000.0f, 0, 1.5f);
        aft = &AddBank(me, 1, 1, kBankBeam, 5000.0f, 1, 1.5f);
    }
    // Wipes both marks, then runs a new gunner for a single tick. The gunner process is made
    // afresh each time, so what carries over between volleys, such as the ordered mode and the
    // target, is held outside it. RUNNING is expected even when fire is held.
    void volley()
    {
        clearAim(fore->mounts[0]);
        clearAim(aft->mounts[0]);
        // 0x1FF sets all nine low bits, weapon classes and arcs alike, so the mask itself holds
        // nothing back.
        AIGunner gunner(NewIntCell(0x1FF));
        EXPECT_EQ(aiworld::StepFor(agent, gunner), RProcess::RUNNING);
    }
};

TEST_F(Gunner, ArcsLeftToThePlayer)
{
    // The rows fix the arc bits: 0x20 fore, 0x40 aft, 0x80 port, 0x100 starboard. The player keeps
    // the arc looked along and the gunner gets the other three. Looking to port, for example,
    // drops 0x80 from 0x1E0 and leaves 0x160.
    struct Case {
        bool view;
        float x, z;
        uint32_t arcs;
    } cases[] = {
        {false, 1.0f, 0.0f, 0x1C0},  // no view: everything but fore, wherever the aim points
        {true, 0.0f, 1.0f, 0x1C0},   // looking forward
        {true, -1.0f, 0.0f, 0x160},  // looking to port: fore, aft and starboard
        {true, 1.0f, 0.0f, 0x0E0},   // looking to starboard
        {true, 0.0f, -1.0f, 0x1A0},  // looking aft
    };
    for (const Case& c : cases) {
        me->flags2 = c.view ? static_cast<uint32_t>(kShip2GunneryView) : 0u;
        me->aiming[0] = c.x;
        me->aiming[2] = c.z;
        EXPECT_EQ(GunnerArcs(me), c.arcs) << c.view << " " << c.x << "," << c.z;
    }
}

TEST_F(Gunner, TargetOnlyModeHoldsFireWithoutAHostileTarget)
{
    ASSERT_EQ(OrderGunnerMode(me, 0), 1);
    volley();
    EXPECT_FALSE(fired(aft->mounts[0])) << "no target";
    // The foe is now the target but its team is made friendly, so having a target is not enough:
    // the relationship is read when the gunner runs.
    shipSetTarget(me, foe, kTargetShip);
    teamSetRelationship(1, 2, kTeamFriendly);
    volley();
    EXPECT_FALSE(fired(aft->mounts[0])) << "a friend";
    aiworld::World::MakeEnemies(1, 2);
    volley();
    EXPECT_TRUE(fired(aft->mounts[0]));
    EXPECT_FALSE(fired(fore->mounts[0])) << "the fore arc stays the player's";

    ASSERT_EQ(OrderGunnerMode(me, 2), 1);
    // The foe is still a hostile target in the aft arc here, so only the new mode can hold the
    // fire.
    volley();
    EXPECT_FALSE(fired(aft->mounts[0])) << "cease fire takes effect on the next tick";
    EXPECT_EQ(OrderGunnerMode(me, 3), 0);
}

TEST_F(Gunner, AnyEnemyModeFiresWithoutRetargeting)
{
    // The ship's target is a teammate ahead of it, while the only enemy is behind. A shot from the
    // aft bank therefore shows that the gunner picked the foe by itself.
    Ship* other = world.AddShip("Other", 1, RVector(0, 0, 500));
    shipSetTarget(me, other, kTargetShip);
    ASSERT_EQ(OrderGunnerMode(me, 1), 1);
    volley();
    EXPECT_TRUE(fired(aft->mounts[0]));
    EXPECT_EQ(me->targetShip, other) << "the gunner never sets the target";
}

// ---- Special-weapon processes ----

struct SpecialWeapons : Gunner {
    WeaponBank* special = nullptr;
    void SetUp() override
    {
        // The base set-up has to run first, because it makes the ships that the next lines change.
        // The foe moves from 1000 behind to 400 ahead, and the forward speed of 100 closes on it.
        Gunner::SetUp();
        foe->model->position = Vec3{0, 0, 400};
        special = &AddBank(me, 4, 1, kBankGDDS, 5000.0f);
        me->model->localVelocity.z = 100.0f;
    }
};

TEST_F(SpecialWeapons, TheGDDSFiresOnceAQuarterSecondAfterArming)
{
    ShootGDDSWhenCloseToTargetShip ram(NewObjectCell(foe));
    EXPECT_STREQ(ram.Name(), "ShootGDDSWhenCloseToTargetShip");
    // 400 apart, spheres 70 each, closing at 100: contact in 2.6 s arms at once.
    EXPECT_EQ(aiworld::StepFor(agent, ram), RProcess::RUNNING);
    EXPECT_EQ(ram.Countdown(), 0.25);
    EXPECT_EQ(ram.FireMask(), 0x1F0u) << "only the special class from now on";
    EXPECT_FALSE(fired(special->mounts[0]));
    int steps = 0;
    // The clock has to advance before each tick or the countdown would not move. The limit of 60
    // frames ends the loop if no shot comes. A delay of 0.25 s is 15 frames, and one more is
    // allowed for rounding.
    while (!fired(special->mounts[0]) && steps < 60) {
        world.Step();
        aiworld::StepFor(agent, ram);
        ++steps;
    }
    EXPECT_GE(steps, 15) << "0.25 s of 1/60 s frames";
    EXPECT_LE(steps, 16);
    EXPECT_EQ(ram.Countdown(), 0.0);
    EXPECT_EQ(me->targetShip, foe);
    clearAim(special->mounts[0]);
    aiworld::StepFor(agent, ram);
    EXPECT_FALSE(fired(special->mounts[0])) << "never re-armed";
    // The engaged flag is set by hand in place of the running weapon. The process keeps running
    // after its shot and succeeds only once it sees this flag.
    special->mounts[0].resource->flags |= kWeaponEngaged;
    EXPECT_EQ(aiworld::StepFor(agent, ram), RProcess::SUCCEEDED);

    FailWhenGDDSOffOrAfterCollision watch;
    EXPECT_EQ(aiworld::StepFor(agent, watch), RProcess::RUNNING);
    agent->recoveryTime = 0.5;
    EXPECT_EQ(aiworld::StepFor(agent, watch), RProcess::FAILED) << "a collision ends the ram";
    // The recovery time goes back to zero so that the second failure can come only from the
    // cleared engaged flag.
    agent->recoveryTime = 0.0;
    special->mounts[0].resource->flags &= ~kWeaponEngaged;
    EXPECT_EQ(aiworld::StepFor(agent, watch), RProcess::FAILED) << "GDDS off";
}

TEST_F(SpecialWeapons, AGoneTargetEndsTheRamBeforeTheShot)
{
    ShootGDDSWhenCloseToTargetShip ram(NewObjectCell(foe));
    // This first tick arms the weapon, so the target is lost during the countdown and not before
    // it.
    aiworld::StepFor(agent, ram);
    foe->flags2 |= kShip2Hulk;  // hidden: ignored by the AI
    EXPECT_EQ(aiworld::StepFor(agent, ram), RProcess::FAILED);
    EXPECT_FALSE(fired(special->mounts[0]));
}

TEST_F(SpecialWeapons, ATargetAlreadyHeldIsReleasedAndCaughtAgain)
{
    me->tractorBeam = AddSystem(me, "Tractor Beam");
    me->tractorBeam->flags |= kWeaponEngaged;
    // The link is set at both ends, as for a ship that is really being towed.
    me->tractorTarget = foe;
    foe->tractoredBy = me;
    ShootTractorBasedSpecialWeapon web(NewObjectCell(foe), NewDoubleCell(250.0));
    EXPECT_EQ(aiworld::StepFor(agent, web), RProcess::RUNNING);
    EXPECT_EQ(me->tractorTarget, nullptr) << "released first";
    me->tractorTarget = foe;  // the weapon's catch
    EXPECT_EQ(aiworld::StepFor(agent, web), RProcess::SUCCEEDED);
    EXPECT_EQ(me->tractorDistance, 250.0f);

    ShootTractorBasedSpecialWeapon none(NewObjectCell(nullptr), NewDoubleCell(250.0));
    EXPECT_EQ(aiworld::StepFor(agent, none), RProcess::FAILED);
    me->tractorBeam = nullptr;  // still freed with the ship's systems
    me->tractorTarget = nullptr;
    ShootTractorBasedSpecialWeapon unarmed(NewObjectCell(foe), NewDoubleCell(250.0));
    EXPECT_EQ(aiworld::StepFor(agent, unarmed), RProcess::FAILED);
}

}  // namespace

}  // namespace gunner_test
