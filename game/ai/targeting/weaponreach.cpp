/*
 * Measures what a ship's weapon banks can do without firing them: how far they reach, where their
 * mounts can point and how quickly an arc wears a target down. The reach and bearing functions
 * walk the ship's banks and mostly skip unarmed ones. Every bearing question ends in
 * IsPointInWidenedCone, which takes the mount's pose from GetMountWorldPose. Firepower runs from
 * ArcFirepower through TimeToBreakFacing to HasFirepowerAdvantage. Nothing is kept between calls,
 * so each answer reflects the ship as it stands.
 */
#include "game/ai/targeting/weaponreach.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNever = 1e30;
constexpr double kLongestEngagement = 30000.0;
// A weapon that recharges within this many seconds is fired out to its full range.
constexpr double kQuickChargeSeconds = 10.0;
constexpr double kCoverSlack = 500.0;

// A true result also promises that mounts is non-null and holds at least one entry, so callers may
// read mounts[0] straight away.
bool isArmed(const WeaponBank& bank)
{
    return bank.shotsLeft > 0 && bank.mountCount > 0 && bank.mounts != nullptr;
}

// A missing resource counts as destroyed, so callers may dereference the pointer once this returns
// false.
bool isDestroyed(const Resource* r)
{
    return r == nullptr || (r->flags & kResDestroyed) != 0;
}

// Defender facing index (0 fore, 1 aft, 2 port, 3 starboard, 4 bottom, 5 top) to the ship's
// facing slots (fore, aft, starboard, port, top, bottom).
constexpr int kFacingSlot[6] = {0, 1, 3, 2, 5, 4};

}  // namespace

double GetMaxWeaponRange(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    double range = 0.0;
    for (const WeaponBank& bank : ship->banks) {
        if (bank.shotsLeft > 0 && bank.mountCount > 0 && bank.range > range) {
            range = bank.range;
        }
    }
    return range;
}

double GetMaxArcWeaponRange(const Ship* ship)
{
    // Unlike GetMaxWeaponRange, this looks at neither ammunition nor mounts: a bank counts as soon
    // as one of its arc slots is filled.
    if (ship == nullptr || shipIsAlive(ship) == 0 || (ship->flags2 & kShip2Hulk) != 0) {
        return 0.0;
    }
    double range = 0.0;
    for (const WeaponBank& bank : ship->banks) {
        bool hasGroup = false;
        for (const Resource* group : bank.arcSystems) {
            hasGroup |= group != nullptr;
        }
        if (hasGroup && bank.range > range) {
            range = bank.range;
        }
    }
    return range;
}

double WeaponFullChargeSeconds(const Resource* weapon)
{
    if (weapon == nullptr) {
        return kNever;
    }
    // The charge rate is a function of power, evaluated here at the weapon's low power setting.
    // Taking the larger of this and the current rate keeps a weapon that is momentarily unpowered
    // from looking endlessly slow: a maximum charge of 100 with 0 now and 20 at low power gives 5
    // seconds.
    const double atLow = resourceFunctionValue(weapon, &weapon->functions[kResFunctionChargeRate],
                                               resourceGetPowerLow(weapon));
    const double rate = std::max(static_cast<double>(weapon->chargeRate), atLow);
    return rate > 0.0 ? weapon->maxCharge / rate : kNever;
}

double GetEngagementRange(const Ship* ship)
{
    double range = kLongestEngagement;
    if (ship == nullptr) {
        return range;
    }
    for (const WeaponBank& bank : ship->banks) {
        if (!isArmed(bank)) {
            continue;
        }
        double reach = 0.75 * bank.range;
        // The first mount speaks for the whole bank. With a range of 20000, a bank that fills in 8
        // seconds and does not dissipate gives 20000, while one that needs 12 seconds gives 15000.
        // A first mount without a resource yields 1e30 seconds and so takes the shorter reach.
        if ((bank.flags & kWeaponDissipating) == 0 &&
            WeaponFullChargeSeconds(bank.mounts[0].resource) <= kQuickChargeSeconds) {
            reach = bank.range;
        }
        // The smallest reach wins, so that at the resulting distance every armed bank is within
        // its own preferred reach.
        range = std::min(range, reach);
    }
    return range;
}

