/*
 * Builds two timed attack plans around an enemy and works out the steering geometry of the fast
 * orbit. CreateProcess hands one set of shared cells to a process tree: the manoeuvre writes
 * position, up and facing, and the coordinate updater listed after it takes the same cells. In a
 * step, FastOrbitAttackProcess fills an OrbitJoin from the target's perceived pose and its own
 * ship, then tries the inside, near and far paths in turn until one has a solution. The side
 * rolled toward the target is chosen separately and held on a timer.
 */
#include "game/ai/plans/orbitattack.h"

#include <cmath>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/ai/motion/rmath_orbitattack.h"
#include "game/ai/motion/rmath_solvers.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/evasive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/taskio.h"
#include "zwk/debug.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/circlebehind.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/tasks/readyvalue.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Gun arcs and shield facings number the two sides the opposite way round: 2 is the port arc but
// the starboard shield. Mixing them up would weigh one side's guns with the other side's shield.
constexpr int kArcPort = 2;
constexpr int kArcStarboard = 3;
constexpr int kShieldStarboard = 2;
constexpr int kShieldPort = 3;

// The floor of 0.2 lets a side without a working shield still score on its guns instead of zeroing
// the product. Readiness 0.5 gives 0.2 + 0.5 * 0.8 = 0.6.
double ShieldStanding(const Resource* shield)
{
    const double readiness = shield != nullptr ? resourceGetReadiness(shield) : 0.0;
    return LerpClamped(0.0, 0.2, 1.0, 1.0, readiness);
}

RVector Along(const RVector& base, const RVector& dir, double s)
{
    return RVector::Sum(base, RVector::Scaled(dir, s));
}

// The orbit of radius r about the axis z through t, and the ship at s heading f: one step's way
// along a joining path gives the commanded point and the facing. Each construction answers false
// when it has no solutions.
struct OrbitJoin {
    Ship* own;
    RVector t;
    RVector z;
    double r;
    RVector s;
    RVector f;
    // Height of the ship above the middle plane along z. The caller turns z round so that this is
    // not negative.
    double h0;
    double step;
    double dt;
    double speed;
    RVector position;
    RVector facing;

    bool FromInside();
    bool FromNear();
    bool FromFar();
};

// The helix out from inside: a half-size circle at the ship's height, sinking to the middle plane
// as e^(-t/2), a straight line, and a quarter circle onto the orbit.
bool OrbitJoin::FromInside()
{
    RVector centres[2];
    RVector starts[2];
    double turn = 0.0;
    double climb = 0.0;
    if (OrbitApproachInside(t, z, r, s, f, centres[0], starts[0], centres[1], starts[1], turn, climb) == 0) {
        return false;
    }
    // Of the two solutions, take the one whose start direction lies closer to the present heading;
    // a tie keeps the first.
    const int k = RVector::Dot(starts[1], f) > RVector::Dot(starts[0], f) ? 1 : 0;
    const RVector level = Along(t, z, h0);
    const RVector m = RVector::Normalized(RVector::Difference(centres[k], level));
    const RVector& centre = centres[k];
    const RVector rr = RVector::Normalized(RVector::Difference(s, centre));
    // On the axis the circle's plane is fixed by the start direction, not by m.
    const RVector q0 = std::fabs(RVector::Dot(rr, m)) > 1.0 - 1e-12 ? starts[k] : PerpendicularUnit(rr, m);
    const double half = r / 2.0;
    // The height left at angle a is h0 * e^(-a/2): with h0 = 1000, half a turn (a = pi) leaves
    // about 208. helixDir is the derivative of this, so the two must change together.
    auto helix = [&](double a) {
        return Along(Along(centre, RVector::Sum(RVector::Scaled(rr, std::cos(a)), RVector::Scaled(q0, std::sin(a))),
                           half),
                     z, -h0 * (1.0 - std::exp(-a / 2.0)));
    };
    auto helixDir = [&](double a) {
        const RVector flat = RVector::Difference(RVector::Scaled(q0, std::cos(a)), RVector::Scaled(rr, std::sin(a)));
        return RVector::Normalized(Along(RVector::Scaled(flat, half), z, -h0 / 2.0 * std::exp(-a / 2.0)));
    };
    // A height far below the orbit's size counts as none: the closed-form length loses all its
    // digits there (0 / 0) while the flat arc is exact to within that height.
    AngleCorrespondingToDistanceAlongHelix arc(r, h0 < 1e-6 * r ? 0.0 : h0);
    arc.Init();
    // Read before arc.distance is set, func gives the helix's length up to turn. With distance set
    // to step, its zero is the angle reached, and step < helixLength keeps that zero between 0 and
    // turn.
    const double helixLength = arc.func(turn);
    const RVector end = helix(turn);
    const RVector q = RVector::Normalized(
        RVector::Difference(RVector::Scaled(q0, std::cos(turn)), RVector::Scaled(rr, std::sin(turn))));
    // g is the corner reached by going r along m and r along q from the target. The line aims at
    // it but stops r short, leaving room for the quarter circle; g lies in the middle plane, so
    // the height left by the helix is lost on the way.
    const RVector g = Along(Along(t, m, r), q, r);
    const RVector j = RVector::Normalized(RVector::Difference(g, end));
    const double line = RVector::Length(RVector::Difference(g, end)) - r;
    const double quarter = r * kPi / 2.0;
    if (step < helixLength) {
        arc.distance = step;
        const double a = zbrent(arc, 0.0, turn, 0.0001, 0);
        position = helix(a);
        const RVector d0 = helixDir(0.0);
        const RVector d1 = helixDir(a);
        const RVector axis = RVector::Cross(d0, d1);
        const double len = RVector::Length(axis);
        // The angular velocity that swings d0 onto d1 in dt: unit axis times angle over time.
        // Parallel directions have no axis, so the spin is then zero instead of a division by
        // zero.
        const RVector spin =
            len > 0.0 ? RVector::Scaled(axis, SafeAcos(RVector::Dot(d0, d1)) / (dt * len)) : RVector();
        facing = ShipFacingAfterTurnToward(own, d1, spin, dt);
        return true;
    }
    if (step <= helixLength + line) {
        position = Along(end, j, step - helixLength);
    } else if (step <= helixLength + line + quarter) {
        // The quarter circle starts at c + m * r, which is g - j * r where the line ended, and
        // finishes at c + j * r = t + q * r on the orbit.
        const RVector c = Along(Along(t, q, r), j, -r);
        position = Along(c, RotateDirectionTowardByAngle(m, j, (step - helixLength - line) / r), r);
    } else {
        position = Along(t, RotateDirectionTowardByAngle(q, m, -(step - helixLength - line - quarter) / r), r);
    }
    facing = RVector::Normalized(RVector::Difference(position, s));
    return true;
}

