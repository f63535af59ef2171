/*
 * Works out what can be hit from one point near a ship: the nearest visible spot under the hull,
 * the mounts that bear on the point, and a chain of target entries with the shield section in
 * between. The constructors set the position before they run Compute, since each step measures
 * from it. Results are kept as indices into the ship's resources, mounts and shield sections
 * rather than as pointers, so one set can serve all ships of a type, and IsValidFor can check it
 * against a given ship.
 */
#include "game/ai/targeting/attackpoint.h"

#include "engine/object.h"
#include "game/ai/targeting/spots.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/shipres.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// Model parts flagged so are never targeted.
constexpr uint32_t kPartUntargetable = 0x8;

// How far beyond its cone a mount may miss a point and still count as close.
constexpr double kCloseMargin = 0.11 * M_PI;

// The ship resource that must exist for a group's list to be computed.
const Resource* groupResource(const Ship* ship, int group)
{
    if (group == kAttackPhasers) {
        return ship->weaponBanks[0];
    }
    if (group == kAttackSpecial) {
        return ship->weaponBanks[4];
    }
    // The three photon groups all depend on this one resource, although each has its own bank of
    // mounts.
    return ship->photons;
}

// The nearest seen spot over the subtree: children first, then the resource's own locations.
void nearestSpotUnder(const Ship* ship, Resource* resource, const double* point, Resource** bestResource,
                      int* bestLocation, int* bestPolygon, double* bestDistance)
{
    for (int32_t i = 0; i < resource->numResources && resource->subresources != nullptr; ++i) {
        if (resource->subresources[i] != nullptr) {
            nearestSpotUnder(ship, resource->subresources[i], point, bestResource, bestLocation, bestPolygon,
                             bestDistance);
        }
    }
    for (int32_t j = 0; j < resource->modelPartCount && resource->modelParts != nullptr; ++j) {
        double d = 0.0;
        const int k = ChooseSpotPolygon(ship, &resource->modelParts[j], point, &d);
        // A null best resource means nothing was found yet, so the first seen spot wins whatever
        // the starting distance. The strict comparison keeps the earlier spot on a tie, which
        // favours a child over its parent.
        if (k >= 0 && (*bestResource == nullptr || d < *bestDistance)) {
            *bestResource = resource;
            *bestLocation = j;
            *bestPolygon = k;
            *bestDistance = d;
        }
    }
}

bool untargetable(const ResourceModelPart& location)
{
    // A location without an object has no flags to forbid it and counts as targetable.
    return location.object != nullptr && (location.object->flags & kPartUntargetable) != 0;
}

}  // namespace

AttackInfo::AttackInfo(const Ship* ship, const double* direction, double distance)
{
    // Direction {1, 1, 0} at distance 3500 has length 1.414 and gives about {2475, 2475, 0}. A
    // zero direction gives the centre instead of a division by zero.
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int i = 0; i < 3; ++i) {
        position[i] = length > 0.0 ? direction[i] / length * distance : 0.0;
    }
    Compute(ship);
}

AttackInfo::AttackInfo(const Ship* ship, const double* at)
{
    for (int i = 0; i < 3; ++i) {
        position[i] = at[i];
    }
    Compute(ship);
}

// Entries are pushed onto the chain, not replaced, so running this twice on one point doubles them
// unless FreeEntries is called in between.
void AttackInfo::Compute(const Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    FindNearestSpot(ship);
    ComputeMountLists(ship);
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        Resource* r = ship->resources[i];
        // Skipping a resource here leaves out the subtree below it for this pass; the flag is not
        // tested again further down.
        if (r == nullptr || (r->flags & kResHiddenSystem) != 0) {
            continue;
        }
        // Spots on the shields themselves carry no section.
        const int shields = r == ship->shields || (r->parent != nullptr && r->parent == ship->shields) ? 0 : 1;
        MakeTargetsUnder(ship, r, shields);
    }
}

