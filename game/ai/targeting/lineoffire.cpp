#include "game/ai/targeting/lineoffire.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_contact.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/motionest.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

#include <cmath>

namespace {

constexpr uint32_t kOutOfSearches = 0x400000 | 0x4000000;
constexpr uint32_t kStatBattleMark = 0x2;
// Ships further than this and more than about 30 degrees off the line are not followed.
constexpr double kNearDistance = 1000.0;
constexpr double kNearCosine = 0.866;

// The steps of other's path the shot is followed over; false when other is not examined.
struct PathWalk {
    const RVector* path = nullptr;
    int count = 0;
    int step = -1;
    double t = 0.0;
    double tmax = 0.0;
    RVector current;

    RVector At() const { return step < 0 ? current : path[step]; }
};

// before: whether ship takes its step in the ship pass before other.
bool startWalk(const Ship* other, int before, double dt, double aimedTime, const RVector& origin, const RVector& u,
               PathWalk* walk)
{
    const RVector w = RVector::Difference(ShipPosition(other), origin);
    const double d = RVector::Length(w);
    const double c = d > 0.0 ? RVector::Dot(u, RVector::Divided(w, d)) : 1.0;
    if (c < 0.0 || (d > kNearDistance && c < kNearCosine)) {
        return false;
    }
    walk->current = ShipPosition(other);
    if (other->ai != nullptr) {
        const RVector* forward = nullptr;
        const double* lengths = nullptr;
        other->ai->GetPredictedPath(&walk->path, &forward, &lengths, &walk->count);
    }
    if (walk->path == nullptr) {
        walk->count = 0;
    }
    walk->step = before != 0 ? 0 : -1;
    walk->t = dt;
    walk->tmax = aimedTime + 0.1 * dt;
    return walk->t <= walk->tmax;
}

// The fronts of one shot, step by step: the same for every ship its line is tested against, so a
// test works them out once, as far as its walks reach, each with its step's segment and that
// segment's squared length (the parts of DistancePointToSegment that depend on the shot alone).
class ShotFronts {
public:
    static constexpr int kMax = RShipAI::kPathCount + 2;

    // A beam's front moves by u x step each step.
    void StartBeam(const RVector& origin, const RVector& u, double step)
    {
        start(origin, u);
        projectile_ = false;
        step_ = step;
    }
    // A projectile leaves at a quarter of its top speed relative to the shooter (world) and
    // speeds up by a x dt a step to its top.
    void StartProjectile(const RVector& origin, const RVector& u, const RVector& world, double top, double a,
                         double dt)
    {
        start(origin, u);
        projectile_ = true;
        top_ = top;
        a_ = a;
        dt_ = dt;
        s_ = 0.25 * top;
        V_ = RVector::Sum(world, RVector::Scaled(u, s_));
    }

    // Step k's segment, k from 1: from point[k - 1] to point[k].
    const RVector& From(int k) { return point_[k - 1]; }
    const RVector& Along(int k) { return along_[k]; }
    double SquaredLength(int k) { return squared_[k]; }
    const RVector& To(int k) { return point_[k]; }

    void Ensure(int k)
    {
        while (known_ < k) {
            const RVector& previous = point_[known_];
            RVector front;
            if (projectile_) {
                const double next = s_ < top_ ? std::fmin(s_ + a_ * dt_, top_) : s_;
                V_ = RVector::Sum(V_, RVector::Scaled(u_, next - s_));
                s_ = next;
                front = RVector::Sum(previous, RVector::Scaled(V_, dt_));
            } else {
                front = RVector::Sum(previous, RVector::Scaled(u_, step_));
            }
            ++known_;
            point_[known_] = front;
            along_[known_] = RVector::Difference(front, previous);
            squared_[known_] = RVector::LengthSquared(along_[known_]);
        }
    }

private:
    void start(const RVector& origin, const RVector& u)
    {
        point_[0] = origin;
        u_ = u;
        known_ = 0;
    }