// Near the orbit: a turn of radius r through the ship that touches the orbit, then the orbit.
bool OrbitJoin::FromNear()
{
    RVector y[2];
    RVector c[2];
    RVector b[2];
    double angle = 0.0;
    if (OrbitApproachNear(t, z, r, s, y[0], c[0], b[0], y[1], c[1], b[1], angle) == 0) {
        return false;
    }
    RVector s1[2];
    RVector y1[2];
    double best[2];
    for (int i = 0; i < 2; ++i) {
        s1[i] = RVector::Normalized(RVector::Difference(s, c[i]));
        y1[i] = RVector::Normalized(RVector::Difference(y[i], c[i]));
        // A quarter turn from s1 toward y1 gives the direction of travel at the ship on that
        // circle; the larger dot product with the heading marks the circle needing the smaller
        // turn.
        best[i] = RVector::Dot(RotateDirectionTowardByAngle(s1[i], y1[i], kPi / 2.0), f);
    }
    const int k = best[1] > best[0] ? 1 : 0;
    const double beta = SafeAcos(RVector::Dot(s1[k], y1[k]));
    // Arc length is r * angle: with r = 3000 and beta = 0.5 the turn is 1500 long, and a step of
    // 100 moves 1/30 rad along it. Anything beyond 1500 is flown on the orbit.
    if (step < r * beta) {
        position = Along(c[k], RotateDirectionTowardByAngle(s1[k], y1[k], step / r), r);
    } else {
        const RVector n = RVector::Normalized(RVector::Difference(y[k], t));
        RVector along = RVector::Normalized(RVector::Cross(n, z));
        // The tangent has two senses; the one leading away from the ship carries the turn on
        // instead of doubling back at the touching point.
        if (RVector::Dot(RVector::Difference(y[k], s), along) < 0.0) {
            along = RVector::Negated(along);
        }
        position = Along(t, RotateDirectionTowardByAngle(n, along, (step - r * beta) / r), r);
    }
    facing = RVector::Normalized(RVector::Difference(position, s));
    return true;
}

