/*
 * Picks the polygon of a damage location to shoot at from a given point, and finds the shield
 * section in the way. The point is first taken to world axes by SpotViewpoint; candidate centres
 * come from LocationPointToWorld, and rays cast through ShipRayHit decide what is really seen.
 * Those rays need the detail model hanging under the ship's model object, so the choosing
 * functions hold a ScopedDetailModel across their loops. NearestSpotPolygon casts no rays and
 * therefore attaches nothing.
 */
#include "game/ai/targeting/spots.h"

#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weapons.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kPolyNotSpot = 0x40;
constexpr int kRayOptions = 3;

// Level 0 is the detail model used for ray casts. Null stands for a ship without levels or with an
// empty first one, and ScopedDetailModel then attaches nothing.
Object3D* detailRoot(const Ship* ship)
{
    if (ship == nullptr || ship->modelLevelCount <= 0 || ship->modelLevels == nullptr ||
        ship->modelLevels[0] == nullptr) {
        return nullptr;
    }
    return ship->modelLevels[0]->root;
}

// The range test must come first, because the later tests read the polygon record by this index.
bool usableSpot(const Object3D* part, int polygon)
{
    if (part == nullptr || part->polygons == nullptr || polygon < 0 || polygon >= part->polygonCount) {
        return false;
    }
    const Polygon& p = part->polygons[polygon];
    return (p.flags & kPolyNotSpot) == 0 && objIsPolygonHidden(part, polygon) == 0 && p.brokenArea == 0 &&
           p.vertexCount >= 3;
}

