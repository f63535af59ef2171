/*
 * Works out where to point a weapon so that its shot meets a moving target, and fires it. The Fire
 * functions narrow the weapon mask to a class, turn an offset or a listed spot into a world point
 * and pass it to FireMountAtTarget. That steps a copy of the target's motion against the shot's
 * travel, tests the arc and the line of fire, adds aiming error and launches. WhereToAim runs a
 * similar stepping loop but just reports the aim point.
 */
#include "game/ai/targeting/aim.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/plans/perception.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/targeting/lineoffire.h"
#include "game/ai/targeting/motionest.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

#include <cmath>

namespace {

constexpr double kMaxFireStep = 0.07;
// The step count reported when the stepping loop found no step better than its starting point.
constexpr int kNoSteps = 1000;

void put(const RVector& v, double* out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The target's motion as the lead loops step it: position, velocity and acceleration (velocity in
// the target's axes), turn per step and orientation; copies, never written back.
struct TargetMotion {
    RVector T;
    RVector V;
    RVector A;
    RMatrix O;
    RMatrix R;
    double vmax;

    TargetMotion(const Ship* ship, Ship* target, double dt)
    {
        // Where the shooter perceives the target and how it lies; how it moves from its history.
        RPerceivedShip* seen = ship->ai != nullptr ? ship->ai->GetPerception(target) : nullptr;
        T = seen != nullptr ? seen->GetPosition() : ShipPosition(target);
        O = seen != nullptr ? seen->GetOrientation() : ShipOrientation(target);
        RVector world;
        RVector turn;
        // Velocity and acceleration are wanted in the target's own axes, because Move turns them
        // into the world with the current orientation and the path so curves as the target turns.
        GetShipMotionVectors(target, &world, &V, &A, &turn);
        // The turn for one step of exactly this dt, so Accelerate and Move must be given the same
        // dt.
        R = RotationMatrixFromVector(RVector::Scaled(turn, dt));
        vmax = std::fabs(ShipMaxVelocity(target));
    }
    void Turn() { O = RMatrix::Product(O, R); }
    // Each axis is held to the target's top speed, so a brief burst of acceleration is not carried
    // on without limit. With a top speed of 200, a z velocity of 190 and an acceleration of 400, a
    // step of 0.05 s gives 210, cut to 200.
    void Accelerate(double dt)
    {
        V = RVector::Sum(V, RVector::Scaled(A, dt));
        V.x = std::fmax(-vmax, std::fmin(vmax, V.x));
        V.y = std::fmax(-vmax, std::fmin(vmax, V.y));
        V.z = std::fmax(-vmax, std::fmin(vmax, V.z));
    }
    void Move(double dt) { T = RVector::Sum(T, RMatrix::Transform(O, RVector::Scaled(V, dt))); }
};

// Matches by address, so a mount whose bank belongs to another ship gives -1.
int bankIndexOf(const Ship* ship, const WeaponMount* mount)
{
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        if (mount->bank == &ship->banks[b]) {
            return b;
        }
    }
    return -1;
}

// What the lead loop keeps of its best step.
struct BestStep {
    RVector point{0.0, 0.0, 0.0};
    RVector origin{0.0, 0.0, 0.0};
    RVector previousOrigin{0.0, 0.0, 0.0};
    double travel = 0.0;
    double previousTravel = 0.0;
    double distance = 0.0;
    double time = 0.0;
    int steps = kNoSteps;
};

int fireAtPoint(Ship* ship, Ship* target, const double* point, int obstruction, uint32_t narrow)
{
    if (ship == nullptr || target == nullptr || target->model == nullptr) {
        return 0;
    }
    WeaponMount* m = FindNearestBearingMount(ship, narrow, point);
    return m != nullptr ? FireMountAtTarget(ship, m, target, point, obstruction, 0) : 0;
}

int fireAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t narrow)
{
    if (ship == nullptr || target == nullptr || target->model == nullptr) {
        return 0;
    }
    // The offset is in the target's axes: (0, 0, 50) is a point 50 along its own z axis, whichever
    // way it faces.
    const RVector p = RVector::Sum(ShipPosition(target), RMatrix::Transform(ShipOrientation(target), RVector::FromArray(offset)));
    double point[3];
    put(p, point);
    return fireAtPoint(ship, target, point, obstruction, narrow);
}

int fireAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t narrow)
{
    if (target == nullptr || entry == nullptr || entry->location < 0) {
        return 0;
    }
    double point[3];
    if (entry->PointOnShip(target, point) == 0) {
        return 0;
    }
    // Shots at a listed spot always have the line of fire checked; the offset variants leave that
    // to the caller.
    return fireAtPoint(ship, target, point, 1, narrow);
}

// These masks strip the unwanted classes and leave other bits as the caller set them. The middle
// mask keeps the secondary and both heavy classes.
constexpr uint32_t kPrimaryOnly = ~(kWeaponSecondary | kWeaponHeavy | kWeaponHeavy2 | kWeaponSpecial);
constexpr uint32_t kMiddleOnly = ~(kWeaponPrimary | kWeaponSpecial);
constexpr uint32_t kSpecialOnly = ~(kWeaponPrimary | kWeaponSecondary | kWeaponHeavy | kWeaponHeavy2);

}  // namespace

// Rates a direction d by how near the shot passes to S. The shot is at Pk1 + rk1 d at one step and
// Pk + rk d at the next, and f is the offset of S across the line through the two points. A direct
// pass scores 1 and a miss by 3 scores 1 / 4.
double ScoreSweep(const double* S, const double* Pk, const double* Pk1, double rk, double rk1, const double* d)
{
    const RVector e1 = RVector::Sum(RVector::FromArray(Pk1), RVector::Scaled(RVector::FromArray(d), rk1));
    const RVector e2 = RVector::Sum(RVector::FromArray(Pk), RVector::Scaled(RVector::FromArray(d), rk));
    // A shot that does not move between the steps has no line to measure against, and normalising
    // a zero vector is avoided.
    if (e1.x == e2.x && e1.y == e2.y && e1.z == e2.z) {
        return 1.0;
    }
    const RVector s = RVector::Difference(RVector::FromArray(S), e1);
    const RVector g = RVector::Normalized(RVector::Difference(e2, e1));
    const double f = RVector::Dot(s, PerpendicularUnit(g, s));
    return 1.0 / (f + 1.0);
}

// Finds the unit direction d that puts S on the line through the shot's positions at two
// successive steps, allowing for a launch point that moves between them. Parallel vectors have a
// zero cross product, and that condition reduces to |c| = |m| sin(angle between m and d). With |c|
// = 5 and |m| = 10, d lies 30 degrees from m. When no direction fits, d is zeroed and the answer
// is 0.
int SolveProjectileDirection(const double* S, const double* Pk, const double* Pk1, double rk, double rk1, double* d)
{
    const RVector dP = RVector::Difference(RVector::FromArray(Pk), RVector::FromArray(Pk1));
    const RVector q = RVector::Difference(RVector::FromArray(S), RVector::FromArray(Pk1));
    const double dr = rk - rk1;
    const RVector c = RVector::Cross(q, dP);
    const RVector m = RVector::Sum(RVector::Scaled(dP, rk1), RVector::Scaled(q, dr));
    const bool zero = m.x == 0.0 && m.y == 0.0 && m.z == 0.0;
    const double e = zero ? 0.0 : RVector::Length(c) / RVector::Length(m);
    if (std::fabs(e) >= 1.0 || zero) {
        d[0] = d[1] = d[2] = 0.0;
        return 0;
    }
    const double alpha = SafeAsin(e);
    const RVector mh = RVector::Normalized(m);
    const RVector w = PerpendicularUnit(mh, q);
    const RVector axis = RVector::Cross(mh, w);
    double d1[3];
    double d2[3];
    // The sine gives the size of the angle but not its side, so both are built and the one with
    // the better sweep score is kept.
    put(RotateAboutAxis(mh, axis, alpha), d1);
    put(RotateAboutAxis(mh, axis, -alpha), d2);
    const bool first = ScoreSweep(S, Pk, Pk1, rk, rk1, d2) < ScoreSweep(S, Pk, Pk1, rk, rk1, d1);
    const double* pick = first ? d1 : d2;
    d[0] = pick[0];
    d[1] = pick[1];
    d[2] = pick[2];
    return 1;
}

