/*
 * Finds ships that touch and turns the contact into damage, sound and tractor releases. Each pass
 * copies the ships into a small array, drops far pairs by their spheres, and hands the rest to
 * shipCollisionDamage, which repeats the sphere test on live positions before it changes anything.
 * Along the way it predicts which ship will hit the player and settles that result, and the
 * warning sound, after the loop. The predicted collider, last collider and three sound pointers
 * are module state shared by these functions. A ship about to be freed must go through
 * shipCollisionForget, or the two collider pointers would dangle.
 */
#include "game/ship/ship_collision.h"

#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perception.h"
#include "game/qvnet/session.h"
#include "game/scene/objmgr.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_services.h"
#include "game/ship/special.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/space/location.h"
#include "zwk/debug.h"
#include "zwk/text.h"

namespace {

// Ships the pass leaves alone.
constexpr uint32_t kSkipFlags = 0x4000000 | kShipDeletePending | kShipHidden;
// Ships that never collide (warp transit states).
constexpr uint32_t kNoCollideFlags = 0x8000000 | 0x40000000;
// With half a velocity added per step, ten steps look five velocities ahead.
constexpr int kPredictSteps = 10;
constexpr int kImpactKind = kSfxOnShip | kSfxOnTracked;
// Set in a ship's flags2 while its flyby sound runs, so shipFlybySound starts it once on entry and
// stops it once on exit.
constexpr uint32_t kShip2FlybyPlaying = 0x20000;

Ship* g_predicted = nullptr;
Ship* g_lastCollider = nullptr;
Sound* g_warning = nullptr;
Sound* g_hard = nullptr;
Sound* g_soft = nullptr;

bool sound_on()
{
    return sfxGetSetting(0) != 0;
}

bool same_location(const Ship* a, const Ship* b)
{
    return spaceIsSamePlace(a->quadrant, a->sector, a->system, b->quadrant, b->sector, b->system) != 0;
}

bool skipped(const Ship* ship)
{
    return (ship->flags & kSkipFlags) != 0;
}

// The camera is recognised by its name alone, compared without regard to case; renaming it would
// make it collide like any other ship.
bool is_camera(const Ship* ship)
{
    return textSameNoCase(ship->name, "external camera");
}

// Checked in both directions because either ship of the pair may be the launched one; it keeps a
// ship from colliding with what it launched.
bool launched_either(const Ship* a, const Ship* b)
{
    return a->launcher == b || b->launcher == a;
}

bool in_current_system(const Ship* ship)
{
    return spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) != 0;
}

Vec3 position_of(const Ship* ship)
{
    return ship->model->position;
}

float distance_squared(const Vec3& a, const Vec3& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A model keeps its velocity in its own frame. Two such velocities can be subtracted only after
// each is turned by its own orientation.
Vec3 world_velocity(const Object3D* model)
{
    Vec3 w;
    matTransform(w, model->orientation, model->localVelocity);
    return w;
}

// The factor is the same whichever ship comes first: 1 with no shell, 0.7 with one, 0.49 with two.
float shell_scale(const Ship* a, const Ship* b)
{
    float s = 1.0f;
    if (a->gdds != nullptr) {
        s *= 0.7f;
    }
    if (b->gdds != nullptr) {
        s *= 0.7f;
    }
    return s;
}

void hull_damage(Ship* ship, float amount, Ship* collider)
{
    // Stored before the callback runs, because the callback may ask shipGetLastCollider who caused
    // the damage.
    g_lastCollider = collider;
    Resource* hull = ship->hull;
    if (hull != nullptr && hull->damageCallback != nullptr) {
        hull->damageCallback(hull, 3, amount);
    }
}

// One sound per collision: on b when b is the player's ship, otherwise on a. The player's ship is
// thus chosen from either side of the pair.
void impact_sound(Ship* a, Ship* b)
{
    shipImpactSound(b == shipGetPlayer() ? b : a, shipImpactEffect(a, b));
}

// One ship as the pass sees it: its place and sphere, laid out side by side so that the pairs are
// walked through one small array. Ships without a model are never refused here.
struct PassEntry {
    Ship* ship;
    Vec3 position;
    float sphere;
    bool hasModel;
};

std::vector<PassEntry> g_entries;

// Spheres apart mean no contact whatever else holds, so shipCollisionDamage would find none.
bool spheres_apart(const PassEntry& a, const PassEntry& b)
{
    // Without a model there is no real position to compare, only the zero filled in by snapshot,
    // so the pair is passed on and shipCollisionDamage turns it down.
    if (!a.hasModel || !b.hasModel) {
        return false;
    }
    const float reach = a.sphere + b.sphere;
    // Must stay the same comparison as in shipCollisionTest, or this filter could drop pairs that
    // the full test accepts. Spheres that just meet count as apart: radii 30 and 20 at distance 50
    // give 2500 > 2500, which is false.
    return !(reach * reach > distance_squared(a.position, b.position));
}

void snapshot()
{
    g_entries.clear();
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        const bool hasModel = s->model != nullptr;
        g_entries.push_back(
            {s, hasModel ? s->model->position : Vec3{0.0f, 0.0f, 0.0f}, shipCollisionSphere(s), hasModel});
    }
}

