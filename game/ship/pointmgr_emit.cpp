/*
 * Turns emitters on model parts into streams of world-space puffs. Each update first counts down
 * the retired image sets, then asks every emitter whether it may emit, how many puffs have fallen
 * due and how many of them the camera depth allows. An emitter builds its image set at its first
 * emission and owns it. Freeing a polygon emitter retires the set instead of releasing it, because
 * live puffs still point to it.
 */
#include "game/ship/pointmgr_emit.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/scene/lw.h"
#include "game/base/dlist.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/driver.h"
#include "game/ship/pointmgr.h"
#include "game/ship/ship.h"
#include "game/space/location.h"
#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831855f;
// Beyond this camera depth an emitter is not worth a puff; nearer, the puffs thin out with depth.
constexpr float kEmitDepth = 10000.0f;
// Puffs per due puff for each unit of depth short of kEmitDepth: 4 at depth 0, 1 at 7500, 0.4 at
// 9000.
constexpr float kDepthFactor = 0.0004f;
constexpr int kMaxPuffsPerFrame = 100;
// Puffs may still be drawn with a freed emitter's images for their lifetime: the set waits this
// long before it goes.
constexpr int32_t kRetireMs = 60000;
// A polygon emitter whose point sits this near its model's origin is not placed yet.
constexpr float kPlacedDistance = 0.1f;

PuffEmitter* g_emitters = nullptr;

// Owns the set until msLeft runs out or the lists are cleared.
struct RetiredImages {
    PuffImageSet* images;
    int32_t msLeft;
    RetiredImages* next;
};
RetiredImages* g_retired = nullptr;

void retire(PuffImageSet* images)
{
    if (images == nullptr) {
        return;
    }
    auto* r = static_cast<RetiredImages*>(std::malloc(sizeof(RetiredImages)));
    // With no memory for the record the set is freed at once, and pointmgrFreePuff removes the
    // puffs still using it.
    if (r == nullptr) {
        pointmgrFreePuff(images);
        return;
    }
    *r = RetiredImages{images, kRetireMs, g_retired};
    g_retired = r;
}

// Frees e itself, so a caller walking the list must read e->next first. An emitter that never
// emitted has no images, which both branches accept.
void unlinkEmitter(PuffEmitter* e)
{
    dlist::unlink(g_emitters, e);
    if ((e->flags & kEmitterOnPolygon) != 0) {
        retire(e->images);
    } else {
        pointmgrFreePuff(e->images);
    }
    std::free(e);
}

Vec3 partToWorld(const PuffEmitter& e, const Vec3& p, bool direction)
{
    Vec3 out;
    pointmgrPartToWorld(out, e.part, e.shipModel, p, direction ? 1 : 0);
    return out;
}

// A ship's emitters on a model set other than the one it shows stay quiet, or every detail
// level would emit its own stream.
bool inShownModelSet(const PuffEmitter& e)
{
    if (e.ship == nullptr || e.part == nullptr || e.ship->animatedModel == nullptr) {
        return true;
    }
    const Object3D* top = e.part;
    // Climbs until it meets the shown root or runs out of parents. The root is tested on the way
    // because it may itself have a parent. Emitters without a ship, part or animated model count
    // as shown.
    while (top->parent != nullptr && top != e.ship->animatedModel->root) {
        top = top->parent;
    }
    return top == e.ship->animatedModel->root;
}

bool polygonFirstVertex(const PuffEmitter& e, Vec3& out)
{
    const Object3D* part = e.part;
    // The polygon number and the vertex index come from model data, so both are checked against
    // the part's counts before use.
    if (part == nullptr || e.polygon < 0 || e.polygon >= part->polygonCount || part->polygons == nullptr) {
        return false;
    }
    const Polygon& p = part->polygons[e.polygon];
    if (p.vertexCount == 0 || p.pointIndices == nullptr || p.pointIndices[0] >= part->pointCount) {
        return false;
    }
    out = part->points[p.pointIndices[0]];
    return true;
}

// The emission point in the part's frame; false while the emitter may not emit.
bool emissionPoint(const PuffEmitter& e, Vec3& out)
{
    if ((e.flags & kEmitterOnPolygon) == 0) {
        out = Vec3{e.start[0], e.start[1], e.start[2]};
        return true;
    }
    if (!polygonFirstVertex(e, out) || objIsPolygonHidden(e.part, e.polygon) != 0) {
        return false;
    }
    // A copy for the distance test alone; the caller gets the point in the part's own frame.
    Vec3 inModel = out;
    objPointToWorld(inModel, e.part, inModel);
    return vecLength(inModel) >= kPlacedDistance;
}

