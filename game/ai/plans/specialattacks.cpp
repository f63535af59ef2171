/*
 * Decides when a ship may ram, blow itself up or web a target, and builds the process trees that
 * do it. The status checks look at the own ship's systems and special weapon bank, and for the
 * GDDS ram also at the approach geometry. Each tree is wired through shared cells: a movement
 * process writes position and facing, the coordinate updater flies them, and weapon and power
 * processes read the same target cell. The target is fixed when the tree is built, so a later
 * change of the agent's target does not reach a running tree.
 */
#include "game/ai/plans/specialattacks.h"

#include <cmath>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/specialweapons.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/orbitdive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/selfdestruct.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/resource.h"
#include "game/ship/weapon.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr int32_t kAvoidAll = 3;
constexpr int32_t kEveryWeapon = 0x1FF;
// Bits 4 to 8 of the nine in kEveryWeapon; the low four are left out.
constexpr int32_t kSpecialEveryArc = 0x1F0;
constexpr int kSpecialBank = 4;
// Readiness (seconds until the GDDS can fire) within which a ram is worth starting.
constexpr double kRamReadySeconds = 2.0;
// Closing this close with the velocity far off the target's direction, a ram is not begun.
constexpr double kRamMinimumGap = 2000.0;

RShipAI* AgentOf(const RPlan* plan)
{
    // Yields null for a plan with no agent or with one that is not a ship's, which the callers
    // below rely on for their null tests.
    return dynamic_cast<RShipAI*>(plan->Agent());
}

Ship* OwnShip(const RPlan* plan)
{
    RShipAI* agent = AgentOf(plan);
    return agent != nullptr ? agent->ship : nullptr;
}

// The stored target, or the agent's target when none was stored.
Ship* TargetOrAgents(const RPlan* plan, Ship* stored)
{
    RShipAI* agent = AgentOf(plan);
    // The result is still null when neither the plan nor the agent has a target, so callers must
    // cope with that.
    return stored != nullptr || agent == nullptr ? stored : agent->target;
}

const char* NameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "";
}

bool IsWorking(const Resource* system)
{
    // Only the destroyed bit counts: a system that is merely damaged still passes.
    return system != nullptr && (system->flags & kResDestroyed) == 0;
}

// The web plans' stand-off: 1400 + 500 u + both radii.
double WebStandOff(const Ship* own, const Ship* target)
{
    // With radii of 300 and 200 and a draw of 0.5 this gives 1400 + 250 + 500 = 2150. A missing
    // ship just adds no radius.
    return 1400.0 + 500.0 * RandomUniform(0) + (target != nullptr ? target->radius : 0.0) +
           (own != nullptr ? own->radius : 0.0);
}

double WebRange()
{
    return 0.75 * ResourceTuning().MaxTractorRange;
}

}  // namespace

// ---- the GDDS ram ----

GDDSRamAttackPlan::GDDSRamAttackPlan(RIA* agent, Ship* target)
    : ShipLearningPlan("GDDSRamAttackPlan", kLeaf, agent), ship(target)
{
}

int GDDSRamAttackPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip(this);
    if (own == nullptr || ship == nullptr) {
        return kVeto;
    }
    const WeaponBank& special = own->banks[kSpecialBank];
    // The count and the pointer are tested here because mounts[0] is read below.
    if ((special.flags & kBankGDDS) == 0 || special.mountCount <= 0 || special.mounts == nullptr) {
        return kVeto;
    }
    // Starting at -1 means that a readiness left unset fails the range test. The negated form of
    // that test also turns away a NaN.
    double readiness = -1.0;
    GetWeaponReadiness(special.mounts[0].resource, &readiness);
    if (!(readiness >= 0.0 && readiness <= kRamReadySeconds)) {
        return kVeto;
    }
    RVector toTarget;
    double gap = 0.0;
    const double closing = RelativeBearingGeometry(own, ship, toTarget, gap);
    const double topSpeed = shipGetTopSpeed(own);
    const double turn = ShipAverageMaxTurnAcceleration(own);
    const double turnRoom = turn > 0.0 ? 1.4 * topSpeed / turn : 0.0;
    // While the ship moves away from the target it needs room to turn round. At top speed 600 and
    // turn rate 0.2 the room is 1.4 * 600 / 0.2 = 4200, so a gap of 3000 is vetoed and one of 5000
    // goes on. A turn rate of 0 makes the room 0, and the test then stops nothing.
    if (closing < 0.0 && turnRoom > gap) {
        return kVeto;
    }
    const RVector velocity = ShipWorldVelocity(own);
    const double forward = RVector::Dot(velocity, ShipAxisZ(own));
    // The direction of flight matters only when the ship both closes and moves forward at more
    // than a quarter of its top speed; a slower ship skips to the choice at the end.
    if (closing > 0.25 * topSpeed && forward > 0.25 * topSpeed) {
        // The velocity in the ship's own axes, as the motion model keeps it.
        RVector local(RVector::Dot(velocity, ShipAxisX(own)), RVector::Dot(velocity, ShipAxisY(own)), forward);
        const double length = RVector::Length(local);
        if (length > 0.0 && RVector::Dot(local, toTarget) / length > 0.5) {
            return kChoose;
        }
        // Fast but badly aligned: a gap of 2500 leaves space to correct and is chosen, 1500 is
        // vetoed.
        return gap >= kRamMinimumGap ? kChoose : kVeto;
    }
    return kChoose;
}

RProcess* GDDSRamAttackPlan::CreateProcess()
{
    RRSVar* target = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* flags = NewIntCell(kAvoidAll);
    // The condition comes first: until the GDDS shot has been made, the watch for the GDDS being
    // off does not run, so a GDDS not yet switched on cannot fail the approach. The special-weapon
    // fire starts at that same point.
    return new RDisabling(
        new RDiveToHit(target, position, facing), new AdjustCollisionAvoidanceFlags(target, flags),
        new RUpdateShipCoords(target, position, facing, flags),
        new RConditional(new ShootGDDSWhenCloseToTargetShip(target),
                         new RDisabling(new FailWhenGDDSOffOrAfterCollision(),
                                        new RShootAtEnemies(NewIntCell(kSpecialEveryArc)))),
        new PowerManagementWhileUsingGDDS(target));
}

// ---- the last stand ----

LastStandPlan::LastStandPlan(Ship* target) : ShipLearningPlan("LastStandPlan", kChoice, nullptr), ship(target)
{
    // The children share the target given here. The first vetoes itself when the Warp system is
    // missing or destroyed, which leaves the ram.
    AddChildren(new BlowUpNearEnemyPlan(target), new RamAttackPlan(target));
}

int LastStandPlan::VetoMandateOrChooseStatus()
{
    return IsShipNearDeath(OwnShip(this)) != 0 ? kMandate : kVeto;
}

int BlowUpNearEnemyPlan::VetoMandateOrChooseStatus()
{
    const Ship* own = OwnShip(this);
    return own != nullptr && IsWorking(own->warp) ? kChoose : kVeto;
}

RProcess* BlowUpNearEnemyPlan::CreateProcess()
{
    // The plan's own field stays as it was; the fallback target goes only into the cell of this
    // tree.
    Ship* enemy = TargetOrAgents(this, ship);
    debug_print("Running BlowUpNearEnemyPlan process %s\n", NameOf(OwnShip(this)));
    RRSVar* target = NewObjectCell(enemy);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(new BlowUpNearEnemy(target, position, facing),
                          new RUpdateShipCoords(target, position, facing, NewIntCell(kAvoidAll)),
                          new RShootAtEnemies(NewIntCell(kEveryWeapon)),
                          new PowerManagementWhileGoingTowardsEnemy(target));
}

// ---- the web ----

int WebCannonAndPummelPlan::VetoMandateOrChooseStatus()
{
    RShipAI* agent = AgentOf(this);
    const Ship* own = agent != nullptr ? agent->ship : nullptr;
    // The agent must have a target even if this plan stores its own, although the tree prefers the
    // stored one.
    if (own == nullptr || agent->target == nullptr) {
        return kVeto;
    }
    // The bank pointer is tested as well as the flags, so an absent special group is rejected
    // before its flags count.
    if (IsWorking(own->tractorBeam) && own->weaponBanks[kSpecialBank] != nullptr &&
        (own->banks[kSpecialBank].flags & kBankCage) != 0) {
        return kChoose;
    }
    return kVeto;
}

