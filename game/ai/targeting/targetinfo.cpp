/*
 * Resolves a target entry, stored as plain indices, against the records of a given ship.
 * GetResource walks the path to a system, GetLocation adds the damage location and GetPart its
 * model part; most other queries build on these three. Pointers are looked up afresh on each call,
 * so an entry holds nothing tied to one ship. LocationPointToWorld and LocationCentroidToWorld
 * then carry a polygon's centre to world axes, and the printing and colouring methods serve
 * debugging.
 */
#include "game/ai/targeting/targetinfo.h"

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/shipres.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/color.h"
#include "zwk/debug.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool polygonInPart(const Object3D* part, int polygon)
{
    return part != nullptr && part->polygons != nullptr && polygon >= 0 && polygon < part->polygonCount;
}

}  // namespace

void RTargetInfo::SetResource(const Ship* ship, const Resource* resource)
{
    // The 4 is the length of path and must change together with it.
    ShipResourceIndices(ship, resource, path, 4);
}

void RTargetInfo::SetShield(const Ship* ship, const Resource* section)
{
    shield = ShipShieldIndex(ship, section);
}

// The path {2, 0, -1, -1} means child 0 of the ship's system 2. A negative index ends the walk and
// returns the system reached so far, while an index past the child count makes the whole path fail
// with null. A null child also ends the loop and comes back as null.
Resource* RTargetInfo::GetResource(const Ship* ship) const
{
    if (ship == nullptr || ship->resources == nullptr || path[0] < 0 || path[0] >= ship->resourceCount) {
        return nullptr;
    }
    Resource* r = ship->resources[path[0]];
    for (int i = 1; i < 4 && path[i] >= 0 && r != nullptr; ++i) {
        if (path[i] >= r->numResources || r->subresources == nullptr) {
            return nullptr;
        }
        r = r->subresources[path[i]];
    }
    return r;
}

ResourceModelPart* RTargetInfo::GetLocation(const Ship* ship) const
{
    // A negative location gives null without walking the path, so an entry can name a system and
    // no spot on it.
    Resource* r = location >= 0 ? GetResource(ship) : nullptr;
    if (r == nullptr || r->modelParts == nullptr || location >= r->modelPartCount) {
        return nullptr;
    }
    return &r->modelParts[location];
}

Object3D* RTargetInfo::GetPart(const Ship* ship) const
{
    const ResourceModelPart* l = GetLocation(ship);
    return l != nullptr ? l->object : nullptr;
}

// Follows the same path as GetResource but compares at each level before going down. A bad index
// deeper in the path therefore does not undo a match with a system above it.
int RTargetInfo::IsUnderResource(const Ship* ship, const Resource* resource) const
{
    if (ship == nullptr || resource == nullptr || ship->resources == nullptr || path[0] < 0 ||
        path[0] >= ship->resourceCount) {
        return 0;
    }
    const Resource* r = ship->resources[path[0]];
    for (int i = 1; r != nullptr; ++i) {
        if (r == resource) {
            return 1;
        }
        // The fourth system has been compared by the time i reaches 4; stopping here keeps path[i]
        // within its four elements.
        if (i >= 4 || path[i] < 0 || path[i] >= r->numResources || r->subresources == nullptr) {
            break;
        }
        r = r->subresources[path[i]];
    }
    return 0;
}

int RTargetInfo::IsUnderSubtarget(const Ship* ship, const Ship* shooter) const
{
    // Only a system subtarget (kind 1) names a resource.
    if (ship == nullptr || shooter == nullptr || shooter->subtargetKind != 1) {
        return 0;
    }
    // The cast relies on the kind test above, which must stay ahead of it.
    return IsUnderResource(ship, static_cast<const Resource*>(shooter->subtarget));
}

// The destroyed flag is read from the system at the end of the path, not from its parents. A
// polygon index outside the part does not count as gone here; IsValidFor is the method that tests
// that range.
int RTargetInfo::IsGone(const Ship* ship) const
{
    const Resource* r = GetResource(ship);
    if (r == nullptr || (r->flags & kResDestroyed) != 0) {
        return 1;
    }
    const Object3D* part = GetPart(ship);
    if (part == nullptr) {
        return 1;
    }
    return polygonInPart(part, polygon) && objIsPolygonHidden(part, polygon) != 0 ? 1 : 0;
}

int RTargetInfo::IsValidFor(const Ship* ship) const
{
    // A shield of -1 means no section and passes, even on a ship with none; otherwise it must be
    // below the section count.
    if (ship == nullptr || shield < -1 || shield >= ship->shieldSectionCount) {
        return 0;
    }
    const Resource* r = GetResource(ship);
    if (r == nullptr || location < 0 || location >= r->modelPartCount || r->modelParts == nullptr) {
        return 0;
    }
    const Object3D* part = r->modelParts[location].object;
    return part != nullptr && polygon >= 0 && polygon < part->polygonCount ? 1 : 0;
}

