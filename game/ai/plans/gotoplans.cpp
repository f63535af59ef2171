/*
 * Moves a ship to a point, away from enemies or behind a planet. In each plan's tree a movement
 * process writes a position and a facing into cells, and RUpdateShipCoords steers by them. The way
 * around enemies is worked out here in full: each step picks the hostile ships near the straight
 * way, treats them as cones seen from the ship, and flies either straight on or by one waypoint.
 * No path is kept between steps, so it adapts as the enemies move.
 */
#include "game/ai/plans/gotoplans.h"

#include <cmath>
#include <utility>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/planagent.h"
#include "game/ai/plans/tactics.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/hideplanet.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"

namespace {

constexpr double kEnemyClearance = 3000.0;
// The running plan searches four times as far as the veto does, so a plan that was allowed to
// start keeps its planet even if the ship drifts beyond 50000 from it.
constexpr double kPlanetSearch = 200000.0;
constexpr double kPlanetNearEnough = 50000.0;

struct Obstacle {
    RVector at;
    // Distance from the own ship measured along the way to the goal, not straight to the obstacle;
    // the obstacles are ranked by it.
    double z;
};

// The obstacle's direction from p and the half-angle of its cone of size r.
void ObstacleCone(const RVector& p, const RVector& at, double r, const RVector& forward, RVector& m, double& theta)
{
    m = RVector::Difference(at, p);
    const double x = m.Normalize();
    if (x <= 0.0) {
        // Centred on the ship: any direction is as good as another; the forward axis serves.
        m = forward;
    }
    // Outside the sphere the cone touches it: r 3000 at x 6000 gives 30 degrees. Inside it no
    // tangent exists and r / x would exceed 1, so atan2 serves, giving 45 degrees at x = r and 90
    // at the centre.
    theta = x > r ? SafeAsin(r / x) : std::atan2(r, x);
}

}  // namespace

RProcess* GoToPlan::CreateProcess()
{
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(new MonitorCloaking(), new RGoTo(NewVectorCell(point), position, facing),
                          new RUpdateShipCoords(none, position, facing, NewIntCell(AvoidFlagsUnlessCamera(planagent::Own(this)))),
                          new PowerManagementWhileFlyingAwayFrom(none));
}

RProcess* GoToPtAvoidingEnemiesPlan::CreateProcess()
{
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(
        new MonitorCloaking(),
        new RGoToPtAvoidingEnemies(NewVectorCell(point), NewDoubleCell(kEnemyClearance), position, facing),
        new RUpdateShipCoords(none, position, facing, NewIntCell(planagent::kAvoidAllOneStepTurn)),
        new PowerManagementWhileFlyingAwayFrom(none));
}

RProcess* FleeEnemiesPlan::CreateProcess()
{
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(new RFleeEnemies(position, facing),
                          new RUpdateShipCoords(none, position, facing, NewIntCell(AvoidFlagsUnlessCamera(planagent::Own(this)))),
                          new RShootAtEnemies(NewIntCell(planagent::kAllWeapons)), new PowerManagementWhileFlyingAwayFrom(none));
}

RProcess* HideBehindPlanetPlan::CreateProcess()
{
    RShipAI* agent = planagent::Agent(this);
    Ship* hideFrom = ship != nullptr ? ship : (agent != nullptr ? agent->target : nullptr);
    if (agent != nullptr) {
        // The agent's target is set to the ship being hidden from, so a ship named in the plan
        // replaces the earlier target.
        agent->SetTarget(hideFrom);
    }
    // The first number is the shortest time and the second the random spread on top of it.
    TacticCells cells(hideFrom, RandomSeconds(12.0, 8.0), false);
    RRSVar* planet = NewObjectCell(nullptr);
    // The planet search is the condition of the branch and fills the planet cell, which the hiding
    // process then reads. Shooting and power control stand outside the branch, so they run whether
    // or not a planet is found.
    return new RDisabling(
        new RShootAtEnemies(cells.mask),
        new RIfThenElse(
            new RFindClosestNearbyPlanet(NewDoubleCell(kPlanetSearch), planet),
            new RDisabling(new RHideFromShipBehindPlanet(cells.target, planet, cells.position, cells.facing),
                           new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                           new SucceedAfterWaitingNSeconds(cells.time)),
            new RDisabling(new RCruise(cells.position, cells.facing),
                           new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                           new RFail())),
        new PowerManagementWhileFlyingAwayFrom(cells.target));
}

int HideBehindPlanetPlan::VetoMandateOrChooseStatus()
{
    Ship* planet = nullptr;
    double distance = 0.0;
    // Only whether a planet was found matters here; the distance is required by the call and then
    // dropped.
    FindClosestNearbyPlanet(planagent::Own(this), planet, kPlanetNearEnough, distance);
    return planet == nullptr ? kVeto : kChoose;
}