    RVector point_[kMax + 1];
    RVector along_[kMax + 1];
    double squared_[kMax + 1];
    int known_ = 0;
    RVector u_;
    bool projectile_ = false;
    double step_ = 0.0;
    double top_ = 0.0;
    double a_ = 0.0;
    double dt_ = 0.0;
    double s_ = 0.0;
    RVector V_;
};

// DistancePointToSegment(A, B, P) below reach, the same operations with B - A and its squared
// length known.
bool segmentWithin(const RVector& A, const RVector& B, const RVector& v, double vv, const RVector& P, double reach)
{
    const RVector d = RVector::Difference(P, A);
    const double a = RVector::Dot(v, d);
    if (a <= 0.0) {
        return RVector::Length(d) < reach;
    }
    const RVector pb = RVector::Difference(P, B);
    if (RVector::Dot(pb, v) >= 0.0) {
        return RVector::Length(pb) < reach;
    }
    if (vv == 0.0) {
        return RVector::Length(d) < reach;
    }
    const RVector foot = RVector::Sum(A, RVector::Scaled(v, a / vv));
    return RVector::Length(RVector::Difference(P, foot)) < reach;
}

// Follows the shot's fronts against other's place at the same step: 1 when a step's segment passes
// within reach of it.
int walkBlockedAlong(PathWalk& walk, ShotFronts& fronts, double reach, double dt)
{
    for (int k = 1; walk.step < walk.count; ++k) {
        fronts.Ensure(k);
        if (segmentWithin(fronts.From(k), fronts.To(k), fronts.Along(k), fronts.SquaredLength(k), walk.At(), reach)) {
            return 1;
        }
        walk.t += dt;
        ++walk.step;
        if (walk.t > walk.tmax) {
            return 0;
        }
    }
    return 0;
}

int beamPathBlocked(const WeaponMount* mount, const Ship* other, int before, double dt, double aimedTime,
                    const double* origin, const double* direction)
{
    const RVector from = RVector::FromArray(origin);
    const RVector u = RVector::FromArray(direction);
    PathWalk walk;
    if (!startWalk(other, before, dt, aimedTime, from, u, &walk)) {
        return 0;
    }
    ShotFronts fronts;
    fronts.StartBeam(from, u, mount->bank->maxSpeed * dt);
    return walkBlockedAlong(walk, fronts, other->radius * 1.1, dt);
}

// world: the shooter's world velocity.
int projectilePathBlocked(const WeaponMount* mount, const Ship* other, int before, const RVector& world, double dt,
                          double aimedTime, const double* origin, const double* direction)
{
    const RVector from = RVector::FromArray(origin);
    const RVector u = RVector::FromArray(direction);
    PathWalk walk;
    if (!startWalk(other, before, dt, aimedTime, from, u, &walk)) {
        return 0;
    }
    ShotFronts fronts;
    fronts.StartProjectile(from, u, world, mount->bank->maxSpeed, mount->bank->acceleration, dt);
    return walkBlockedAlong(walk, fronts, other->radius * 1.2, dt);
}

RVector worldVelocity(const Ship* ship)
{
    RVector world;
    RVector local;
    RVector acceleration;
    RVector turn;
    GetShipMotionVectors(ship, &world, &local, &acceleration, &turn);
    return world;
}

}  // namespace

int IsShipBetweenShips(const Ship* ship, const Ship* target, const Ship* other)
{
    if (ship == nullptr || target == nullptr || other == nullptr || other->model == nullptr) {
        return 0;
    }
    const double d = DistancePointToSegment(ShipPosition(ship), ShipPosition(target), ShipPosition(other));
    return d < other->radius ? 1 : 0;
}

int IsBeamPathBlocked(const Ship* ship, const WeaponMount* mount, const Ship* other, double dt, double aimedTime,
                      const double* origin, const double* direction)
{
    return beamPathBlocked(mount, other, IsShipUpdatedBefore(ship, other), dt, aimedTime, origin, direction);
}

int IsProjectilePathBlocked(const Ship* ship, const WeaponMount* mount, const Ship* other, double dt,
                            double aimedTime, const double* origin, const double* direction)
{
    return projectilePathBlocked(mount, other, IsShipUpdatedBefore(ship, other), worldVelocity(ship), dt, aimedTime,
                                 origin, direction);
}

int IsLineOfFireBlocked(const Ship* ship, const WeaponMount* mount, const Ship* target, double dt, double aimedTime,
                        const double* origin, const double* direction)
{
    if (ship == nullptr || mount == nullptr || mount->bank == nullptr) {
        return 0;
    }
    const int behaviour = GetMountBehaviour(mount);
    const Ship* observer = shipGetObserver();
    const double minimum = ResourceTuning().MinimumSensorLevelForSeeingShips;
    // What every other ship's test shares: the pass order, the shooter's velocity and the fronts.
    const ShipPassOrder order(ship);
    const RVector world = behaviour == 1 ? worldVelocity(ship) : RVector();
    const RVector from = RVector::FromArray(origin);
    const RVector u = RVector::FromArray(direction);
    ShotFronts fronts;
    if (behaviour == 0) {
        fronts.StartBeam(from, u, mount->bank->maxSpeed * dt);
    } else if (behaviour == 1) {
        fronts.StartProjectile(from, u, world, mount->bank->maxSpeed, mount->bank->acceleration, dt);
    }
    int index = -1;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        ++index;
        if (other == ship || other == target || other == observer || other->model == nullptr ||
            (other->flags & kOutOfSearches) != 0 || (other->flags2 & kStatBattleMark) != 0 ||
            GetSensorLevel(const_cast<Ship*>(ship), other, 0) < minimum || IsSameLocation(ship, other) == 0) {
            continue;
        }
        int blocked = 0;
        if (behaviour == 0 || behaviour == 1) {
            PathWalk walk;
            if (startWalk(other, order.UpdatedBefore(other, index), dt, aimedTime, from, u, &walk)) {
                blocked = walkBlockedAlong(walk, fronts, other->radius * (behaviour == 0 ? 1.1 : 1.2), dt);
            }
        } else {
            blocked = IsShipBetweenShips(ship, target, other);
        }
        if (blocked != 0) {
            return 1;
        }
    }
    return 0;
}
