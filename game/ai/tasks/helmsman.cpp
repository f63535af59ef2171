/*
 * Computes one step along a path to a distant point, either straight or around a sphere, and uses
 * it to keep a ship on its course. HelmsmanMaintainCourseProc fixes the course point and speed on
 * its first run, then each step looks for a big sphere on the line and picks the matching step
 * function. Both functions rebuild the path from the ship's current position, let Path advance
 * along its total length and map the distance travelled onto the leg it falls in. The process ends
 * when the returned progress reaches 0.
 */
#include "game/ai/tasks/helmsman.h"

#include <cmath>
#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/spherepath.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

constexpr double kCourseDistance = 10000000.0;
constexpr double kHalfPi = std::numbers::pi / 2.0;

// Unit vector and former length.
RVector UnitOf(const RVector& v, double& length)
{
    length = RVector::Length(v);
    return RVector::Normalized(v);
}

// Motion limits and flight mode shared by the legs of one step. Travel gives the distance covered
// from the ship, while progress counts from -L up to 0 at the end of the path.
struct Path {
    Ship* own;
    double Q;
    double A;
    double dt;
    bool geometric;
    bool backwards;

    // The direction of travel the ship can reach toward the target; a ship flying backwards turns
    // its tail toward it.
    RVector Face(const RVector& target) const
    {
        if (geometric) {
            return target;
        }
        // Flying backwards, the nose is turned toward the opposite of the target; negating the
        // result gives the direction of travel again.
        return backwards ? RVector::Negated(ShipHeadingAfterTurnToward(own, RVector::Negated(target), dt))
                         : ShipHeadingAfterTurnToward(own, target, dt);
    }
    // Travelled distance along a path of length L; the step's path position goes to progress.
    double Travel(double L, CourseStep& out) const
    {
        double X = 0.0;
        PositionTimeDtFromNow(-L, dt, 0.0, Q, A, X);
        // For L = 1000 and X = -900 the ship has covered 100 and progress is -900.
        out.progress = X;
        return X + L;
    }
};

}  // namespace

CourseStep StraightCourseStep(Ship* own, const RVector& C, double Q, double A, double dt, bool geometric,
                              bool backwards)
{
    const Path path{own, Q, A, dt, geometric, backwards};
    const RVector P = ShipPosition(own);
    double D = 0.0;
    const RVector K = UnitOf(RVector::Difference(C, P), D);
    CourseStep out;
    const double t = path.Travel(D, out);
    out.facing = path.Face(K);
    // Unless the step is geometric, the ship advances along the heading it can reach, so a ship
    // still turning drifts off the line and the next step aims from the new position.
    out.position = PointAlong(P, geometric ? K : out.facing, t);
    return out;
}

