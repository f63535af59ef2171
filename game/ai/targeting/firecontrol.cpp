/*
 * Turns a fire mask into shots, one weapon class at a time. The mask is first split into a
 * WeaponClassSet, which holds each class's request, its own mask and its readiness, and the later
 * stages work from that set. FireWeaponClasses runs them in order: readiness, manual fire, then
 * blind fire when there is no ship to aim at, or else an aimed shot with blind fire as the
 * fallback. The single stages can also be called alone, with the caller supplying the set or the
 * mask.
 */
#include "game/ai/targeting/firecontrol.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/barrelfire.h"
#include "game/ai/targeting/mountchoice.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/weapon.h"

#include <cmath>

namespace {

constexpr uint32_t kClassBit[kClassSlots] = {0x1, 0x2, 0x4, 0x8, 0x10};
// Middle classes first, then primary, then special.
constexpr int kAimOrder[kClassSlots] = {1, 2, 3, 0, 4};

// Each class keeps its own bit and the bits above the five class bits, so the mount tests see no
// other class. A mask of 0x65 requests slots 0 and 2 and gives mask[0] 0x61, mask[2] 0x64, and
// 0x60 for the others. Readiness is reset here and worked out by classesReady.
void fillRequests(uint32_t mask, WeaponClassSet* set)
{
    for (int c = 0; c < kClassSlots; ++c) {
        set->requested[c] = (mask & kClassBit[c]) != 0 ? 1 : 0;
        set->ready[c] = 0;
    }
    set->mask[0] = mask & ~0x1Eu;
    for (int c = 1; c <= 3; ++c) {
        set->mask[c] = mask & (kClassBit[c] | ~0x1Fu);
    }
    set->mask[4] = mask & ~0xFu;
}

// The soonest an in-arc mount of the bank can fire: 0 when one is ready, 1000 when none reports
// a wait.
double soonestInArc(const Ship* ship, int bank, uint32_t mask)
{
    const WeaponBank& b = ship->banks[bank];
    double soonest = 1000.0;
    for (int32_t i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        if (IsMountInArcs(&b.mounts[i], mask) == 0) {
            continue;
        }
        double wait = -1.0;
        if (GetWeaponReadiness(b.mounts[i].resource, &wait) != 0) {
            return 0.0;
        }
        // A mount that is not ready and reports no positive wait is ignored, so it cannot pass for
        // one that is ready now.
        if (wait > 0.0 && wait < soonest) {
            soonest = wait;
        }
    }
    return soonest;
}

// A class is ready when its soonest in-arc wait fits the window: a wait of 1.5 passes a window of
// 2 but not one of 0, which only a mount ready now meets. The value 1000 stands for no usable
// mount, so windows should stay below it. The set is filled even for a null ship, with nothing
// ready.
int classesReady(const Ship* ship, uint32_t mask, double window, WeaponClassSet* set)
{
    fillRequests(mask, set);
    if (ship == nullptr) {
        return 0;
    }
    int any = 0;
    for (int c = 0; c < kClassSlots; ++c) {
        // Slot 0 is exempt from the ammunition test; for the others only a count of exactly 0
        // means empty.
        const bool ammunition = c == 0 || ship->banks[c].shotsLeft != 0;
        const double wait = set->requested[c] != 0 && ammunition ? soonestInArc(ship, c, set->mask[c]) : 1000.0;
        set->ready[c] = set->requested[c] != 0 && ammunition && wait <= window ? 1 : 0;
        any |= set->ready[c];
    }
    return any;
}

bool weaponIdle(const Resource* r)
{
    // A mount without a resource is not idle, so BlindFireBank passes it over.
    return r != nullptr && (r->flags & (kResCharging | kResDestroyed)) == 0;
}

bool anyRequested(const WeaponClassSet& set)
{
    for (int r : set.requested) {
        if (r != 0) {
            return true;
        }
    }
    return false;
}

// One blind shot of the class: the first in-arc mount its own rule accepts.
void blindFireClass(Ship* ship, int c, uint32_t mask)
{
    if (c == 0) {
        BlindFirePrimary(ship, mask);
    } else if (c == 4) {
        BlindFireSpecial(ship, mask);
    } else {
        BlindFireBank(ship, c, mask);
    }
}

// Both ships need a model, which the caller checks. Centres 500 apart with radii 40 and 60 give
// 400; overlapping ships give 0 rather than a negative distance.
double surfaceDistance(const Ship* a, const Ship* b)
{
    const Vec3& p = a->model->position;
    const Vec3& q = b->model->position;
    const double dx = static_cast<double>(p.x) - q.x;
    const double dy = static_cast<double>(p.y) - q.y;
    const double dz = static_cast<double>(p.z) - q.z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz) - a->radius - b->radius;
    return d > 0.0 ? d : 0.0;
}

// Beyond reach a class fires once blind and drops out of the request; a tractor fires nothing.
void fireOutOfRange(Ship* ship, uint32_t callMask, WeaponClassSet* set, double distance)
{
    for (int c : kAimOrder) {
        // A range equal to the distance already counts as beyond reach.
        if (set->requested[c] == 0 || ship->banks[c].range > distance) {
            continue;
        }
        if (c == 0) {
            if ((callMask & kWeaponPrimary) != 0) {
                BlindFirePrimary(ship, callMask);
            }
        } else if (c != 4 || (ship->banks[4].flags & kBankTractor) == 0) {
            blindFireClass(ship, c, set->mask[c]);
        }
        set->requested[c] = 0;
    }
}

}  // namespace