int AttackInfo::FindNearestSpot(const Ship* ship)
{
    // The reset comes first so that a search that finds nothing leaves -1 throughout, which other
    // methods read as having no spot.
    for (int32_t& i : nearestPath) {
        i = -1;
    }
    nearestLocation = -1;
    nearestPolygon = -1;
    if (ship == nullptr || ship->hull == nullptr) {
        return 0;
    }
    Resource* best = nullptr;
    int location = -1;
    int polygon = -1;
    double distance = 0.0;
    nearestSpotUnder(ship, ship->hull, position, &best, &location, &polygon, &distance);
    if (best == nullptr) {
        return 0;
    }
    ShipResourceIndices(ship, best, nearestPath, 4);
    nearestLocation = location;
    nearestPolygon = polygon;
    return 1;
}

void AttackInfo::MakeTarget(const Ship* ship, Resource* resource, const ResourceModelPart* location, int index,
                            int shields)
{
    double d = 0.0;
    const int k = ChooseSpotPolygon(ship, location, position, &d);
    if (k < 0) {
        return;
    }
    // The section is looked up for the line to the chosen polygon, so the polygon must be known
    // first. With shields 0 the entry is given a null section.
    const Resource* shield = shields != 0 ? GetShieldBetween(position, ship, location, k) : nullptr;
    if (strcasecmp(resource->name, "fwd bank") == 0) {
        debug_print("Making %s on %s a target\n", resource->name, ship->name);
    }
    auto* e = new RTargetInfo;
    e->next = entries;
    entries = e;
    e->SetResource(ship, resource);
    e->SetShield(ship, shield);
    e->polygon = k;
    e->location = index;
}

void AttackInfo::MakeTargetsUnder(const Ship* ship, Resource* resource, int shields)
{
    if (ship == nullptr || resource == nullptr) {
        return;
    }
    // Because entries are pushed at the front, visiting children first puts a resource's own
    // entries ahead of its children's in the finished chain.
    for (int32_t c = 0; c < resource->numResources && resource->subresources != nullptr; ++c) {
        if (resource->subresources[c] != nullptr) {
            MakeTargetsUnder(ship, resource->subresources[c], shields);
        }
    }
    for (int32_t j = 0; j < resource->modelPartCount && resource->modelParts != nullptr; ++j) {
        if (!untargetable(resource->modelParts[j])) {
            MakeTarget(ship, resource, &resource->modelParts[j], j, shields);
        }
    }
}

