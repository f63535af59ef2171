#include "game/station/scan.h"

#include <cmath>

#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/ship/ship.h"

namespace {

const Object3D* modelOf(const void* to, int kind)
{
    if (to == nullptr) {
        return nullptr;
    }
    if (kind == kScanObject) {
        return static_cast<const WorldObject*>(to)->model;
    }
    return static_cast<const Ship*>(to)->model;
}

}  // namespace

float scanSurfaceDistanceSq(const Ship* from, const void* to, int kind)
{
    const Object3D* a = from != nullptr ? from->model : nullptr;
    const Object3D* b = modelOf(to, kind);
    if (a == nullptr || b == nullptr) {
        return 0.0f;
    }
    const double dx = static_cast<double>(a->position.x) - b->position.x;
    const double dy = static_cast<double>(a->position.y) - b->position.y;
    const double dz = static_cast<double>(a->position.z) - b->position.z;
    const double gap = std::sqrt(dx * dx + dy * dy + dz * dz) - a->radius - b->radius;
    return gap > 0.0 ? static_cast<float>(gap * gap) : 0.0f;
}

uint32_t scanRangeBits(const Ship* ship, float d2)
{
    uint32_t bits;
    if (d2 > 2.5e9f) {
        bits = kRangeFar;
    } else {
        bits = d2 >= 6.25e8f ? kRangeMid : kRangeMid | kRangeNear;
        if (d2 < 1.5625e8f) {
            bits |= 4;
        }
        if (d2 < 4e8f) {
            bits |= 2;
        }
        if (d2 < 6.25e6f) {
            bits |= 1;
        }
    }
    for (int b = 0; ship != nullptr && b < kShipWeaponBanks; ++b) {
        const float range = ship->banks[b].range;
        if (d2 < range * range) {
            bits |= 0x100u << b;
        }
    }
    return bits;
}