// The output is zeroed first, so a failed lookup leaves the world origin. A bad polygon index
// alone is not such a failure: the result is then the part's origin, without a debug line.
void RTargetInfo::WorldCoords(const Ship* ship, double* out) const
{
    out[0] = out[1] = out[2] = 0.0;
    if (ship == nullptr) {
        debug_print("Null ship pointer given to RTargetInfo::WorldCoords\n");
        return;
    }
    const ResourceModelPart* l = GetLocation(ship);
    if (l == nullptr) {
        debug_print("Trouble finding RTargetInfo location on ship %s\n", ship->name);
        return;
    }
    LocationPointToWorld(ship, l, polygon, out);
}

// The quiet counterpart of WorldCoords: on failure it returns 0, prints nothing and leaves out as
// it was.
int RTargetInfo::PointOnShip(const Ship* ship, double* out) const
{
    const ResourceModelPart* l = GetLocation(ship);
    if (l == nullptr) {
        return 0;
    }
    LocationPointToWorld(ship, l, polygon, out);
    return 1;
}

// A result of 0 can mean a failed path as well as a system whose efficiency is 0.
float RTargetInfo::Efficiency(const Ship* ship) const
{
    const Resource* r = GetResource(ship);
    return r != nullptr ? r->efficiency : 0.0f;
}

float RTargetInfo::TargetingValue(const Ship* ship) const
{
    const Resource* r = GetResource(ship);
    return r != nullptr ? r->targetingValue : 0.0f;
}

void targetPrint(const char* logFile, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // Text longer than 511 characters is cut to fit the buffer with its terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (logFile != nullptr) {
        // The finished text goes through "%s" so that a percent sign inside a name is not taken as
        // a format.
        AppendLogLine(logFile, "%s", text);
    } else {
        debug_print("%s", text);
    }
}

// Writes the line in pieces, leaving out a resource or shield that does not resolve, and ends it
// with a newline of its own.
void RTargetInfo::Print(const Ship* ship, const char* logFile) const
{
    targetPrint(logFile, "  Target");
    if (const Resource* r = GetResource(ship)) {
        targetPrint(logFile, " resource %s", r->name);
    }
    if (ship != nullptr && shield >= 0 && shield < ship->shieldSectionCount && ship->shieldSections != nullptr &&
        ship->shieldSections[shield] != nullptr) {
        targetPrint(logFile, " shield %s", ship->shieldSections[shield]->name);
    }
    targetPrint(logFile, "\n");
}

// Although const for the entry, this writes into the part's polygon data, so the change shows
// wherever that part is used.
void RTargetInfo::Colour(const Ship* ship, int red, int green, int blue) const
{
    Object3D* part = GetPart(ship);
    if (!polygonInPart(part, polygon)) {
        return;
    }
    // Red 10, green 5 and blue 1 pack to 10240 + 160 + 1 = 10401. The masks wrap larger values, so
    // 32 becomes 0.
    const uint32_t rgb555 = static_cast<uint32_t>(((red & 31) << 10) | ((green & 31) << 5) | (blue & 31));
    uint32_t& colour = part->polygons[polygon].colour;
    // The bits above the low byte are kept; the index has to fit in that byte, or it would alter
    // them.
    colour = (colour & ~0xFFu) | color_index_of_rgb555(rgb555);
    debug_print("Polygon %d colored\n", polygon);
}

void LocationPointToWorld(const Ship* ship, const ResourceModelPart* location, int polygon, double* out)
{
    const Object3D* part = location != nullptr ? location->object : nullptr;
    double p[3] = {0.0, 0.0, 0.0};
    if (polygonInPart(part, polygon)) {
        const Vec3& c = part->polygons[polygon].centre;
        p[0] = c.x;
        p[1] = c.y;
        p[2] = c.z;
    }
    ModelPointToWorld(p, part, ship, out);
}

// Averages the vertices instead of reading the stored centre. A triangle at (0, 0, 0), (3, 0, 0)
// and (0, 3, 0) gives (1, 1, 0) in the part's axes.
void LocationCentroidToWorld(const Ship* ship, const ResourceModelPart* location, int polygon, double* out)
{
    const Object3D* part = location != nullptr ? location->object : nullptr;
    double p[3] = {0.0, 0.0, 0.0};
    if (polygonInPart(part, polygon) && part->points != nullptr) {
        const Polygon& poly = part->polygons[polygon];
        for (int i = 0; i < poly.vertexCount && poly.pointIndices != nullptr; ++i) {
            if (poly.pointIndices[i] >= part->pointCount) {
                continue;
            }
            const Vec3& v = part->points[poly.pointIndices[i]];
            p[0] += v.x;
            p[1] += v.y;
            p[2] += v.z;
        }
        if (poly.vertexCount > 0) {
            p[0] /= poly.vertexCount;
            p[1] /= poly.vertexCount;
            p[2] /= poly.vertexCount;
        }
    }
    ModelPointToWorld(p, part, ship, out);
}