// The mean is taken over entries, not sections, so a section in front of two entries counts twice:
// efficiencies 1.0, 1.0 and 0.4 give 0.8. Entries whose section index does not exist on this ship
// are left out of both sum and count.
double AttackInfo::AverageShieldEfficiency(const Ship* ship) const
{
    double sum = 0.0;
    int count = 0;
    for (const RTargetInfo* e = entries; ship != nullptr && e != nullptr; e = e->next) {
        if (e->shield >= 0 && e->shield < ship->shieldSectionCount && ship->shieldSections != nullptr &&
            ship->shieldSections[e->shield] != nullptr) {
            sum += ship->shieldSections[e->shield]->efficiency;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

AttackInfo::~AttackInfo()
{
    FreeEntries();
}

void AttackInfo::FreeEntries()
{
    while (entries != nullptr) {
        // The link has to be read before the entry that holds it is deleted.
        RTargetInfo* n = entries->next;
        delete entries;
        entries = n;
    }
}

void AttackInfo::ComputeMountLists(const Ship* ship)
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    double q[3];
    // Mount poses are in world axes, so the point is moved there before the two are compared.
    ShipPointToWorld(ship, position, q);
    for (int group = 0; group < kAttackGroups; ++group) {
        const WeaponBank& bank = ship->banks[group];
        if (groupResource(ship, group) == nullptr || bank.mounts == nullptr) {
            continue;
        }
        std::vector<int32_t> in;
        std::vector<int32_t> near;
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            const WeaponMount& m = bank.mounts[i];
            double p[3];
            double d[3];
            GetMountWorldPose(ship, &m, p, d);
            double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            // When the mount sits exactly on the point, u stays zero and c becomes 0, as if the
            // point were 90 degrees off the mount's axis.
            if (length > 0.0) {
                u[0] /= length;
                u[1] /= length;
                u[2] /= length;
            }
            const double c = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
            // A larger cosine means a smaller angle, so "greater than" means inside the cone. With
            // an arc of 0.5 radians the limits are about 0.878 for the cone and 0.663 for the
            // margin: a cosine of 0.9 is in arc, 0.7 is close and 0.6 goes in neither list. The
            // else keeps a mount out of both lists at once.
            if (c > m.arcCos) {
                in.push_back(i);
            } else if (c > std::cos(m.arc + kCloseMargin)) {
                near.push_back(i);
            }
        }
        if (!in.empty()) {
            inArc[group] = std::move(in);
        }
        if (!near.empty()) {
            close[group] = std::move(near);
        }
    }
}

int AttackInfo::IsValidFor(const Ship* ship) const
{
    if (ship == nullptr) {
        return 0;
    }
    for (int group = 0; group < kAttackGroups; ++group) {
        const int32_t count = ship->banks[group].mountCount;
        for (const std::vector<int32_t>* list : {&inArc[group], &close[group]}) {
            // A list longer than the bank must hold repeated or out-of-range indices, so its size
            // alone refuses it.
            if (static_cast<int64_t>(list->size()) > count) {
                return 0;
            }
            for (int32_t index : *list) {
                if (index < 0 || index >= count) {
                    return 0;
                }
            }
        }
    }
    // A first path index of -1 means the point has no nearest spot, which is allowed and leaves
    // nothing to check.
    if (nearestPath[0] >= 0 && NearestSpot().IsValidFor(ship) == 0) {
        return 0;
    }
    for (const RTargetInfo* e = entries; e != nullptr; e = e->next) {
        if (e->IsValidFor(ship) == 0) {
            return 0;
        }
    }
    return 1;
}

double AttackInfo::MountListValue(const Ship* ship, int group) const
{
    if (ship == nullptr || group < 0 || group >= kAttackGroups) {
        return 0.0;
    }
    // The product is 0 when either list is empty, and ln(1) then makes the value 0. Two mounts in
    // arc and three close give n = 6, so ln(4), about 1.386, times the bank's strength.
    const double n = static_cast<double>(inArc[group].size()) * static_cast<double>(close[group].size());
    return std::log(1.0 + 0.5 * n) * ship->banks[group].strength;
}

void AttackInfo::Print(const Ship* ship, const char* logFile) const
{
    targetPrint(logFile, "AttackInfo for %s @ (%f %f %f):\n", ship != nullptr ? ship->name : "", position[0],
                position[1], position[2]);
    // An empty list still prints its label and line end, so the output has the same lines for each
    // point.
    auto indices = [logFile](const char* label, const std::vector<int32_t>& list) {
        targetPrint(logFile, "%s", label);
        for (int32_t i : list) {
            targetPrint(logFile, " %d", i);
        }
        targetPrint(logFile, "\n");
    };
    indices("  Phasers:", inArc[kAttackPhasers]);
    indices("  Close phasers:", close[kAttackPhasers]);
    for (int i = 0; i < 3; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "  Photons %d:", i);
        indices(label, inArc[kAttackPhotons0 + i]);
        std::snprintf(label, sizeof label, "  Close photons %d:", i);
        indices(label, close[kAttackPhotons0 + i]);
    }
    indices("  Special weapons:", inArc[kAttackSpecial]);
    indices("  Close special weapons:", close[kAttackSpecial]);
    for (const RTargetInfo* e = entries; e != nullptr; e = e->next) {
        e->Print(ship, logFile);
    }
}

RTargetInfo AttackInfo::NearestSpot() const
{
    RTargetInfo e;
    for (int i = 0; i < 4; ++i) {
        e.path[i] = nearestPath[i];
    }
    e.location = nearestLocation;
    e.polygon = nearestPolygon;
    return e;
}

// Location and polygon were chosen on the former resource, so the result names a real spot only if
// they also exist on the new one.
void AttackInfo::SetNearestSpotResource(const Ship* ship, const Resource* resource)
{
    ShipResourceIndices(ship, resource, nearestPath, 4);
}

void AttackInfo::ColourNearestSpot(const Ship* ship, int red, int green, int blue) const
{
    NearestSpot().Colour(ship, red, green, blue);
}
