/*
 * Builds the process trees of the attack runs. CreateProcess reads the agent's ship, the target
 * and, where the run needs it, the attack point into a RunSetting, and without them returns a tree
 * that fails. It then makes one RunCells, through which the processes of that tree work together:
 * manoeuvres put position and facing in the cells, flag processes the flag word, and the steering
 * takes all three. Distances, speeds and random durations are drawn once, at expansion. A
 * disabling set ends with its first member to finish, a concurrent one when all have finished, and
 * the runs rely on that difference for their timing.
 */
#include "game/ai/plans/attackruns.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/evasive.h"
#include "game/ai/tasks/flyby.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// What a run needs at expansion: the agent, its ship and the ship attacked (the plan's own
// target, else the agent's of the moment); with site, also the agent's chosen attack point.
struct RunSetting {
    RShipAI* agent = nullptr;
    Ship* own = nullptr;
    Ship* target = nullptr;
    AttackInfo* site = nullptr;
    // Both ships' radii added up, the base to which the runs add their stand-off distances. Stays
    // 0 when Read fails.
    double radii = 0.0;

    // Fills the setting and tells whether a run can be built. A null agent leaves own null and so
    // fails as well. The cast is unchecked, so the agent must really be an RShipAI. With needsSite
    // false the result can be true while site is null.
    bool Read(RIA* ia, Ship* planTarget, bool needsSite)
    {
        agent = static_cast<RShipAI*>(ia);
        own = agent != nullptr ? agent->ship : nullptr;
        target = planTarget != nullptr ? planTarget : (agent != nullptr ? agent->target : nullptr);
        site = agent != nullptr ? agent->attackPoint : nullptr;
        if (own == nullptr || target == nullptr || (needsSite && site == nullptr)) {
            return false;
        }
        radii = own->radius + target->radius;
        return true;
    }
    // Reads site without a check, so call it only after Read succeeded with needsSite true. The
    // components are copied, and a tree built from them keeps the direction even if the agent
    // picks another attack point later.
    RVector SiteDirection() const { return {site->position[0], site->position[1], site->position[2]}; }
};

// The cells every run shares: T, P, V, F (3) and W (511).
struct RunCells {
    RRSVar* target;
    RRSVar* position;
    RRSVar* facing;
    RRSVar* flags;
    RRSVar* mask;
    // The flag word starts with both avoidance bits set, so a run without a flag process, such as
    // EvasiveRunPlan, dodges ships and fire throughout.
    explicit RunCells(Ship* ship)
        : target(NewObjectCell(ship)),
          position(NewVectorCell(RVector())),
          facing(NewVectorCell(RVector())),
          flags(NewIntCell(kSteerAvoidShips | kSteerAvoidFire)),
          mask(NewIntCell(511))
    {
    }
    // Builds a new steering process on the same cells at every call, so a stage starts from the
    // position, facing and flags that the stage before it left there.
    RProcess* Steer() const { return new RUpdateShipCoords(target, position, facing, flags); }
    // The steering does not end by itself. Paired with RSucceed it finishes at once, which lets a
    // sequence that closes with a coast succeed instead of steering on.
    RProcess* Coast() const { return new RDisabling(Steer(), new RSucceed()); }
    RProcess* Timer(double seconds) const { return new SucceedAfterWaitingNSeconds(NewDoubleCell(seconds)); }
    // The run and, beside it, the overall limit with the guns firing.
    RProcess* Limited(RProcess* run, double seconds) const
    {
        // The timer ends the inner set, and that in turn ends the outer one with the run in it. If
        // the run finishes first, the guns stop with it.
        return new RDisabling(run, new RDisabling(Timer(seconds), new RShootAtEnemies(mask)));
    }
};

// Where no run can be built: a tree that fails at once.
RProcess* NoRun(const char* plan)
{
    // The failure is a process rather than a null pointer, so callers get a tree to run in either
    // case.
    debug_print("%s: no target or attack point\n", plan);
    return new RFail();
}

