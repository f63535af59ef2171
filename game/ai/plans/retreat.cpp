/*
 * Builds two short breakaway tactics and the per-frame processes that steer them. A plan's status
 * check compares the target's distance with a limit drawn from its weapon range, and its process
 * tree then shares one set of cells: a retreat process writes position and facing, and the
 * coordinate updater after it flies the ship there. The retreat processes never finish by
 * themselves, so a timer in the same group ends the run and a final coast follows. The simple
 * process delegates its step to RunAwayStep, while the polar one works out its own curve here.
 */
#include "game/ai/plans/retreat.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/evasive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"

SimpleRetreatProcess::SimpleRetreatProcess(RRSVar* target, RRSVar* position, RRSVar* facing)
    : RProcess("SimpleRetreatProcess", nullptr, new RRSVarList(target), new RRSVarList(position, facing), nullptr)
{
}

int16_t SimpleRetreatProcess::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    // When the lookup fails, the output cells keep their last values and the process stays
    // RUNNING, so a missing ship does not end the group.
    if (TaskShipAndOther(this, own, target)) {
        RunAwayStep(this, own, target);
    }
    return RUNNING;
}

PolarRetreatProcess::PolarRetreatProcess(RRSVar* target, RRSVar* position, RRSVar* up, RRSVar* facing)
    : RProcess("PolarRetreatProcess", nullptr, new RRSVarList(target), new RRSVarList(position, up, facing), nullptr)
{
}

int16_t PolarRetreatProcess::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    RPerceivedShip* seen = agent->GetPerception(target);
    const double step = ShipMaxVelocity(own) * dt;
    const RVector s = ShipPosition(own);
    const RVector t = seen->GetPosition();
    const RVector fromTarget = RVector::Difference(s, t);
    const RVector u = RVector::Normalized(fromTarget);
    // The target's forward axis, turned to point to the ship's side of it.
    RVector a = seen->GetOrientation().GetColumn(2);
    if (RVector::Dot(a, u) < 0.0) {
        a = RVector::Negated(a);
    }
    const RVector perp = PerpendicularUnit(a, fromTarget);
    const double radii = own->radius + target->radius;
    // p0 lies on the target's axis, one sum of radii beyond the target as seen from the ship.
    // Measuring from there makes z at least that sum, because a was turned towards the ship; the
    // clamps only absorb rounding.
    const RVector p0 = RVector::Difference(t, RVector::Scaled(a, radii));
    const RVector fromP0 = RVector::Difference(s, p0);
    const double rho = std::max(0.0, RVector::Dot(perp, fromP0));
    const double z = std::max(radii, RVector::Dot(a, fromP0));
    // The circle through the ship that touches the axis and the line through p0 along perp.
    const double big = rho + z + std::sqrt(2.0 * rho * z);
    const RVector centre = RVector::Sum(p0, RVector::Sum(RVector::Scaled(perp, big), RVector::Scaled(a, big)));
    // Arc length left from the ship to the point where the circle touches the axis. In the same
    // example the angle is atan2(4000, 3000), about 0.927, so some 4636 units remain. On the axis
    // rho is 0, big equals z and the arc is 0.
    const double arc = big * std::atan2(big - z, big - rho);
    RVector aim;
    if (arc > step) {
        const RVector radial = RVector::Normalized(RVector::Difference(s, centre));
        aim = RVector::Sum(centre,
                           RVector::Scaled(RotateDirectionTowardByAngle(radial, RVector::Negated(perp), step / big), big));
    } else {
        // The touching point comes within this frame's step: the arc is used up and the rest of
        // the step goes straight out along the axis.
        aim = RVector::Sum(p0, RVector::Scaled(a, big + step - arc));
    }
    const RVector heading =
        ShipHeadingAfterTurnToward(own, RVector::Normalized(RVector::Difference(aim, s)), dt);
    // The position follows the heading the ship can reach this frame, not aim itself, so position
    // and facing agree even when the turn lags behind the curve.
    TaskWriteVector(this, 0, RVector::Sum(s, RVector::Scaled(heading, step)));
    TaskWriteVector(this, 1, RVector());
    TaskWriteVector(this, 2, heading);
    CloakWhenClearOf(agent, own, target);
    return RUNNING;
}

SimpleRetreatPlan::SimpleRetreatPlan(RIA* agent, Ship* targetShip)
    : TacticPlan("SimpleRetreatPlan", kLeaf, agent, targetShip)
{
}

int SimpleRetreatPlan::VetoMandateOrChooseStatus()
{
    // A longest range of 6000 gives max(6000, 8000) + 2000 = 10000; one of 9000 gives 11000.
    return RetreatStatus(std::max(GetMaxArcWeaponRange(target), 8000.0) + 2000.0);
}

RProcess* SimpleRetreatPlan::CreateProcess()
{
    TacticCells cells(target, RandomSeconds(3.0, 2.0), false);
    return new RSequential(
        new RDisabling(new SimpleRetreatProcess(cells.target, cells.position, cells.facing),
                       new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileFlyingAwayFrom(cells.target),
                       new RCantGetAwayFrom(cells.target), new SucceedAfterWaitingNSeconds(cells.time)),
        FinalCoast(cells));
}

PolarRetreatPlan::PolarRetreatPlan(RIA* agent, Ship* targetShip)
    : TacticPlan("PolarRetreatPlan", kLeaf, agent, targetShip)
{
}

int PolarRetreatPlan::VetoMandateOrChooseStatus()
{
    // For the same range of 6000, half is 3000, so the floor of 4000 applies.
    return RetreatStatus(std::max(GetMaxArcWeaponRange(target) / 2.0, 4000.0));
}

RProcess* PolarRetreatPlan::CreateProcess()
{
    TacticCells cells(target, RandomSeconds(3.0, 2.0), true);
    // Order matters: the retreat process fills position, up and facing, and the flags are
    // adjusted, before the coordinate updater reads them.
    return new RSequential(
        new RDisabling(new PolarRetreatProcess(cells.target, cells.position, cells.up, cells.facing),
                       new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileFlyingAwayFrom(cells.target),
                       new RCantGetAwayFrom(cells.target), new SucceedAfterWaitingNSeconds(cells.time)),
        FinalCoast(cells));
}
