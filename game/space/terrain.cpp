/*
 * Turns a ship's place among the bodies of the current system into an influence from 0 to 1, then
 * walks each body's effect list to apply or report what that influence brings. spaceBodyInfluence
 * holds the geometry under both the per-ship pass and the queries. Random effects go through
 * chanceOverTime with the frame's seconds, so a longer frame carries a larger share of the chance.
 * The system step is not tied to a ship's reach: it feeds jamming, places the lights of bodies and
 * may bring in the encounter. No state is kept here between calls; results land in the ship, its
 * resources, the sound and HUD modules and the system's flags.
 */
#include "game/space/terrain.h"

#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/core/rcommands.h"
#include "game/ai/motion/rmotion.h"
#include "game/scene/lw.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/breakdwn.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/sound/soundfx.h"
#include "game/space/atmosphere.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/space.h"
#include "game/station/hud_timers.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// The values match TerrainEffect::kind in the effect lists. spaceApplyTerrainEffects also uses
// each handled kind as a bit number in a 32-bit mask, so a new kind has to stay below 32 to keep a
// bit of its own.
enum : int32_t {
    kJamming = 0,
    kRadiation = 1,
    kDamage = 2,
    kBreakdownChance = 3,
    kInterference = 4,
    kFeedback = 5,
    kFailure = 7,
    kTemperature = 8,
    kMovement = 10,
    kStatic = 11,
    kTurbulence = 12,
};
constexpr uint32_t kShipInvulnerable = 0x400000;
constexpr int kEnvironmentTeam = 16;
constexpr double kPerHour = 0.0002777777777777778;

// value1 holds at the edge of a body's reach and value2 at full influence. With value1 10, value2
// 30 and f 0.25 the result is 10 + 20 * 0.25 = 15. Widening to double comes before the
// subtraction.
double lerp(const TerrainEffect* e, double f)
{
    return e->value1 + (static_cast<double>(e->value2) - e->value1) * f;
}

// The system whose bodies act on the ship, or null: body ships and invulnerable ships are never
// affected, and only the current system acts.
QVSystem* actingSystem(const Ship* ship)
{
    if (ship == nullptr || (ship->flags & kShipInvulnerable) != 0 || (ship->flags2 & kShip2Celestial) != 0 ||
        spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) == 0) {
        return nullptr;
    }
    return spaceFindSystem(ship->sector, ship->system);
}

// Any missing link in the chain gives null, which spaceBodyInfluence turns into an influence of 0
// for belts and layers whose parent has no ship or model.
const Object3D* bodyModel(const QVBody* body)
{
    return body != nullptr && body->orbit.ship != nullptr ? body->orbit.ship->model : nullptr;
}