// Veer away on a circle of radius turn through a quarter circle at speed, with lead.
RProcess* Veer(const RunCells& cells, RRSVar* turn, RRSVar* speed, RRSVar* lead)
{
    // A dive may leave the flag word at ships only. Full avoidance is restored for the veer, so
    // the ship dodges fire again while it turns away.
    return new RDisabling(new SetFullCollisionAvoidanceFlags(cells.flags),
                          new REvasiveVeer(cells.target, turn, NewDoubleCell(kPi / 2.0), speed, lead, cells.position,
                                           cells.facing, NewVectorCell(RVector())),
                          cells.Steer(), new RCantGetAwayFrom(cells.target));
}

}  // namespace

// With radii of 300 and 500 and a target whose longest range is 4000, the 5000 floor applies and
// the result is 800 + 5000 + 1000 = 6800; with a range of 8000 it is 9800. Both ships must be
// non-null.
double EscapeDistance(const Ship* own, const Ship* target)
{
    return own->radius + target->radius + std::max(GetMaxArcWeaponRange(target), 5000.0) + 1000.0;
}

DiveNowPlan::DiveNowPlan(const char* name, double distance, RIA* agent)
    : TacticPlan(name, kLeaf, agent, nullptr), diveDistance(distance)
{
}

RProcess* DiveNowPlan::CreateProcess()
{
    RunSetting run;
    if (!run.Read(Agent(), nullptr, false)) {
        return NoRun("DiveNowPlan");
    }
    // A draw of 0.5 gives a turn radius of 1500. The speed below is derived from this radius and
    // serves both the dive and the veer, so the ship enters the turn at a speed that suits it.
    const double turn = 1250.0 + 500.0 * RandomUniform(0);
    RunCells cells(run.target);
    RRSVar* turnCell = NewDoubleCell(turn);
    RRSVar* speed = NewDoubleCell(ShipMaxSpeedForTurnRadius(run.own, turn));
    // One cell for two uses: the distance at which the dive stops and the lead of the veer. With
    // radii of 800 in all and a dive distance of 1000 it holds 1800.
    RRSVar* stop = NewDoubleCell(run.radii + diveDistance);
    debug_print("  Loading DiveNow%.0f for %s\n", diveDistance, run.own->name);
    // The guns and the power management sit inside the stages here, because this run is not
    // wrapped in Limited.
    RProcess* dive = new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                                    new REvasiveDive(cells.target, stop, speed, cells.position, cells.facing),
                                    cells.Steer(), new RShootAtEnemies(cells.mask),
                                    new PowerManagementWhileGoingTowardsEnemy(cells.target));
    // Written out instead of calling Veer, since this turn also fires and manages power for flying
    // away.
    RProcess* veer = new RDisabling(
        new SetFullCollisionAvoidanceFlags(cells.flags),
        new REvasiveVeer(cells.target, turnCell, NewDoubleCell(kPi / 2.0), speed, stop, cells.position, cells.facing,
                         NewVectorCell(RVector())),
        cells.Steer(), new RShootAtEnemies(cells.mask), new RCantGetAwayFrom(cells.target),
        new PowerManagementWhileFlyingAwayFrom(cells.target));
    RProcess* coast =
        new RDisabling(cells.Steer(), new PowerManagementWhileFlyingAwayFrom(cells.target), new RSucceed());
    // No timer bounds this sequence, unlike the other runs: it lasts as long as the dive and the
    // veer take.
    return new RSequential(dive, veer, coast);
}

DiveAndVeerPlan::DiveAndVeerPlan(const char* name, double distance, RIA* agent)
    : TacticPlan(name, kLeaf, agent, nullptr), diveDistance(distance)
{
}