bool same_place(const WorldObject* o, const Ship* s)
{
    return spaceIsSamePlace(o->quadrant, o->sector, o->system, s->quadrant, s->sector, s->system) != 0;
}

void objects_against(Ship* ship)
{
    // The search resumes from the object just handled, so that object must still be listed when
    // shipObjectCollision returns.
    for (WorldObject* o = objmgrFindByType(nullptr, kCollisionObjectType); o != nullptr;
         o = objmgrFindByType(o, kCollisionObjectType)) {
        if (same_place(o, ship)) {
            shipObjectCollision(ship, o);
        }
    }
}

}  // namespace

void shipImpactSound(Ship* ship, int effect)
{
    const bool hard = effect == kHardImpactEffect;
    if (ship == shipGetPlayer()) {
        Sound* held = hard ? g_hard : g_soft;
        // A copy that is still playing is left to finish, so contact lasting several frames does
        // not restart the sound each time.
        if (held != nullptr && soundIsPlaying(held) == 0) {
            soundPlay(held, 0, -1);
        }
        return;
    }
    sfxPlayOnObject(ship, kImpactKind, hard ? kHardImpactEffect : kSoftImpactEffect, 1);
}

int shipImpactEffect(const Ship* a, const Ship* b)
{
    const Vec3 wa = world_velocity(a->model);
    const Vec3 wb = world_velocity(b->model);
    // Truncated to a whole number before the comparison, so a relative speed of exactly 400 gives
    // 160000 and is soft, while 401 gives 160801 and is hard.
    const auto speedSq = static_cast<int64_t>(distance_squared(wa, wb));
    return speedSq > kHardImpactSpeedSq ? kHardImpactEffect : kSoftImpactEffect;
}

float shipCollisionSphere(const Ship* ship)
{
    // The shell is asked first, so it decides the sphere even for a celestial ship. Without one, a
    // radius of 50 gives 40 for an ordinary ship and 50 for a celestial one.
    if (ship->gdds != nullptr) {
        return gddsGetRadius(ship);
    }
    return (ship->flags2 & kShip2Celestial) != 0 ? ship->radius : 0.8f * ship->radius;
}

int shipCollisionClass(const Ship* ship)
{
    // The bits combine: the player's ship with a shell gives 2 + 4 = 6.
    int bits = 0;
    if ((ship->flags2 & kShip2Celestial) != 0) {
        bits |= kCollideCelestial;
    }
    if (ship == shipGetPlayer()) {
        bits |= kCollidePlayer;
    }
    if (ship->gdds != nullptr) {
        bits |= kCollideShelled;
    }
    return bits;
}

