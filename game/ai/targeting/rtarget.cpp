/*
 * Carries a point from a model part's axes into world coordinates by applying the same transform
 * at each level of the parent chain.
 */
#include "game/ai/targeting/rtarget.h"

#include "engine/object.h"
#include "game/ship/ship.h"

namespace {

RVector ThroughObject(const Object3D* o, const RVector& v)
{
    // The pivot is taken off before the turn and not added back, so a point at the pivot lands
    // exactly on the object's position.
    const RVector local(v.x - o->pivot.x, v.y - o->pivot.y, v.z - o->pivot.z);
    RMatrix m;
    m.FromFloats(&o->orientation.m[0][0]);
    const RVector turned = RMatrix::Transform(m, local);
    return {turned.x + o->position.x, turned.y + o->position.y, turned.z + o->position.z};
}

}  // namespace

void ModelPointToWorld(const float* point, Object3D* part, Ship* ship, RVector& out)
{
    out.FromFloats(point);
    const Object3D* last = nullptr;
    for (const Object3D* o = part; o != nullptr; o = o->parent) {
        out = ThroughObject(o, out);
        last = o;
    }
    // last is the root of the chain, or null without a part. Comparing it with the model keeps the
    // model's transform from being applied twice.
    if (ship->model != nullptr && last != ship->model) {
        out = ThroughObject(ship->model, out);
    }
}