CourseStep SphereDetourStep(Ship* own, const RVector& C, const RVector& O, double r, double Q, double A, double dt,
                            bool geometric, bool backwards)
{
    const Path path{own, Q, A, dt, geometric, backwards};
    const RVector P = ShipPosition(own);
    const RVector K = RVector::Normalized(RVector::Difference(C, P));
    double dP = 0.0;
    double dC = 0.0;
    const RVector g = UnitOf(RVector::Difference(P, O), dP);
    const RVector f = UnitOf(RVector::Difference(C, O), dC);
    // e is normal to the plane through centre, ship and course point. Negative angles about it
    // carry the ship's side of the sphere round toward the course point, positive ones lead back
    // toward the ship.
    const RVector a6 = PerpendicularUnit(RVector::Negated(g), K);
    const RVector e = RVector::Cross(RVector::Negated(g), a6);
    // A tangent to the sphere needs the course point outside it, so the sphere is shrunk to end 1
    // short of the point: r = 500 with dC = 400 becomes 399. The radius is not taken below 1, and
    // a point still not outside that is flown to directly.
    if (dC <= r) {
        r = dC - 1.0 > 1.0 ? dC - 1.0 : 1.0;
        if (dC <= r) {
            return StraightCourseStep(own, C, Q, A, dt, geometric, backwards);
        }
    }
    // a3 points from the centre to where the tangent from the course point touches the sphere on
    // the ship's side. For r = 300 and dC = 500 it lies about 53 degrees back from f.
    const RVector a3 = RotateAboutAxis(f, e, SafeAcos(r / dC));
    const RVector b = PerpendicularUnit(a3, f);
    // No arc is needed when the ship is on or beyond the tangent plane at that touching point, or
    // already past the point in the direction of travel.
    if (RVector::Dot(g, a3) * dP >= r || RVector::Dot(g, b) * dP > 0.0) {
        return StraightCourseStep(own, C, Q, A, dt, geometric, backwards);
    }
    const double half = 0.5 * r;
    // The sphere tested here has the line from the centre to the touching point as its diameter.
    // From inside it, the small circle can be left for the course point before it reaches the big
    // sphere.
    const RVector M1 = PointAlong(O, a3, half);
    const RVector fromM1 = RVector::Difference(P, M1);
    CourseStep out;
    if (RVector::Dot(fromM1, fromM1) <= half * half) {
        // Out on a small circle, then straight to the point.
        const RVector T1dir = RotateAboutAxis(g, e, -SafeAcos(dP / r));
        const RVector M2 = PointAlong(O, T1dir, half);
        double dm = 0.0;
        const RVector m = UnitOf(RVector::Difference(C, M2), dm);
        // Tqdir is where the tangent from the course point meets the small circle, found from the
        // right angle at that touching point.
        const RVector Tqdir = RotateAboutAxis(m, e, SafeAcos(half / dm));
        const RVector s = RVector::Normalized(RVector::Difference(P, M2));
        const double arc = SafeAcos(RVector::Dot(Tqdir, s)) * half;
        const RVector Tq = PointAlong(M2, Tqdir, half);
        double lq = 0.0;
        const RVector q = UnitOf(RVector::Difference(C, Tq), lq);
        const double t = path.Travel(lq + arc, out);
        if (t > arc) {
            out.position = PointAlong(Tq, q, t - arc);
            out.facing = path.Face(q);
        } else {
            const RVector d = RotateAboutAxis(s, e, -(t / half));
            out.position = PointAlong(M2, d, half);
            out.facing = path.Face(RotateAboutAxis(d, e, -kHalfPi));
        }
    } else if (dP <= r) {
        // Out to the surface on a small circle, over the sphere, then straight to the point.
        const double a1 = SafeAcos(dP / r);
        const RVector T1dir = RotateAboutAxis(g, e, -a1);
        const RVector M2 = PointAlong(O, T1dir, half);
        // The small circle is swept through 2 * a1 at radius r / 2, hence a1 * r. For r = 1000 and
        // dP = 500 that is 120 degrees at radius 500, about 1047.
        const double small = a1 * r;
        const double big = SafeAcos(RVector::Dot(T1dir, a3)) * r;
        const RVector T2 = PointAlong(O, a3, r);
        double lt = 0.0;
        const RVector tvec = UnitOf(RVector::Difference(C, T2), lt);
        const double t = path.Travel(lt + big + small, out);
        if (t >= small + big) {
            // The facing has to be computed first, because this leg advances along it and not
            // along tvec.
            out.facing = path.Face(tvec);
            out.position = PointAlong(T2, out.facing, t - small - big);
        } else if (t >= small) {
            const RVector d = RotateAboutAxis(T1dir, e, (small - t) / r);
            out.position = PointAlong(O, d, r);
            out.facing = path.Face(RotateAboutAxis(d, e, -kHalfPi));
        } else {
            // At t = 0 the angle is 2 * a1, which is the ship's own place on the small circle; it
            // shrinks to 0 where that circle meets the sphere.
            const RVector d = RotateAboutAxis(T1dir, e, (small - t) / half);
            out.position = PointAlong(M2, d, half);
            out.facing = path.Face(RotateAboutAxis(d, e, -kHalfPi));
        }
    } else {
        // Tangent onto the sphere, along it, tangent off to the point.
        const RVector T1dir = RotateAboutAxis(g, e, -SafeAcos(r / dP));
        const RVector T2dir = RotateAboutAxis(f, e, SafeAcos(r / dC));
        const RVector T1 = PointAlong(O, T1dir, r);
        const RVector T2 = PointAlong(O, T2dir, r);
        // The path is lo, then big, then lu; the branches below subtract the finished legs from t
        // to find the place on the current one.
        const double big = SafeAcos(RVector::Dot(T1dir, T2dir)) * r;
        double lo = 0.0;
        double lu = 0.0;
        const RVector o = UnitOf(RVector::Difference(T1, P), lo);
        const RVector u = UnitOf(RVector::Difference(C, T2), lu);
        const double t = path.Travel(lu + big + lo, out);
        if (t >= lo + big) {
            out.position = PointAlong(T2, u, t - lo - big);
            out.facing = path.Face(u);
        } else if (t >= lo) {
            const RVector d = RotateAboutAxis(T1dir, e, -(t - lo) / r);
            out.position = PointAlong(O, d, r);
            out.facing = path.Face(RotateAboutAxis(d, e, -kHalfPi));
        } else {
            out.position = PointAlong(P, o, t);
            out.facing = path.Face(o);
        }
    }
    return out;
}