RProcess* DiveAndVeerPlan::CreateProcess()
{
    RunSetting run;
    if (!run.Read(Agent(), nullptr, true)) {
        return NoRun("DiveAndVeerPlan");
    }
    const double k = 0.8 + 0.2 * RandomUniform(0);
    const double turn = ShipTurnTime(run.own, k * shipGetTopSpeed(run.own));
    const double e = run.radii + turn + diveDistance;
    // Distance from the target at which the turn must start so that a circle of radius turn passes
    // no closer than the radii plus the dive distance. The circle's centre lies e from the target,
    // and the straight approach touches the circle, which makes a right triangle. With turn 500
    // and 800 for radii and dive distance, e is 1300 and lead is 1200; the nearest point is 1300 -
    // 500 = 800. The max keeps the root real if a negative dive distance makes e smaller than
    // turn.
    const double lead = std::sqrt(std::max(0.0, e * e - turn * turn));
    RunCells cells(run.target);
    RRSVar* turnCell = NewDoubleCell(turn);
    RRSVar* leadCell = NewDoubleCell(lead);
    RRSVar* speed = NewDoubleCell(ShipMaxSpeedForTurnRadius(run.own, turn));
    // Turned by the target's orientation once, at expansion, so the line of approach does not
    // follow a target that rotates afterwards. The attack site runs hand the unturned direction to
    // their processes instead.
    RRSVar* approach = NewVectorCell(RMatrix::Transform(ShipOrientation(run.target), run.SiteDirection()));
    RRSVar* estimate = NewDoubleCell(0.0);
    const double approachSeconds = 12.0 + 5.0 * RandomUniform(0);
    const double limit = 30.0 + 20.0 * RandomUniform(0);
    debug_print("  Loading DiveAndVeer%.0f for %s\n", diveDistance, run.own->name);
    // Ends at the first of two events: the ship comes within lead + 3000, or the approach time
    // runs out. With a lead of 1200 the dive starts at 4200. Either way the sequence goes on to
    // the dive. The estimate cell links the approach process to TimeToDecloak.
    RProcess* lineUp = new RDisabling(
        new RWithinRange(cells.target, NewDoubleCell(lead + 3000.0)), cells.Timer(approachSeconds),
        new RPrepareFlybyApproachC(cells.target, approach, cells.position, cells.facing, estimate), cells.Steer(),
        new TimeToDecloak(estimate));
    // Stops at the lead distance, and the veer gets the same cell, so the turn begins where the
    // geometry above expects it.
    RProcess* dive = new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                                    new REvasiveDive(cells.target, leadCell, speed, cells.position, cells.facing),
                                    cells.Steer());
    return cells.Limited(new RSequential(lineUp, dive, Veer(cells, turnCell, speed, leadCell), cells.Coast()),
                         limit);
}

DiveAttackSiteAndVeerPlan::DiveAttackSiteAndVeerPlan(RIA* agent)
    : TacticPlan("DiveAttackSiteAndVeerPlan", kLeaf, agent, nullptr)
{
}

RProcess* DiveAttackSiteAndVeerPlan::CreateProcess()
{
    RunSetting run;
    if (!run.Read(Agent(), nullptr, true)) {
        return NoRun("DiveAttackSiteAndVeerPlan");
    }
    const RVector x = run.SiteDirection();
    RunCells cells(run.target);
    RRSVar* turn = NewDoubleCell(1000.0);
    RRSVar* speed = NewDoubleCell(ShipMaxSpeedForTurnRadius(run.own, 1000.0));
    // The approach aims well outside the point where the dive stops. With radii of 800 in all the
    // site distance is 4300 and the dive stops between 2000 and 2500, which leaves it at least
    // 1800 to cover.
    RRSVar* site = NewDoubleCell(run.radii + 3500.0);
    RRSVar* stop = NewDoubleCell(run.radii + 1200.0 + 500.0 * RandomUniform(0));
    RRSVar* circle = NewDoubleCell(2000.0);
    // One duration bounds both the approach and the dive.
    RRSVar* phase = NewDoubleCell(10.0 + 5.0 * RandomUniform(0));
    const double limit = 40.0 + 20.0 * RandomUniform(0);
    RRSVar* estimate = NewDoubleCell(0.0);
    debug_print("  Loading DiveAttackSiteAndVeer for %s (%7.1f %7.1f %7.1f)\n", run.own->name, x.x, x.y, x.z);
    // The timer succeeds rather than fails, so an approach that runs out of time still passes on
    // to the dive.
    RProcess* approach = new RDisabling(
        new RFlyToAttackSite(cells.target, site, circle, NewVectorCell(x), cells.position, cells.facing, estimate),
        cells.Steer(), new TimeToDecloak(estimate), new SucceedAfterWaitingNSeconds(phase));
    RProcess* dive = new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                                    new REvasiveDive(cells.target, stop, speed, cells.position, cells.facing),
                                    cells.Steer(), new SucceedAfterWaitingNSeconds(phase));
    // Cloaking comes first in the sequence, so the approach waits until it has finished. The
    // overall limit is already counting meanwhile.
    return cells.Limited(
        new RSequential(new RCloakShip(), approach, dive, Veer(cells, turn, speed, stop), cells.Coast()), limit);
}