double distance3(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

// A root that already has a parent is left alone and attached_ stays null. An inner scope on the
// same ship therefore does not detach the model while an outer scope still needs it.
ScopedDetailModel::ScopedDetailModel(const Ship* ship)
{
    Object3D* root = detailRoot(ship);
    if (root != nullptr && ship->model != nullptr && root->parent == nullptr) {
        objAttach(ship->model, root);
        attached_ = root;
    }
}

ScopedDetailModel::~ScopedDetailModel()
{
    if (attached_ != nullptr) {
        objDetach(attached_);
    }
}

// The returned index counts within the part that was hit, so it means little without that part:
// polygon 5 exists in many parts. The part is cleared first, which leaves it null on a miss.
int ShipRayHit(const Ship* ship, const double* origin, const double* direction, Object3D** part)
{
    if (part != nullptr) {
        *part = nullptr;
    }
    // The cast starts below the model object so that ships beside it in a scene are not searched.
    if (ship == nullptr || ship->model == nullptr || ship->model->firstChild == nullptr) {
        return -1;
    }
    const Vec3 o{static_cast<float>(origin[0]), static_cast<float>(origin[1]), static_cast<float>(origin[2])};
    const Vec3 d{static_cast<float>(direction[0]), static_cast<float>(direction[1]), static_cast<float>(direction[2])};
    int polygon = -1;
    Object3D* node = nullptr;
    const float t = objRayIntersect(o, d, ship->model->firstChild, &polygon, &node, kRayOptions);
    if (t >= kNoHit || polygon < 0) {
        return -1;
    }
    if (part != nullptr) {
        *part = node;
    }
    return polygon;
}

void SpotViewpoint(const Ship* ship, const double* point, double* viewpoint)
{
    ShipPointToWorld(ship, point, viewpoint);
}

// Expects the detail model to be attached already, as ChooseSpotPolygon does before its loop.
// distance and centre are written before the ray is cast, so they can be filled even when the
// result is 0; an unusable polygon leaves them untouched.
int IsPolygonVisibleFrom(const Ship* ship, const ResourceModelPart* location, int polygon, const double* viewpoint,
                         double* distance, double* centre)
{
    const Object3D* part = location != nullptr ? location->object : nullptr;
    if (!usableSpot(part, polygon)) {
        return 0;
    }
    double c[3];
    LocationPointToWorld(ship, location, polygon, c);
    const double length = distance3(c, viewpoint);
    if (distance != nullptr) {
        *distance = length;
    }
    if (centre != nullptr) {
        centre[0] = c[0];
        centre[1] = c[1];
        centre[2] = c[2];
    }
    // A viewpoint exactly on the centre gives no direction to cast along.
    if (!(length > 0.0)) {
        return 0;
    }
    const double u[3] = {(c[0] - viewpoint[0]) / length, (c[1] - viewpoint[1]) / length,
                         (c[2] - viewpoint[2]) / length};
    Object3D* hitPart = nullptr;
    const int hit = ShipRayHit(ship, viewpoint, u, &hitPart);
    // Both must match, because another part can have a polygon with the same index.
    return hit == polygon && hitPart == part ? 1 : 0;
}

// Works in two passes, since the centroid is known only after every listed polygon has been
// tested. Visible centres at x = 0, 1 and 8 have their mean at 3, lie 3, 2 and 5 from it, and the
// one at 1 wins. This favours the middle of the visible patch over its edge. On failure distance
// holds 1e30.
int ChooseSpotPolygon(const Ship* ship, const ResourceModelPart* location, const double* point, double* distance)
{
    if (distance != nullptr) {
        *distance = 1e30;
    }
    if (location == nullptr || location->object == nullptr || location->polygons == nullptr) {
        return -1;
    }
    double v[3];
    SpotViewpoint(ship, point, v);
    // Must outlive the loop of ray casts below; its destructor detaches the model on each way out.
    const ScopedDetailModel attach(ship);
    struct Seen {
        int polygon;
        double centre[3];
    };
    std::vector<Seen> seen;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < location->polygonCount; ++i) {
        Seen s{location->polygons[i], {0.0, 0.0, 0.0}};
        if (IsPolygonVisibleFrom(ship, location, s.polygon, v, nullptr, s.centre) != 0) {
            for (int k = 0; k < 3; ++k) {
                sum[k] += s.centre[k];
            }
            seen.push_back(s);
        }
    }
    if (seen.empty()) {
        return -1;
    }
    const double n = static_cast<double>(seen.size());
    const double centroid[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
    const Seen* best = nullptr;
    double bestDistance = 0.0;
    for (const Seen& s : seen) {
        const double d = distance3(s.centre, centroid);
        // The strict comparison keeps the polygon listed first when two are equally near. The
        // pointer stays good because seen no longer grows.
        if (best == nullptr || d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    const double* bestCentre = best->centre;
    if (distance != nullptr) {
        *distance = distance3(v, bestCentre);
    }
    return best->polygon;
}

// Unlike ChooseSpotPolygon, this accepts a ray that stops on a different polygon of the same
// location, and returns the polygon hit, not the one aimed at. If the ray toward polygon 4 meets
// listed polygon 7 on the same part, 7 becomes the candidate. distance is left unwritten when
// nothing is found.
int NearestVisibleSpotPolygon(const Ship* ship, const ResourceModelPart* location, const double* point,
                              double* distance)
{
    const Object3D* part = location != nullptr ? location->object : nullptr;
    if (part == nullptr || part->polygons == nullptr || location->polygons == nullptr) {
        return -1;
    }
    double v[3];
    SpotViewpoint(ship, point, v);
    const ScopedDetailModel attach(ship);
    int best = -1;
    double bestDistance = 0.0;
    for (int i = 0; i < location->polygonCount; ++i) {
        const int k = location->polygons[i];
        if (k < 0 || k >= part->polygonCount || part->polygons[k].vertexCount < 3) {
            continue;
        }
        double c[3];
        LocationPointToWorld(ship, location, k, c);
        const double d = distance3(c, v);
        if (!(d > 0.0)) {
            continue;
        }
        const double u[3] = {(c[0] - v[0]) / d, (c[1] - v[1]) / d, (c[2] - v[2]) / d};
        Object3D* hitPart = nullptr;
        const int hit = ShipRayHit(ship, v, u, &hitPart);
        bool listed = false;
        // A miss leaves hitPart null, which cannot equal part, so a hit of -1 is not looked up in
        // the list.
        for (int j = 0; j < location->polygonCount && hitPart == part; ++j) {
            listed = listed || location->polygons[j] == hit;
        }
        if (listed && (best < 0 || d < bestDistance)) {
            best = hit;
            bestDistance = d;
        }
    }
    if (distance != nullptr && best >= 0) {
        *distance = bestDistance;
    }
    return best;
}

int NearestSpotPolygon(const Ship* ship, const ResourceModelPart* location, const double* point, double* distance,
                       double* relativeCentre)
{
    const Object3D* part = location != nullptr ? location->object : nullptr;
    if (part == nullptr || part->polygons == nullptr || location->polygons == nullptr || ship->model == nullptr) {
        return -1;
    }
    double v[3];
    SpotViewpoint(ship, point, v);
    int best = -1;
    double bestSquared = 0.0;
    double bestCentre[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < location->polygonCount; ++i) {
        const int k = location->polygons[i];
        if (k < 0 || k >= part->polygonCount || part->polygons[k].vertexCount < 2) {
            continue;
        }
        double c[3];
        LocationPointToWorld(ship, location, k, c);
        const double d = distance3(c, v);
        // Comparing squares gives the same order as comparing distances; the root is taken once at
        // the end.
        if (best < 0 || d * d < bestSquared) {
            best = k;
            bestSquared = d * d;
            bestCentre[0] = c[0];
            bestCentre[1] = c[1];
            bestCentre[2] = c[2];
        }
    }
    if (best < 0) {
        return -1;
    }
    if (distance != nullptr) {
        *distance = std::sqrt(bestSquared);
    }
    if (relativeCentre != nullptr) {
        const Vec3& p = ship->model->position;
        // Subtracting the model position first leaves a pure offset, which then needs only the
        // change of axes.
        const double w[3] = {bestCentre[0] - p.x, bestCentre[1] - p.y, bestCentre[2] - p.z};
        WorldToShipAxes(ship, w, relativeCentre);
    }
    return best;
}

Resource* GetShieldBetween(const double* point, const Ship* ship, const ResourceModelPart* location, int polygon)
{
    Object3D* mesh = ship != nullptr ? shieldGetMesh(ship) : nullptr;
    if (location == nullptr || mesh == nullptr) {
        return nullptr;
    }
    double v[3];
    SpotViewpoint(ship, point, v);
    double c[3];
    // For a polygon index outside the part this yields the part's origin, so the ray still has a
    // target.
    LocationPointToWorld(ship, location, polygon, c);
    const double d = distance3(c, v);
    if (!(d > 0.0)) {
        return nullptr;
    }
    const Vec3 o{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    const Vec3 u{static_cast<float>((c[0] - v[0]) / d), static_cast<float>((c[1] - v[1]) / d),
                 static_cast<float>((c[2] - v[2]) / d)};
    int hit = -1;
    Object3D* node = nullptr;
    {
        const ScopedDetailModel attach(ship);
        objRayIntersect(o, u, mesh, &hit, &node, kRayOptions);
    }
    // The mesh's per-polygon table names the section by its low byte.
    if (hit < 0 || node != mesh || ship->shieldSections == nullptr || ship->shieldSectionMap == nullptr) {
        return nullptr;
    }
    // A map entry of 0x0103 would name section 3. The count check turns an entry beyond the
    // section list into null.
    const int section = ship->shieldSectionMap[hit] & 0xFF;
    return section < ship->shieldSectionCount ? ship->shieldSections[section] : nullptr;
}