HelmsmanMaintainCourseProc::HelmsmanMaintainCourseProc(RRSVar* position, RRSVar* facing)
    : RProcess("HelmsmanMaintainCourseProc", nullptr, nullptr, new RRSVarList(position, facing), nullptr)
{
}

int16_t HelmsmanMaintainCourseProc::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    double dt = SteeringFrameSeconds();
    if (dt <= 0.0) {
        dt = 0.000001;
    }
    const RVector P = ShipPosition(own);
    RMatrix M = ShipOrientation(own);
    const RVector F = M.GetColumn(2);
    const double A = own->maxAcceleration[2];
    // Without an impulse engine the cap is 0, and so is the speed allowed below.
    const double cap = own->impulse != nullptr ? own->impulse->output : 0.0;
    // The signed speed along the nose is taken once, so later changes of speed or heading do not
    // move the course. A negative value puts the course point behind the ship and selects backward
    // flight.
    if (State() == NOT_STARTED) {
        heldSpeed_ = RVector::Dot(ShipWorldVelocity(own), F);
        coursePoint_ = PointAlong(P, F, heldSpeed_ >= 0.0 ? kCourseDistance : -kCourseDistance);
    }
    // The cap is read again at each step, so a drop in impulse output slows the ship and a
    // recovery restores at most the held speed. A held speed of -40 under a cap of 60 gives 40.
    const double Q = std::min(cap, std::fabs(heldSpeed_));
    double D = 0.0;
    const RVector K = UnitOf(RVector::Difference(coursePoint_, P), D);
    // Only the local copy is turned, so that the sphere search looks along the course line instead
    // of along the nose; F had to be read before this.
    PointAxisZAlong(M, K);
    RVector O;
    double r = 0.0;
    const bool backwards = heldSpeed_ < 0.0;
    const CourseStep step = FindBigSphereInPath(ProcessAgent(this), M, D, nullptr, O, r) != 0
                                ? SphereDetourStep(own, coursePoint_, O, r, Q, A, dt, false, backwards)
                                : StraightCourseStep(own, coursePoint_, Q, A, dt, false, backwards);
    // The step's facing is the direction of travel, but the command wants the nose, which points
    // the other way in backward flight.
    const RVector H = backwards ? RVector::Negated(step.facing) : step.facing;
    TaskWriteCommand(this, step.position, H);
    return step.progress >= 0.0 ? SUCCEEDED : RUNNING;
}