DiveAttackSiteAndVeerPlanB::DiveAttackSiteAndVeerPlanB(RIA* agent, Ship* targetShip)
    : TacticPlan("DiveAttackSiteAndVeerPlanB", kLeaf, agent, targetShip)
{
}

RProcess* DiveAttackSiteAndVeerPlanB::CreateProcess()
{
    RunSetting run;
    // The plan's own target is tested before Read, which would otherwise fall back on the agent's
    // target. The attack point still comes from the agent.
    if (target == nullptr || !run.Read(Agent(), target, true)) {
        return NoRun("DiveAttackSiteAndVeerPlanB");
    }
    RunCells cells(run.target);
    RRSVar* estimate = NewDoubleCell(0.0);
    // The steering never ends, so neither does the approach: the timer ends the run.
    RProcess* approach = new RConcurrent(
        new RCloakShip(),
        new RFlyToAttackSite(cells.target, NewDoubleCell(run.radii + 3500.0), NewDoubleCell(2000.0),
                             NewVectorCell(run.SiteDirection()), cells.position, cells.facing, estimate),
        cells.Steer(), new TimeToDecloak(estimate));
    // The set has no manoeuvre after the approach, so the ship keeps steering by the approach
    // cells until the timer succeeds.
    return new RDisabling(approach, cells.Timer(40.0 + 20.0 * RandomUniform(0)), new RShootAtEnemies(cells.mask));
}

DiveToSidePlan::DiveToSidePlan(RIA* agent) : TacticPlan("DiveToSidePlan", kLeaf, agent, nullptr) {}

RProcess* DiveToSidePlan::CreateProcess()
{
    RunSetting run;
    if (!run.Read(Agent(), nullptr, false)) {
        return NoRun("DiveToSidePlan");
    }
    RunCells cells(run.target);
    // The clearance beyond the radii is 500 or 0.8 of the own radius, whichever is more. An own
    // radius of 300 would give 240, so 500 holds; a radius of 1000 gives 800. The two meet at a
    // radius of 625.
    RRSVar* side = NewDoubleCell(std::max(run.radii + 500.0, run.radii + 0.8 * run.own->radius));
    const double diveSeconds = 15.0 + 5.0 * RandomUniform(0);
    const double limit = 40.0 + 20.0 * RandomUniform(0);
    debug_print("  Loading DiveToSide for %s\n", run.own->name);
    // The concurrent set needs both parts to finish: if uncloaking takes longer than the dive's
    // timer, the escape waits for it. The dive's steering has stopped by then, as it belongs to
    // the inner set.
    RProcess* dive = new RConcurrent(
        new RUncloakShip(), new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                                           new RDiveToSide(cells.target, side, cells.position, cells.facing),
                                           cells.Timer(diveSeconds), cells.Steer()));
    // Full avoidance replaces whatever word the dive left, as in Veer. The escape distance is
    // fixed here from the target's weapons at expansion.
    RProcess* escape = new RDisabling(
        new SetFullCollisionAvoidanceFlags(cells.flags),
        new REvasiveEscape(cells.target, NewDoubleCell(2.0), NewDoubleCell(4.0),
                           NewDoubleCell(EscapeDistance(run.own, run.target)), cells.position, cells.facing),
        new RCantGetAwayFrom(cells.target), cells.Steer());
    return new RDisabling(new RSequential(dive, escape, cells.Coast()), cells.Timer(limit),
                          new RShootAtEnemies(cells.mask));
}

