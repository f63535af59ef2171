/*
 * Turns a fire mask into shots. A step asks which weapon classes are ready, settles on a target,
 * finds the attack point and best scored entry on it, and fires the nearest bearing mount of a
 * class at the resulting spot. Slot numbers are shared by the ready set, its masks, the can array
 * and the ship's banks: 0 is primary, 1 to 3 are the middle classes and 4 is special. The
 * single-shot processes remember an accepted shot and then idle, while the others start afresh
 * each step. The user-targeted process takes its target from the ship instead of choosing one.
 */
#include "game/ai/targeting/shooting.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/mountchoice.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"

#include <cmath>

namespace {

constexpr double kSlowChargeSeconds = 10.0;
// Both are fractions of the bank's range. For a range of 1000, a shot is held beyond 750 and free
// from there down to 350; at 350 or less the closing and cone tests decide.
constexpr double kHoldBeyond = 0.75;
constexpr double kFireBeyond = 0.35;
// The middle classes of the user-targeted shooter fire only within 3000 units.
constexpr double kUserMiddleReachSquared = 9000000.0;

uint32_t maskOf(const RProcess* process)
{
    return static_cast<uint32_t>(InputInt(process, 0));
}

// Fires the class slot's nearest bearing mount at the spot; vetoed dissipating shots are held.
int fireNearestAt(Ship* ship, uint32_t classMask, Ship* target, const double* spot, int reach, bool vetoable)
{
    // The mount must be known before the veto, which looks at that mount's bank, arc and pose. A
    // result of 0 covers no bearing mount, a held shot and a refused one alike.
    WeaponMount* mount = FindNearestBearingMount(ship, classMask, spot);
    if (mount == nullptr || (vetoable && VetoDissipatingShot(ship, mount, target, spot) != 0)) {
        return 0;
    }
    return FireMountAtTarget(ship, mount, target, spot, 1, reach);
}

// The spot of the single-shot processes: the best entry's spot (its system made the subtarget),
// or, without entries, nothing (the caller fires at the attack point's offset). 0 when the step
// is over: the best entry has no location on the ship.
int singleShotSpot(RShipAI* agent, Ship* target, const AttackInfo* point, double* spot, double* offset, bool* useSpot)
{
    Ship* own = agent->ship;
    const RTargetInfo* best = BestScoredEntryOf(agent, target, point);
    *useSpot = best != nullptr;
    if (best == nullptr) {
        // Only offset is written here; spot stays uninitialised and must not be read.
        AttackPointOffset(point, target, offset);
        return 1;
    }
    // The subtarget is set before the point is looked up, so it stays set even when the lookup
    // fails and the step ends without a shot.
    if (Resource* r = best->GetResource(target)) {
        shipSetSubtarget(own, r, kTargetShip);
    }
    return best->PointOnShip(target, spot);
}

}  // namespace

int IsGDDSOn(const Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    const WeaponBank& bank = ship->banks[4];
    // All three tests must pass before mounts[0] may be read.
    if ((bank.flags & kBankGDDS) == 0 || bank.mountCount <= 0 || bank.mounts == nullptr) {
        return 0;
    }
    const Resource* w = bank.mounts[0].resource;
    return w != nullptr && (w->flags & kWeaponEngaged) != 0 ? 1 : 0;
}

