/*
 * Picks, for each ready weapon class, a mount and the target entry it should fire at. The
 * subtarget and the nearest attack point are found once and shared by all classes; then each ready
 * mount of the class is asked for its best entry, and the mounts are compared by cosine. An entry
 * on the nearest attack point outranks an entry elsewhere, whatever the cosines. Results are
 * pointers into the ship's mounts and the target's attack points, so they hold only as long as
 * those do.
 */
#include "game/ai/targeting/mountchoice.h"

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

namespace {

// An entry needs a location, a resource that is not destroyed and a part. The hidden test runs
// only for a polygon index within the part, so an entry without a polygon (negative index) is not
// turned down by it.
bool eligible(const Ship* target, const RTargetInfo* e, const Resource* subtarget)
{
    if (target == nullptr || subtarget == nullptr || e->location < 0) {
        return false;
    }
    const Resource* r = e->GetResource(target);
    if (r == nullptr || (r->flags & kResDestroyed) != 0 || e->GetLocation(target) == nullptr) {
        return false;
    }
    const Object3D* part = e->GetPart(target);
    if (part == nullptr ||
        (e->polygon >= 0 && e->polygon < part->polygonCount && objIsPolygonHidden(part, e->polygon) != 0)) {
        return false;
    }
    return e->IsUnderResource(target, subtarget) != 0;
}

// Keeps the entry of the point that the mount's cone holds best; false when none was kept here.
bool bestOfPoint(const Ship* ship, const WeaponMount* mount, const Ship* target, const AttackInfo* point,
                 const Resource* subtarget, RTargetInfo** entry, double* cosine)
{
    bool kept = false;
    for (RTargetInfo* e = point->entries; e != nullptr; e = e->next) {
        if (!eligible(target, e, subtarget)) {
            continue;
        }
        double spot[3];
        LocationPointToWorld(target, e->GetLocation(target), e->polygon, spot);
        double c = 0.0;
        // The entry and cosine passed in carry the best of earlier points, so calls over several
        // points in a row yield one overall best. A tie keeps the earlier entry.
        if (CanMountHitPoint(ship, spot, mount, &c) != 0 && (*entry == nullptr || c > *cosine)) {
            *entry = e;
            *cosine = c;
            kept = true;
        }
    }
    return kept;
}

}  // namespace

Resource* ChoiceSubtarget(const Ship* ship, const Ship* target)
{
    if (target == nullptr) {
        return nullptr;
    }
    // The ship's subtarget belongs to its own target, so it is used only when that is the target
    // asked about.
    auto* sub = ship != nullptr && ship->targetShip == target ? static_cast<Resource*>(ship->subtarget) : nullptr;
    if (sub == nullptr || (sub->flags & kResDestroyed) != 0) {
        return target->hull;
    }
    return sub;
}

int FindBestEntryForMount(Ship* ship, const WeaponMount* mount, Ship* target, const AttackInfo* attackPoint,
                          const Resource* subtarget, RTargetInfo** entry, double* cosine)
{
    *entry = nullptr;
    *cosine = 0.0;
    if (ship == nullptr || mount == nullptr || target == nullptr) {
        return 0;
    }
    if (attackPoint != nullptr && bestOfPoint(ship, mount, target, attackPoint, subtarget, entry, cosine)) {
        return 1;
    }
    // The nearest point gave nothing, so the entry is still null here and the search covers the
    // other points. The result stays 0 even when one is found, which lets the caller rank it
    // lower.
    for (const AttackInfo* p = GetShipAttackInfo(target); p != nullptr; p = p->next) {
        if (p != attackPoint) {
            bestOfPoint(ship, mount, target, p, subtarget, entry, cosine);
        }
    }
    return 0;
}

int ChooseMountAndSpotForClass(Ship* ship, Ship* target, const AttackInfo* attackPoint, const Resource* subtarget,
                               uint32_t classMask, int* mountIndex, WeaponMount** mount, RTargetInfo** entry)
{
    *mountIndex = -1;
    *mount = nullptr;
    *entry = nullptr;
    if (ship == nullptr || target == nullptr) {
        return 0;
    }
    const int bank = WeaponClassIndex(classMask);
    // A mask without a class slot is not an error: the outputs stay cleared.
    if (bank < 0) {
        return 1;
    }
    WeaponBank& b = ship->banks[bank];
    // Once a mount reaches the nearest point, only such mounts can replace it. Example: the first
    // mount finds a far entry at 0.99 and is taken; the second finds a nearest one at 0.80 and
    // takes over; a third with a far entry at 0.95 is passed over.
    bool fromNearest = false;
    double best = 0.0;
    for (int32_t i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        WeaponMount* m = &b.mounts[i];
        if (MountMatchesMask(m, classMask) == 0 || IsMountReady(m) == 0) {
            continue;
        }
        RTargetInfo* e = nullptr;
        double c = 0.0;
        const int found = FindBestEntryForMount(ship, m, target, attackPoint, subtarget, &e, &c);
        bool take = false;
        if (found != 0) {
            take = !fromNearest || *entry == nullptr || c > best;
        } else if (e != nullptr) {
            take = !fromNearest && (*entry == nullptr || c > best);
        }
        if (take) {
            fromNearest = fromNearest || found != 0;
            *entry = e;
            best = c;
            *mount = m;
            *mountIndex = i;
        }
    }
    return 1;
}

int ChooseMountsAndSpots(Ship* ship, Ship* target, const WeaponClassSet& set, MountSpotChoice* choice)
{
    *choice = MountSpotChoice{};
    const Resource* subtarget = ChoiceSubtarget(ship, target);
    const AttackInfo* point = FindNearestAttackPoint(ship, target);
    // Classes are chosen independently, so this order affects only whose result is returned: that
    // of the last ready class. With no ready class the result is 0.
    constexpr int kOrder[kClassSlots] = {1, 2, 3, 0, 4};
    int result = 0;
    for (int c : kOrder) {
        if (set.ready[c] != 0) {
            int index = -1;
            result = ChooseMountAndSpotForClass(ship, target, point, subtarget, set.mask[c], &index,
                                                &choice->mount[c], &choice->entry[c]);
        }
    }
    return result;
}