double GetBankChargeTime(const WeaponBank* bank)
{
    if (bank == nullptr || bank->mounts == nullptr) {
        return 0.0;
    }
    for (int32_t i = 0; i < bank->mountCount; ++i) {
        const Resource* w = bank->mounts[i].resource;
        // The negated comparison also skips a NaN value, which a plain "<= 0" test would let
        // through.
        if (w == nullptr || !(w->functions[kResFunctionMaxCharge].ohigh > 0.0f)) {
            continue;
        }
        const double rate = w->functions[kResFunctionChargeRate].ohigh;
        return rate > 0.0 ? w->functions[kResFunctionMaxCharge].ohigh / rate : kNever;
    }
    return 0.0;
}

int IsPointInWidenedCone(const Ship* ship, const double* point, const WeaponMount* mount, double margin)
{
    if (ship == nullptr || point == nullptr || mount == nullptr) {
        return 0;
    }
    // The arc and the margin are both half-angles in radians. An arc of 1.2 with a margin of 0.4
    // gives 1.6, which is past pi/2 (about 1.571), so the point is accepted without working out
    // the pose.
    const double angle = mount->arc + margin;
    if (angle >= M_PI / 2) {
        return 1;
    }
    double p[3];
    double d[3];
    GetMountWorldPose(ship, mount, p, d);
    const double u[3] = {point[0] - p[0], point[1] - p[1], point[2] - p[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A point at the mount itself has no direction and lies in no narrow cone.
    if (!(length > 0.0)) {
        return 0;
    }
    const double cosine = (u[0] * d[0] + u[1] * d[1] + u[2] * d[2]) / length;
    // Cosine falls as the angle grows, so a larger cosine means a smaller angle off the mount's
    // axis. A point exactly on the edge of the cone is outside.
    return cosine > std::cos(angle) ? 1 : 0;
}

int CanAnyMountBearOnPoint(const Ship* ship, const double* point, double margin)
{
    if (ship == nullptr || point == nullptr) {
        return 0;
    }
    for (const WeaponBank& bank : ship->banks) {
        if (!isArmed(bank)) {
            continue;
        }
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            const WeaponMount& m = bank.mounts[i];
            // Tests only direction; distance plays no part, so a caller that cares about range
            // must check it separately.
            if (!isDestroyed(m.resource) && IsPointInWidenedCone(ship, point, &m, margin) != 0) {
                return 1;
            }
        }
    }
    return 0;
}

int CanAnyMountBearOnShip(const Ship* ship, const Ship* other, double margin)
{
    if (other == nullptr) {
        return 0;
    }
    const RVector c = ShipPosition(other);
    const double point[3] = {c.x, c.y, c.z};
    return CanAnyMountBearOnPoint(ship, point, margin);
}

int IsUnderWeaponCoverOf(const Ship* ship, const Ship* threat, double margin)
{
    if (ship == nullptr || threat == nullptr) {
        return 0;
    }
    const RVector c = ShipPosition(ship);
    const double distance = RVector::Length(RVector::Difference(c, ShipPosition(threat)));
    const double point[3] = {c.x, c.y, c.z};
    for (const WeaponBank& bank : threat->banks) {
        // The range is stretched by both radii and the slack because distance is measured between
        // centres. A range of 10000 with radii of 200 and 300 covers centres up to 11000 apart,
        // that distance included.
        if (!isArmed(bank) || bank.range + ship->radius + threat->radius + kCoverSlack < distance) {
            continue;
        }
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            if (IsPointInWidenedCone(threat, point, &bank.mounts[i], margin) != 0) {
                return 1;
            }
        }
    }
    return 0;
}