int VetoDissipatingShot(Ship* ship, const WeaponMount* mount, Ship* target, const double* spot)
{
    // Answers 0, meaning do not hold, when anything needed is missing; the veto only ever blocks a
    // shot it can judge.
    if (ship == nullptr || mount == nullptr || target == nullptr || spot == nullptr) {
        return 0;
    }
    const WeaponBank* bank = mount->bank;
    // Limits the veto to banks with both flags and a full charge of more than 10 seconds; exactly
    // 10 does not count as slow.
    if (bank == nullptr || (bank->flags & kBankProjectile) == 0 || (bank->flags & kWeaponDissipating) == 0 ||
        !(WeaponFullChargeSeconds(mount->resource) > kSlowChargeSeconds)) {
        return 0;
    }
    RVector direction;
    double gap = 0.0;
    // Fills gap as well as returning the closing value, so it must run before the range tests.
    const double closing = RelativeBearingGeometry(ship, target, direction, gap);
    if (gap > kHoldBeyond * bank->range) {
        return 1;
    }
    if (gap > kFireBeyond * bank->range) {
        return 0;
    }
    // Close in: hold while closing with the spot near the middle of the cone, where a shot that
    // has not yet built up would be wasted.
    if (!(closing > 0.0) || mount->arc < 0.11 * M_PI) {
        // Mounts with an arc under 0.11 pi, about 19.8 degrees, are not held at close range, and
        // neither is a shot when the gap is not shrinking.
        return 0;
    }
    double p[3];
    double d[3];
    GetMountWorldPose(ship, mount, p, d);
    double u[3] = {spot[0] - p[0], spot[1] - p[1], spot[2] - p[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(length > 0.0)) {
        // A spot exactly on the mount has no direction, and the division below would be by zero.
        return 0;
    }
    // Divides by the length of u only, so d must be a unit vector for this to be a cosine.
    const double cosine = (u[0] * d[0] + u[1] * d[1] + u[2] * d[2]) / length;
    // A larger cosine means a smaller angle. With an arc of 60 degrees, the shot is held when the
    // spot lies less than 30 degrees off d, that is, with a cosine above 0.866.
    return cosine > std::cos(0.5 * mount->arc) ? 1 : 0;
}

void ShootAtEnemies(RShipAI* agent, uint32_t mask)
{
    if (agent == nullptr || agent->ship == nullptr || mask == 0) {
        return;
    }
    Ship* own = agent->ship;
    WeaponClassSet set{};
    // Cheapest way out: with no class ready, no enemy is looked for and the ship's target stays as
    // it was.
    if (GetReadyWeaponClasses(own, mask, &set) == 0) {
        return;
    }
    int can[kClassSlots] = {};
    Ship* enemy = ChooseEnemyToShoot(agent, set, can);
    if (enemy == nullptr) {
        return;
    }
    // Happens before a spot is found, so the ship keeps this target even if the step then ends
    // without firing.
    shipSetTarget(own, enemy, kTargetShip);
    const AttackInfo* point = FindNearestAttackPoint(own, enemy);
    const RTargetInfo* best = BestScoredEntryOf(agent, enemy, point);
    const bool gdds = IsGDDSOn(own) != 0;
    double spot[3];
    if (best != nullptr) {
        Resource* r = best->GetResource(enemy);
        // A best entry that cannot be resolved ends the step; there is no fallback to the attack
        // point. PointOnShip comes last because it fills spot.
        if (best->location < 0 || r == nullptr || best->PointOnShip(enemy, spot) == 0) {
            return;
        }
        shipSetSubtarget(own, r, kTargetShip);
    } else {
        // With this flag set, the ship fires only at a scored entry, not at the general attack
        // point.
        if ((agent->flags & RShipAI::kExclusiveTarget) != 0) {
            return;
        }
        AttackPointAim(point, enemy, spot);
    }
    // The primary class is not subject to the veto and keeps firing while the GDDS runs.
    if (can[0] != 0) {
        fireNearestAt(own, set.mask[0], enemy, spot, 1, false);
    }
    // A running GDDS silences the middle classes only. Each class that bears gets its own attempt,
    // so one step can fire several.
    for (int c = 1; c <= 3 && !gdds; ++c) {
        if (can[c] != 0) {
            fireNearestAt(own, set.mask[c], enemy, spot, 1, true);
        }
    }
    // Special banks flagged as not aimed are left out here, since this path fires at a spot.
    if (can[4] != 0 && (own->banks[4].flags & kBankNotAimed) == 0) {
        fireNearestAt(own, set.mask[4], enemy, spot, 1, true);
    }
}

RShootAtEnemies::RShootAtEnemies(RRSVar* mask)
    : RProcess("RShootAtEnemies", nullptr, new RRSVarList(mask), nullptr, nullptr)
{
}

RShootAtEnemies::~RShootAtEnemies() = default;

int16_t RShootAtEnemies::Execute()
{
    ShootAtEnemies(ProcessAgent(this), maskOf(this));
    return RUNNING;
}

RShootPhaser1x::RShootPhaser1x(RRSVar* mask)
    : RProcess("RShootPhaser1x", nullptr, new RRSVarList(mask), nullptr, nullptr)
{
}

RShootPhaser1x::~RShootPhaser1x() = default;

int16_t RShootPhaser1x::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    // Tested first, so once a shot was accepted the later steps do no work. Nothing here resets
    // fired_, so another shot needs a new process.
    if (fired_ != 0 || agent == nullptr || agent->ship == nullptr) {
        return RUNNING;
    }
    Ship* own = agent->ship;
    WeaponClassSet set{};
    GetReadyWeaponClasses(own, maskOf(this), &set);
    // The return value above is ignored because it speaks for all classes in the mask, while only
    // slot 0 matters here.
    if (set.ready[0] == 0) {
        return RUNNING;
    }
    Ship* target = agent->target;
    // The agent's own target is taken without a bearing check; can[0] is consulted only for an
    // enemy chosen here.
    if (target == nullptr) {
        int can[kClassSlots] = {};
        target = ChooseEnemyToShoot(agent, set, can);
        if (target == nullptr || can[0] == 0) {
            return RUNNING;
        }
    }
    shipSetTarget(own, target, kTargetShip);
    const AttackInfo* point = FindNearestAttackPoint(own, target);
    double spot[3];
    double offset[3];
    bool useSpot = false;
    if (singleShotSpot(agent, target, point, spot, offset, &useSpot) == 0) {
        return RUNNING;
    }
    // Uses the spot when there was a scored entry and the attack point's offset otherwise. Neither
    // way applies the veto.
    const int shot = useSpot ? fireNearestAt(own, set.mask[0], target, spot, 0, false)
                             : FirePrimaryAtOffset(own, target, offset, 1, set.mask[0]);
    if (shot != 0) {
        fired_ = 1;
    }
    return RUNNING;
}