// The bank's own error, divided by a sensor level above 1 or raised by up to 0.04 for a level
// below 1: an error of 0.02 at level 0 becomes 0.06.
double GetAimError(Ship* ship, const WeaponMount* mount, Ship* target)
{
    double e = mount != nullptr && mount->bank != nullptr ? mount->bank->extra : 0.0;
    const double level = GetSensorLevel(ship, target, 0);
    if (level > 1.0) {
        e /= level;
    } else if (level < 1.0) {
        e += (1.0 - std::fmax(level, 0.0)) * 0.04;
    }
    return e;
}

void JitterAim(Ship* ship, const WeaponMount* mount, Ship* target, double* direction)
{
    const double e = GetAimError(ship, mount, target);
    for (int i = 0; i < 3; ++i) {
        // Adds an even spread between -e and +e on each axis: with e = 0.1, a draw of 0.25 adds
        // 0.05. The direction is normalised again afterwards because this changes its length.
        direction[i] += e - 2.0 * e * RandomUniform(0);
    }
    RVector v = RVector::FromArray(direction);
    v.Normalize();
    put(v, direction);
}

int FireMountAtTarget(Ship* ship, WeaponMount* mount, Ship* target, const double* point, int obstruction, int reach)
{
    if (mount == nullptr || ship == nullptr || ship->model == nullptr || point == nullptr) {
        return 0;
    }
    // A ship that is not visible does not fire; bit 0x1 is set on its agent instead.
    if ((ship->flags & kShipVisible) == 0) {
        if (ship->ai != nullptr) {
            ship->ai->flags |= 0x1;
        }
        return 0;
    }
    // A long frame is cut to steps of at most 0.07 s, so the lead stays fine enough when the frame
    // rate drops.
    const double dt = std::fmin(AIFrameSeconds(), kMaxFireStep);
    double mp[3];
    double md[3];
    GetMountWorldPose(ship, mount, mp, md);
    const RVector P = RVector::FromArray(mp);
    const RVector Dm = RVector::FromArray(md);
    RVector aimed = RVector::FromArray(point);
    // A point at the mount itself gives no direction to fire along.
    const double start = RVector::Length(RVector::Difference(aimed, P));
    if (!(start > 0.0)) {
        return 0;
    }
    RVector u = RVector::Scaled(RVector::Difference(aimed, P), 1.0 / start);
    const int behaviour = GetMountBehaviour(mount);
    BestStep rec;
    double s0 = 0.0;
    double s1 = 0.0;
    double a = 0.0;
    GetMountShotSpeeds(mount, &s0, &s1, &a);
    const double tmax = mount->bank->pulseDuration * 0.001;
    if (behaviour != 2 && target != nullptr && target->model != nullptr) {
        TargetMotion m(ship, target, dt);
        // The aimed point is stored in the target's axes, so that it stays on the same part of the
        // hull as the target moves and turns in the loop.
        const RVector offset = m.O.RowTimes(RVector::Difference(aimed, m.T));
        const int before = IsShipUpdatedBefore(ship, target);
        double best = start;
        double travel = 0.0;
        RVector previousOrigin = P;
        double previousTravel = 0.0;
        int k = 1;
        for (double t = dt; t < tmax; t += dt, ++k) {
            // The shot does not travel in the first step. The target moves in it only if
            // IsShipUpdatedBefore answers nonzero; in later steps both move.
            if (t > dt || before != 0) {
                m.Turn();
                m.Accelerate(dt);
                m.Move(dt);
                aimed = RVector::Sum(m.T, RMatrix::Transform(m.O, offset));
            }
            if (t > dt) {
                if (behaviour == 1) {
                    // A projectile leaves the mount at its own speed alone (it does not carry the
                    // firing ship's velocity), so its origin stays where it was fired.
                    s0 = std::fmin(s0 + a * dt, s1);
                    travel += s0 * dt;
                } else {
                    travel = t * s0;
                }
            }
            const double d = RVector::Length(RVector::Difference(aimed, P));
            if (!(d > 0.0)) {
                return 0;
            }
            // Keeps the step where shot and aimed point are closest, and stops once the shot has
            // flown past it. At speed 1000 in steps of 0.05 s, a still point 120 away leaves a gap
            // of 20 at the second step and is passed at the third, so that step is recorded.
            if (d < travel || d - travel < best) {
                best = d - travel;
                u = RVector::Scaled(RVector::Difference(aimed, P), 1.0 / d);
                rec = BestStep{aimed, P, previousOrigin, travel, previousTravel, d, t, k};
                if (d < travel) {
                    break;
                }
            }
            // Saved after the comparison, so a recorded step carries the values of the step before
            // it, which the solver needs.
            previousOrigin = P;
            previousTravel = travel;
        }
        if (behaviour == 1) {
            if (reach != 0 && rec.time >= tmax) {
                return 0;
            }
            double S[3], Pk[3], Pk1[3], dir[3];
            put(rec.point, S);
            put(rec.origin, Pk);
            put(rec.previousOrigin, Pk1);
            // The launch point is the same for both steps, so the solved direction runs straight
            // from the mount to the recorded point. If the shot had not moved between them the
            // solver answers 0 and the direction from the loop stands.
            if (SolveProjectileDirection(S, Pk, Pk1, rec.travel, rec.previousTravel, dir) != 0) {
                u = RVector::FromArray(dir);
            }
        }
    } else {
        rec.distance = start;
    }
    // The arc is tested on the led direction, not on where the target is now. Both vectors are of
    // unit length, so an arcCos of 0.5 admits directions up to 60 degrees off the mount's own.
    if (RVector::Dot(u, Dm) < mount->arcCos) {
        return 0;
    }
    double dir[3];
    put(u, dir);
    if (obstruction != 0 && IsLineOfFireBlocked(ship, mount, target, dt, rec.time, mp, dir) != 0) {
        return 0;
    }
    // The error comes after the arc and obstruction tests, so those judge the intended line and
    // the shot itself may stray slightly from it.
    JitterAim(ship, mount, target, dir);
    const int bank = bankIndexOf(ship, mount);
    const float aim[3] = {static_cast<float>(dir[0]), static_cast<float>(dir[1]), static_cast<float>(dir[2])};
    // Banks 0 and 4 are given an end point at the recorded distance along the strayed direction.
    // The others are given a flight time in milliseconds: 3 steps of 0.05 s give 150.
    if (bank == 0 || bank == 4) {
        const RVector end = RVector::Sum(P, RVector::Scaled(RVector::FromArray(dir), rec.distance));
        const float e[3] = {static_cast<float>(end.x), static_cast<float>(end.y), static_cast<float>(end.z)};
        shipFireWeaponByClass(ship, mount->index, bank, aim, e, 0);
    } else {
        shipFireWeaponByClass(ship, mount->index, bank, aim, nullptr, static_cast<int>(rec.steps * dt * 1000.0));
    }
    return 1;
}