int shipCollisionTest(const Object3D* modelA, const Vec3& positionA, float sphereA, int classA,
                      const Object3D* modelB, float sphereB, const Vec3& positionB, int classB)
{
    // The larger sphere first; equal spheres keep their order.
    const bool swap = sphereB > sphereA;
    // Models, positions, spheres and classes must be swapped together; from here on, 1 is the
    // larger ship and 2 the smaller.
    const Object3D* model1 = swap ? modelB : modelA;
    const Vec3& p1 = swap ? positionB : positionA;
    const Vec3& p2 = swap ? positionA : positionB;
    const float s1 = swap ? sphereB : sphereA;
    const float s2 = swap ? sphereA : sphereB;
    const int c1 = swap ? classB : classA;
    const int c2 = swap ? classA : classB;
    const float reach = s1 + s2;
    if (!(reach * reach > distance_squared(p1, p2))) {
        return 0;
    }
    // Only a player's ship without a shell can call for the polygon test; in other pairs
    // overlapping spheres are enough.
    const auto unshelledPlayer = [](int bits) {
        return (bits & kCollidePlayer) != 0 && (bits & kCollideShelled) == 0;
    };
    // When the smaller ship is the unshelled player, a shell on the larger one settles the contact
    // by spheres. Otherwise the player's sphere must reach the larger ship's polygons, so flying
    // close to a big hull is not yet a hit.
    if (unshelledPlayer(c2)) {
        if ((c1 & kCollideShelled) != 0) {
            return 1;
        }
    } else if (!unshelledPlayer(c1)) {
        return 1;
    }
    // The second ship's sphere against the first ship's polygons.
    return model1 != nullptr && objSphereTouches(p2, model1, s2) != 0 ? 1 : 0;
}

int shipCollisionDamage(Ship* a, Ship* b)
{
    if (a == nullptr || b == nullptr || a == b || shipCollisionsEnabled() == 0 || !in_current_system(a) ||
        !in_current_system(b) || a->animatedModel == nullptr || b->animatedModel == nullptr || a->model == nullptr ||
        b->model == nullptr || is_camera(a) || is_camera(b) || launched_either(a, b) ||
        ((a->flags | b->flags) & kNoCollideFlags) != 0) {
        return 0;
    }
    const int classA = shipCollisionClass(a);
    const int classB = shipCollisionClass(b);
    if (shipCollisionTest(a->model, position_of(a), shipCollisionSphere(a), classA, b->model, shipCollisionSphere(b),
                          position_of(b), classB) == 0) {
        return 0;
    }
    // On the network a ship owned by another machine is not damaged here. Ship a needs no such
    // check when called from the pass, which skips remote ships as a.
    const bool bLocal = netIsMultiplayer() == 0 || netIsRemoteShip(b) == 0;
    // Contact with a celestial ship ends here: the other ship becomes a hulk, with no velocity
    // response, shell absorption or impact sound.
    if ((classA & kCollideCelestial) != 0) {
        if (bLocal) {
            shipHulkify(b, 1.0f);
        }
        return 1;
    }
    if ((classB & kCollideCelestial) != 0) {
        shipHulkify(a, 1.0f);
        return 1;
    }
    double dvA = 0.0;
    double dvB = 0.0;
    // The velocity changes of both ships come from this one call and are the base of all the
    // damage below.
    ShipCollisionResponse(a, b, dvA, dvB);
    shipReleaseTractorLinks(a);
    if (bLocal) {
        shipReleaseTractorLinks(b);
    }
    if (netIsMultiplayer() != 0) {
        netSendCollision(b, 0);
    }
    debug_print("Ship %s collided with %s.\n", a->name, b->name);
    debug_print("%s: %g\n", a->name, dvA);
    debug_print("%s: %g\n", b->name, dvB);
    // The shell absorbs first; what passes it is scaled again by the shells still standing.
    if (bLocal) {
        // With dvB 100, a damage scale of 1 and a shell on b alone, 70 reaches the shell. If 20 of
        // that passes and the shell still stands, the hull takes 14.
        float d = static_cast<float>(dvB) * b->collisionDamageScale * shell_scale(b, a);
        debug_print("%s damage:  %g.\n", b->name, static_cast<double>(d));
        d = gddsAbsorb(b, d);
        if (d > 0.0f) {
            hull_damage(b, d * shell_scale(b, a), a);
        }
    }
    float d = static_cast<float>(dvA) * a->collisionDamageScale * shell_scale(a, b);
    debug_print("%s damage:  %g.\n", a->name, static_cast<double>(d));
    d = gddsAbsorb(a, d);
    if (d > 0.0f) {
        hull_damage(a, d, b);
    }
    impact_sound(a, b);
    return 1;
}