// The tests come before the accumulator, so a hidden or inactive emitter saves up no puffs to
// release in a burst later.
void emit(PuffEmitter& e, float seconds)
{
    if (e.ship != nullptr &&
        ((e.ship->flags & kShipHidden) != 0 || spaceIsCurrentSystem(e.ship->quadrant, e.ship->sector, e.ship->system) == 0)) {
        return;
    }
    Vec3 local;
    if ((e.flags & kEmitterActive) == 0 || !inShownModelSet(e) || !emissionPoint(e, local)) {
        return;
    }
    e.accumulator += randomFloat(seconds * e.rate * 2.0f);
    // Whole puffs are taken out and the fraction stays for later frames: 1.7 gives one puff now
    // and carries 0.7 over.
    const int n = static_cast<int>(e.accumulator);
    e.accumulator -= static_cast<float>(n);
    if (n <= 0) {
        return;
    }
    const Vec3 origin = partToWorld(e, local, false);
    Vec3 camera;
    polyWorldToCamera(origin, camera);
    const float near = kEmitDepth - camera.z;
    // Two due puffs at depth 5000 become 5000 * 0.0004 * 2 = 4; one at 9000 becomes 0.4, cut to
    // none. A negative depth raises the number above four per due puff, which the cap then limits.
    int k = static_cast<int>((near > 0.0f ? near * kDepthFactor : 0.0f) * static_cast<float>(n));
    k = k < kMaxPuffsPerFrame ? k : kMaxPuffsPerFrame;
    if (k <= 0) {
        return;
    }
    const bool plasma = (e.flags & kEmitterPlasma) != 0;
    // Built late, so that emitters that never emit cost no images. A failed build leaves null and
    // is tried again at a later emission.
    if (e.images == nullptr) {
        e.images = pointmgrBuildPuff(plasma ? 1 : 0, e.colour[0], e.colour[1], e.colour[2]);
        if (e.images == nullptr) {
            return;
        }
    }
    const Vec3 axis{e.direction[0], e.direction[1], e.direction[2]};
    Vec3 across;
    vecAnyPerpendicular(across, axis);
    // Puffs inherit the velocity of the ship model, or of the part when there is no model.
    const Object3D* moving = e.shipModel != nullptr ? e.shipModel : e.part;
    const Vec3 carried = moving != nullptr ? moving->worldVelocity : Vec3{};
    const float where[3] = {origin.x, origin.y, origin.z};
    for (int i = 0; i < k; ++i) {
        // The spread is the full angle: a random value of 0 tilts by minus half of it, 32767 by
        // plus half.
        const float spreadAngle = (static_cast<float>(randomNext()) / 32767.0f - 0.5f) * e.spread;
        const float spin = (static_cast<float>(randomNext()) / 32767.0f - 0.5f) * kTwoPi;
        Vec3 v{e.vector[0], e.vector[1], e.vector[2]};
        // First tilted away from the axis, then spun about it, which fills the cone. Both turns
        // use axes in the part's frame and so must come before partToWorld.
        vecRotateAxisAngle(v, across, spreadAngle);
        vecRotateAxisAngle(v, axis, spin);
        v = partToWorld(e, v, true);
        // Scaled before the carried velocity is added, so that only the emission speed varies.
        vecScale(v, v, 0.8f + randomFloat(0.4f));
        vecAddTo(v, carried);
        const float velocity[3] = {v.x, v.y, v.z};
        // Position and velocity are already in world coordinates, so no object is given and the
        // puffs do not follow the part.
        pointmgrAddPoint(nullptr, nullptr, where, velocity, e.images, e.intensity, e.intensityRate, e.lifetime,
                         plasma ? kPuffAllSizes : 0u);
    }
}