int WhereToAim(Ship* ship, uint32_t mask, float* aim, double* travel, int* steps, int* mountIndex)
{
    if (ship == nullptr || ship->model == nullptr) {
        return 0;
    }
    Ship* target = ship->targetShip;
    // Without a target the aim point lies along the ship's own aiming direction at the weapon's
    // range; the answer is still 0, since no mount is led.
    if (target == nullptr) {
        double range = 0.0;
        GetWeaponRange(ship, mask, &range);
        *travel = range;
        const RVector g(ship->aiming[0] * range, ship->aiming[1] * range, ship->aiming[2] * range);
        const RVector p = RVector::Sum(ShipPosition(ship), RMatrix::Transform(ShipOrientation(ship), g));
        aim[0] = static_cast<float>(p.x);
        aim[1] = static_cast<float>(p.y);
        aim[2] = static_cast<float>(p.z);
        *steps = 0;
    }
    // Each class has its own shot speeds and behaviour, so one answer cannot serve a mixed mask.
    if (IsSingleWeaponClass(mask) == 0) {
        debug_print("Error: WhereToAim given more than one weapon type at a time!\n");
        return 0;
    }
    WeaponMount* mount = nullptr;
    if (FindBearingMount(ship, mask, mountIndex, &mount) == 0 || *mountIndex < 0 || target == nullptr ||
        target->model == nullptr) {
        return 0;
    }
    const int behaviour = GetMountBehaviour(mount);
    if (behaviour == 2) {
        // Behaviour 2 needs no lead and takes the target's present position.
        const Vec3& t = target->model->position;
        aim[0] = t.x;
        aim[1] = t.y;
        aim[2] = t.z;
        *travel = RVector::Length(RVector::Difference(ShipPosition(target), ShipPosition(ship)));
        *steps = 0;
        return 1;
    }
    const double dt = AIFrameSeconds();
    double mp[3];
    double md[3];
    GetMountWorldPose(ship, mount, mp, md);
    const RVector P = RVector::FromArray(mp);
    TargetMotion m(ship, target, dt);
    double s0 = 0.0;
    double s1 = 0.0;
    double a = 0.0;
    GetMountShotSpeeds(mount, &s0, &s1, &a);
    const double tmax = mount->bank->pulseDuration * 0.001;
    const int before = IsShipUpdatedBefore(ship, target);
    double best = RVector::Length(RVector::Difference(m.T, P));
    RVector at(0.0, 0.0, 0.0);
    *travel = 0.0;
    *steps = kNoSteps;
    // Counted from 0, so a point chosen in the third step is reported as 2.
    int k = 0;
    for (double t = dt; t < tmax; t += dt, ++k) {
        if (t > dt || before != 0) {
            // For behaviour 0 the target is carried along its curved, accelerating path; for
            // behaviour 1 it keeps its present heading and velocity.
            if (behaviour == 0) {
                m.Turn();
                m.Accelerate(dt);
            }
            m.Move(dt);
        }
        if (t > dt) {
            if (behaviour == 0) {
                *travel = t * s0;
            } else {
                // The projectile flies from the mount without the ship's velocity.
                s0 = std::fmin(s0 + a * dt, s1);
                *travel += s0 * dt;
            }
        }
        // Measured to the target's centre, as no offset on the hull is taken into account here.
        const double d = RVector::Length(RVector::Difference(m.T, P));
        if (d < *travel || d - *travel < best) {
            best = d - *travel;
            at = m.T;
            *steps = k;
            if (d < *travel) {
                break;
            }
        }
    }
    aim[0] = static_cast<float>(at.x);
    aim[1] = static_cast<float>(at.y);
    aim[2] = static_cast<float>(at.z);
    return 1;
}