RProcess* WebCannonAndPummelPlan::CreateProcess()
{
    Ship* own = OwnShip(this);
    Ship* enemy = TargetOrAgents(this, ship);
    debug_print("  Loading WebCannonAndPummelPlan for %s\n", NameOf(own));
    RRSVar* target = NewObjectCell(enemy);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(kAvoidAll);
    RRSVar* range = NewDoubleCell(WebRange());
    // The two halves share position and facing: the stick process writes them and the updater,
    // listed after it, steers by them.
    RProcess* close = new RConcurrent(new RStickToTargetShip(target, NewDoubleCell(WebStandOff(own, enemy)), position,
                                                             facing),
                                      new RUpdateShipCoords(target, position, facing, flags));
    // Strict sequence: get within range, uncloak, then wait and fire. Reaching the range ends the
    // first group together with its power management, and power then switches to the tractoring
    // setting for the wait and the shot.
    RProcess* web = new RSequential(
        new RDisabling(new RWithinRange(target, range), new PowerManagementWhileGoingTowardsEnemy(target)),
        new RUncloakShip(),
        new RDisabling(new RSequential(new SucceedAfterWaitingNSeconds(NewDoubleCell(7.0 + 5.0 * RandomUniform(0))),
                                       new ShootTractorBasedSpecialWeapon(target, range)),
                       new PowerManagementWhileTractoring(target)));
    // The overall timer starts with the tree, not with the web. With draws of 20 s overall and 12
    // s before firing, closing in and uncloaking have 8 s; if they take longer, the group ends
    // before the web is fired.
    return new RDisabling(
        new RShootAtEnemies(NewIntCell(kEveryWeapon)),
        new RConcurrent(new SetAttackingFlagProcess(), new AdjustCollisionAvoidanceFlags(target, flags), close, web),
        new SucceedAfterWaitingNSeconds(NewDoubleCell(20.0 + 10.0 * RandomUniform(0))));
}

RProcess* WebShipPlan::CreateProcess()
{
    Ship* own = OwnShip(this);
    Ship* enemy = TargetOrAgents(this, ship);
    debug_print("  Loading WebShipPlan for %s\n", NameOf(own));
    RRSVar* target = NewObjectCell(enemy);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* range = NewDoubleCell(WebRange());
    // Here only half a second separates uncloaking from the shot, and there is no overall timer.
    // The monitor never finishes, so it keeps the concurrent group alive after the web has been
    // fired.
    return new RConcurrent(
        new SetAttackingFlagProcess(), new WebShipPlanMonitor(target),
        new RConcurrent(new RStickToTargetShip(target, NewDoubleCell(WebStandOff(own, enemy)), position, facing),
                        new RUpdateShipCoords(target, position, facing, NewIntCell(kAvoidAll))),
        new RSequential(new RWithinRange(target, range), new RUncloakShip(),
                        new SucceedAfterWaitingNSeconds(NewDoubleCell(0.5)),
                        new ShootTractorBasedSpecialWeapon(target, range)),
        new PowerManagementWhileTractoring(target));
}

WebShipPlanMonitor::WebShipPlanMonitor(RRSVar* target)
    : RProcess("WebShipPlanMonitor", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t WebShipPlanMonitor::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent == nullptr || agent->ship == nullptr) {
        return RUNNING;
    }
    if (IsShipIgnoredByAI(InputShip(this, 0)) != 0) {
        // Circles the position the ship has at this moment. The step returns straight after the
        // hand-over, so the flags below are not touched on this path.
        LoadRootPlan(agent, new BuzzAroundPointPlan(agent, ShipPosition(agent->ship)));
        return RUNNING;
    }
    // Done once per process: later steps leave both flag words alone, so bits set afterwards
    // survive.
    if (!started_) {
        started_ = true;
        agent->flags &= ~RShipAI::kModeBits;
        agent->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
    }
    return RUNNING;
}