int GetReadyWeaponClasses(const Ship* ship, uint32_t mask, WeaponClassSet* set)
{
    return classesReady(ship, mask, 0.0, set);
}

int GetWeaponClassesReadyWithin(const Ship* ship, uint32_t mask, double seconds, WeaponClassSet* set)
{
    return classesReady(ship, mask, seconds, set);
}

void BlindFirePrimary(Ship* ship, uint32_t mask)
{
    if (ship == nullptr || (mask & kWeaponPrimary) == 0) {
        return;
    }
    const WeaponBank& b = ship->banks[0];
    for (int32_t i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        Resource* r = b.mounts[i].resource;
        if (IsMountInArcs(&b.mounts[i], mask) == 0) {
            continue;
        }
        // A use operation that refuses passes the mount over.
        if (r != nullptr && r->useCallback != nullptr && r->useCallback(r, 0) != 0) {
            continue;
        }
        shipFireBankMount(ship, i);
        return;
    }
}

void BlindFireBank(Ship* ship, int bankIndex, uint32_t mask)
{
    if (ship == nullptr || bankIndex < 0 || bankIndex >= kShipWeaponBanks) {
        return;
    }
    const WeaponBank& b = ship->banks[bankIndex];
    for (int32_t i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        // Only charging and destroyed weapons are passed over here; the reported wait is not
        // consulted.
        if (IsMountInArcs(&b.mounts[i], mask) != 0 && weaponIdle(b.mounts[i].resource)) {
            weaponMountFireAt(b.mounts[i].resource);
            return;
        }
    }
}

void BlindFireSpecial(Ship* ship, uint32_t mask)
{
    if (ship == nullptr) {
        return;
    }
    const WeaponBank& b = ship->banks[4];
    for (int32_t i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        // A mount that is not ready returns 0, so the walk goes on to the next one in the arcs.
        if (IsMountInArcs(&b.mounts[i], mask) != 0 && FireSpecialMountIfReady(ship, i) != 0) {
            return;
        }
    }
}

// The result tells that the mount was ready and the fire call was made; the outcome of that call
// is not looked at.
int FireSpecialMountIfReady(Ship* ship, int index)
{
    const WeaponMount* mount = shipBankMount(ship, 4, index);
    if (mount == nullptr) {
        return 0;
    }
    Resource* r = mount->resource;
    double wait = 0.0;
    if (r == nullptr || GetWeaponReadiness(r, &wait) == 0) {
        return 0;
    }
    weaponMountFireAt(r);
    return 1;
}

int FireClassAtChoice(Ship* ship, Ship* target, int c, uint32_t classMask, const MountSpotChoice& choice,
                      const AttackInfo* point, int obstruction)
{
    const RTargetInfo* entry = choice.entry[c];
    double spot[3];
    // The chosen entry is used only if it has a location and that location yields a point on the
    // target. Otherwise the shot falls through to the attack point's offset, where any mount
    // matching classMask may serve instead of the chosen one.
    if (entry != nullptr && entry->location >= 0 && entry->PointOnShip(target, spot) != 0) {
        return FireMountAtTarget(ship, choice.mount[c], target, spot, obstruction, 0);
    }
    double offset[3];
    AttackPointOffset(point, target, offset);
    // A type without attack points is shot at its centre.
    return FireClassSlotAtOffset(ship, target, offset, obstruction, c, classMask);
}

void BlindFireClasses(Ship* ship, const WeaponClassSet& set)
{
    if (ship == nullptr) {
        return;
    }
    for (int c : kAimOrder) {
        // Goes by the request and not by readiness; the blind functions make their own tests on
        // each mount.
        if (set.requested[c] != 0) {
            blindFireClass(ship, c, set.mask[c]);
        }
    }
}

void FireWeaponClasses(Ship* ship, uint32_t mask)
{
    if (ship == nullptr) {
        return;
    }
    WeaponClassSet set{};
    if (GetReadyWeaponClasses(ship, mask, &set) == 0) {
        return;
    }
    // Runs ahead of the target tests, so manual fire does not depend on having a target. It
    // receives the set by pointer and may change it, hence the second look at the requests.
    FireManualClasses(ship, &set);
    if (!anyRequested(set)) {
        return;
    }
    Ship* target = ship->targetShip;
    const bool agent = GetShipAI(ship) != nullptr;
    if (!agent || target == nullptr || target->model == nullptr || ship->model == nullptr) {
        // Reached when no aimed shot is possible. Without any target, or with target kind 1, the
        // requested classes fire blind.
        if (ship->target != nullptr && ship->targetKind != 1) {
            return;  // an object target holds every shot
        }
        BlindFireClasses(ship, set);
        return;
    }
    fireOutOfRange(ship, mask, &set, surfaceDistance(ship, target));
    if (!anyRequested(set)) {
        return;
    }
    MountSpotChoice choice{};
    ChooseMountsAndSpots(ship, target, set, &choice);
    // Found once and shared by all classes, as the fallback for those without a usable entry.
    const AttackInfo* point = FindNearestAttackPoint(ship, target);
    for (int c : kAimOrder) {
        if (set.ready[c] == 0) {
            continue;
        }
        // A refused aimed shot is followed by a blind one of the same class, so the command can
        // still produce a shot.
        if (FireClassAtChoice(ship, target, c, set.mask[c], choice, point, 0) == 0) {
            if (c != 0 || (set.mask[0] & kWeaponPrimary) != 0) {
                blindFireClass(ship, c, set.mask[c]);
            }
        }
    }
}
