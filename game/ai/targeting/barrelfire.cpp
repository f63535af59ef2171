/*
 * Turns a ship's aiming direction into one shot from one mount. barrelFire takes the bank from the
 * mask, picks a mount, finds the point of the aim line that lies at the shot's reach from it, and
 * aims there directly or, for projectiles, through a flight search. The direction is then held to
 * the mount's cone before the shot is requested. FireManualClasses runs this for requested classes
 * in manual fire and clears their requests in the shared set, so whoever reads the set next does
 * not see them.
 */
#include "game/ai/targeting/barrelfire.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

#include <cmath>

namespace {

constexpr uint64_t kManualFire = 0x2000;
constexpr double kBarrelSearchSeconds = 20.0;

RVector unitTo(const RVector& from, const RVector& to)
{
    return RVector::Normalized(RVector::Difference(to, from));
}

// The mount that fires: the bearing mount WhereToAim finds, else the first ready in-arc one.
WeaponMount* barrelMount(Ship* ship, uint32_t mask, int bank, float* aim, double* reach, bool* aimed)
{
    int steps = 0;
    int index = -1;
    *aimed = WhereToAim(ship, mask, aim, reach, &steps, &index) != 0 && index >= 0;
    WeaponBank& b = ship->banks[bank];
    // The index found counts only if it fits this bank. Otherwise aimed is dropped, so the caller
    // does not measure a reach to an aim point that belongs to no chosen mount.
    if (*aimed && index < b.mountCount) {
        return &b.mounts[index];
    }
    *aimed = false;
    for (int32_t i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        double wait = 0.0;
        if (IsMountInArcs(&b.mounts[i], mask) != 0 && GetWeaponReadiness(b.mounts[i].resource, &wait) != 0) {
            return &b.mounts[i];
        }
    }
    return nullptr;
}

int barrelFire(Ship* ship, uint32_t mask)
{
    const int bank = WeaponClassIndex(mask);
    if (ship == nullptr || ship->model == nullptr || bank < 0) {
        return 0;
    }
    const WeaponBank& b = ship->banks[bank];
    // Starts as the bank's range, and WhereToAim may replace it while the mount is being picked.
    double reach = b.range;
    float aim[3] = {0.0f, 0.0f, 0.0f};
    bool aimed = false;
    WeaponMount* mount = barrelMount(ship, mask, bank, aim, &reach, &aimed);
    if (mount == nullptr) {
        return 0;
    }
    double mp[3];
    double md[3];
    GetMountWorldPose(ship, mount, mp, md);
    const RVector P(mp[0], mp[1], mp[2]);
    const RVector D(md[0], md[1], md[2]);
    const RVector S = ShipPosition(ship);
    const RVector A = RVector::Normalized(
        RMatrix::Transform(ShipOrientation(ship), RVector(ship->aiming[0], ship->aiming[1], ship->aiming[2])));
    const RVector ps = RVector::Difference(P, S);
    // With A a unit vector, t0 is how far along the aim line the mount's nearest point lies, and
    // dperp below is the mount's distance from that line. Rounding can push the square slightly
    // under zero, hence the test before the root.
    const double t0 = RVector::Dot(A, ps);
    const double perpSquared = RVector::LengthSquared(ps) - t0 * t0;
    const double dperp = perpSquared > 0.0 ? std::sqrt(perpSquared) : 0.0;
    if (bank == 0) {
        reach = aimed ? RVector::Length(RVector::Difference(RVector(aim[0], aim[1], aim[2]), P)) : b.range;
    }
    // The right triangle of reach and dperp gives the rest of the way along the line. A reach of
    // 5000 with the mount 300 off the line and t0 at 400 gives s of about 4991, so Q lies about
    // 5391 from the ship's centre. If the line is out of reach, s is 0 and Q is its point nearest
    // the mount.
    const double s = reach > dperp ? std::sqrt(reach * reach - dperp * dperp) : 0.0;
    const RVector Q = RVector::Sum(S, RVector::Scaled(A, t0 + s));
    RVector direction = unitTo(P, Q);
    double seconds = 0.0;
    // Bank 0 is never a projectile, the middle banks always are, and bank 4 depends on its flag.
    const bool projectile = bank != 0 && (bank != 4 || (b.flags & kBankProjectile) != 0);
    if (projectile) {
        const double q[3] = {Q.x, Q.y, Q.z};
        double d[3];
        ComputeBarrelProjectileShot(ship, mount, q, d, &seconds);
        direction = RVector(d[0], d[1], d[2]);
    }
    // A dot product below arcCos means the direction lies outside the cone, so it is replaced by
    // the mount's axis turned toward it by the arc.
    if (RVector::Dot(direction, D) < mount->arcCos) {
        direction = RotateDirectionTowardByAngle(D, direction, mount->arc);
    }
    const float dir[3] = {static_cast<float>(direction.x), static_cast<float>(direction.y),
                          static_cast<float>(direction.z)};
    if (bank == 0) {
        const float end[3] = {static_cast<float>(Q.x), static_cast<float>(Q.y), static_cast<float>(Q.z)};
        return shipFireWeaponByClass(ship, mount->index, 0, dir, end, 0);
    }
    if (bank == 4) {
        debug_print("Barrel firing special weapon %d from %s\n", mount->index, ship->name);
    }
    // Projectiles pass no end point but a flight time in whole milliseconds, so 1.25 seconds
    // becomes 1250.
    return shipFireWeaponByClass(ship, mount->index, bank, dir, nullptr, static_cast<int>(seconds * 1000.0));
}

}  // namespace

