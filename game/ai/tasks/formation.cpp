/*
 * Works out, once per step, where a ship keeping station should be a frame later and which way it
 * should face. FormationStep lays a fresh path from the ship's present position, choosing among
 * three shapes by where the ship stands relative to the leader and the point, runs a motion
 * profile along it and turns the resulting path position back into a place and a direction. The
 * two processes differ in where leader and offset come from: one reads its inputs, the other the
 * ship's escort slot. Neither keeps state between steps, so a changed leader or offset takes
 * effect at the next one.
 */
#include "game/ai/tasks/formation.h"

#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

}  // namespace

FormationCommand FormationStep(RShipAI* agent, Ship* own, Ship* leader, const RVector& offset, double dt)
{
    // A zero or negative frame time becomes a tiny positive one, so the motion profiles and turn
    // limits below get a forward step.
    if (dt <= 0.0) {
        dt = 1e-6;
    }
    RPerceivedShip* seen = agent->GetPerception(leader);
    const RVector P = ShipPosition(own);
    const RVector Lp = seen->GetPosition();
    const RMatrix M = seen->GetOrientation();
    const RVector Lz = M.GetColumn(2);
    const RVector F = RVector::Sum(Lp, RMatrix::Transform(M, offset));
    const RVector toF = RVector::Difference(F, Lp);
    const double r = RVector::Length(toF);
    const RVector u = RVector::Normalized(toF);
    const double dF = RVector::Length(RVector::Difference(P, F));
    const double dL = RVector::Length(RVector::Difference(P, Lp));
    const RVector w = RVector::Normalized(RVector::Difference(P, Lp));
    const RVector f = RVector::Normalized(RVector::Difference(F, P));
    // h is the part of the direction to the point that is square to w, and A is the normal of the
    // plane through leader, ship and point. Positive angles about A turn from the ship's side
    // toward the point; the rotations below rely on that sign.
    const RVector h = PerpendicularUnit(w, f);
    const RVector A = RVector::Cross(w, h);
    const double vmax = ShipMaxVelocity(own);
    const double a = own->maxAcceleration[2];
    const double b = 0.5 * a;

    FormationCommand out;
    RVector target;
    const RVector mid = RVector::Scaled(RVector::Sum(Lp, F), 0.5);
    // A straight leg is enough in two places. Past the plane through the point it stays at least r
    // from the leader; inside the sphere whose diameter runs from leader to point, the angle at
    // the ship is 90 degrees or more, so the leg only leads away from the leader.
    if (RVector::Dot(RVector::Difference(P, F), u) >= 0.0 ||
        RVector::Length(RVector::Difference(P, mid)) <= r / 2.0) {
        double s = 0.0;
        // Path positions are negative before the goal and 0 at it, so s + dF is the distance
        // covered in this step.
        PositionTimeDtFromNow(-dF, dt, 0.0, vmax, b, s);
        out.position = PointAlong(P, f, s + dF);
        target = f;
    } else if (dL > r) {
        // From outside, fly the tangent to the sphere of radius r, then follow the sphere to the
        // point. With r = 100 and dL = 200, gamma is 60 degrees and the tangent leg about 173
        // long.
        const double gamma = SafeAcos(r / dL);
        const RVector T = RotateDirectionTowardByAngle(w, h, gamma);
        const RVector X = PointAlong(Lp, T, r);
        const RVector k = RVector::Normalized(RVector::Difference(X, P));
        const double dT = RVector::Length(RVector::Difference(X, P));
        const double vArc = ShipMaxSpeedForTurnRadius(own, r);
        const double phi = SafeAcos(RVector::Dot(T, u));
        const double arc = phi * r;
        double s = 0.0;
        // The leg must already be down to the turning speed where the arc begins, at path position
        // -arc.
        PositionTimeDtFromNowForStepDown2x(-(arc + dT), dt, -arc, 0.0, vArc, vmax, b, s);
        if (s <= -arc) {
            out.position = PointAlong(P, k, s + arc + dT);
            target = k;
        } else {
            // At s = 0 or beyond, the angle is held at phi, so the command does not run past the
            // point.
            const double theta = s < 0.0 ? (s + arc) / r : phi;
            const RVector R = RotateAboutAxis(T, A, theta);
            out.position = PointAlong(Lp, R, r);
            target = RotateAboutAxis(R, A, kHalfPi);
        }
    } else {
        // The ship is closer than r but outside the half-size sphere, so it swings out on a circle
        // of radius r / 2 through leader and ship that touches the big one from inside. Being
        // outside that sphere means dL > r cos(beta), hence beta > alpha and arc2 is positive.
        const double alpha = SafeAcos(dL / r);
        const double beta = SafeAcos(RVector::Dot(w, u));
        const RVector Cdir = RotateAboutAxis(w, A, alpha);
        const RVector C = PointAlong(Lp, Cdir, r / 2.0);
        // The small circle is swept through twice alpha at radius r / 2, which gives alpha * r.
        // For r = 100 and dL = 50 that is 120 degrees at radius 50, about 105.
        const double arc1 = alpha * r;
        const double arc2 = (beta - alpha) * r;
        const double vArc1 = ShipMaxSpeedForTurnRadius(own, r / 2.0);
        const double vArc2 = ShipMaxSpeedForTurnRadius(own, r);
        double s = 0.0;
        // Enters the small arc at its turning speed, speeds up to the big arc's and stops at the point.
        PositionTimeDtFromNowGeneral(-arc1, dt, arc2, vArc1, vArc2, 0.0, b, a, s);
        // Path position 0 is where the two circles touch; negative values lie on the small one.
        if (s < 0.0) {
            const double theta = (s + arc1) / (r / 2.0);
            const RVector Q = RotateAboutAxis(RVector::Normalized(RVector::Difference(P, C)), A, theta);
            out.position = PointAlong(C, Q, r / 2.0);
            target = RotateAboutAxis(Q, A, kHalfPi);
        } else if (s < arc2) {
            const RVector R = RotateAboutAxis(Cdir, A, s / r);
            out.position = PointAlong(Lp, R, r);
            target = RotateAboutAxis(R, A, kHalfPi);
        } else {
            const RVector t = RotateAboutAxis(u, A, kHalfPi);
            out.position = PointAlong(F, t, s - arc2);
            target = t;
        }
    }
    out.facing = ShipHeadingAfterTurnToward(own, target, dt);

    const double nearDistance = 0.05 * own->radius;
    const double farDistance = 0.2 * own->radius;
    if (dF < nearDistance) {
        out.facing = ShipHeadingAfterTurnToward(own, Lz, dt);
    } else if (dF < farDistance) {
        // The blend runs from the leader's heading at 5% of the ship's radius to the path heading
        // at 20%; for radius 100 and dF = 12.5 it is half of each. The mix is limited by the turn
        // rate again, because it can lie outside what the ship reaches in dt.
        const double t = (dF - nearDistance) / (farDistance - nearDistance);
        out.facing = ShipHeadingAfterTurnToward(own, SlerpDirection(Lz, out.facing, t), dt);
    }
    return out;
}