// Far off: straight toward a corner beside the orbit, square to the orbit's tangent there, a
// quarter turn onto the orbit, then the orbit.
bool OrbitJoin::FromFar()
{
    const RVector offset = RVector::Difference(s, t);
    const RVector flat = Along(offset, z, -RVector::Dot(offset, z));
    const double g = RVector::Length(flat);
    // The arcsine below needs r / g no greater than 1, and this test also keeps g = 0 out of the
    // division. Height does not count, as g is measured in the middle plane.
    if (g <= r) {
        return false;
    }
    const RVector radial = RVector::Scaled(flat, 1.0 / g);
    const RVector across = RVector::Cross(z, radial);
    RVector ys[2];
    RVector ws[2];
    RVector xs[2];
    for (int i = 0; i < 2; ++i) {
        const double sign = i == 0 ? 1.0 : -1.0;
        // This angle puts the ship and the corner w equally far, r, along the tangent at y, so
        // seen in the middle plane the run to w is square to that tangent. For g = 3r it is about
        // 19.5 degrees either way; a ship in the plane then has w about 1.83r off and e about
        // 0.83r.
        const double phi = std::asin(-sign * r / g);
        const RVector n = RVector::Sum(RVector::Scaled(radial, std::cos(phi)), RVector::Scaled(across, std::sin(phi)));
        ys[i] = Along(t, n, r);
        ws[i] = Along(ys[i], RVector::Cross(z, n), sign * r);
        xs[i] = RVector::Normalized(RVector::Difference(ws[i], s));
    }
    const int k = RVector::Dot(xs[1], f) > RVector::Dot(xs[0], f) ? 1 : 0;
    const RVector& y = ys[k];
    const RVector& w = ws[k];
    const RVector& x = xs[k];
    const double e = RVector::Length(RVector::Difference(w, s)) - r;
    // With its centre r back from y along x, the rounding circle leaves the line r before w and
    // ends at y itself.
    const RVector centre = Along(y, x, -r);
    const RVector axis = RVector::Normalized(RVector::Cross(x, RVector::Difference(y, w)));
    if (step < e) {
        position = Along(s, x, step);
        facing = ShipHeadingAfterTurnToward(own, x, dt);
    } else if (step < e + r * kPi / 2.0) {
        const RVector start = PerpendicularUnit(x, RVector::Difference(s, centre));
        position = Along(centre, RotateDirectionTowardByAngle(start, x, (step - e) / r), r);
        const RVector toward = RVector::Normalized(RVector::Difference(position, s));
        facing = ShipFacingAfterTurnToward(own, toward, CircleAngularVelocity(centre, axis, r, s, x, speed), dt);
    } else {
        const RVector n = RVector::Normalized(RVector::Difference(y, t));
        // t - w points away from the corner, so the ship runs on round the orbit in the sense in
        // which it joined.
        position = Along(t, RotateDirectionTowardByAngle(n, RVector::Difference(t, w), (step - e - r * kPi / 2.0) / r),
                         r);
        const RVector toward = RVector::Normalized(RVector::Difference(position, s));
        facing = ShipFacingAfterTurnToward(own, toward, CircleAngularVelocity(t, z, r, s, toward, speed), dt);
    }
    return true;
}

}  // namespace

// Port guns at 0.8 with a lost shield score 0.8 * 0.2 = 0.16, and starboard guns at 0.5 with a
// full shield score 0.5, so the result is 1. Equal scores, two zeros included, also give 1. The
// ship must not be null.
int ChooseOrbitSide(const Ship* ship)
{
    const double port = ShipReadyValue(ship, kArcPort) * ShieldStanding(ship->shieldFacings[kShieldPort]);
    const double starboard =
        ShipReadyValue(ship, kArcStarboard) * ShieldStanding(ship->shieldFacings[kShieldStarboard]);
    return port > starboard ? 2 : 1;
}

void StepOrbitSide(const Ship* ship, bool first, double dt, int& side, double& timer)
{
    timer -= dt;
    // Between draws the side is kept even if the other has become stronger, so the ship does not
    // roll back and forth as guns and shields change.
    if (first || timer <= 0.0) {
        timer = 10.0 + 3.0 * RandomUniform(0);
        side = ChooseOrbitSide(ship);
    }
}

// With facing along z and the target along x, side 1 gives z cross x = +y and side 2 gives -y: the
// same facing, rolled half a turn.
RVector BroadsideUp(int side, const RVector& facing, const RVector& toTarget)
{
    if (side == 1) {
        return RVector::Normalized(RVector::Cross(facing, toTarget));
    }
    if (side == 2) {
        return RVector::Normalized(RVector::Cross(toTarget, facing));
    }
    return RVector();
}

CircleBehindEnemyPlan::CircleBehindEnemyPlan(RIA* agent, Ship* enemy)
    : TacticPlan("CircleBehindEnemyPlan", kLeaf, agent, enemy)
{
}