// Climbs from the resource to the root, so an effect naming a parent also covers everything below
// it. A null name matches nothing, unlike in spaceGetTerrainEffectValue, where null matches every
// name.
bool namesResourceOrParent(const Resource* resource, const char* name)
{
    for (const Resource* r = resource; r != nullptr; r = r->parent) {
        if (name != nullptr && strcasecmp(r->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// Callers may pass a null resource, such as the hull of a ship without one; that and a resource
// without a callback are silently skipped.
void damage(Resource* r, int mode, float amount)
{
    if (r != nullptr && r->damageCallback != nullptr) {
        r->damageCallback(r, mode, amount);
    }
}

// Rocks and dust striking a moving ship: a ray from a random point ahead of it back at its hull
// (or its shield while the shields are up).
void movementImpact(Ship* ship, const TerrainEffect* e, double f, double dt)
{
    Object3D* model = ship->model;
    Vec3 d{};
    objDirectionToWorld(d, model, model->localVelocity);
    const float length = vecLength(d);
    // The test is written as a negated comparison so that a NaN length also leaves here, before
    // the division that makes d a unit vector.
    if (!(length > 0.0f)) {
        return;  // a still ship meets nothing
    }
    vecScale(d, d, 1.0f / length);
    const float R = ship->radius;
    Vec3 o{};
    vecAnyPerpendicular(o, d);
    vecScale(o, o, randomFloat(R));
    // Turned about d by a random angle (Rodrigues, o being perpendicular to d).
    const float a = randomFloat(6.2831855f);
    Vec3 cross{};
    vecCross(cross, d, o);
    const Vec3 turned{o.x * std::cos(a) + cross.x * std::sin(a), o.y * std::cos(a) + cross.y * std::sin(a),
                      o.z * std::cos(a) + cross.z * std::sin(a)};
    // The ray starts one radius ahead of the ship's centre along its motion, shifted sideways by
    // the turned offset, and points straight back. Impacts therefore come from the direction of
    // travel, whichever way the ship is facing.
    const float start[3] = {model->position.x + d.x * R + turned.x, model->position.y + d.y * R + turned.y,
                            model->position.z + d.z * R + turned.z};
    const float back[3] = {-d.x, -d.y, -d.z};
    // The shield mesh is the target only when it exists and the shields are online; in every other
    // case the ray is tested against the ship's own model.
    Object3D* mesh = shieldGetMesh(ship);
    Object3D* target = mesh != nullptr && ship->shields != nullptr && resourceIsOnline(ship->shields) ? mesh : model;
    // This effect runs from value1 to value3, not to value2, which is why lerp is not used here.
    double amount = e->value1 + (static_cast<double>(e->value3) - e->value1) * f;
    if (ship->hull != nullptr) {
        // A hull modifier of 0 means the hull takes no damage, so the amount becomes 0 instead of
        // dividing by zero. A modifier of 0.5 doubles the amount.
        amount = ship->hull->damageModifier != 0.0f ? amount / ship->hull->damageModifier : 0.0;
    } else {
        amount *= 10.0;
    }
    float distance = 0.0f;
    // Strength grows with both frame time and speed: twice the speed over the same frame strikes
    // twice as hard.
    phaserHitShip(ship, target, shipGetObserver(), start, back, R * 4.0f,
                  static_cast<float>(dt * amount * ship->speed), 1.0f, 5, 2, &distance, 0x2000);
}

}  // namespace

// Missing ships, models and bodies give 0, so callers can pass an empty body slot and skip it by
// testing for an influence above 0. They must make that test before reading the body.
double spaceBodyInfluence(const Ship* ship, const QVBody* body)
{
    if (ship == nullptr || ship->model == nullptr || body == nullptr) {
        return 0.0;
    }
    const Vec3& at = ship->model->position;
    switch (body->type) {
    case kQVBodyBelt: {
        const Object3D* parent = bodyModel(body->belt.parent);
        if (parent == nullptr) {
            return 0.0;
        }
        Vec3 p{};
        // Belts are measured in the parent's own axes: x and z span the belt's plane and y is the
        // height above it, so the belt tilts with its parent.
        objPointToLocal(p, parent, at);
        const QVBeltFields& b = body->belt;
        const double r2 = static_cast<double>(p.x) * p.x + static_cast<double>(p.z) * p.z;
        const double half = b.height * 0.5;
        // Besides positions outside the ring, this turns away belts with no width or no height, so
        // neither divisor below can be zero.
        if (r2 < static_cast<double>(b.innerRadius) * b.innerRadius ||
            r2 > static_cast<double>(b.outerRadius) * b.outerRadius || p.y > half || p.y < -half ||
            b.outerRadius <= b.innerRadius || half <= 0.0) {
            return 0.0;
        }
        // c and e run from -1 to 1 across the width and the height. With radii 100 and 200, a ship
        // at 175 in the mid-plane has c = 25 / 50 = 0.5 and e = 0, giving (2 - 0.25) / 2 = 0.875.
        // On the rim at mid-height the result is still 0.5; it falls to 0 only at the corners of
        // the cross-section.
        const double c = (std::sqrt(r2) - (b.innerRadius + b.outerRadius) * 0.5) / ((b.outerRadius - b.innerRadius) * 0.5);
        const double e = p.y / half;
        return std::clamp((2.0 - (c * c + e * e)) * 0.5, 0.0, 1.0);
    }
    case kQVBodyNebula: {
        const Object3D* model = nebulaGetModel();
        if (model == nullptr) {
            return 0.0;
        }
        const Vec3 d{at.x - body->nebula.position[0], at.y - body->nebula.position[1], at.z - body->nebula.position[2]};
        const Mat3& m = model->orientation;
        // The third column of the nebula model's orientation is its forward axis. Positions on or
        // behind the plane through the nebula's position get nothing.
        if (!(d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2] > 0.0f)) {
            return 0.0;
        }
        const double s = vecLengthSquared(d);
        const double R2 = static_cast<double>(model->radius) * model->radius;
        const double r0 = nebulaCoreRadius();
        // Reach is a shell between the core radius and the model's radius, compared as squares. If
        // the core were as large as the model, every distance would leave here, so the divisor
        // below stays positive.
        if (s >= R2 || s <= r0 * r0) {
            return 0.0;
        }
        // The clamp makes influence nearly constant through the shell. With core 100 and radius
        // 200, a ship at 150 has a raw share of 12500 / 30000, about 0.42, which is raised to
        // 0.95; only close to the outer edge does it climb, up to 0.99.
        return std::clamp((s - r0 * r0) / (R2 - r0 * r0), 0.95, 0.99);
    }
    case kQVBodyLayer: {
        const Object3D* parent = bodyModel(body->layer.parent);
        if (parent == nullptr) {
            return 0.0;
        }
        Vec3 p{};
        objPointToLocal(p, parent, at);
        const float* r = body->layer.radius;
        // A zero radius on any axis would divide by zero below, so such a layer has no reach.
        if (r[0] == 0.0f || r[1] == 0.0f || r[2] == 0.0f) {
            return 0.0;
        }
        // d is the squared distance in an ellipsoid scaled to radius 1. With all radii 100, a ship
        // 50 from the centre has d = 0.25 and influence 0.75. On the surface itself the result is
        // 0, which callers treat as outside.
        const double d = p.x * p.x / (r[0] * r[0]) + p.y * p.y / (r[1] * r[1]) + p.z * p.z / (r[2] * r[2]);
        return d <= 1.0 ? 1.0 - d : 0.0;
    }
    default:
        return 0.0;
    }
}

void spaceApplyTerrainEffects(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The mark and the turbulence are cleared before the location test, so a ship that has left
    // the current system does not keep what its last terrain gave it.
    ship->terrainMark = 0;
    if ((ship->flags & kShipInvulnerable) != 0 || (ship->flags2 & kShip2Celestial) != 0 || ship == shipGetObserver()) {
        return;
    }
    // A ship without an agent has no turbulence to calm (and gets no agent for it).
    if (ship->ai != nullptr) {
        SetShipTurbulence(ship, 0.0);
    }
    if (spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) == 0) {
        return;
    }
    const bool player = ship == shipGetPlayer();
    if (player) {
        // The player's static starts from zero each frame and is raised again below only if a body
        // with a static effect still reaches the ship.
        hudSetStaticLevel(0.0f);
    }
    QVSystem* system = spaceFindSystem(ship->sector, ship->system);
    if (system == nullptr) {
        return;
    }
    const double dt = mainGetFrameSeconds();
    uint32_t applied = 0;
    uint32_t bodies = 0;
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        const double f = spaceBodyInfluence(ship, body);
        if (!(f > 0.0)) {
            continue;
        }
        ship->terrainMark |= body->type;
        ship->terrainMark |= body->subtype;
        // Layers are recorded by subtype and other bodies by type, one bit each. The mask with 31
        // keeps the shift within the 32-bit word.
        bodies |= 1u << ((body->type == kQVBodyLayer ? body->subtype : body->type) & 31);
        for (const TerrainEffect* e = body->effects; e != nullptr; e = e->next) {
            // Stays true for kinds that were dealt with, even if a random roll or a missing
            // resource meant nothing happened. Unknown kinds, hull damage without a hull and
            // impacts without a usable model leave their bit out of applied.
            bool handled = true;
            switch (e->kind) {
            case kRadiation:
                // As the effect has always been: only the edge value is taken over the frame time.
                shipApplyRadiation(ship, static_cast<float>(dt * e->value1 + (e->value2 - e->value1) * f));
                break;
            case kDamage:
                handled = ship->hull != nullptr;
                // A hull that takes no damage has a modifier of 0: terrain cannot hurt it either.
                if (handled && ship->hull->damageModifier != 0.0f) {
                    damage(ship->hull, 1, static_cast<float>(lerp(e, f) * dt / ship->hull->damageModifier * dt));
                }
                break;
            case kBreakdownChance:
                shipAddBreakdownRisk(ship, chanceOverTime(lerp(e, f), dt));
                break;
            case kInterference:
                if (Resource* r = shipFindResource(ship, e->resourceName); r != nullptr) {
                    resourceAddInterference(r, static_cast<float>(lerp(e, f)));
                }
                break;
            case kFailure:
                // The chance comes from value1 alone, so depth inside the body does not matter. A
                // resource that is already offline is not rolled for, and a positive value3 adds
                // damage to the shutdown.
                if (Resource* r = shipFindResource(ship, e->resourceName); r != nullptr && resourceIsOnline(r)) {
                    if (randomFloat(1.0f) < chanceOverTime(e->value1, dt)) {
                        resourceDeactivate(r, 0);
                        if (e->value3 > 0.0f) {
                            damage(r, 2, e->value3);
                        }
                    }
                }
                break;
            case kTemperature:
                shipHullHeat(ship, static_cast<float>(lerp(e, f)));
                break;
            case kMovement:
                // movementImpact reads ship->model without checking it, so the test has to be made
                // here.
                handled = ship->animatedModel != nullptr && ship->animatedModel->objectCount > 0 && ship->model != nullptr;
                if (handled) {
                    movementImpact(ship, e, f, dt);
                }
                break;
            case kStatic:
                if (player) {
                    hudSetStaticLevel(static_cast<float>(lerp(e, f)));
                }
                break;
            case kTurbulence:
                SetShipTurbulence(ship, lerp(e, f));
                break;
            default:
                handled = false;
                break;
            }
            if (handled) {
                applied |= 1u << (e->kind & 31);
            }
        }
    }
    if (player) {
        // Sent even when both masks are 0, which tells the sound side that no terrain is reaching
        // the player.
        sfxSetEnvironmentFlags(applied, bodies);
    }
}

