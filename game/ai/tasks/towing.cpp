/*
 * Flies a tug and its tow to a goal. Each step takes a speed and an acceleration from TowLimits,
 * looks for a big sphere on the straight line and commands either a detour step or a straight one.
 * Once the goal is near, a latch replaces the flight with holding for good.
 */
#include "game/ai/tasks/towing.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/spherepath.h"
#include "game/ai/tasks/helmsman.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

void TowLimits(Ship* own, double& speed, double& acceleration)
{
    acceleration = own->maxAcceleration[2];
    speed = ShipMaxVelocity(own);
    Ship* towed = own->tractorTarget;
    if (towed == nullptr) {
        return;
    }
    if (own->mass > 0.0F) {
        const double output = own->tractorBeam != nullptr ? own->tractorBeam->output : 0.0;
        // Pull per unit of the tug's mass: output 50000 over mass 1000 gives 50, and a
        // self-propelled tow with acceleration 20 leaves 30. The result is then kept between 1 and
        // the tug's own forward limit.
        double pull = output / own->mass;
        if (IsShipMovedByMotionModel(towed) != 0) {
            pull -= towed->maxAcceleration[2];
        }
        acceleration = std::max(1.0, std::min(static_cast<double>(own->maxAcceleration[2]), pull));
    }
    const double inner = own->tractorDistance + towed->radius + own->radius;
    const double outer = ResourceTuning().MaxTractorRange;
    const double gap = RVector::Length(RVector::Difference(ShipPosition(towed), ShipPosition(own)));
    // The margin is full up to halfway between the inner and outer distances, then falls linearly:
    // with inner 1000 and outer 3000 it is 1 up to 2000, 0.5 at 2500 and 0 from 3000, where the
    // tug may go no faster than its tow.
    const double slack = LerpClamped(inner + (outer - inner) * 0.5, 1.0, outer, 0.0, gap);
    const RVector travel = RVector::Normalized(ShipWorldVelocity(own));
    speed = std::max(0.0, RVector::Dot(travel, ShipWorldVelocity(towed)) + slack * acceleration);
}

GoToPointWhileTractoringAnotherShip::GoToPointWhileTractoringAnotherShip(RRSVar* goal, RRSVar* position,
                                                                         RRSVar* facing)
    : RProcess("HelmsmanMaintainCourseProc", nullptr, new RRSVarList(goal), new RRSVarList(position, facing), nullptr)
{
}

int16_t GoToPointWhileTractoringAnotherShip::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const RVector Z = InputVector(this, 0);
    double dt = SteeringFrameSeconds();
    if (dt <= 0.0) {
        dt = 0.000001;
    }
    const RVector P = ShipPosition(own);
    RMatrix M = ShipOrientation(own);
    double Q = 0.0;
    double A = 0.0;
    TowLimits(own, Q, A);
    const RVector toGoal = RVector::Difference(Z, P);
    const double D = RVector::Length(toGoal);
    if (arrived_ == 0 && D > kArrivalDistance) {
        // Only the local matrix is turned to the goal, to serve as the path for the sphere search;
        // the ship itself turns through the commanded facing.
        PointAxisZAlong(M, RVector::Normalized(toGoal));
        RVector O;
        double r = 0.0;
        CourseStep step;
        if (FindBigSphereInPath(ProcessAgent(this), M, D, nullptr, O, r) != 0) {
            debug_print("avoiding big sphere\n");
            step = SphereDetourStep(own, Z, O, r, Q, A, dt, true);
        } else {
            step = StraightCourseStep(own, Z, Q, A, dt, true);
        }
        TaskWriteCommand(this, step.position, step.facing);
        return RUNNING;
    }
    // Runs once, and M is still the ship's real orientation here because the branch that turns it
    // returns. The stored heading keeps the nose steady, and a later drift beyond the arrival
    // distance does not restart the flight.
    if (arrived_ == 0) {
        arrived_ = 1;
        holdHeading_ = M.GetColumn(2);
    }
    TaskWriteCommand(this, P, holdHeading_);
    return RUNNING;
}
