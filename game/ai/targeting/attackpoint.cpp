#include "game/ai/targeting/attackpoint.h"

#include "engine/object.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

#include <cmath>

namespace {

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
    return ship->photons;
}

bool pathResolves(const Ship* ship, const int32_t* path, int32_t location, int32_t polygon)
{
    RTargetInfo e;
    for (int i = 0; i < 4; ++i) {
        e.path[i] = path[i];
    }
    e.location = location;
    e.polygon = polygon;
    e.shield = -1;
    return e.IsValidFor(ship) != 0;
}

}  // namespace

AttackInfo::~AttackInfo()
{
    FreeEntries();
}

void AttackInfo::FreeEntries()
{
    while (entries != nullptr) {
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
            if (length > 0.0) {
                u[0] /= length;
                u[1] /= length;
                u[2] /= length;
            }
            const double c = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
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
    if (nearestPath[0] >= 0 && !pathResolves(ship, nearestPath, nearestLocation, nearestPolygon)) {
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
    const double n = static_cast<double>(inArc[group].size()) * static_cast<double>(close[group].size());
    return std::log(1.0 + 0.5 * n) * ship->banks[group].strength;
}

void AttackInfo::Print(const Ship* ship) const
{
    debug_print("AttackInfo for %s @ (%f %f %f):\n", ship != nullptr ? ship->name : "", position[0], position[1],
                position[2]);
    auto indices = [](const std::vector<int32_t>& list) {
        for (int32_t i : list) {
            debug_print(" %d", i);
        }
        debug_print("\n");
    };
    debug_print("  Phasers:");
    indices(inArc[kAttackPhasers]);
    debug_print("  Close phasers:");
    indices(close[kAttackPhasers]);
    for (int i = 0; i < 3; ++i) {
        debug_print("  Photons %d:", i);
        indices(inArc[kAttackPhotons0 + i]);
        debug_print("  Close photons %d:", i);
        indices(close[kAttackPhotons0 + i]);
    }
    debug_print("  Special weapons:");
    indices(inArc[kAttackSpecial]);
    debug_print("  Close special weapons:");
    indices(close[kAttackSpecial]);
    for (const RTargetInfo* e = entries; e != nullptr; e = e->next) {
        e->Print(ship);
    }
}