int shipObjectCollision(Ship* ship, WorldObject* object)
{
    if (ship == nullptr || object == nullptr || ship->animatedModel == nullptr || ship->model == nullptr ||
        object->model == nullptr || is_camera(ship) || (ship->flags & (kShipDying | kShipHidden | kShipDeletePending)) != 0) {
        return 0;
    }
    // Uses the full radii, not the reduced collision sphere of ship pairs, and spheres that just
    // meet count as touching.
    const float reach = object->model->radius + ship->radius;
    if (reach * reach < distance_squared(object->model->position, position_of(ship))) {
        return 0;
    }
    double v = 0.0;
    ShipObjectCollisionResponse(ship, object, v);
    if (Resource* hull = shipFindSystem(ship, "Hull"); hull != nullptr && hull->damageCallback != nullptr) {
        // One hundredth of the response value reaches the hull, so 500 becomes 5.
        hull->damageCallback(hull, 1, static_cast<float>(v * 0.01));
    }
    return 0;
}

int shipPredictCollision(Ship* a, Ship* p)
{
    g_predicted = nullptr;
    if (a == nullptr || p == nullptr || a == p || shipCollisionsEnabled() == 0 || a->animatedModel == nullptr ||
        p->animatedModel == nullptr || a->model == nullptr || p->model == nullptr || !sound_on() ||
        ((a->flags2 | p->flags2) & kShip2Silent) != 0 || launched_either(a, p) ||
        ((a->flags | p->flags) & kNoCollideFlags) != 0 || CanSeeShip(p, a) == 0) {
        return 0;
    }
    // Working copies: the steps below move these and leave the models where they are.
    Vec3 pa = position_of(a);
    Vec3 pp = position_of(p);
    Vec3 va = world_velocity(a->model);
    Vec3 vp = world_velocity(p->model);
    vecScale(va, va, 0.5f);
    vecScale(vp, vp, 0.5f);
    // Full radii make the warning reach wider than the 0.8 spheres that decide a real contact
    // between ordinary ships.
    const float reach = a->radius + p->radius;
    // Both ships move before each test. At distance 400, closing at 100 with a reach of 120, the
    // gap shrinks by 50 a step: 150 after five is still clear, 100 after six is a hit.
    for (int i = 0; i < kPredictSteps; ++i) {
        vecAddTo(pa, va);
        vecAddTo(pp, vp);
        if (reach * reach > distance_squared(pa, pp)) {
            g_predicted = a;
            return 1;
        }
    }
    return 0;
}

Ship* shipGetPredictedCollider()
{
    return g_predicted;
}

Ship* shipGetLastCollider()
{
    return g_lastCollider;
}

void shipCollisionWarningOn()
{
    if (g_warning != nullptr && sound_on() && soundIsPlaying(g_warning) == 0) {
        // Started through the effect layer, which counts it, as sfxStop uncounts it.
        sfxPlay(&g_warning, -1, 0, 0, 0, 0, 0, 0);
    }
}

void shipCollisionWarningOff(Ship* player)
{
    if (player != nullptr && g_warning != nullptr && soundIsPlaying(g_warning) != 0) {
        sfxStop(g_warning, 0);
    }
}

void shipSetCollisionSounds(Sound* warning, Sound* hard, Sound* soft)
{
    g_warning = warning;
    g_hard = hard;
    g_soft = soft;
}