// Adds up matching effects over all bodies reaching the ship: two that give 2 and 3 return 5. A
// null name takes every effect of the kind; otherwise the effect must name that resource itself,
// as parents are not searched.
double spaceGetTerrainEffectValue(Ship* ship, const char* name, int kind)
{
    const QVSystem* system = actingSystem(ship);
    if (system == nullptr) {
        return 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        const double f = spaceBodyInfluence(ship, body);
        if (!(f > 0.0)) {
            continue;
        }
        for (const TerrainEffect* e = body->effects; e != nullptr; e = e->next) {
            if (e->kind == kind && (name == nullptr || (e->resourceName != nullptr && strcasecmp(e->resourceName, name) == 0))) {
                sum += static_cast<float>(lerp(e, f));
            }
        }
    }
    return sum;
}

// Returns 0 on every path; what it does is damage the ship's hull. Each matching feedback effect
// of a reaching body deals its full value1 per call, with no scaling by frame time, so the result
// depends on how often it is called. A null ship is taken from the resource.
int spaceTerrainBlocksResource(Ship* ship, Resource* resource)
{
    if (ship == nullptr && resource != nullptr) {
        ship = resource->ship;
    }
    if (ship == nullptr || resource == nullptr ||
        spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) == 0) {
        return 0;
    }
    const QVSystem* system = spaceFindSystem(ship->sector, ship->system);
    if (system == nullptr) {
        return 0;
    }
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        if (!(spaceBodyInfluence(ship, body) > 0.0)) {
            continue;
        }
        for (const TerrainEffect* e = body->effects; e != nullptr; e = e->next) {
            if (e->kind == kFeedback && namesResourceOrParent(resource, e->resourceName)) {
                damage(ship->hull, 2, e->value1);
            }
        }
    }
    return 0;
}