int CircleBehindEnemyPlan::VetoMandateOrChooseStatus()
{
    return ImpulseUsable(OwnShip()) != 0 ? kChoose : kVeto;
}

RProcess* CircleBehindEnemyPlan::CreateProcess()
{
    TacticCells cells(target, (RandomUniform(0) + 1.0) * 10.0, true);
    // The first stage is given the time limit in cells.time; the second reuses the position and
    // facing cells, without an up direction.
    return new RSequential(
        new RDisabling(new CircleBehindEnemy(cells.target, cells.position, cells.up, cells.facing),
                       new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time)),
        new RDisabling(new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                       new PowerManagementWhileGoingTowardsEnemy(cells.target), new RSucceed()));
}

// Execute writes by place in the output list, so reordering the list here would swap position, up
// and facing there.
FastOrbitAttackProcess::FastOrbitAttackProcess(RRSVar* target, RRSVar* position, RRSVar* up, RRSVar* facing)
    : RProcess("FastOrbitAttackProcess", nullptr, new RRSVarList(target), new RRSVarList(position, up, facing),
               nullptr)
{
}

int16_t FastOrbitAttackProcess::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    RShipAI* agent = ProcessAgent(this);
    RPerceivedShip* seen = agent->GetPerception(target);
    OrbitJoin join;
    join.own = own;
    join.dt = SteeringFrameSeconds();
    join.speed = ShipMaxVelocity(own);
    join.step = join.speed * join.dt;
    join.t = seen->GetPosition();
    join.z = seen->GetOrientation().GetColumn(2);
    join.s = ShipPosition(own);
    join.f = ShipAxisZ(own);
    // The radii plus 2000 set a floor: ships of radius 150 and 250 get an orbit of at least 2400,
    // leaving 2000 between the hulls.
    join.r = std::max(ShipTurnTime(own, shipGetTopSpeed(own)), own->radius + target->radius + 2000.0);
    join.h0 = RVector::Dot(join.z, RVector::Difference(join.s, join.t));
    // Both senses of the axis describe the same middle plane, so z is turned to the ship's side: a
    // height of -300 becomes 300 with z reversed. Otherwise the helix length would be worked out
    // as if the height were zero.
    if (join.h0 < 0.0) {
        join.z = RVector::Negated(join.z);
        join.h0 = -join.h0;
    }
    const RVector u = RVector::Normalized(RVector::Difference(join.t, join.s));
    const bool first = State() == NOT_STARTED;
    StepOrbitSide(own, first, join.dt, side_, sideTimer_);
    // The first join to succeed has set position and facing, and the later ones are not tried. The
    // far path can itself fail, within r of the axis.
    if (join.FromInside() || join.FromNear() || join.FromFar()) {
        TaskWriteVector(this, 0, join.position);
        TaskWriteVector(this, 1, BroadsideUp(side_, join.facing, u));
        TaskWriteVector(this, 2, join.facing);
    } else {
        // No way onto the orbit: hold where the ship is, keeping its heading, with no roll.
        debug_print("ERROR : Shouldn't get here in FastOrbitAttackProcess - oops!\n");
        TaskWriteVector(this, 0, join.s);
        TaskWriteVector(this, 1, RVector());
        TaskWriteVector(this, 2, RVector());
    }
    CloakWhenClearOf(agent, own, target);
    return RUNNING;
}

FastOrbitAttackPlan::FastOrbitAttackPlan(RIA* agent, Ship* targetShip)
    : TacticPlan("FastOrbitAttackPlan", kLeaf, agent, targetShip)
{
}

int FastOrbitAttackPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip();
    if (own == nullptr || target == nullptr) {
        return kVeto;
    }
    // Impulse counts at its high setting, scanners and life support at low. Needs of 60 + 30 + 5 +
    // 5 = 100 against an output of 100 still allow the plan; an output of 101 vetoes it.
    const double needed = GetWeaponArcPowerNeeded(own, target) + PowerHighOf(own->impulse) +
                          PowerLowOf(own->scanners) + PowerLowOf(own->lifeSupport);
    return needed >= GetTotalGeneratorOutput(own) && ImpulseUsable(own) != 0 ? kChoose : kVeto;
}

RProcess* FastOrbitAttackPlan::CreateProcess()
{
    TacticCells cells(target, 5.0 * (1.0 + RandomUniform(0)), true);
    return new RSequential(
        new RDisabling(new FastOrbitAttackProcess(cells.target, cells.position, cells.up, cells.facing),
                       new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time)),
        FinalCoast(cells));
}
