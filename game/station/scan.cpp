#include "game/station/scan.h"

#include <cmath>

#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/base/strings.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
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

namespace {

const char* scan_string(int entry)
{
    const char* text = stringsGet("oxb_", entry);
    return text != nullptr ? text : "";
}

}  // namespace

const char* scanTargetName(const Ship* viewer, const void* target, int kind, float level)
{
    static const char kNoViewer[] = "";
    static const char kNoTarget[] = "";
    if (viewer == nullptr) {
        return kNoViewer;
    }
    if (target == nullptr) {
        return kNoTarget;
    }
    const Resource* sensors = viewer->sensors;
    if (sensors == nullptr || (sensors->flags & kResOperational) == 0) {
        return scan_string(69);
    }
    if ((sensors->flags & kResOnline) == 0 || level <= 0.0f) {
        return scan_string(70);
    }
    switch (kind) {
    case kScanKindShip: {
        const Ship* ship = static_cast<const Ship*>(target);
        if (level >= 1.5f) {
            return ship->name;
        }
        return level >= 0.5f ? ship->className : scan_string(71);
    }
    case 128:
    case 256:
    case 512:
    case 1024:
        return static_cast<const WorldObject*>(target)->name;
    default:
        return scan_string(72);
    }
}

int scanCrewCount(const Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    int count = 0;
    const PeopleGroup* groups[2] = {ship->crew, shipGetMarines(ship)};
    for (const PeopleGroup* g : groups) {
        for (int category = 0; g != nullptr && category < 3; ++category) {
            count += PeopleGetQuantity(g, category);
        }
    }
    return count;
}
