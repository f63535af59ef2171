/*
 * Ranks the spots of an attack point and turns the winner into a place to aim at. The nearest
 * point is found first, in the target's axes; its entries are then ranked in one of two ways.
 * ScoreTargetEntry follows an agent's preferences and the shield facing the shooter, while
 * ChooseEntry uses the entry's own shield, its surroundings and a little chance. The aim functions
 * go through ChooseEntry and fall back to the ship's centre, so they still give a position when a
 * type has no attack points.
 */
#include "game/ai/targeting/aimpoint.h"

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weapons.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"

#include <cmath>
#include <strings.h>

namespace {

// 1 + up to 0.2 for a system between whole and destroyed, most at half efficiency.
double damagedFactor(const Resource* r)
{
    const double e = r->efficiency;
    // An efficiency of 0.25 gives 1 + 0.2 * (1 - 2 * 0.25) = 1.1, and 0.5 gives the full 1.2; at
    // 0, at 1 and outside that range the factor stays 1.
    return e > 0.0 && e < 1.0 ? 1.0 + 0.2 * (1.0 - 2.0 * std::fabs(e - 0.5)) : 1.0;
}

// A missing shield counts as 0, and so does a negative readiness, which would otherwise push the
// factor 1 - 0.5 * s in both scores above 1.
double shieldReadiness(const Resource* shield)
{
    const double s = shield != nullptr ? resourceGetReadiness(shield) : 0.0;
    return s < 0.0 ? 0.0 : s;
}

// The resource of a spot that can still be hit, or null.
Resource* liveSpotResource(const Ship* ship, const RTargetInfo* e)
{
    Resource* r = e->GetResource(ship);
    if (r == nullptr || (r->flags & kResDestroyed) != 0 || e->location < 0) {
        return nullptr;
    }
    const Object3D* part = e->GetPart(ship);
    if (part == nullptr) {
        return nullptr;
    }
    // Only a polygon index that exists in the part is tested for being hidden; a spot with an
    // index outside it, such as -1, still counts as live.
    if (e->polygon >= 0 && e->polygon < part->polygonCount && objIsPolygonHidden(part, e->polygon) != 0) {
        return nullptr;
    }
    return r;
}

// A ship that is null or has no model yields the world origin.
void shipCentre(const Ship* ship, double* out)
{
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    const Vec3& p = ship != nullptr && ship->model != nullptr ? ship->model->position : zero;
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

}  // namespace

AttackInfo* FindNearestAttackPoint(const Ship* ship, Ship* target)
{
    if (ship == nullptr || target == nullptr || ship->model == nullptr || target->model == nullptr) {
        return nullptr;
    }
    const Vec3& a = ship->model->position;
    const Vec3& b = target->model->position;
    // The shooter's position relative to the target is turned into the target's axes once, so each
    // stored point can be compared as it is.
    const double w[3] = {static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y,
                         static_cast<double>(a.z) - b.z};
    double d[3];
    WorldToShipAxes(target, w, d);
    AttackInfo* best = nullptr;
    double bestSquared = 0.0;
    for (AttackInfo* p = GetShipAttackInfo(target); p != nullptr; p = p->next) {
        const double e[3] = {p->position[0] - d[0], p->position[1] - d[1], p->position[2] - d[2]};
        const double squared = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // Squared distances give the same order as distances, so no root is taken.
        if (best == nullptr || squared < bestSquared) {
            best = p;
            bestSquared = squared;
        }
    }
    return best;
}

double ScoreTargetEntry(const RShipAI* agent, Ship* target, const RTargetInfo* entry)
{
    if (agent == nullptr || target == nullptr || entry == nullptr) {
        return 0.0;
    }
    const Resource* r = liveSpotResource(target, entry);
    if (r == nullptr) {
        return 0.0;
    }
    const double v = r->targetingValue;
    const double s = shieldReadiness(shipFacingShield(agent->ship, target));
    // The added 1 keeps a system with targeting value 0 above the 0 of a spot that is gone. With
    // value 4, shield readiness 1, the preferred system and efficiency 0.5, the score is 0.5 * 5 *
    // 10 * 1.2 = 30.
    double score = (1.0 - 0.5 * s) * (v + 1.0);
    // With an exclusive target the ranking is all or nothing: a live preferred system gets a flat
    // 1000 and every other one 0.
    const bool only = (agent->flags & RShipAI::kExclusiveTarget) != 0;
    if (strcasecmp(r->name, agent->preferredChoice) == 0) {
        if (only) {
            return 1000.0;
        }
        score *= 10.0;
    } else if (only) {
        return 0.0;
    }
    return score * damagedFactor(r);
}

RTargetInfo* BestScoredEntry(const RShipAI* agent, Ship* target)
{
    return BestScoredEntryOf(agent, target, agent != nullptr ? FindNearestAttackPoint(agent->ship, target) : nullptr);
}

RTargetInfo* BestScoredEntryOf(const RShipAI* agent, Ship* target, const AttackInfo* point)
{
    RTargetInfo* best = nullptr;
    double bestScore = 0.0;
    for (RTargetInfo* e = point != nullptr ? point->entries : nullptr; e != nullptr; e = e->next) {
        const double score = ScoreTargetEntry(agent, target, e);
        // The first entry is taken whatever its score, so a list whose spots are all gone still
        // returns an entry; null means there were none.
        if (best == nullptr || score > bestScore) {
            best = e;
            bestScore = score;
        }
    }
    return best;
}

RTargetInfo* AttackInfo::ChooseEntry(Ship* target) const
{
    RTargetInfo* best = nullptr;
    double bestScore = 0.0;
    for (RTargetInfo* e = entries; e != nullptr; e = e->next) {
        double c = 0.0;
        if (const Resource* r = liveSpotResource(target, e)) {
            // A shield index outside the target's sections means no shield covers the spot, and
            // its score is not lowered.
            const Resource* shield = e->shield >= 0 && e->shield < target->shieldSectionCount &&
                                             target->shieldSections != nullptr
                                         ? target->shieldSections[e->shield]
                                         : nullptr;
            c = (1.0 - 0.5 * shieldReadiness(shield)) * (r->targetingValue + 1.0) * damagedFactor(r);
            // Warp and impulse are tested before the hull, so a spot under both is halved, not
            // doubled. An unshielded, whole system of value 3 scores 4: 2 near warp or impulse, 8
            // near the hull.
            if (e->IsUnderResource(target, target->warp) != 0 || e->IsUnderResource(target, target->impulse) != 0) {
                c *= 0.5;
            } else if (e->IsUnderResource(target, target->hull) != 0) {
                c *= 2.0;
            }
            // The random term can make near-equal entries win in turn, so two calls may pick
            // different spots. A spot at 0 gets none and cannot overtake a live one by chance.
            if (c > 0.0) {
                c += 0.2 * randomFloat(0.3f);
            }
        }
        if (best == nullptr || c > bestScore) {
            best = e;
            bestScore = c;
        }
    }
    return best;
}

void AttackInfo::AimPoint(Ship* target, double* out) const
{
    // ChooseEntry returns null only for an empty list, so the nearest spot and the centre below
    // serve points without entries.
    if (const RTargetInfo* e = ChooseEntry(target)) {
        e->WorldCoords(target, out);
        return;
    }
    const RTargetInfo nearest = NearestSpot();
    const Object3D* part = nearest.GetPart(target);
    if (part != nullptr && nearestPolygon >= 0 && nearestPolygon < part->polygonCount &&
        objIsPolygonHidden(part, nearestPolygon) == 0) {
        nearest.WorldCoords(target, out);
        return;
    }
    shipCentre(target, out);
}

void AttackInfo::RelativeAimPoint(Ship* target, double* out) const
{
    double world[3];
    AimPoint(target, world);
    double centre[3];
    shipCentre(target, centre);
    // The centre is subtracted before the turn, because the result is an offset that stays valid
    // while the target moves and rotates.
    const double d[3] = {world[0] - centre[0], world[1] - centre[1], world[2] - centre[2]};
    WorldToShipAxes(target, d, out);
}

void AttackPointAim(const AttackInfo* point, Ship* target, double* out)
{
    if (point != nullptr) {
        point->AimPoint(target, out);
        return;
    }
    shipCentre(target, out);
}

void AttackPointOffset(const AttackInfo* point, Ship* target, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    if (point != nullptr) {
        point->RelativeAimPoint(target, out);
    }
}

void AimPointOnShip(const Ship* ship, Ship* target, double* out)
{
    // A null ship or a type without attack points gives a null point here, which AttackPointAim
    // answers with the centre.
    AttackPointAim(FindNearestAttackPoint(ship, target), target, out);
}
