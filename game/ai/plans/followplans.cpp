/*
 * Builds the process trees of the plans that keep station on another ship. In the follow trees a
 * pursuit process works out where to be and which way to face, and a steering process takes both
 * from shared position and facing cells; shooting, power control and monitors run beside them
 * where a plan has them. The plan that follows into warp does no steering itself: it offers three
 * child plans and runs a monitor that asks the planner to start over when the followed ship warps
 * off.
 */
#include "game/ai/plans/followplans.h"

#include <algorithm>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/followmonitor.h"
#include "game/ai/plans/planagent.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/formation.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/selfdestruct.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/stationkeeping.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/stop.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr int32_t kRestartPlanGraph = 8;
constexpr double kWarpChaseBeyond = 60000.0;

struct FollowCells {
    RRSVar* target;
    RRSVar* position;
    RRSVar* facing;
};

// Makes new cells on each call, so two trees never share a position or facing. Within one tree the
// same cells must go to both the pursuit and the steering process, or the steering would not see
// what the pursuit computed.
FollowCells MakeFollowCells(Ship* followed)
{
    return {NewObjectCell(followed), NewVectorCell(RVector()), NewVectorCell(RVector(0, 0, 1))};
}

// The stored distance and offset, or for a negative distance the defaults.
void FollowSpacing(const Ship* own, const Ship* followed, double distance, double offset, double& d, double& o)
{
    // The sign of the distance decides for both values: an offset passed with a negative distance
    // is ignored. With own radius 100 and followed radius 200, distance -1 gives 600 and offset
    // 50. Zero counts as a real distance and is kept.
    d = distance;
    o = offset;
    if (distance < 0.0) {
        d = FollowDistance(own, followed);
        o = 0.5 * planagent::Radius(own);
    }
}

}  // namespace

double FollowDistance(const Ship* own, const Ship* followed)
{
    // Radii 100 and 50 give 300, which is raised to 500; radii 200 and 100 give 600. The floor
    // applies until the radii add up to 250.
    return std::max(2.0 * (planagent::Radius(followed) + planagent::Radius(own)), 500.0);
}

RProcess* FollowPlan::CreateProcess()
{
    const FollowCells c = MakeFollowCells(ship);
    RRSVar* flags = NewIntCell(planagent::kAvoidAll);
    return new RDisabling(new RFlyToPointBehind(c.target, NewDoubleCell(FollowDistance(planagent::Own(this), ship)),
                                                NewDoubleCell(planagent::Radius(ship)), c.position, c.facing),
                          new RUpdateShipCoords(c.target, c.position, c.facing, flags), new FollowMonitorTarget());
}

RProcess* FollowAndShootPlan::CreateProcess()
{
    const FollowCells c = MakeFollowCells(ship);
    RRSVar* flags = NewIntCell(planagent::kAvoidAll);
    // Computed without the floor of 500 in FollowDistance, so two ships of radius 50 close to 200
    // here.
    const double distance = 2.0 * (planagent::Radius(ship) + planagent::Radius(planagent::Own(this)));
    return new RDisabling(new AdjustCollisionAvoidanceFlags(c.target, flags),
                          new RFlyToPointBehind(c.target, NewDoubleCell(distance), NewDoubleCell(0.25 * planagent::Radius(ship)),
                                                c.position, c.facing),
                          new RUpdateShipCoords(c.target, c.position, c.facing, flags),
                          new RShootAtEnemies(NewIntCell(planagent::kAllWeapons)),
                          new PowerManagementWhileGoingTowardsEnemy(c.target));
}

RProcess* FollowShipPlan::CreateProcess()
{
    Ship* own = planagent::Own(this);
    double d = 0.0;
    double o = 0.0;
    FollowSpacing(own, ship, distance, offset, d, o);
    if (RShipAI* agent = planagent::Agent(this)) {
        // The old mode bits are cleared first so that escorting replaces the previous mode instead
        // of being added to it. This happens when the tree is built, so a FollowShipPlan that is
        // only a candidate in a choice leaves the agent's flags alone.
        agent->flags = (agent->flags & ~RShipAI::kModeBits) | RShipAI::kEscorting;
        agent->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
    }
    debug_print("  Loading FollowProcess for %s\n", planagent::NameOf(own));
    const FollowCells c = MakeFollowCells(ship);
    RRSVar* flags = NewIntCell(planagent::kAvoidAll);
    return new RDisabling(
        new AdjustCollisionAvoidanceFlags(c.target, flags),
        new RFlyToPointBehind(c.target, NewDoubleCell(d), NewDoubleCell(o), c.position, c.facing),
        new RUpdateShipCoords(c.target, c.position, c.facing, flags), new FollowMonitorTarget(),
        new RShootAtEnemies(NewIntCell(mask)));
}