RGoToPtAvoidingEnemies::RGoToPtAvoidingEnemies(RRSVar* goal, RRSVar* clearance, RRSVar* position, RRSVar* facing)
    : RProcess("RGoToPtAvoidingEnemies", nullptr, new RRSVarList(goal, clearance), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t RGoToPtAvoidingEnemies::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return RUNNING;
    }
    const RVector g = InputVector(this, 0);
    const double r = InputDouble(this, 1);
    const RVector p = ShipPosition(own);
    const RVector forward = ShipAxisZ(own);
    double dt = SteeringFrameSeconds();
    // Written as a negated test so that a NaN frame time is replaced as well as zero or a negative
    // one.
    if (!(dt > 0.0)) {
        dt = 1e-6;
    }
    const double vmax = ShipMaxVelocity(own);
    const double a = 0.5 * own->maxAcceleration[2];
    RVector d = RVector::Difference(g, p);
    const double length = d.Normalize();
    // Without this exit a zero length would leave no direction to the goal, and everything below
    // depends on d being a unit vector.
    if (!(length > 0.0)) {
        // At the goal: hold it, facing as the ship does.
        TaskWriteCommand(this, g, forward);
        return RUNNING;
    }
    // The two hostile ships inside the cylinder of radius 2R along the way nearest along it.
    Obstacle near[2];
    int count = 0;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (other == own || agent->IsHostile(other) == 0) {
            continue;
        }
        const RVector at = ShipPosition(other);
        const RVector rel = RVector::Difference(at, p);
        const double z = RVector::Dot(rel, d);
        // Squared distance from the line of flight, by Pythagoras, so no root is needed. With r
        // 3000 the limit is 36 million: a ship 4000 ahead and 5000 aside gives 41 - 16 = 25
        // million and is kept.
        const double across = RVector::Dot(rel, rel) - z * z;
        if (z < 0.0 || z > length || across > 4.0 * r * r) {
            continue;
        }
        if (count < 2) {
            near[count++] = {at, z};
        } else {
            // The two entries are unsorted here, so the farther one is looked up before it is
            // replaced. With 9000 and 4000 held, a ship at 6000 takes the place of the 9000.
            const int far = near[1].z > near[0].z ? 1 : 0;
            if (z < near[far].z) {
                near[far] = {at, z};
            }
        }
    }
    if (count == 2 && near[1].z < near[0].z) {
        std::swap(near[0], near[1]);
    }
    RVector m[2];
    double theta[2] = {0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        ObstacleCone(p, near[i].at, r, forward, m[i], theta[i]);
    }
    // Both vectors have length 1, so the dot product is the cosine of the angle between them, and
    // a larger cosine means a smaller angle. At a half-angle of 30 degrees the limit is about
    // 0.866.
    const auto inTheWay = [&](int i) { return RVector::Dot(d, m[i]) > std::cos(theta[i]); };
    int made = -1;  // the obstacle the waypoint is made for
    if (count >= 1 && inTheWay(0)) {
        made = 0;
    } else if (count == 2 && inTheWay(1)) {
        made = 1;
    }
    double s = 0.0;
    if (made < 0) {
        // Positions are counted with the goal at 0 and the ship at -length, so s + length is the
        // advance in this step: length 1000 and s -990 command a point 10 ahead.
        PositionTimeDtFromNow(-length, dt, 0.0, vmax, a, s);
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(d, s + length)), d);
        return RUNNING;
    }
    RVector w = RVector::Difference(near[made].at, RVector::Scaled(PerpendicularUnit(d, m[made]), r));
    if (count == 2 && RVector::Dot(RVector::Normalized(RVector::Difference(w, p)), d) > std::cos(theta[made])) {
        // The turn toward the waypoint is smaller than the cone: go past the far edge of both.
        RVector b1;
        RVector b2;
        TwoConeBoundaryDirections(m[0], theta[0], m[1], theta[1], b1, b2);
        const int far = RVector::Dot(RVector::Difference(near[0].at, p), d) >
                                RVector::Dot(RVector::Difference(near[1].at, p), d)
                            ? 0
                            : 1;
        // Takes the boundary with the smaller dot product, which is the larger turn away from d:
        // 0.7 for b1 and 0.9 for b2 choose b1.
        const RVector b = RVector::Dot(d, b2) > RVector::Dot(d, b1) ? b1 : b2;
        w = RVector::Difference(near[far].at, RVector::Scaled(PerpendicularUnit(b, m[far]), r));
    }
    RVector e1 = RVector::Difference(w, p);
    const double d1 = e1.Normalize();
    RVector e2 = RVector::Difference(g, w);
    const double d2 = e2.Normalize();
    PositionTimeDtFromNow(-(d1 + d2), dt, 0.0, vmax, a, s);
    // Here -s is what remains of the two legs together; more than d2 means the waypoint is still
    // ahead. With legs of 4000 and 6000, s -9900 is 100 along the first leg, and s -5900 is 100
    // past the waypoint on the second.
    if (-s > d2) {
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(e1, s + d1 + d2)), e1);
    } else {
        TaskWriteCommand(this, RVector::Sum(g, RVector::Scaled(e2, s)), e2);
    }
    return RUNNING;
}