// 1 means the resource may go on working and 0 that it failed on this call. Matching effects are
// rolled one after another until one fails, so several of them add to the risk. A resource without
// a ship or a known system passes.
int spaceCheckTerrainEffect(Resource* resource, int apply)
{
    Ship* ship = resource != nullptr ? resource->ship : nullptr;
    const QVSystem* system = ship != nullptr ? spaceFindSystem(ship->sector, ship->system) : nullptr;
    if (system == nullptr) {
        return 1;
    }
    // Every system of every ship asks each frame, and most star systems have no failure effect:
    // where the ship is and how far a body reaches it are found only for an effect naming this
    // system.
    int here = -1;
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        if (body == nullptr) {
            continue;
        }
        // Like here, this starts at -1 for "not yet known", but it is reset for each body, because
        // the location is the same for all of them and the reach is not.
        int reached = -1;
        for (const TerrainEffect* e = body->effects; e != nullptr; e = e->next) {
            if (e->kind != kFailure || !namesResourceOrParent(resource, e->resourceName)) {
                continue;
            }
            if (here < 0) {
                here = spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system);
            }
            if (here == 0) {
                return 1;
            }
            if (reached < 0) {
                reached = spaceBodyInfluence(ship, body) > 0.0 ? 1 : 0;
            }
            if (reached == 0) {
                // Leaves only this body's effects; the bodies after it are still examined.
                break;
            }
            if (randomFloat(1.0f) < chanceOverTime(e->value1, mainGetFrameSeconds())) {
                // The failure is reported either way. Damage is added only when the caller asks
                // for it and the resource is switched on, so a plain query leaves the resource
                // unharmed.
                if (apply != 0 && (resource->flags & kResOn) != 0 && e->value3 > 0.0f) {
                    damage(resource, 2, e->value3);
                }
                return 0;
            }
        }
    }
    return 1;
}

