/*
 * Keeps a polygon as a growing point list and tells whether a point lies inside it. The list holds
 * a copy of point 0 after the last point, so the containment test can walk the edges without a
 * special case for the closing one. Points are added first and regionComputeBounds is called after
 * the last of them, as the test rejects by those bounds before it looks at the edges.
 */
#include "game/ui/region.h"

#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Numbers the quadrants in a circle around (x, y), so neighbours differ by 1, or by 3 where 3
// meets 0. A point level with x or y counts to the smaller side.
int quadrant(const RegionPoint& p, int x, int y)
{
    if (p.x > x) {
        return p.y > y ? 0 : 3;
    }
    return p.y > y ? 1 : 2;
}

}  // namespace

Region* regionNew(int points)
{
    Region* r = static_cast<Region*>(std::calloc(1, sizeof(Region)));
    if (r == nullptr) {
        return nullptr;
    }
    if (points > 0) {
        // One entry more than asked for, for the closing copy.
        r->points = static_cast<RegionPoint*>(std::calloc(static_cast<size_t>(points) + 1, sizeof(RegionPoint)));
        r->capacity = r->points != nullptr ? points + 1 : 0;
    }
    // Starts with bounds as wide as the range allows, so that regionContainsPoint does not reject
    // points before regionComputeBounds has run.
    r->minX = -2147483647;
    r->minY = -2147483647;
    r->maxX = 2147483647;
    r->maxY = 2147483647;
    return r;
}

void regionDelete(Region* region)
{
    if (region == nullptr) {
        debug_write("regionDelete(): null region ptr\n");
        return;
    }
    // The user data is not freed; it stays with whoever set it.
    std::free(region->points);
    std::free(region);
}

void regionAddPoint(Region* region, int x, int y)
{
    if (region == nullptr) {
        debug_write("regionAddPoint(): null region ptr\n");
        return;
    }
    // Room is kept for the closing copy of point 0 after the last point.
    if (region->points == nullptr || region->capacity < region->count + 2) {
        const int capacity = region->points == nullptr ? 2 : region->count + 2;
        void* grown = std::realloc(region->points, static_cast<size_t>(capacity) * sizeof(RegionPoint));
        // On failure the old array and count remain valid and only the new point is lost.
        if (grown == nullptr) {
            return;
        }
        region->points = static_cast<RegionPoint*>(grown);
        region->capacity = capacity;
    }
    region->points[region->count] = RegionPoint{x, y};
    ++region->count;
    // Rewritten behind each new point: after three points, points[3] equals points[0].
    region->points[region->count] = region->points[0];
}

void regionComputeBounds(Region* region)
{
    if (region == nullptr) {
        return;
    }
    // Bounds start inside out so that the first point replaces all four.
    region->minX = 2147483647;
    region->minY = 2147483647;
    region->maxX = -2147483647;
    region->maxY = -2147483647;
    // Summed in 64 bits, since 32 could overflow with large coordinates.
    int64_t sx = 0;
    int64_t sy = 0;
    for (int i = 0; i < region->count; ++i) {
        const RegionPoint& p = region->points[i];
        region->minX = p.x < region->minX ? p.x : region->minX;
        region->minY = p.y < region->minY ? p.y : region->minY;
        region->maxX = p.x > region->maxX ? p.x : region->maxX;
        region->maxY = p.y > region->maxY ? p.y : region->maxY;
        sx += p.x;
        sy += p.y;
    }
    if (region->count > 0) {
        // The mean of the corners, cut toward zero, not the centre of the area.
        region->meanX = static_cast<int32_t>(sx / region->count);
        region->meanY = static_cast<int32_t>(sy / region->count);
    }
}

int regionContainsPoint(const Region* region, int x, int y)
{
    if (region == nullptr || region->count == 0 || region->points == nullptr) {
        return 0;
    }
    if (x < region->minX || x > region->maxX || y < region->minY || y > region->maxY) {
        return 0;
    }
    const RegionPoint* p = region->points;
    // Adds up the quarter turns made around the point along the outline. For the square (0,0),
    // (10,0), (10,10), (0,10) and the point (5,5) the quadrants are 2, 3, 0, 1, 2, which makes
    // four steps of +1, so it is inside.
    int q = quadrant(p[0], x, y);
    int sum = 0;
    for (int i = 1; i <= region->count; ++i) {
        const RegionPoint& a = p[i - 1];
        const RegionPoint& b = p[i];
        const int qb = quadrant(b, x, y);
        const int d = qb - q;
        if (d >= -1 && d <= 1) {
            sum += d;
        } else if (d == -3) {
            sum += 1;
        } else if (d == 3) {
            sum -= 1;
        } else {
            // The edge passes diagonally: which side of the point it crosses decides the turn.
            const double xc = static_cast<double>(b.x) - static_cast<double>(a.x - b.x) /
                                                             static_cast<double>(a.y - b.y) *
                                                             static_cast<double>(b.y - y);
            // Here d is 2 or -2, so the ends lie on different sides in y and the division above
            // has no zero divisor. From (0,0) to (10,12) around (5,5), xc is about 4.17; the edge
            // passes left of the point and d = -2 is kept.
            sum += static_cast<double>(x) < xc ? -d : d;
        }
        q = qb;
    }
    // One full turn either way counts, so the points may run in either direction.
    return sum == 4 || sum == -4 ? 1 : 0;
}

void regionAddName(Region* region, const char* name)
{
    if (region == nullptr) {
        debug_write("regionAddName(): null region ptr\n");
        return;
    }
    // A name too long for the field is cut, and null stores the empty text.
    std::snprintf(region->name, sizeof region->name, "%s", name != nullptr ? name : "");
}

const char* regionGetName(const Region* region)
{
    if (region == nullptr) {
        debug_write("regionGetName(): null region ptr\n");
        return "<null>";
    }
    return region->name;
}

void* regionGetUserData(const Region* region)
{
    if (region == nullptr) {
        debug_write("regionGetUserData(): null region ptr\n");
        return nullptr;
    }
    return region->userData;
}

void regionSetUserData(Region* region, void* data)
{
    if (region == nullptr) {
        debug_write("regionSetUserData(): null region ptr\n");
        return;
    }
    region->userData = data;
}

void regionAddFlags(Region* region, int bits)
{
    if (region != nullptr) {
        // Bits are only added; none are cleared here.
        region->flags |= bits;
    }
}

int regionGetFlags(const Region* region)
{
    return region != nullptr ? region->flags : 0;
}
