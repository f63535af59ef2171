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

// Follows the shot's front, moved by advance each step, against other's place at the same step.
template <typename Advance>
int walkBlocked(PathWalk& walk, const RVector& origin, double reach, double dt, Advance advance)
{
    RVector front = origin;
    while (walk.step < walk.count) {
        const RVector previous = front;
        front = advance(previous);
        if (DistancePointToSegment(previous, front, walk.At()) < reach) {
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
    const RVector u = RVector::FromArray(direction);
    PathWalk walk;
    if (!startWalk(other, before, dt, aimedTime, RVector::FromArray(origin), u, &walk)) {
        return 0;
    }
    const double step = mount->bank->maxSpeed * dt;
    return walkBlocked(walk, RVector::FromArray(origin), other->radius * 1.1, dt,
                       [&](const RVector& previous) { return RVector::Sum(previous, RVector::Scaled(u, step)); });
}

// world: the shooter's world velocity.
int projectilePathBlocked(const WeaponMount* mount, const Ship* other, int before, const RVector& world, double dt,
                          double aimedTime, const double* origin, const double* direction)
{
    const RVector u = RVector::FromArray(direction);
    PathWalk walk;
    if (!startWalk(other, before, dt, aimedTime, RVector::FromArray(origin), u, &walk)) {
        return 0;
    }
    const double top = mount->bank->maxSpeed;
    const double a = mount->bank->acceleration;
    // The shot leaves at a quarter of its top speed relative to the shooter.
    double s = 0.25 * top;
    RVector V = RVector::Sum(world, RVector::Scaled(u, s));
    return walkBlocked(walk, RVector::FromArray(origin), other->radius * 1.2, dt, [&](const RVector& previous) {
        const double next = s < top ? std::fmin(s + a * dt, top) : s;
        V = RVector::Sum(V, RVector::Scaled(u, next - s));
        s = next;
        return RVector::Sum(previous, RVector::Scaled(V, dt));
    });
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
    // What every other ship's test shares: the pass order and the shooter's velocity.
    const ShipPassOrder order(ship);
    const RVector world = behaviour == 1 ? worldVelocity(ship) : RVector();
    int index = -1;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        ++index;
        if (other == ship || other == target || other == observer || other->model == nullptr ||
            (other->flags & kOutOfSearches) != 0 || (other->flags2 & kStatBattleMark) != 0 ||
            GetSensorLevel(const_cast<Ship*>(ship), other, 0) < minimum || IsSameLocation(ship, other) == 0) {
            continue;
        }
        int blocked = 0;
        if (behaviour == 0) {
            blocked = beamPathBlocked(mount, other, order.UpdatedBefore(other, index), dt, aimedTime, origin, direction);
        } else if (behaviour == 1) {
            blocked = projectilePathBlocked(mount, other, order.UpdatedBefore(other, index), world, dt, aimedTime,
                                            origin, direction);
        } else {
            blocked = IsShipBetweenShips(ship, target, other);
        }
        if (blocked != 0) {
            return 1;
        }
    }
    return 0;
}
