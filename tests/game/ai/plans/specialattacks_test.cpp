/*
 * Checks when the special-weapon and last-resort attack plans choose, mandate or veto themselves,
 * and what some of them build. The status tests step no world: they write charge, position, speed,
 * flags or efficiency straight onto the ships and ask the plan again. Rammer sets up the GDDS ram
 * tests, while the last-stand and web tests make their own worlds and add or break one system at a
 * time. The web tests go on to the process trees and to a monitor stepped by hand, whose result is
 * a message left in the agent's planner.
 */
#include "game/ai/plans/specialattacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/ai_weapons.h"

namespace specialattacks_test {

namespace {

using tasktest::MakeShip;

// A rammer heading +z with a GDDS special bank of one ready mount, and its target.
struct Rammer {
    // The order of the fields matters: the bank is added to own, and the plan needs both agent and
    // target. gdds is a reference to the bank itself, so a test that changes it changes what the
    // plan sees.
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    WeaponBank& gdds = aiweapons::AddBank(own, 4, 1, kBankGDDS, 3000.0f);
    RShipAI* agent = GetShipAI(own);
    GDDSRamAttackPlan plan{agent, target};

    Resource* Weapon() const { return gdds.mounts[0].resource; }
    // Seconds until the weapon is charged.
    void ChargingFor(float seconds)
    {
        // The charge is left short by as many units as there are seconds, at a rate of one unit
        // per second. For 2 s it is 8 of 10, and the missing 2 / 1 gives 2 s. The argument must
        // stay within 0 to 10 to keep the charge in range.
        Resource* w = Weapon();
        w->maxCharge = 10.0f;
        w->chargeRate = 1.0f;
        w->charge = 10.0f - seconds;
        w->flags |= kResCharging;
    }
    // 1.4 x top speed / mean turn acceleration: the room a ram needs to come about.
    double TurnRoom() { return 1.4 * shipGetTopSpeed(own) / ShipAverageMaxTurnAcceleration(own); }
    // The target placed so that the hulls are gap apart along the unit direction.
    void TargetAt(const RVector& direction, double gap)
    {
        // The gap is measured between hulls, so both radii are added to get the distance between
        // centres: with radii of 20, a gap of 500 puts the centres 540 apart. The result is used
        // as an absolute position, which is right only while the own ship stands at the origin.
        const double centres = gap + own->radius + target->radius;
        const RVector at = RVector::Scaled(direction, centres);
        motiontest::SetPosition(target, at.x, at.y, at.z);
    }
};

TEST(SpecialAttackPlans, GDDSRamNeedsAGDDSGroupWithAMountAndAReadinessWithinTwoSeconds)
{
    struct Case {
        const char* what;
        void (*change)(Rammer&);
        int status;
    };
    // Each row spoils one thing on a fresh Rammer that would otherwise be chosen. The two
    // readiness rows pin the limit as inclusive: 2 s passes and 2.0001 s does not.
    const Case cases[] = {
        {"ready", [](Rammer&) {}, RPlan::kChoose},
        {"readiness exactly 2", [](Rammer& r) { r.ChargingFor(2.0f); }, RPlan::kChoose},
        {"readiness 2.0001", [](Rammer& r) { r.ChargingFor(2.0001f); }, RPlan::kVeto},
        {"cannot fire (off)", [](Rammer& r) { r.Weapon()->flags &= ~kResOnline; }, RPlan::kVeto},
        {"not a GDDS group", [](Rammer& r) { r.gdds.flags = kBankBeam; }, RPlan::kVeto},
        {"no mount", [](Rammer& r) { r.gdds.mountCount = 0; }, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        Rammer r;
        c.change(r);
        EXPECT_EQ(r.plan.VetoMandateOrChooseStatus(), c.status) << c.what;
        // The no-mount row changes just the count, and the mount it hides still exists. The true
        // count is put back before r goes out of scope and its world is torn down.
        r.gdds.mountCount = 1;
    }
}

TEST(SpecialAttackPlans, GDDSRamGeometryNeedsRoomToComeAboutAndAGapWhenApproachingOffLine)
{
    // Completes a unit vector whose forward part is 0.4: sqrt(1 - 0.16) is about 0.917. The angle
    // off the +z heading is acos(0.4), about 66 degrees.
    const double offLine = std::sqrt(1.0 - 0.4 * 0.4);
    struct Case {
        const char* what;
        RVector direction;  // of the target from the own ship
        double gapOverTurnRoom;  // gap as a multiple of the turn room (0: use gap)
        double gap;
        double speed;  // own forward speed; negative flies away from a target ahead
        int status;
    };
    // The rows sit on either side of each limit. Moving apart, the gap may equal the turn room but
    // not be less. Closing off line, 2000 is enough and 1999 is not, while head on even 500 is
    // accepted.
    const Case cases[] = {
        {"moving apart, gap below the turn room", RVector(0, 0, -1), 0.99, 0, 200.0, RPlan::kVeto},
        {"moving apart, gap exactly the turn room", RVector(0, 0, -1), 1.0, 0, 200.0, RPlan::kChoose},
        {"closing fast 66 degrees off, gap 1999", RVector(offLine, 0, 0.4), 0, 1999.0, 400.0, RPlan::kVeto},
        {"closing fast 66 degrees off, gap 2000", RVector(offLine, 0, 0.4), 0, 2000.0, 400.0, RPlan::kChoose},
        {"closing fast head on, gap 500", RVector(0, 0, 1), 0, 500.0, 400.0, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        Rammer r;
        // The turn room depends on the ship's own top speed and turning, so a gap given as a
        // multiple can be worked out only once the Rammer exists.
        const double gap = c.gapOverTurnRoom > 0.0 ? c.gapOverTurnRoom * r.TurnRoom() : c.gap;
        r.TargetAt(c.direction, gap);
        // The ship heads +z, so the direction to the target decides whether this speed closes the
        // gap. Against a target at rest, 400 with a forward part of 0.4 closes at 160, and 200
        // with the target straight behind opens the gap at 200.
        motiontest::SetLocalVelocity(r.own, 0, 0, c.speed);
        EXPECT_EQ(r.plan.VetoMandateOrChooseStatus(), c.status) << c.what << " (gap " << gap << ")";
    }
}

TEST(SpecialAttackPlans, GDDSRamTree)
{
    Rammer r;
    EXPECT_EQ(plantree::Tree(r.plan),
              "RDisabling(RDiveToHit, AdjustCollisionAvoidanceFlags, RUpdateShipCoords, "
              "RConditional(ShootGDDSWhenCloseToTargetShip, RDisabling(FailWhenGDDSOffOrAfterCollision, "
              "RShootAtEnemies)), PowerManagementWhileUsingGDDS)");
}

TEST(SpecialAttackPlans, LastStandIsForAShipNearDeathAndBlowingUpNeedsAWorkingWarpDrive)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
    Resource* core = aiweapons::AddSystem(own, "Core");
    // The critical system hangs below Core, and Core itself is not marked critical here. The plan
    // can therefore notice the damage only if it looks into subsystems.
    Resource* vital = aiweapons::AddSystem(own, "Life Support", core);
    vital->flags |= kResCritical;
    // This plan is built without an agent, which has to be set before its status is asked.
    LastStandPlan stand(enemy);
    stand.SetAgent(agent);
    struct Case {
        const char* what;
        float efficiency;
        bool dying;
        int status;
    };
    // The efficiency limit is strict: 0.1 still vetoes and 0.0999 mandates. A dying ship mandates
    // the stand whatever its systems say.
    const Case cases[] = {
        {"healthy", 1.0f, false, RPlan::kVeto},
        {"vital system at exactly 0.1", 0.1f, false, RPlan::kVeto},
        {"vital subsystem below 0.1", 0.0999f, false, RPlan::kMandate},
        {"dying with every system intact", 1.0f, true, RPlan::kMandate},
    };
    for (const Case& c : cases) {
        vital->efficiency = c.efficiency;
        // The flag is set or cleared in every row, so no row inherits it from the one before.
        own->flags = c.dying ? (own->flags | kShipDying) : (own->flags & ~kShipDying);
        EXPECT_EQ(stand.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
    // The ship is made healthy again, so the answers from the child plan below turn on the warp
    // drive alone.
    own->flags &= ~kShipDying;
    vital->efficiency = 1.0f;

    // The stand's children: blow up, then ram, both at the stand's target.
    auto* blowUp = dynamic_cast<BlowUpNearEnemyPlan*>(stand.FirstChild());
    ASSERT_NE(blowUp, nullptr);
    EXPECT_EQ(blowUp->ship, enemy);
    ASSERT_NE(dynamic_cast<RamAttackPlan*>(blowUp->NextSibling()), nullptr);
    EXPECT_EQ(blowUp->VetoMandateOrChooseStatus(), RPlan::kVeto) << "no Warp system";
    // The same plan object goes from veto to choose and back to veto, so it must look at the warp
    // drive on each call and not keep an earlier answer.
    own->warp = aiweapons::AddSystem(own, "Warp");
    EXPECT_EQ(blowUp->VetoMandateOrChooseStatus(), RPlan::kChoose);
    own->warp->flags |= kResDestroyed;
    EXPECT_EQ(blowUp->VetoMandateOrChooseStatus(), RPlan::kVeto) << "Warp destroyed";
}

TEST(SpecialAttackPlans, WebPlansNeedABeamAndACageAndTakeTheAgentsTargetWhenBuiltWithout)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
    WebCannonAndPummelPlan web(agent, nullptr);
    EXPECT_EQ(web.VetoMandateOrChooseStatus(), RPlan::kVeto) << "no target";
    // The plan was built before the agent had a target. Setting one now is enough, because the
    // plan looks to the agent when it is asked.
    agent->SetTargetQuiet(enemy);
    EXPECT_EQ(web.VetoMandateOrChooseStatus(), RPlan::kVeto) << "no beam, no cage";
    own->tractorBeam = aiweapons::AddSystem(own, "Tractor Beam");
    aiweapons::AddBank(own, 4, 1, kBankCage, 3000.0f);
    EXPECT_EQ(web.VetoMandateOrChooseStatus(), RPlan::kChoose);
    own->banks[4].flags = kBankTractor;
    EXPECT_EQ(web.VetoMandateOrChooseStatus(), RPlan::kVeto) << "a special group without the cage";
    // The cage comes back before the beam is destroyed, so that the next veto has a single cause.
    own->banks[4].flags = kBankCage;
    own->tractorBeam->flags |= kResDestroyed;
    EXPECT_EQ(web.VetoMandateOrChooseStatus(), RPlan::kVeto) << "beam destroyed";

    // The plan is vetoing at this point, yet it still builds its whole tree: creating a process
    // does not depend on the status.
    std::unique_ptr<RProcess> tree(web.CreateProcess());
    EXPECT_EQ(plantree::Tree(tree.get()),
              "RDisabling(RShootAtEnemies, RConcurrent(SetAttackingFlagProcess, AdjustCollisionAvoidanceFlags, "
              "RStickToTargetShip, RUpdateShipCoords, RSequential(RDisabling(RWithinRange, "
              "PowerManagementWhileGoingTowardsEnemy), RUncloakShip, RDisabling(RSequential("
              "SucceedAfterWaitingNSeconds, ShootTractorBasedSpecialWeapon), PowerManagementWhileTractoring))), "
              "SucceedAfterWaitingNSeconds)");

    // (The view folds the inner concurrent pair into the outer one.)
    WebShipPlan webShip(agent, nullptr);
    std::unique_ptr<RProcess> shipTree(webShip.CreateProcess());
    // The monitor found here belongs to shipTree and must not be deleted separately.
    RProcess* monitor = plantree::Find(shipTree.get(), "WebShipPlanMonitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(InputShip(monitor, 0), enemy) << "the agent's target at activation";
}

TEST(SpecialAttackPlans, TheWebMonitorCirclesTheSpotOnceTheTargetIsGone)
{
    aiworld::World world(0.05);
    // The ship stands off the origin so that the circling point can be told apart from a default
    // zero vector and from the enemy's position at x = 0.
    Ship* own = MakeShip(world, "Own", 1, RVector(100, 0, 0));
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
    // A mode is set first; otherwise the check that the first step clears the modes would pass
    // without proving anything.
    agent->flags |= RShipAI::kAttacking;
    WebShipPlanMonitor monitor(NewObjectCell(enemy));
    EXPECT_EQ(aiworld::StepFor(agent, monitor), RProcess::RUNNING);
    EXPECT_EQ(agent->flags & RShipAI::kModeBits, 0u) << "first step clears the modes";
    EXPECT_EQ(agent->Planner()->Count(), 0);
    // Being a hulk is enough to count as gone, although the ship object still exists. The queue
    // was empty after the first step, so the message below comes from this change.
    enemy->flags2 |= kShip2Hulk;
    EXPECT_EQ(aiworld::StepFor(agent, monitor), RProcess::RUNNING);
    ASSERT_EQ(agent->Planner()->Count(), 1);
    const RPlannerMessage& m = agent->Planner()->Message(0);
    EXPECT_EQ(m.type, 7);
    const auto* buzz = dynamic_cast<const BuzzAroundPointPlan*>(m.second);
    ASSERT_NE(buzz, nullptr);
    EXPECT_DOUBLE_EQ(buzz->point.x, 100.0);
    // The planner is never run here, so the queued message has to be released by hand. This must
    // come last, since buzz points at the plan that the message carries.
    agent->Planner()->ReleaseQueue();
}

}  // namespace

}  // namespace specialattacks_test