int IsBankManualFire(const Ship* ship, int bank)
{
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks) {
        return 0;
    }
    // The menu keys set the flag on the bank's group system.
    const Resource* r = ship->weaponBanks[bank];
    return (ship->banks[bank].flags & kManualFire) != 0 || (r != nullptr && (r->flags & kManualFire) != 0) ? 1 : 0;
}

void ComputeBarrelProjectileShot(const Ship* ship, const WeaponMount* mount, const double* point, double* direction,
                                 double* seconds)
{
    double mp[3];
    double md[3];
    GetMountWorldPose(ship, mount, mp, md);
    RVector P(mp[0], mp[1], mp[2]);
    double s0 = 0.0;
    double vmax = 0.0;
    double a = 0.0;
    GetMountShotSpeeds(mount, &s0, &vmax, &a);
    const Vec3& lv = ship->model->localVelocity;
    const RVector V = RMatrix::Transform(ShipOrientation(ship), RVector(lv.x, lv.y, lv.z));
    const double dt = AIFrameSeconds();
    const RVector Q(point[0], point[1], point[2]);
    // The search starts from the straight line at time 0, which stays the answer if no later step
    // has a smaller error.
    double bestError = RVector::Length(RVector::Difference(Q, P));
    RVector best = unitTo(P, Q);
    double bestTime = 0.0;
    double travelled = 0.0;
    double speed = s0;
    // Steps through time for the moment when the shot's travelled distance matches the distance to
    // Q. The first pass moves nothing, so its error only equals the starting one.
    for (double t = dt; t < kBarrelSearchSeconds; t += dt) {
        if (t > dt) {
            // The origin drifts with the ship's velocity, so the direction found allows for the
            // ship's own motion. Speed is raised before it is used and capped: from 100 with
            // acceleration 50, a step of 0.1 and a top speed of 104, the next step runs at 104,
            // not 105.
            P = RVector::Sum(P, RVector::Scaled(V, dt));
            speed = std::fmin(speed + a * dt, vmax);
            travelled += speed * dt;
        }
        const RVector r = RVector::Difference(Q, P);
        const double dist = RVector::Length(r);
        const double error = std::fabs(dist - travelled);
        if (error < bestError && dist > 0.0) {
            bestError = error;
            best = RVector::Scaled(r, 1.0 / dist);
            bestTime = t;
        }
        // The shot has now gone past Q. The error was compared first, so this overshooting step
        // can still be the best one.
        if (dist < travelled) {
            break;
        }
    }
    direction[0] = best.x;
    direction[1] = best.y;
    direction[2] = best.z;
    *seconds = bestTime;
}

// The bank comes from the mask, not from which of the three entry points is called.
int BarrelFirePrimary(Ship* ship, uint32_t mask)
{
    return barrelFire(ship, mask);
}

int BarrelFireClass(Ship* ship, uint32_t mask)
{
    return barrelFire(ship, mask);
}

int BarrelFireSpecial(Ship* ship, uint32_t mask)
{
    return barrelFire(ship, mask);
}

void FireManualClasses(Ship* ship, WeaponClassSet* set)
{
    constexpr int kOrder[kClassSlots] = {1, 2, 3, 0, 4};
    for (int c : kOrder) {
        if (set->requested[c] != 0 && IsBankManualFire(ship, c) != 0) {
            barrelFire(ship, set->mask[c]);
            // Cleared whatever barrelFire answers, so a class in manual fire is not left requested
            // when no mount could shoot.
            set->requested[c] = 0;
        }
    }
}