void spaceSystemFrame()
{
    lightUpdateActive();
    Ship* player = shipGetPlayer();
    if (player == nullptr || spaceQVCount() == 0) {
        return;
    }
    QVSystem* system = spaceFindSystem(player->sector, player->system);
    if (system == nullptr) {
        return;
    }
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        const QVBody* body = system->bodies[i];
        if (body == nullptr) {
            continue;
        }
        // Jamming counts for the whole system, so value1 is added without asking how far the body
        // reaches.
        for (const TerrainEffect* e = body->effects; e != nullptr; e = e->next) {
            if (e->kind == kJamming) {
                teamAddEnvironmentJamming(e->value1);
            }
        }
        // orbit.ship is read only for the three kinds of body that have one.
        const bool orbiting = body->type == kQVBodySun || body->type == kQVBodyMoon || body->type == kQVBodyPlanet;
        const Ship* bodyShip = orbiting ? body->orbit.ship : nullptr;
        if (bodyShip != nullptr && bodyShip->model != nullptr && bodyShip->model->lights != nullptr) {
            // The light array ends with a null pointer. Each light takes its body's location, with
            // sector reduced to 0..3 and system to 0..31, and quadrant set to 0.
            for (Light** l = bodyShip->model->lights; *l != nullptr; ++l) {
                for (int axis = 0; axis < 3; ++axis) {
                    (*l)->quadrant[axis] = 0;
                    (*l)->sector[axis] = bodyShip->sector[axis] & 3;
                    (*l)->system[axis] = bodyShip->system[axis] & 31;
                }
            }
        }
    }
    // An encounter needs to be defined, not yet spent and of another race than the player's. The
    // player's model is needed to place it.
    if ((system->flags & kQVEncountersDefined) == 0 || (system->flags & kQVEncounterSpent) != 0 ||
        system->encounterRace == shipGetRaceLetter(player) || player->model == nullptr) {
        return;
    }
    // The chance is given per hour: a frame of 0.036 seconds counts as 0.00001 hours.
    const double p = chanceOverTime(system->encounterChance, mainGetFrameSeconds() * kPerHour);
    if (!(randomFloat(1.0f) < p)) {
        return;
    }
    const Mat3& m = player->model->orientation;
    const Vec3 a{m.m[0][2], m.m[1][2], m.m[2][2]};
    // The first ship appears 30000 to 60000 behind the player, measured along the third
    // orientation column.
    const float back = randomFloat(30000.0f) + 30000.0f;
    Vec3 at{player->model->position.x - a.x * back, player->model->position.y - a.y * back,
            player->model->position.z - a.z * back};
    for (int i = 0; i < system->encounterCount; ++i) {
        Ship* ship = system->encounterShips != nullptr ? loadShipSystems(system->encounterShips[i], at.x, at.y, at.z) : nullptr;
        if (ship == nullptr) {
            continue;
        }
        // Moves on only after a ship has loaded, so a failed entry leaves no gap. Starting 40000
        // behind, the ships stand at 40000, 70000 and 100000.
        at = Vec3{at.x - a.x * 30000.0f, at.y - a.y * 30000.0f, at.z - a.z * 30000.0f};
        ShipAIOrder(ship, "Attack", 0, player);
    }
    // Set once the roll succeeds, even if no ship could be loaded, so a system tries its encounter
    // a single time.
    system->flags |= kQVEncounterSpent;
}