int shipFlybySound(Ship* listener, Ship* b)
{
    if (listener == nullptr || b == nullptr || (b->flags2 & (kShip2Silent | kShip2Celestial)) != 0 ||
        launched_either(listener, b) || b->maxVelocity == 0.0f || (b->flags & kShipHidden) != 0 || !sound_on() ||
        listener->model == nullptr || b->model == nullptr) {
        return 0;
    }
    const int id = b->effectIds[0];
    // Stays zero if the lookup supplies no reach, and then no distance is below it.
    float reach = 0.0f;
    sfxVariantInfo(id, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &reach);
    if (distance_squared(position_of(listener), position_of(b)) < reach * reach) {
        if ((b->flags2 & kShip2FlybyPlaying) == 0) {
            sfxPlayOnObject(b, kSfxOnShip, id, 1);
            b->flags2 |= kShip2FlybyPlaying;
        }
    } else if ((b->flags2 & kShip2FlybyPlaying) != 0) {
        sfxStopOnObject(b, kSfxOnShip, id, 0);
        b->flags2 &= ~kShip2FlybyPlaying;
    }
    return 1;
}

void shipCollisionForget(const Ship* ship)
{
    // Only the addresses are compared; the ship itself is not read.
    if (g_predicted == ship) {
        g_predicted = nullptr;
    }
    if (g_lastCollider == ship) {
        g_lastCollider = nullptr;
    }
}

void shipCollisionPass()
{
    if (shipCollisionsEnabled() == 0) {
        g_predicted = nullptr;
        return;
    }
    // Each prediction clears the last one, so the first ship predicted to hit the player is kept
    // here and stands as the predicted collider once every ship has been looked at.
    Ship* predicted = nullptr;
    Ship* const player = shipGetPlayer();
    const bool network = netIsMultiplayer() != 0;
    snapshot();
    const size_t n = g_entries.size();
    for (size_t i = 0; i < n; ++i) {
        // This reference stays valid because g_entries is not resized until the next snapshot.
        const PassEntry& ea = g_entries[i];
        Ship* a = ea.ship;
        // Flags are read from the ship, not the snapshot, so a ship marked for deletion by an
        // earlier collision in this pass is skipped.
        if (skipped(a) || (a->flags2 & kShip2Suspended) != 0) {
            continue;
        }
        if (player != nullptr && same_location(a, player) && shipPredictCollision(a, player) != 0 &&
            predicted == nullptr) {
            predicted = a;
        }
        if (network) {
            if (netIsRemoteShip(a) != 0) {
                continue;
            }
            // Every other ship: a pair of two ships owned here is tested from both sides.
            for (size_t j = 0; j < n; ++j) {
                Ship* b = g_entries[j].ship;
                // The cheap sphere test on snapshot data comes before the place comparison, so
                // distant pairs cost little.
                if (j != i && !skipped(b) && (b->flags2 & kShip2Suspended) == 0 && !spheres_apart(ea, g_entries[j]) &&
                    same_location(a, b)) {
                    shipCollisionDamage(a, b);
                }
            }
            objects_against(a);
            continue;
        }
        // Off the network, collisions are worked out only where the player is; without a player
        // every place is covered.
        if (player != nullptr && !same_location(a, player)) {
            continue;
        }
        // Starting after i visits each pair once; starting at 0 would damage both ships twice for
        // one contact.
        for (size_t j = i + 1; j < n; ++j) {
            Ship* b = g_entries[j].ship;
            if (!skipped(b) && !spheres_apart(ea, g_entries[j]) && same_location(a, b)) {
                shipCollisionDamage(a, b);
            }
        }
    }
    // Replaces whatever the last shipPredictCollision call left, so the value is settled only from
    // here on.
    g_predicted = predicted;
    if (predicted != nullptr) {
        shipCollisionWarningOn();
    } else {
        shipCollisionWarningOff(player);
    }
    // On the network each ship owned here has already met the objects inside the loop; off it,
    // only the player's ship is tested.
    if (!network && player != nullptr) {
        objects_against(player);
    }
}