RShootPhoton1x::RShootPhoton1x(RRSVar* mask)
    : RProcess("RShootPhoton1x", nullptr, new RRSVarList(mask), nullptr, nullptr)
{
}

RShootPhoton1x::~RShootPhoton1x() = default;

int16_t RShootPhoton1x::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (fired_ != 0 || agent == nullptr || agent->ship == nullptr) {
        return RUNNING;
    }
    Ship* own = agent->ship;
    WeaponClassSet set{};
    GetReadyWeaponClasses(own, maskOf(this), &set);
    if (set.ready[1] == 0 && set.ready[2] == 0 && set.ready[3] == 0) {
        return RUNNING;
    }
    Ship* target = agent->target;
    if (target == nullptr) {
        int can[kClassSlots] = {};
        target = ChooseEnemyToShoot(agent, set, can);
        // can only decides whether the chosen enemy is worth a try. The loop below goes by ready,
        // so it may also ask a class that can left at 0.
        if (target == nullptr || (can[1] == 0 && can[2] == 0 && can[3] == 0)) {
            return RUNNING;
        }
    }
    shipSetTarget(own, target, kTargetShip);
    const AttackInfo* point = FindNearestAttackPoint(own, target);
    double spot[3];
    double offset[3];
    bool useSpot = false;
    if (singleShotSpot(agent, target, point, spot, offset, &useSpot) == 0) {
        return RUNNING;
    }
    // Tries the slots in order and stops at the first accepted shot: if slot 1 is refused and slot
    // 2 fires, slot 3 is not asked.
    for (int c = 1; c <= 3; ++c) {
        if (set.ready[c] == 0) {
            continue;
        }
        const int shot = useSpot ? fireNearestAt(own, set.mask[c], target, spot, 0, false)
                                 : FireClassAtOffset(own, target, offset, 1, set.mask[c]);
        if (shot != 0) {
            fired_ = 1;
            break;
        }
    }
    return RUNNING;
}

RBlindlyShoot::RBlindlyShoot(RRSVar* mask) : RProcess("RBlindlyShoot", nullptr, new RRSVarList(mask), nullptr, nullptr)
{
}

RBlindlyShoot::~RBlindlyShoot() = default;

int16_t RBlindlyShoot::Execute()
{
    Ship* own = ProcessShip(this);
    WeaponClassSet set{};
    // Needs no target and sets none; the own ship and at least one ready class are enough.
    if (own != nullptr && GetReadyWeaponClasses(own, maskOf(this), &set) != 0) {
        BlindFireClasses(own, set);
    }
    return RUNNING;
}

RShootAtWhatUserTargeted::RShootAtWhatUserTargeted(RRSVar* mask)
    : RProcess("RShootAtWhatUserTargeted", nullptr, new RRSVarList(mask), nullptr, nullptr)
{
}

RShootAtWhatUserTargeted::~RShootAtWhatUserTargeted() = default;

int16_t RShootAtWhatUserTargeted::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    WeaponClassSet set{};
    if (own == nullptr || GetReadyWeaponClasses(own, maskOf(this), &set) == 0) {
        return RUNNING;
    }
    // The kind is checked along with the pointers, so a target that is not a ship is passed over.
    if (own->target == nullptr || own->targetKind != kTargetShip || own->targetShip == nullptr) {
        return RUNNING;
    }
    Ship* target = own->targetShip;
    // Checked each step: a target that drops below the sensor threshold or is no longer hostile
    // stops drawing fire, though it stays the ship's target.
    if (GetSensorLevel(own, target, 0) < ResourceTuning().MinimumSensorLevelForSeeingShips ||
        agent->IsHostile(target) == 0) {
        return RUNNING;
    }
    // Measured between surfaces and compared with the bank ranges, whereas the 3000-unit limit
    // below uses the distance between centres.
    const double distance = ShipSurfaceDistance(own, target);
    MountSpotChoice choice{};
    // Made once for all classes before the loop, which only picks from it.
    ChooseMountsAndSpots(own, target, set, &choice);
    const AttackInfo* point = FindNearestAttackPoint(own, target);
    const bool middleInReach = ShipCentreDistanceSquared(own, target) <= kUserMiddleReachSquared;
    // Middle classes, then primary, then special.
    constexpr int kOrder[kClassSlots] = {1, 2, 3, 0, 4};
    for (int c : kOrder) {
        const bool middle = c >= 1 && c <= 3;
        // Skips one class without ending the step. At 3500 units between centres the middle
        // classes are passed over, but slots 0 and 4 still fire if their range exceeds the surface
        // distance.
        if (set.ready[c] == 0 || (middle && !middleInReach) || !(own->banks[c].range > distance)) {
            continue;
        }
        FireClassAtChoice(own, target, c, set.mask[c], choice, point, 0);
    }
    return RUNNING;
}