FollowShipEvenIntoWarpPlan::FollowShipEvenIntoWarpPlan(RIA* agent, Ship* other, double distance, double offset,
                                                       int mask)
    : ShipLearningPlan("FollowShipEvenIntoWarpPlan", kChoice, agent), ship(other), distance(distance),
      offset(offset), mask(mask)
{
    // Both warp plans get the same offset, 10000 along negative z.
    const RVector behind(0.0, 0.0, -10000.0);
    AddChildren(new FollowShipPlan(agent, other, distance, offset, mask),
                new WarpToWhereTargetShipIsWarpingToPlan(agent, other, behind),
                new WarpToWhereTargetShipIsAtPlan(agent, other, behind));
    // Target and learning memory are set at construction, before any tree exists. An agent that is
    // not an RShipAI skips both and still gets the children.
    if (auto* shipAgent = dynamic_cast<RShipAI*>(agent)) {
        shipAgent->SetTargetQuiet(other);
        shipAgent->OpenLearningMemory(other);
    }
}

RProcess* FollowShipEvenIntoWarpPlan::CreateProcess()
{
    RRSVar* target = NewObjectCell(ship);
    return new RConcurrent(new MonitorFollowShipEvenIntoWarp(target), new SetupShipAIMemory(target));
}

MonitorFollowShipEvenIntoWarp::MonitorFollowShipEvenIntoWarp(RRSVar* followed)
    : RProcess("MonitorFollowShipEvenIntoWarp", nullptr, new RRSVarList(followed), nullptr, nullptr)
{
}

int16_t MonitorFollowShipEvenIntoWarp::Execute()
{
    // The first step only notes the start, so a newly made monitor cannot ask for a restart in the
    // step in which it begins.
    if (!started_) {
        started_ = true;
        return RUNNING;
    }
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    Ship* followed = InputShip(this, 0);
    // The null tests must stay in front, since the later terms read through both pointers. A ship
    // without a warp drive could not give chase, and one already warping would have its chase
    // interrupted by a restart.
    if (own == nullptr || followed == nullptr || own->warp == nullptr || IsShipWarping(own) != 0 ||
        IsShipWarpingAwayFrom(own, followed, kWarpChaseBeyond) == 0) {
        return RUNNING;
    }
    debug_print("%s restarting plan to chase %s into warp\n", own->name, followed->name);
    // The request is not latched: it is sent again on each step for as long as the conditions
    // hold.
    SendPlannerMessage(kRestartPlanGraph, 0, nullptr);
    return RUNNING;
}

RProcess* FollowShipPlan2::CreateProcess()
{
    const FollowCells c = MakeFollowCells(ship);
    // The camera test is made once, when the tree is built, not on each step.
    RRSVar* flags = NewIntCell(AvoidFlagsUnlessCamera(planagent::Own(this)));
    return new RDisabling(new FailWhenShipNoLongerExists(c.target), new MonitorCloaking(),
                          new RFollowPattern(c.target, NewVectorCell(offset), c.position, c.facing),
                          new RUpdateShipCoords(c.target, c.position, c.facing, flags),
                          new RShootAtEnemies(NewIntCell(mask)), new PowerManagementWhileGoingTowardsEnemy(c.target));
}

RProcess* ProbeFollowShipPlan::CreateProcess()
{
    Ship* own = planagent::Own(this);
    debug_print("  Loading ProbeFollowShipPlan for %s\n", planagent::NameOf(own));
    const FollowCells c = MakeFollowCells(ship);
    // The steering is given no ship, so the followed ship is avoided as any other.
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* flags = NewIntCell(planagent::kAvoidAll);
    // A tenth of the ship's maximum along its third axis: 50 gives a braking value of 5. Without a
    // ship the value is 0.
    RRSVar* braking = NewDoubleCell(own != nullptr ? 0.1 * own->maxAcceleration[2] : 0.0);
    // The follow ends in success, not failure, when the ship is gone, because the sequence below
    // must move on to the stopping phase. Both phases write the same position and facing cells, so
    // the steering in each reads them from one place.
    RProcess* follow =
        new RDisabling(new SucceedWhenShipNoLongerExists(c.target),
                       new RFlyToPointBehind(c.target, NewDoubleCell(FollowDistance(own, ship)),
                                             NewDoubleCell(0.5 * planagent::Radius(own)), c.position, c.facing),
                       new RUpdateShipCoords(none, c.position, c.facing, flags));
    RProcess* rest = new RDisabling(new RSlowToStop(braking, c.position, c.facing),
                                    new RUpdateShipCoords(none, c.position, c.facing, flags));
    // The lifetime runs beside the follow and the rest, so it counts from the start of the whole
    // tree and not from the loss of the followed ship. A probe still following when it runs out
    // blows up as well.
    return new RDisabling(new RSequential(follow, rest),
                          new RSequential(new SucceedAfterWaitingNSeconds(NewDoubleCell(lifetime)), new BlowUp()),
                          new PowerManagementWhileFlyingAwayFrom(c.target));
}

RProcess* XFollowPlan::CreateProcess()
{
    double d = 0.0;
    double o = 0.0;
    // Distance and offset are settled as in FollowShipPlan, but the tree has no avoidance flags,
    // no target monitor and no shooting.
    FollowSpacing(planagent::Own(this), ship, distance, offset, d, o);
    const FollowCells c = MakeFollowCells(ship);
    return new RDisabling(new RFlyToPointBehindX(c.target, NewDoubleCell(d), NewDoubleCell(o), c.position, c.facing),
                          new RUpdateShipCoordsX(c.target, c.position, c.facing));
}