int CanFireAtEnemySoon(Ship* ship, uint32_t mask)
{
    if (ship == nullptr || mask == 0) {
        return 0;
    }
    // The set passes from the readiness query to the enemy choice, so only classes ready within
    // two frames are considered. The per-class answers are then read from can, which starts
    // zeroed.
    WeaponClassSet set{};
    if (GetWeaponClassesReadyWithin(ship, mask, 2.0 * AIFrameSeconds(), &set) == 0) {
        return 0;
    }
    int can[kClassSlots] = {};
    if (ChooseEnemyToShoot(GetShipAI(ship), set, can) == nullptr) {
        return 0;
    }
    if (can[0] != 0 || can[1] != 0 || can[2] != 0 || can[3] != 0) {
        return 1;
    }
    // Class 4 counts only when its bank has none of the not-aimed kinds; classes 0 to 3 have
    // already been accepted without that test.
    return can[4] != 0 && (ship->banks[4].flags & kBankNotAimed) == 0 ? 1 : 0;
}

// Each live weapon adds its group's output at low power divided by the weapon's own charging time.
// A group output of 100 with a full charge of 50 at a rate of 10 takes 5 seconds and adds 20 a
// second.
double ArcFirepower(const Ship* ship, int arc)
{
    if (ship == nullptr || arc < 0 || arc > 3) {
        return 0.0;
    }
    double total = 0.0;
    for (const WeaponBank& bank : ship->banks) {
        const Resource* group = bank.arcSystems[arc];
        if (isDestroyed(group) || bank.mounts == nullptr) {
            continue;
        }
        const double groupOutput = resourceOutputAtPower(group, resourceGetPowerLow(group));
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            const Resource* w = bank.mounts[i].resource;
            // A bank's mounts can belong to different arc groups, so the parent check keeps
            // weapons of other arcs out of this arc's sum.
            if (isDestroyed(w) || w->parent != group) {
                continue;
            }
            const double fullCharge =
                resourceFunctionValue(w, &w->functions[kResFunctionMaxCharge], resourceGetPowerLow(w));
            const double rate = resourceGetChargeRateLow(w);
            // A weapon without a charge or without a charge rate has no measurable cycle: no
            // contribution rather than an infinite or undefined one.
            if (!(fullCharge > 0.0) || !(rate > 0.0)) {
                continue;
            }
            total += groupOutput / (fullCharge / rate);
        }
    }
    return total;
}

double TimeToBreakFacing(const Ship* attacker, int arc, const Ship* defender, int facing)
{
    const double f = ArcFirepower(attacker, arc);
    if (!(f > 0.0) || defender == nullptr) {
        return kNever;
    }
    // A facing outside 0 to 5, or an empty shield slot, leaves no shield, and the hull alone then
    // counts.
    const Resource* shield = facing >= 0 && facing < 6 ? defender->shieldFacings[kFacingSlot[facing]] : nullptr;
    const double s = shield != nullptr ? shield->charge : 0.0;
    const Resource* hull = defender->hull;
    // Dividing by the damage modifier turns hull efficiency into the points needed to wear it
    // down: 300 at a modifier of 0.5 takes 600. A zero modifier would divide by zero, so such a
    // hull adds nothing, as does a missing one.
    const double h = hull != nullptr && hull->damageModifier != 0.0f ? hull->efficiency / hull->damageModifier : 0.0;
    return (s + h) / f;
}

int HasFirepowerAdvantage(RShipAI* agent, Ship* other)
{
    if (agent == nullptr || agent->ship == nullptr || other == nullptr) {
        return 0;
    }
    Ship* own = agent->ship;
    const int a = agent->FacingSideTowardMe(other);
    // The comparison is strict, so equal times are no advantage. When neither ship has firepower
    // both times are 1e30 and the answer is 0.
    return TimeToBreakFacing(other, a, own, a) > TimeToBreakFacing(own, 0, other, a) ? 1 : 0;
}

int IsWinningAgainst(RShipAI* agent, Ship* other)
{
    return HasFirepowerAdvantage(agent, other);
}