// Searches the object, its following siblings and everything below them; the part and the ship
// model both count as a match.
bool onObject(const PuffEmitter& e, const Object3D* object)
{
    for (const Object3D* n = object; n != nullptr; n = n->nextSibling) {
        if (e.part == n || e.shipModel == n || (n->firstChild != nullptr && onObject(e, n->firstChild))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void pointmgrPartToWorld(Vec3& out, const Object3D* part, const Object3D* model, const Vec3& p, int direction)
{
    out = p;
    const Object3D* top = part;
    if (part != nullptr) {
        if (direction != 0) {
            objDirectionToWorld(out, part, out);
        } else {
            objPointToWorld(out, part, out);
        }
        while (top->parent != nullptr) {
            top = top->parent;
        }
    }
    // When the part already hangs below the model, its chain of parents has applied the model's
    // frame, and applying it again would move the point twice. With no part, p is taken in the
    // model's frame.
    if (model != nullptr && top != model) {
        if (direction != 0) {
            objDirectionToWorld(out, model, out);
        } else {
            objPointToWorld(out, model, out);
        }
    }
}

PuffEmitter* pointmgrAddPlasmaEmitter(Ship* ship, Object3D* part, Object3D* shipModel, const float position[3],
                                      const float vector[3], int32_t polygon, float rate, float spread,
                                      float intensity, float intensityRate, int32_t lifetimeMs,
                                      const float colour[3], int plasma)
{
    // Zeroed, so the accumulator starts at 0 and the images at null, which tells emit to build
    // them.
    auto* e = static_cast<PuffEmitter*>(std::calloc(1, sizeof(PuffEmitter)));
    if (e == nullptr) {
        return nullptr;
    }
    std::memcpy(e->start, position, sizeof e->start);
    std::memcpy(e->vector, vector, sizeof e->vector);
    Vec3 unit{vector[0], vector[1], vector[2]};
    const float length = vecLength(unit);
    // A zero vector keeps a zero direction instead of dividing by its length.
    if (length > 0.0f) {
        vecScale(unit, unit, 1.0f / length);
    }
    e->direction[0] = unit.x;
    e->direction[1] = unit.y;
    e->direction[2] = unit.z;
    e->polygon = polygon;
    e->spread = spread;
    e->intensity = intensity;
    e->part = part;
    e->shipModel = shipModel;
    e->ship = ship;
    std::memcpy(e->colour, colour, sizeof e->colour);
    // For a rate of 10, an intensity rate of 0.5 and 1000 ms, plasma gets 5, 1.0 and 500 ms; an
    // ordinary emitter gets 20, 2.0 and 250 ms. Both emit from the polygon, not from start.
    if (plasma != 0) {
        e->intensityRate = 2.0f * intensityRate;
        e->lifetime = lifetimeMs / 2;
        e->rate = rate / 2.0f;
        e->flags = kEmitterActive | kEmitterOnPolygon | kEmitterPlasma;
        debug_print("Plasma emitter found.\n");
    } else {
        e->intensityRate = 4.0f * intensityRate;
        e->lifetime = lifetimeMs / 4;
        e->rate = 2.0f * rate;
        e->flags = kEmitterActive | kEmitterOnPolygon;
    }
    dlist::pushFront(g_emitters, e);
    return e;
}

PuffEmitter* pointmgrEmitters()
{
    return g_emitters;
}

void pointmgrFreeShipEmitters(const Ship* ship)
{
    PuffEmitter* e = g_emitters;
    while (e != nullptr) {
        PuffEmitter* next = e->next;
        // The null test keeps emitters without a ship, such as those of projectiles, from matching
        // a null argument.
        if (ship != nullptr && e->ship == ship) {
            unlinkEmitter(e);
        }
        e = next;
    }
}

void pointmgrObjectFreed(Object3D* object)
{
    if (object == nullptr) {
        return;
    }
    // Needs the object tree still intact, since attached puffs are carried into the world through
    // it; call this before the objects are released.
    pointmgrForgetObject(object);
    PuffEmitter* e = g_emitters;
    while (e != nullptr) {
        PuffEmitter* next = e->next;
        if (onObject(*e, object)) {
            unlinkEmitter(e);
        }
        e = next;
    }
}

void pointmgrEmittersUpdate()
{
    const int32_t ms = static_cast<int32_t>(mainGetFrameMs());
    // Walks the links rather than the records, so that an expired one can be taken out without
    // tracking the one before. This runs ahead of the early return, so sets expire even with no
    // emitters or 3D view.
    for (RetiredImages** r = &g_retired; *r != nullptr;) {
        (*r)->msLeft -= ms;
        if ((*r)->msLeft > 0) {
            r = &(*r)->next;
            continue;
        }
        RetiredImages* gone = *r;
        *r = gone->next;
        pointmgrFreePuff(gone->images);
        std::free(gone);
    }
    if (g_emitters == nullptr || mainGet3DView() == nullptr) {
        return;
    }
    const float seconds = static_cast<float>(ms) * 0.001f;
    for (PuffEmitter* e = g_emitters; e != nullptr; e = e->next) {
        emit(*e, seconds);
    }
}

// The emitters go first because freeing them adds their sets to the retired list; in the other
// order those sets would be left behind.
void pointmgrEmittersClear()
{
    while (g_emitters != nullptr) {
        unlinkEmitter(g_emitters);
    }
    while (g_retired != nullptr) {
        RetiredImages* next = g_retired->next;
        pointmgrFreePuff(g_retired->images);
        std::free(g_retired);
        g_retired = next;
    }
}
