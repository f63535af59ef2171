/*
 * Builds the trees of ships that wait: at rest, in orbit round a body, or circling the place where
 * a target was last perceived. The idle plans run movement, steering, power management and an
 * enemy search side by side, with an empty object cell where the other trees have a target.
 * WaitToSeeEnemyPlan works on the agent's current target instead and has a status method that
 * weighs cloaking and sight. Ranges, radii and the last seen position are worked out when a tree
 * is expanded.
 */
#include "game/ai/plans/waitplan.h"

#include <algorithm>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/orbitplans.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/plans/planagent.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/stop.h"
#include "game/ship/ship.h"

namespace {

constexpr double kOrbitSearch = 10000.0;
constexpr double kSeenAgainRadiusFloor = 2000.0;
constexpr double kCloakedUnseenSeconds = 2.0;

// Orbiting the body while the enemy search runs.
RProcess* OrbitWhileSearching(Ship* own, Ship* body, double radius, int32_t flags, double range)
{
    // The search gets the range and half of it, so 10000 is paired with 5000. One axis cell fills
    // both axis arguments of the orbit process.
    const OrbitCells c = MakeOrbitCells(own, body, radius, flags);
    RRSVar* none = NewObjectCell(nullptr);
    return new RDisabling(new RFlyToOrbit(c.body, c.radius, c.speed, c.axis, c.position, c.facing, c.axis),
                          new RUpdateShipCoords(none, c.position, c.facing, c.flags),
                          new FindEnemyTarget(NewDoubleCell(range), NewDoubleCell(range / 2.0), none),
                          new PowerManagementWhileFlyingAwayFrom(none));
}

}  // namespace

// The distance has to stay a double: 1e50 is far beyond the range of a float.
WaitPlan::WaitPlan(RIA* agent) : WaitPlan(agent, 1e50) {}

WaitPlan::WaitPlan(RIA* agent, double searchDistance) : RPlan("WaitPlan", agent), searchDistance_(searchDistance) {}

RProcess* WaitPlan::CreateProcess()
{
    Ship* own = planagent::Own(this);
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // A tenth of the forward limit makes a gentle stop: 30 gives 3. Without a ship it is 0.
    const double braking = own != nullptr ? 0.1 * own->maxAcceleration[2] : 0.0;
    return new RDisabling(new RSlowToStop(NewDoubleCell(braking), position, facing),
                          new RUpdateShipCoords(none, position, facing, NewIntCell(planagent::kAvoidAllOneStepTurn)),
                          new FindEnemyTarget(NewDoubleCell(searchDistance_), NewDoubleCell(searchDistance_ / 2.0),
                                              none),
                          new PowerManagementWhileFlyingAwayFrom(none));
}

WaitPlan* NewWaitToAttackPlan(RIA* agent)
{
    return new WaitPlan(agent, 10000.0);
}

WaitPlan* NewWaitToAttackFromAfarPlan(RIA* agent)
{
    return new WaitPlan(agent, 100000.0);
}

WaitPlan* NewWaitAnywherePlan(RIA* agent)
{
    return new WaitPlan(agent, 1e50);
}

RProcess* WaitInOrbitPlan::CreateProcess()
{
    Ship* own = planagent::Own(this);
    return OrbitWhileSearching(own, body, OrbitRadiusAbout(own, body), planagent::kAvoidAllOneStepTurn, kOrbitSearch);
}

RProcess* WaitInOrbitForEnemyToGetClosePlan::CreateProcess()
{
    Ship* own = planagent::Own(this);
    // An orbit distance of 3000 becomes 8000. The plan's own search distance is used here, where
    // WaitInOrbitPlan has a fixed one.
    return OrbitWhileSearching(own, body, OrbitDistanceFromObject(own, body) + 5000.0, planagent::kAvoidAll, searchDistance);
}

RProcess* WaitToSeeEnemyPlan::CreateProcess()
{
    auto* agent = dynamic_cast<RShipAI*>(Agent());
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    Ship* target = agent != nullptr ? agent->target : nullptr;
    if (own == nullptr || target == nullptr) {
        // Nowhere to look: the plan fails in its first step.
        return new RFail();
    }
    // The position is read once, at expansion, so the circle stays round this point while the tree
    // runs.
    const RVector lastSeen = agent->GetPerception(target)->GetPosition();
    // Radii of 100 and 200 give 450, which the floor raises to 2000; radii of 1000 and 800 give
    // 2700.
    const double radius =
        std::max(1.5 * (static_cast<double>(own->radius) + target->radius), kSeenAgainRadiusFloor);
    RRSVar* t = NewObjectCell(target);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The loitering flag is set before the circling starts. RCanSee is the member that watches for
    // the target to show itself.
    return new RSequential(
        new SetLoiteringFlagProcess(),
        new RDisabling(new RBuzzAroundPoint(NewVectorCell(lastSeen), NewDoubleCell(radius), position, facing),
                       new RUpdateShipCoords(t, position, facing, NewIntCell(planagent::kAvoidAll)),
                       new PowerManagementWhileFlyingAwayFrom(t), new RCanSee(t)));
}

int WaitToSeeEnemyPlan::VetoMandateOrChooseStatus()
{
    auto* agent = dynamic_cast<RShipAI*>(Agent());
    Ship* target = agent != nullptr ? agent->target : nullptr;
    if (target == nullptr) {
        return kChoose;
    }
    // This test comes before the sight test, so a long unseen cloaked target mandates the plan
    // whatever CanSeeNow would say. A cloaked target unseen for 1.5 seconds falls through and is
    // chosen or vetoed by sight; at 2.0 seconds the plan is mandated.
    if ((target->flags & kShipCloaked) != 0 &&
        agent->GetPerception(target)->GetTimeSinceSeen() >= kCloakedUnseenSeconds) {
        return kMandate;
    }
    return agent->CanSeeNow(target) != 0 ? kVeto : kChoose;
}