StickToAttackSiteAndVeerPlan::StickToAttackSiteAndVeerPlan(RIA* agent)
    : TacticPlan("StickToAttackSiteAndVeerPlan", kLeaf, agent, nullptr)
{
}

RProcess* StickToAttackSiteAndVeerPlan::CreateProcess()
{
    RunSetting run;
    if (!run.Read(Agent(), nullptr, true)) {
        return NoRun("StickToAttackSiteAndVeerPlan");
    }
    RunCells cells(run.target);
    RRSVar* turn = NewDoubleCell(1000.0);
    RRSVar* speed = NewDoubleCell(ShipMaxSpeedForTurnRadius(run.own, 1000.0));
    // From difficulty 2 up the ship holds 500 further out: with radii of 800 in all, at 2500
    // instead of 2000. The veer takes the same cell as its lead, so it starts from the distance
    // held.
    RRSVar* site = NewDoubleCell(run.radii + (GetAIDifficulty() >= 2 ? 1700.0 : 1200.0));
    // A draw of 0.25 gives 8 * 1.25 = 10 seconds.
    const double holdSeconds = 8.0 * (RandomUniform(0) + 1.0);
    const double limit = 40.0 + 20.0 * RandomUniform(0);
    debug_print("  Loading StickToAttackSiteAndVeer for %s\n", run.own->name);
    RProcess* hold = new RDisabling(new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                                    new RStickToAttackSite(cells.target, site, NewDoubleCell(2000.0),
                                                           NewVectorCell(run.SiteDirection()), cells.position,
                                                           cells.facing),
                                    cells.Steer(), cells.Timer(holdSeconds));
    // The steering never ends, so the veer lasts until the overall limit.
    RProcess* veer = new RConcurrent(
        new SetFullCollisionAvoidanceFlags(cells.flags),
        new REvasiveVeer(cells.target, turn, NewDoubleCell(kPi / 2.0), speed, site, cells.position, cells.facing,
                         NewVectorCell(RVector())),
        cells.Steer(), new RCantGetAwayFrom(cells.target));
    return cells.Limited(new RSequential(hold, veer), limit);
}

EvasiveRunPlan::EvasiveRunPlan(RIA* agent) : TacticPlan("EvasiveRunPlan", kLeaf, agent, nullptr) {}

RProcess* EvasiveRunPlan::CreateProcess()
{
    RunSetting run;
    if (!run.Read(Agent(), nullptr, false)) {
        return NoRun("EvasiveRunPlan");
    }
    RunCells cells(run.target);
    debug_print("  Loading EvasiveRunPlan on %s\n", run.own->name);
    // The outer set below already steers during the escape. The coast only closes the sequence, so
    // reaching the escape distance ends the whole run before the timer does.
    RProcess* escape = new RSequential(
        new REvasiveEscape(cells.target, NewDoubleCell(2.0), NewDoubleCell(4.0),
                           NewDoubleCell(EscapeDistance(run.own, run.target)), cells.position, cells.facing),
        cells.Coast());
    return new RDisabling(escape, cells.Steer(), new RShootAtEnemies(cells.mask),
                          new PowerManagementWhileFlyingAwayFrom(cells.target), new RCantGetAwayFrom(cells.target),
                          cells.Timer(4.0 + 3.0 * RandomUniform(0)));
}