int WhereToAimSimple(Ship* ship, uint32_t mask, float* aim)
{
    double travel = 0.0;
    int steps = 0;
    int index = -1;
    return WhereToAim(ship, mask, aim, &travel, &steps, &index);
}

int FirePrimaryAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t mask)
{
    return fireAtSpot(ship, target, entry, mask & kPrimaryOnly);
}

int FireClassAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t mask)
{
    return fireAtSpot(ship, target, entry, mask & kMiddleOnly);
}

int FireSpecialAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t mask)
{
    return fireAtSpot(ship, target, entry, mask & kSpecialOnly);
}

int FirePrimaryAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t mask)
{
    return fireAtOffset(ship, target, offset, obstruction, mask & kPrimaryOnly);
}

int FireClassAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t mask)
{
    return fireAtOffset(ship, target, offset, obstruction, mask & kMiddleOnly);
}

int FireSpecialAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t mask)
{
    return fireAtOffset(ship, target, offset, obstruction, mask & kSpecialOnly);
}

int FireClassSlotAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, int slot, uint32_t mask)
{
    // Slots 0 and 4 have classes of their own; any other number, even one out of range, is fired
    // as the middle classes.
    if (slot == 0) {
        return FirePrimaryAtOffset(ship, target, offset, obstruction, mask);
    }
    if (slot == 4) {
        return FireSpecialAtOffset(ship, target, offset, obstruction, mask);
    }
    return FireClassAtOffset(ship, target, offset, obstruction, mask);
}