RFollowPattern::RFollowPattern(RRSVar* leader, RRSVar* offset, RRSVar* position, RRSVar* facing)
    : RProcess("RFollowPattern", nullptr, new RRSVarList(leader, offset), new RRSVarList(position, facing), nullptr)
{
}

int16_t RFollowPattern::Execute()
{
    Ship* own = nullptr;
    Ship* leader = nullptr;
    if (!TaskShipAndOther(this, own, leader)) {
        return RUNNING;
    }
    const FormationCommand c =
        FormationStep(ProcessAgent(this), own, leader, InputVector(this, 1), SteeringFrameSeconds());
    TaskWriteCommand(this, c.position, c.facing);
    return RUNNING;
}

FollowAsWingman::FollowAsWingman(RRSVar* position, RRSVar* facing, RRSVar* leader)
    : RProcess("FollowAsWingman", nullptr, nullptr, new RRSVarList(position, facing, leader), nullptr)
{
}

int16_t FollowAsWingman::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const EscortSlot* slot = shipGetEscortSlot(own);
    if (slot == nullptr || slot->leader == nullptr) {
        // Out of formation: hold position and heading until the plan ends.
        TaskHoldShip(this, own);
        // The leader output is cleared too, so readers do not keep the leader of an earlier step.
        OutputObject(this, 2, nullptr);
        return RUNNING;
    }
    const RVector offset(slot->offset[0], slot->offset[1], slot->offset[2]);
    const FormationCommand c = FormationStep(ProcessAgent(this), own, slot->leader, offset, SteeringFrameSeconds());
    TaskWriteCommand(this, c.position, c.facing);
    OutputObject(this, 2, slot->leader);
    return RUNNING;
}
